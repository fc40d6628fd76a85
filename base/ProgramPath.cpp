#include "base/ProgramPath.h"

#include <climits>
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

void SetProgramFolderForTests(const std::string& strFolder)
{
    g_strFolderOverride = strFolder;
}
