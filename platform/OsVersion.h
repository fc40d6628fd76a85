#pragma once
// The operating-system version query for the setup launcher. This machine is
// not one of the versions install knows, so the query answers from a stand-in:
// by default the version on which install needs no extra runtime package, or
// the one named in the environment variable KORVANE_OS_VERSION, or the one a
// test sets.
#include <cstdint>
#include <string>

namespace pf
{
// Platform ids of the version record.
constexpr uint32_t OS_PLATFORM_WIN32S = 0;
constexpr uint32_t OS_PLATFORM_9X = 1;
constexpr uint32_t OS_PLATFORM_NT = 2;

// The basic version record; the caller sets nSize to sizeof(OsVersionInfo)
// before the query, as the callers of the original query did.
struct OsVersionInfo
{
    uint32_t nSize = 0;
    uint32_t nMajor = 0;
    uint32_t nMinor = 0;
    uint32_t nBuild = 0;
    uint32_t nPlatform = 0;
    char szServicePack[128] = {};
};
static_assert(sizeof(OsVersionInfo) == 148, "the basic version record is 148 bytes");

// Fills the record; false when its size field is wrong or the stand-in is set
// to fail.
bool GetOsVersion(OsVersionInfo& info);

// Sets the reported version: "<platform> <major>.<minor>[.<build>]" with the
// platform "win32s", "9x" or "nt" (or its number), or "fail" for a failing
// query; an empty text returns to the environment variable or the default.
// False (and nothing changed) for a text that does not parse.
bool SetOsVersionForTests(const std::string& strSpec);
} // namespace pf
