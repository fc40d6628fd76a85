#pragma once
// A file's bytes as they are on disk, for tests that write a file by hand or
// compare what a save left there.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& strBytes)
{
    std::ofstream(path, std::ios::binary) << strBytes;
}
