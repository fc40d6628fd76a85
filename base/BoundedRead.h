#pragma once
// Every file that comes from outside the program (a statistics or protocol
// file, a text protocol, a trace, the settings, the language library) is read
// through this one reader, whole and with one size limit: an endless or huge
// file (a device, a wrong choice in a file dialog) is refused before it can
// exhaust the memory, and the caller says so instead of failing.
#include <cstddef>
#include <string>

// No file the program reads is near this size; its own largest, a trace of
// 256,000 frames, takes about a seventh of it.
constexpr std::size_t OUTSIDE_FILE_MAX_BYTES = 64u << 20;

enum class EBoundedRead
{
    Ok,
    CantOpen,  // missing, not readable, or not a regular file
    TooLarge,  // more than OUTSIDE_FILE_MAX_BYTES
    ReadError, // opened but a read failed
};

// The whole file into strBytes (emptied on failure). *pnError, when given,
// receives the system's error number of a failed open or read.
EBoundedRead ReadBoundedFile(const std::string& strPath, std::string& strBytes, int* pnError = nullptr);
