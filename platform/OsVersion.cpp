#include "platform/OsVersion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/utsname.h>

namespace pf
{
namespace
{
struct SStandIn
{
    bool bFail = false;
    uint32_t nPlatform = OS_PLATFORM_NT;
    uint32_t nMajor = 5;
    uint32_t nMinor = 1;
    uint32_t nBuild = 2600;
};

std::optional<SStandIn> g_testStandIn;

std::optional<SStandIn> ParseSpec(const std::string& strSpec)
{
    SStandIn standIn;
    if (strSpec == "fail")
    {
        standIn.bFail = true;
        return standIn;
    }
    char szPlatform[16] = {};
    unsigned nMajor = 0, nMinor = 0, nBuild = 0;
    int nUsed = 0;
    if (std::sscanf(strSpec.c_str(), "%15s %u.%u%n", szPlatform, &nMajor, &nMinor, &nUsed) != 3)
        return std::nullopt;
    const char* pszRest = strSpec.c_str() + nUsed;
    if (*pszRest == '.')
    {
        int nMore = 0;
        if (std::sscanf(pszRest, ".%u%n", &nBuild, &nMore) != 1)
            return std::nullopt;
        pszRest += nMore;
    }
    if (*pszRest)
        return std::nullopt;
    if (!std::strcmp(szPlatform, "win32s"))
        standIn.nPlatform = OS_PLATFORM_WIN32S;
    else if (!std::strcmp(szPlatform, "9x"))
        standIn.nPlatform = OS_PLATFORM_9X;
    else if (!std::strcmp(szPlatform, "nt"))
        standIn.nPlatform = OS_PLATFORM_NT;
    else
    {
        char* pEnd = nullptr;
        unsigned long n = std::strtoul(szPlatform, &pEnd, 10);
        if (*pEnd || pEnd == szPlatform)
            return std::nullopt;
        standIn.nPlatform = static_cast<uint32_t>(n);
    }
    standIn.nMajor = nMajor;
    standIn.nMinor = nMinor;
    standIn.nBuild = nBuild;
    return standIn;
}

SStandIn Current()
{
    if (g_testStandIn)
        return *g_testStandIn;
    if (const char* pszEnv = std::getenv("KORVANE_OS_VERSION"))
    {
        if (auto standIn = ParseSpec(pszEnv))
            return *standIn;
    }
    return SStandIn{};
}
} // namespace

bool GetOsVersion(OsVersionInfo& info)
{
    if (info.nSize != sizeof(OsVersionInfo))
        return false;
    SStandIn standIn = Current();
    if (standIn.bFail)
        return false;
    info.nMajor = standIn.nMajor;
    info.nMinor = standIn.nMinor;
    info.nBuild = standIn.nBuild;
    info.nPlatform = standIn.nPlatform;
    // The text beside the numbers tells what the machine really runs.
    std::memset(info.szServicePack, 0, sizeof(info.szServicePack));
    utsname uts{};
    if (uname(&uts) == 0)
        std::snprintf(info.szServicePack, sizeof(info.szServicePack), "%.60s %.60s", uts.sysname,
                      uts.release);
    return true;
}

bool SetOsVersionForTests(const std::string& strSpec)
{
    if (strSpec.empty())
    {
        g_testStandIn.reset();
        return true;
    }
    auto standIn = ParseSpec(strSpec);
    if (!standIn)
        return false;
    g_testStandIn = *standIn;
    return true;
}
} // namespace pf
