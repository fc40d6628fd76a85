#include "base/BoundedRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class CFd
{
  public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

EBoundedRead Fail(EBoundedRead result, int nError, std::string& strBytes, int* pnError)
{
    strBytes.clear();
    strBytes.shrink_to_fit();
    if (pnError)
        *pnError = nError;
    return result;
}
} // namespace

EBoundedRead ReadBoundedFile(const std::string& strPath, std::string& strBytes, int* pnError)
{
    if (pnError)
        *pnError = 0;
    // Non-blocking, so that a pipe or a terminal named by mistake cannot
    // hold the open; only regular files are read at all.
    CFd fd(::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return Fail(EBoundedRead::CantOpen, errno, strBytes, pnError);
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0)
        return Fail(EBoundedRead::CantOpen, errno, strBytes, pnError);
    if (!S_ISREG(st.st_mode))
        return Fail(EBoundedRead::CantOpen, S_ISDIR(st.st_mode) ? EISDIR : ENODEV, strBytes, pnError);
    if (st.st_size > static_cast<off_t>(OUTSIDE_FILE_MAX_BYTES))
        return Fail(EBoundedRead::TooLarge, EFBIG, strBytes, pnError);

    strBytes.clear();
    strBytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(EBoundedRead::ReadError, errno, strBytes, pnError);
        if (n == 0)
            return EBoundedRead::Ok;
        // A file that grows while it is read (or reports no size) is held
        // to the same limit.
        if (strBytes.size() + static_cast<std::size_t>(n) > OUTSIDE_FILE_MAX_BYTES)
            return Fail(EBoundedRead::TooLarge, EFBIG, strBytes, pnError);
        strBytes.append(buf, static_cast<std::size_t>(n));
    }
}
