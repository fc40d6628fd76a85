#include "platform/LibraryCheck.h"

#include <algorithm>
#include <cctype>
#include <dlfcn.h>
#include <map>

namespace pf
{
namespace
{
// Windows library names are not case-sensitive.
std::string Lower(std::string str)
{
    std::transform(str.begin(), str.end(), str.begin(), [](unsigned char c) { return std::tolower(c); });
    return str;
}

std::map<std::string, std::string>& TestMap()
{
    static std::map<std::string, std::string> map;
    return map;
}

const std::map<std::string, std::string> kBuiltIn = {
    {"msxml3.dll", "libxml2.so.2"},
};
} // namespace

std::string PlatformLibraryName(const std::string& strLibrary)
{
    std::string strKey = Lower(strLibrary);
    if (auto it = TestMap().find(strKey); it != TestMap().end())
        return it->second;
    if (auto it = kBuiltIn.find(strKey); it != kBuiltIn.end())
        return it->second;
    if (strKey.size() > 4 && strKey.compare(strKey.size() - 4, 4, ".dll") == 0)
        return strLibrary.substr(0, strLibrary.size() - 4) + ".so";
    return strLibrary;
}

bool CanLoadLibrary(const std::string& strLibrary)
{
    void* hLib = dlopen(PlatformLibraryName(strLibrary).c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!hLib)
        return false;
    dlclose(hLib);
    return true;
}

void MapLibraryForTests(const std::string& strLibrary, const std::string& strPlatformLibrary)
{
    if (strPlatformLibrary.empty())
        TestMap().erase(Lower(strLibrary));
    else
        TestMap()[Lower(strLibrary)] = strPlatformLibrary;
}
} // namespace pf
