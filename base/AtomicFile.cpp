#include "base/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::atomic<int> g_nWriteFailureForTests{0};

// Links are followed at most this often, as the system does.
constexpr int MAX_LINKS = 40;

bool WriteAll(int fd, const char* p, std::size_t nLeft)
{
    if (const int nFail = g_nWriteFailureForTests.load(); nFail != 0 && nLeft > 0)
    {
        errno = nFail;
        return false;
    }
    while (nLeft > 0)
    {
        const ssize_t n = write(fd, p, nLeft);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        p += n;
        nLeft -= static_cast<std::size_t>(n);
    }
    return true;
}

void SplitPath(const std::string& strPath, std::string& strFolder, std::string& strName)
{
    const std::size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos)
    {
        strFolder.assign(1, '.');
        strName = strPath;
        return;
    }
    // The root's files keep their slash as the folder.
    strFolder.assign(strPath, 0, nSlash == 0 ? 1 : nSlash);
    strName.assign(strPath, nSlash + 1);
}

// False (ELOOP) when the links do not end.
bool FollowLinks(const std::string& strPath, std::string& strTarget)
{
    strTarget = strPath;
    for (int i = 0; i < MAX_LINKS; ++i)
    {
        struct stat st
        {
        };
        if (lstat(strTarget.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string strLink(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(strTarget.c_str(), strLink.data(), strLink.size());
        if (n < 0)
            return true; // gone meanwhile: the path itself is written
        strLink.resize(static_cast<std::size_t>(n));
        if (!strLink.empty() && strLink[0] == '/')
            strTarget = strLink;
        else
        {
            std::string strFolder, strName;
            SplitPath(strTarget, strFolder, strName);
            strTarget = strFolder + "/" + strLink;
        }
    }
    errno = ELOOP;
    return false;
}

// What a user may write. The superuser may write anything, but a file or
// folder whose write permission is taken away for everybody is still
// write-protected by its owner's wish, and is refused to the superuser too.
bool MayWrite(const std::string& strPath, const struct stat& st)
{
    if (faccessat(AT_FDCWD, strPath.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    return geteuid() != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// 0 when the target may be replaced, else the error number that says why not.
int CheckTarget(const std::string& strTarget, const std::string& strFolder)
{
    struct stat st
    {
    };
    if (stat(strTarget.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode))
            return ENODEV; // a device or a pipe is never replaced by a file
        if (!MayWrite(strTarget, st))
            return EACCES;
    }
    else if (errno != ENOENT)
        return errno;
    struct stat stFolder
    {
    };
    if (stat(strFolder.c_str(), &stFolder) != 0)
        return errno;
    if (!S_ISDIR(stFolder.st_mode))
        return ENOTDIR;
    if (!MayWrite(strFolder, stFolder))
        return EACCES;
    return 0;
}

// Removes what earlier saves of the same target left behind. A save that is
// running holds a lock on its temporary file, so only the files of saves
// that ended without cleaning up (killed) are taken.
void RemoveLeftovers(const std::string& strFolder, const std::string& strName)
{
    DIR* pDir = opendir(strFolder.c_str());
    if (!pDir)
        return;
    const std::string strPrefix = strName + ATOMIC_TEMP_INFIX;
    const int fdDir = dirfd(pDir);
    while (const dirent* pEntry = readdir(pDir))
    {
        const std::size_t nLen = std::strlen(pEntry->d_name);
        if (nLen != strPrefix.size() + 6 || std::strncmp(pEntry->d_name, strPrefix.c_str(), strPrefix.size()) != 0)
            continue;
        const int fd = openat(fdDir, pEntry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(fdDir, pEntry->d_name, 0);
        close(fd);
    }
    closedir(pDir);
}

void SyncFolder(const std::string& strFolder)
{
    const int fd = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
} // namespace

bool UserMayWrite(const std::string& strPath)
{
    struct stat st
    {
    };
    return stat(strPath.c_str(), &st) == 0 && MayWrite(strPath, st);
}

void SetAtomicWriteFailureForTests(int nError)
{
    g_nWriteFailureForTests = nError;
}

bool WriteFileAtomically(const std::string& strPath, const std::string& strContent, int& nError,
                         bool* pbCreateFailed)
{
    return WriteFileAtomically(
        strPath, [&strContent](const FileWriteFn& fnWrite) { fnWrite(strContent.data(), strContent.size()); },
        nError, pbCreateFailed);
}

bool WriteFileAtomically(const std::string& strPath, const std::function<void(const FileWriteFn&)>& fnProduce,
                         int& nError, bool* pbCreateFailed)
{
    if (pbCreateFailed)
        *pbCreateFailed = true;
    std::string strTarget;
    if (!FollowLinks(strPath, strTarget))
    {
        nError = errno;
        return false;
    }
    std::string strFolder, strName;
    SplitPath(strTarget, strFolder, strName);
    if (strName.empty())
    {
        nError = EISDIR;
        return false;
    }
    if ((nError = CheckTarget(strTarget, strFolder)) != 0)
        return false;
    RemoveLeftovers(strFolder, strName);

    std::string strTemp = strFolder + "/" + strName + ATOMIC_TEMP_INFIX + "XXXXXX";
    const int fd = mkstemp(strTemp.data());
    if (fd < 0)
    {
        nError = errno;
        return false;
    }
    if (pbCreateFailed)
        *pbCreateFailed = false;
    // Held until the file is renamed or removed: a save of the same target
    // running meanwhile leaves this file alone.
    flock(fd, LOCK_EX);
    // mkstemp makes the file private; give it the mode of the file it
    // replaces, or the one a newly created file would have.
    struct stat st
    {
    };
    mode_t mode;
    if (stat(strTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    else
    {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);

    bool bOk = true;
    int nWriteError = 0;
    fnProduce(
        [&](const char* p, std::size_t n)
        {
            if (bOk && !WriteAll(fd, p, n))
            {
                bOk = false;
                nWriteError = errno;
            }
            return bOk;
        });
    nError = nWriteError;
    if (bOk && fsync(fd) != 0)
    {
        bOk = false;
        nError = errno;
    }
    if (!bOk)
    {
        // Removed while still locked, so no other save takes it meanwhile.
        unlink(strTemp.c_str());
        close(fd);
        return false;
    }
    // Renamed while still open and locked; the data are on the disk already.
    if (rename(strTemp.c_str(), strTarget.c_str()) != 0)
    {
        nError = errno;
        unlink(strTemp.c_str());
        close(fd);
        return false;
    }
    close(fd);
    SyncFolder(strFolder);
    nError = 0;
    return true;
}
