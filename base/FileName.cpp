#include "base/FileName.h"

#include <cctype>

std::string LowerExtension(const std::string& path)
{
    std::string ext = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}
