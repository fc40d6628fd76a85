#include "base/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool WriteAll(int fd, const char* p, std::size_t nLeft)
{
    while (nLeft > 0)
    {
        const ssize_t n = write(fd, p, nLeft);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        nLeft -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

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
        *pbCreateFailed = false;
    std::string strTemp = strPath + ".XXXXXX";
    const int fd = mkstemp(strTemp.data());
    if (fd < 0)
    {
        nError = errno;
        if (pbCreateFailed)
            *pbCreateFailed = true;
        return false;
    }
    // mkstemp makes the file private; give it the mode of the file it
    // replaces, or the one a newly created file would have.
    struct stat st
    {
    };
    mode_t mode;
    if (stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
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
    if (!bOk)
        errno = nWriteError;
    if (bOk && fsync(fd) != 0)
        bOk = false;
    nError = bOk ? 0 : errno;
    if (close(fd) != 0 && bOk)
    {
        bOk = false;
        nError = errno;
    }
    if (bOk && rename(strTemp.c_str(), strPath.c_str()) != 0)
    {
        bOk = false;
        nError = errno;
    }
    if (!bOk)
        unlink(strTemp.c_str());
    return bOk;
}
