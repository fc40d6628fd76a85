#include "base/ProgramPath.h"
#include "base/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string g_strFolderOverride;
}

std::string GetProgramPath()
{
    char szPath[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    if (n <= 0)
        return {};
    szPath[n] = 0;
    return szPath;
}

std::string GetProgramFolder()
{
    if (!g_strFolderOverride.empty())
        return g_strFolderOverride;
    std::string strPath = GetProgramPath();
    auto nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(0, nSlash);
}

std::string GetUserConfigFolder()
{
    // A relative value is to be ignored, as the desktop's rules say.
    if (const char* p = std::getenv("XDG_CONFIG_HOME"); p && *p == '/')
        return std::string(p) + "/Korvane";
    if (const char* p = std::getenv("HOME"); p && *p == '/')
        return std::string(p) + "/.config/Korvane";
    return {};
}

bool IsFolderWritable(const std::string& strFolder)
{
    struct stat st
    {
    };
    // Writing is asked by the writer's own rule, so that what is chosen here can be saved.
    return !strFolder.empty() && stat(strFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           faccessat(AT_FDCWD, strFolder.c_str(), X_OK, AT_EACCESS) == 0 && UserMayWrite(strFolder);
}

bool MakeFolders(const std::string& strFolder)
{
    if (strFolder.empty())
        return false;
    struct stat st
    {
    };
    if (stat(strFolder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const auto nSlash = strFolder.rfind('/');
    if (nSlash != std::string::npos && nSlash > 0 && !MakeFolders(strFolder.substr(0, nSlash)))
        return false;
    return mkdir(strFolder.c_str(), 0755) == 0 || errno == EEXIST;
}

void SetProgramFolderForTests(const std::string& strFolder)
{
    g_strFolderOverride = strFolder;
}
