#include "link/ComPort.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int WAIT_SLICE_MS = 200;

bool g_bComInitPending = true;
int g_ahComHandle[COM_SLOT_COUNT];
// Bytes that ComWrite accepted but the device has not taken yet; ComWaitSent
// hands them over while it waits, a purge of the output side drops them.
std::vector<uint8_t> g_aComWritePending[COM_SLOT_COUNT];
int g_nDevicePortSlot = -1;
int g_nComLastOpenError = 0;

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

void SleepMs(long long ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

speed_t BaudToSpeed(unsigned nBaud, bool* pOk)
{
    static const struct
    {
        unsigned nBaud;
        speed_t speed;
    } table[] = {{50, B50},         {75, B75},         {110, B110},         {134, B134},
                 {150, B150},       {200, B200},       {300, B300},         {600, B600},
                 {1200, B1200},     {1800, B1800},     {2400, B2400},       {4800, B4800},
                 {9600, B9600},     {19200, B19200},   {38400, B38400},     {57600, B57600},
                 {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
                 {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {2000000, B2000000}};
    for (const auto& e : table)
        if (e.nBaud == nBaud)
        {
            *pOk = true;
            return e.speed;
        }
    *pOk = false;
    return B0;
}

// Modem lines: a pseudo-terminal has none and answers ENOTTY or EINVAL.
bool SetModemLine(int fd, int line, bool bOn)
{
    if (ioctl(fd, bOn ? TIOCMBIS : TIOCMBIC, &line) == 0)
        return true;
    return errno == ENOTTY || errno == EINVAL;
}

void CloseFd(int fd)
{
    ioctl(fd, TIOCNXCL);
    close(fd);
}

// Errors of a descriptor whose device has gone: a hung-up terminal, a
// pseudo-terminal whose other side was closed, a removed adapter.
bool IsGoneError(int nErr)
{
    return nErr == EIO || nErr == ENXIO || nErr == ENODEV;
}

unsigned SystemFailure()
{
    return IsGoneError(errno) ? COM_ERR_HANGUP : COM_ERR_SYSTEM;
}

// Writes what the device takes now; COM_OK also when the queue is full.
unsigned FlushPending(int nSlot)
{
    std::vector<uint8_t>& pending = g_aComWritePending[nSlot];
    size_t done = 0;
    while (done < pending.size())
    {
        ssize_t n = write(g_ahComHandle[nSlot], pending.data() + done, pending.size() - done);
        if (n > 0)
        {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        {
            pending.clear();
            return SystemFailure();
        }
        break;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(done));
    return COM_OK;
}

// Waits up to ms for input. True when the line has hung up: it then reports
// at once, and only what is still buffered can be read.
bool WaitForInput(int fd, int ms)
{
    if (ms <= 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    auto t0 = Clock::now();
    int r = poll(&p, 1, ms);
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return true;
    if (r < 0 && errno != EINTR)
        SleepMs(ms - MsSince(t0));
    return false;
}
} // namespace

std::string ComPortPath(unsigned nPort)
{
    std::string var = "KORVANE_COM" + std::to_string(nPort);
    if (const char* p = std::getenv(var.c_str()); p && *p)
        return p;
    if (nPort == 0)
        return {};
    return "/dev/ttyS" + std::to_string(nPort - 1);
}

void ComInit()
{
    if (!g_bComInitPending)
        return;
    for (int i = 0; i < COM_SLOT_COUNT; ++i)
    {
        g_ahComHandle[i] = COM_INVALID_HANDLE;
        g_aComWritePending[i].clear();
    }
    g_bComInitPending = false;
}

int ComGetHandle(int nSlot)
{
    if (g_bComInitPending || nSlot < 0 || nSlot >= COM_SLOT_COUNT)
        return COM_INVALID_HANDLE;
    return g_ahComHandle[nSlot];
}

unsigned ComOpen(int* pSlot, unsigned nPort, unsigned nBaud, const char* pszMode, unsigned nQueueSize)
{
    *pSlot = -1;
    ComInit();
    g_nComLastOpenError = 0;

    if (!pszMode || std::strlen(pszMode) != 3)
        return COM_ERR_MODE;
    const char cData = pszMode[0];
    const char cParity = static_cast<char>(std::toupper(static_cast<unsigned char>(pszMode[1])));
    const char cStop = pszMode[2];
    if (cData < '4' || cData > '8')
        return COM_ERR_MODE;
    if (cParity != 'E' && cParity != 'M' && cParity != 'N' && cParity != 'O')
        return COM_ERR_MODE;
    if (cStop != '1' && cStop != '2')
        return COM_ERR_MODE;

    int nSlot = -1;
    for (int i = 0; i < COM_SLOT_COUNT; ++i)
        if (g_ahComHandle[i] == COM_INVALID_HANDLE)
        {
            nSlot = i;
            break;
        }
    if (nSlot < 0)
        return COM_ERR_NO_SLOT;
    if (nQueueSize == 0)
        return COM_ERR_SETUP;

    const std::string path = ComPortPath(nPort);
    if (path.empty())
    {
        g_nComLastOpenError = ENOENT;
        return COM_ERR_OPEN;
    }
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        g_nComLastOpenError = errno;
        return COM_ERR_OPEN;
    }
    // No sharing: another program (or another slot) holding the port keeps it.
    // TIOCEXCL alone does not stop a privileged opener, the lock does.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EAGAIN))
    {
        close(fd);
        g_nComLastOpenError = EBUSY;
        return COM_ERR_OPEN;
    }

    auto fail = [fd]()
    {
        // The call that refused is the reason (not a terminal: ENOTTY).
        g_nComLastOpenError = errno != 0 ? errno : EINVAL;
        CloseFd(fd);
        return COM_ERR_SETUP;
    };
    if (ioctl(fd, TIOCEXCL) != 0)
        return fail();
    if (tcflush(fd, TCIOFLUSH) != 0)
        return fail();
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return fail();
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CRTSCTS | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    switch (cData)
    {
    case '5':
        tio.c_cflag |= CS5;
        break;
    case '6':
        tio.c_cflag |= CS6;
        break;
    case '7':
        tio.c_cflag |= CS7;
        break;
    case '8':
        tio.c_cflag |= CS8;
        break;
    default: // termios has no four-bit characters
        errno = EINVAL;
        return fail();
    }
    switch (cParity)
    {
    case 'E':
        tio.c_cflag |= PARENB;
        break;
    case 'O':
        tio.c_cflag |= PARENB | PARODD;
        break;
    case 'M':
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    default:
        break;
    }
    if (cParity != 'N')
        tio.c_iflag |= INPCK;
    if (cStop == '2')
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Reads return at once with what has arrived; the waits are ours.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    bool bBaudOk = false;
    const speed_t speed = BaudToSpeed(nBaud, &bBaudOk);
    if (!bBaudOk)
        errno = EINVAL;
    if (!bBaudOk || cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
        return fail();
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail();
    if (!SetModemLine(fd, TIOCM_RTS, false) || !SetModemLine(fd, TIOCM_DTR, true))
        return fail();

    g_ahComHandle[nSlot] = fd;
    g_aComWritePending[nSlot].clear();
    *pSlot = nSlot;
    return COM_OK;
}

int ComLastOpenError()
{
    return g_nComLastOpenError;
}

unsigned ComClose(int nSlot)
{
    const int fd = ComGetHandle(nSlot);
    if (fd == COM_INVALID_HANDLE)
        return COM_ERR_NOT_OPEN;
    g_ahComHandle[nSlot] = COM_INVALID_HANDLE;
    g_aComWritePending[nSlot].clear();
    SetModemLine(fd, TIOCM_DTR, false);
    tcflush(fd, TCIOFLUSH);
    CloseFd(fd);
    return COM_OK;
}

unsigned ComWrite(int nSlot, const void* pData, unsigned nCount)
{
    if (ComGetHandle(nSlot) == COM_INVALID_HANDLE)
        return COM_ERR_NOT_OPEN;
    const auto* p = static_cast<const uint8_t*>(pData);
    g_aComWritePending[nSlot].insert(g_aComWritePending[nSlot].end(), p, p + nCount);
    return FlushPending(nSlot);
}

unsigned ComWaitSent(int nSlot, unsigned nTimeoutMs)
{
    const int fd = ComGetHandle(nSlot);
    if (fd == COM_INVALID_HANDLE)
        return COM_ERR_NOT_OPEN;
    const auto t0 = Clock::now();
    for (;;)
    {
        if (const unsigned r = FlushPending(nSlot); r != COM_OK)
            return r;
        bool bQueued = !g_aComWritePending[nSlot].empty();
        if (!bQueued)
        {
            int nOut = 0;
            if (ioctl(fd, TIOCOUTQ, &nOut) != 0)
                return SystemFailure();
            if (nOut == 0)
                return COM_OK;
        }
        const long long left = static_cast<long long>(nTimeoutMs) - MsSince(t0);
        if (left < 0)
            return COM_ERR_TIMEOUT;
        const int slice = static_cast<int>(std::min<long long>(WAIT_SLICE_MS, left + 1));
        if (bQueued)
        {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, slice) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return (p.revents & POLLNVAL) ? COM_ERR_SYSTEM : COM_ERR_HANGUP;
        }
        else
        {
            // The device is shifting the last bytes out; at 115200 baud a
            // full request frame takes about 90 ms.
            SleepMs(std::min(slice, 5));
        }
    }
}

unsigned ComRead(int nSlot, void* pBuffer, unsigned nCount, unsigned* pReceived, unsigned nTimeoutMs)
{
    *pReceived = 0;
    const int fd = ComGetHandle(nSlot);
    if (fd == COM_INVALID_HANDLE)
        return COM_ERR_NOT_OPEN;
    auto* buf = static_cast<uint8_t*>(pBuffer);
    unsigned got = 0;
    auto last = Clock::now();
    bool bFirstRound = true;
    for (;;)
    {
        bool bHungUp = false;
        if (!bFirstRound)
        {
            const long long left = static_cast<long long>(nTimeoutMs) - MsSince(last);
            bHungUp = WaitForInput(fd, static_cast<int>(std::clamp<long long>(left + 1, 0, WAIT_SLICE_MS)));
        }
        if (got < nCount)
        {
            ssize_t n = read(fd, buf + got, nCount - got);
            if (n > 0)
            {
                got += static_cast<unsigned>(n);
                last = Clock::now();
            }
            else if ((n < 0 && IsGoneError(errno)) || (n == 0 && bHungUp))
            {
                // Nothing more will come: waiting out the time-out would
                // only hide that the device has gone.
                *pReceived = got;
                return COM_ERR_HANGUP;
            }
        }
        if (got >= nCount)
        {
            *pReceived = got;
            return COM_OK;
        }
        if (MsSince(last) > static_cast<long long>(nTimeoutMs))
        {
            *pReceived = got;
            return COM_ERR_TIMEOUT;
        }
        bFirstRound = false;
    }
}

unsigned ComReadTimed(int nSlot, void* pBuffer, unsigned nCount, unsigned* pReceived, unsigned nFirstMs,
                      unsigned nGapMs)
{
    *pReceived = 0;
    if (ComGetHandle(nSlot) == COM_INVALID_HANDLE)
        return COM_ERR_NOT_OPEN;
    if (nCount == 0)
        return COM_OK;
    unsigned n = 0;
    unsigned r = ComRead(nSlot, pBuffer, 1, &n, nFirstMs);
    if (r != COM_OK)
        return r;
    r = ComRead(nSlot, static_cast<uint8_t*>(pBuffer) + 1, nCount - 1, &n, nGapMs);
    *pReceived = n + 1;
    return r;
}

unsigned ComPurge(int nSlot, unsigned nSide)
{
    const int fd = ComGetHandle(nSlot);
    if (fd == COM_INVALID_HANDLE)
        return COM_ERR_NOT_OPEN;
    if (nSide > 1)
        return COM_ERR_ARGUMENT;
    if (nSide == 0)
        g_aComWritePending[nSlot].clear();
    return tcflush(fd, nSide == 0 ? TCOFLUSH : TCIFLUSH) == 0 ? COM_OK : SystemFailure();
}

unsigned ComBytesWaiting(int nSlot, unsigned* pCount)
{
    *pCount = 0;
    const int fd = ComGetHandle(nSlot);
    if (fd == COM_INVALID_HANDLE)
        return COM_ERR_NOT_OPEN;
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0)
        return COM_ERR_SYSTEM;
    *pCount = n > 0 ? static_cast<unsigned>(n) : 0;
    return COM_OK;
}

bool ComAllHandedOver(int nSlot)
{
    return ComGetHandle(nSlot) != COM_INVALID_HANDLE && g_aComWritePending[nSlot].empty();
}

unsigned ComWaitForBytes(int nSlot, unsigned nCount, unsigned nTimeoutMs, unsigned nByteMicros)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;)
    {
        unsigned n = 0;
        const unsigned r = ComBytesWaiting(nSlot, &n);
        if (r != COM_OK)
            return r;
        if (n >= nCount)
            return COM_OK;
        const auto now = Clock::now();
        if (now >= deadline)
            return COM_ERR_TIMEOUT;
        // Nothing yet: sleep until the first byte. Some: the input stays
        // readable, so sleep until the rest is due (at least a millisecond).
        if (n == 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            WaitForInput(ComGetHandle(nSlot), static_cast<int>(std::max<long long>(left, 1)));
            continue;
        }
        const auto due = std::chrono::microseconds(
            std::max<long long>(1000, static_cast<long long>(nCount - n) * nByteMicros));
        std::this_thread::sleep_until(std::min<Clock::time_point>(deadline, now + due));
    }
}

int OpenDevicePort(unsigned nPort, unsigned nBaud)
{
    if (ComOpen(&g_nDevicePortSlot, nPort, nBaud, "8n1", 1200) != COM_OK)
        return -1;
    if (ComPurge(g_nDevicePortSlot, 1) != COM_OK)
    {
        g_nComLastOpenError = errno != 0 ? errno : EIO;
        ComClose(g_nDevicePortSlot);
        g_nDevicePortSlot = -1;
        return -1;
    }
    return g_nDevicePortSlot;
}

unsigned CloseDevicePort(int nSlot)
{
    return ComClose(nSlot);
}

unsigned PurgeDevicePort()
{
    return ComPurge(g_nDevicePortSlot, 1);
}

void ComResetForTests()
{
    if (!g_bComInitPending)
        for (int i = 0; i < COM_SLOT_COUNT; ++i)
            ComClose(i);
    g_bComInitPending = true;
    g_nDevicePortSlot = -1;
    g_nComLastOpenError = 0;
}
