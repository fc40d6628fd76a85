#include "platform/StateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf
{
namespace
{
std::string g_strTestFolder;

constexpr size_t kMaxFolderLength = 1000;

bool IsOwnDirectory(const std::string& strPath)
{
    struct stat st
    {
    };
    return lstat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// Creates each missing level; the levels made here are private to the user.
bool MakeFolders(const std::string& strPath)
{
    for (size_t nPos = 1; nPos <= strPath.size(); ++nPos)
    {
        if (nPos < strPath.size() && strPath[nPos] != '/')
            continue;
        std::string strLevel = strPath.substr(0, nPos);
        if (mkdir(strLevel.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

int CheckPlainFile(int fd)
{
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return -1;
    }
    // The descriptor was opened without blocking so that a pipe planted in
    // its place cannot stall us; a plain file reads and writes as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
} // namespace

std::string GetStateFolder(bool bCreate)
{
    std::string strFolder;
    if (!g_strTestFolder.empty())
        strFolder = g_strTestFolder;
    else if (const char* pszState = std::getenv("XDG_STATE_HOME"); pszState && *pszState == '/')
        strFolder = std::string(pszState) + "/korvane";
    else if (const char* pszHome = std::getenv("HOME"); pszHome && *pszHome == '/')
        strFolder = std::string(pszHome) + "/.local/state/korvane";
    else
        return {};
    while (strFolder.size() > 1 && strFolder.back() == '/')
        strFolder.pop_back();
    if (strFolder.size() + 1 > kMaxFolderLength)
        return {};
    if (bCreate && g_strTestFolder.empty() && !MakeFolders(strFolder))
        return {};
    if (!IsOwnDirectory(strFolder))
        return {};
    return strFolder + '/';
}

void SetStateFolderForTests(const std::string& strFolder)
{
    g_strTestFolder = strFolder;
}

int OpenStateFileForReading(const std::string& strPath)
{
    return CheckPlainFile(open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

int OpenStateFileForWriting(const std::string& strPath)
{
    return CheckPlainFile(
        open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
}
} // namespace pf
