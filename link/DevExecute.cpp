#include "link/DevExecute.h"

#include "link/ComPort.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr unsigned DEV_TIMEOUT_MS = 500;
constexpr uint8_t DEV_MAX_RESENDS = 3;
constexpr uint32_t DEV_MAX_PENDING_READS = 3;
constexpr std::size_t DEV_TEXT_SIZE = 260;

enum : uint8_t
{
    STEP_OPEN = 0,
    STEP_CLOSE = 1,
    STEP_BUILD = 2,
    STEP_CLEAR_INPUT = 3,
    STEP_WRITE = 4,
    STEP_DRAIN = 5,
    STEP_READ = 6,
    STEP_NEXT_CHUNK = 8,
};

uint8_t g_nDevStep = STEP_OPEN;
uint8_t g_bDevAgain = 0;
int g_nDevSlot = -1;
uint8_t g_nDevLastPort = 0;
uint32_t g_nDevLastBaud = 0;
uint8_t g_bDevResetPending = 1;
uint8_t g_abDevRequest[DEV_MAX_REQUEST];
// Acknowledgement of a request built from the caller's bytes: read here, so a
// garbled or partial one cannot overwrite the bytes a resend is built from.
uint8_t g_abDevAck[8];
uint32_t g_nDevRequestLen = 0;
uint32_t g_nDevExpectedLen = 0;
uint32_t g_nDevRxOffset = 0;
uint32_t g_nDevRxCount = 0;
uint8_t g_nDevResends = 0;
uint32_t g_nDevPendingReads = 0;
uint8_t g_nDevChunkFrames = 0;
uint32_t g_nDevReadCount = 0;
uint32_t g_nDevReadStart = 0;
uint8_t g_nDevMode = 0;
std::atomic<uint8_t> g_bDevAnswered{0};
// The line hung up and the port was closed; the device is opened again on
// every exchange until it is back.
std::atomic<bool> g_bDevLineLost{false};
// The last exchange ended without a good answer after every resend (no
// answer, or only wrong ones); the next good answer clears it.
std::atomic<bool> g_bDevGaveUp{false};
std::atomic<bool> g_bDevBoxShowing{false};
bool g_bDevCloseFailBox = true;
char g_szDevOpenCaption[DEV_TEXT_SIZE];
char g_szDevCloseCaption[DEV_TEXT_SIZE];
char g_szDevPortErrorText[DEV_TEXT_SIZE];
DevMessageHandler g_pfnDevMessageHandler = nullptr;

void CopyText(char* pDest, const char* pszText)
{
    std::size_t n = pszText ? std::strlen(pszText) : 0;
    if (n >= DEV_TEXT_SIZE)
    {
        n = DEV_TEXT_SIZE - 1;
        // Never cut a UTF-8 sequence in two.
        while (n > 0 && (static_cast<unsigned char>(pszText[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n)
        std::memcpy(pDest, pszText, n);
    pDest[n] = '\0';
}

// One box at a time: timers keep calling the driver while a box shows, and
// their failures must not stack boxes on top of it.
void ShowPortBox(const char* pszCaption, const char* pszText = g_szDevPortErrorText)
{
    bool expected = false;
    if (!g_bDevBoxShowing.compare_exchange_strong(expected, true))
        return;
    if (g_pfnDevMessageHandler)
        g_pfnDevMessageHandler(pszText, pszCaption, DEV_MB_OK | DEV_MB_TOPMOST);
    else
        std::fprintf(stderr, "%s: %s\n", pszCaption, pszText);
    g_bDevBoxShowing = false;
}

// A read that brought no complete answer. Three are read again; the fourth
// sends the request again (bResend) or, after three sends, gives up.
uint8_t CountFailedRead(bool bResend)
{
    if (g_nDevPendingReads < DEV_MAX_PENDING_READS)
    {
        ++g_nDevPendingReads;
        return DEV_PENDING;
    }
    g_nDevPendingReads = 0;
    if (++g_nDevResends >= DEV_MAX_RESENDS)
    {
        g_nDevResends = 0;
        g_bDevGaveUp = true;
        return DEV_NO_ANSWER;
    }
    g_bDevAgain = bResend ? 1 : 0;
    return DEV_PENDING;
}

// The analyser has gone (a stopped analyser, an unplugged adapter): its
// descriptor is dead for good, so the port is closed, and each later call
// opens the device again. Until that works, the exchange fails as one with
// a silent analyser, so every caller reports "No Analyser" as it does then.
uint8_t LineLost()
{
    if (g_nDevSlot != -1)
    {
        CloseDevicePort(g_nDevSlot);
        g_nDevSlot = -1;
    }
    g_bDevLineLost = true;
    g_nDevStep = STEP_OPEN;
    return CountFailedRead(false);
}

void DevReset()
{
    g_nDevSlot = -1;
    g_nDevReadCount = 0;
    g_nDevRxOffset = 0;
    g_nDevExpectedLen = 0;
    g_nDevRxCount = 0;
    g_nDevChunkFrames = 0;
    g_nDevResends = 0;
    g_nDevPendingReads = 0;
    g_bDevAgain = 0;
}

// Ends an exchange: what the next exchange must not inherit.
void EndExchange()
{
    g_nDevReadCount = 0;
    g_nDevRxOffset = 0;
    g_nDevChunkFrames = 0;
    g_nDevResends = 0;
    g_nDevPendingReads = 0;
    g_nDevStep = STEP_OPEN;
}

uint8_t StepClose()
{
    if (g_nDevSlot == -1)
    {
        g_nDevStep = STEP_OPEN;
        return DEV_DONE;
    }
    if (CloseDevicePort(g_nDevSlot) != COM_ERR_NOT_OPEN)
    {
        g_nDevSlot = -1;
        g_nDevStep = STEP_OPEN;
        return DEV_DONE;
    }
    // The first failure shows a box, then every second one.
    const bool bShow = g_bDevCloseFailBox;
    g_bDevCloseFailBox = !g_bDevCloseFailBox;
    if (bShow)
        ShowPortBox(g_szDevCloseCaption);
    return DEV_PORT_ERROR;
}

uint8_t StepBuild(const SDevCommand& cmd, uint8_t* pBuffer, uint32_t nLen, std::size_t nBufferSize)
{
    if (cmd.nCode == ACMD_READ_FRAMES)
    {
        if (nLen <= g_nDevReadCount)
        {
            // Nothing (more) to read: the analyser takes counts of 1..255 only.
            EndExchange();
            return DEV_DONE;
        }
        g_nDevChunkFrames =
            static_cast<uint8_t>(std::min<uint32_t>(DEV_MAX_CHUNK_FRAMES, nLen - g_nDevReadCount));
        g_nDevReadStart = g_nDevReadCount;
    }
    g_nDevExpectedLen = DevAnswerLength(cmd.nCode, nLen, g_nDevChunkFrames);
    // The answer goes into the caller's buffer; one that cannot fit there ends
    // the exchange (the analyser's counts are never trusted beyond it).
    if (g_nDevExpectedLen < 4 || g_nDevRxOffset > nBufferSize ||
        g_nDevExpectedLen > nBufferSize - g_nDevRxOffset)
    {
        EndExchange();
        return DEV_BAD_ANSWER;
    }
    if (cmd.eRequest == EDevRequest::Payload || cmd.eRequest == EDevRequest::Image)
    {
        // The caller's bytes, never more than its buffer or the frame holds;
        // the rest of the frame is zero rather than left from an earlier request.
        const uint32_t nOffset = cmd.eRequest == EDevRequest::Payload ? 3 : 0;
        const uint32_t nRoom = cmd.eRequest == EDevRequest::Payload ? cmd.nRequestLen - 4u : cmd.nRequestLen;
        const std::size_t n = std::min<std::size_t>({nLen, nBufferSize, nRoom});
        std::memcpy(g_abDevRequest + nOffset, pBuffer, n);
        std::memset(g_abDevRequest + nOffset + n, 0, nRoom - n);
    }
    if (cmd.eRequest == EDevRequest::Mode)
        g_nDevMode = cmd.nMode;
    g_nDevRequestLen =
        DevBuildRequest(cmd.nCode, g_nDevChunkFrames, g_nDevReadStart, g_abDevRequest, g_nDevMode);
    if (g_nDevRequestLen == 0)
    {
        g_nDevStep = STEP_OPEN;
        return DEV_PENDING;
    }
    g_nDevStep = STEP_CLEAR_INPUT;
    g_bDevAgain = 1;
    return DEV_PENDING;
}

uint8_t StepRead(const SDevCommand& cmd, uint8_t* pBuffer, uint32_t nLen, std::size_t nBufferSize)
{
    // The answer awaited was sized for the call that built the request; a
    // later call with a smaller buffer (an exchange not abandoned) must not
    // receive it past its end.
    if (g_nDevRxOffset > nBufferSize || g_nDevExpectedLen > nBufferSize - g_nDevRxOffset)
    {
        EndExchange();
        return DEV_BAD_ANSWER;
    }
    const bool bCallerBytes = cmd.eRequest == EDevRequest::Payload || cmd.eRequest == EDevRequest::Image;
    uint8_t* pAnswer =
        bCallerBytes && g_nDevExpectedLen <= sizeof g_abDevAck ? g_abDevAck : pBuffer + g_nDevRxOffset;
    unsigned nGot = 0;
    const unsigned r =
        ComReadTimed(g_nDevSlot, pAnswer, g_nDevExpectedLen, &nGot, DEV_TIMEOUT_MS, DEV_TIMEOUT_MS);
    g_nDevRxCount = nGot;
    if (r == COM_ERR_HANGUP)
        return LineLost();
    if (r != COM_OK)
    {
        // A read that failed (also one byte short): read again, nothing is
        // resent until the fourth failure.
        if (g_nDevPendingReads >= DEV_MAX_PENDING_READS)
            g_nDevStep = STEP_BUILD;
        return CountFailedRead(true);
    }
    if (nGot != g_nDevExpectedLen || pAnswer[nGot - 1] != FrameChecksum(pAnswer, nGot))
    {
        g_nDevPendingReads = 0;
        if (g_nDevResends < DEV_MAX_RESENDS)
        {
            ++g_nDevResends;
            g_nDevStep = STEP_BUILD;
            g_bDevAgain = 1;
            return DEV_PENDING;
        }
        g_nDevResends = 0;
        g_bDevGaveUp = true;
        return DEV_BAD_ANSWER;
    }
    // Of an answer only length and checksum count; a wrong opcode is accepted.
    g_bDevAnswered = 1;
    g_bDevGaveUp = false;
    g_nDevPendingReads = 0;
    if (cmd.nCode == ACMD_READ_FRAMES)
    {
        g_nDevStep = STEP_NEXT_CHUNK;
        g_bDevAgain = 1;
        return DEV_PENDING;
    }
    if (cmd.eRequest == EDevRequest::Image)
    {
        // The caller's image ends up as it went out.
        const std::size_t n = std::min<std::size_t>({nLen, nBufferSize, g_nDevRequestLen});
        std::memcpy(pBuffer, g_abDevRequest, n);
    }
    else if (pAnswer == g_abDevAck)
    {
        // A good acknowledgement lands in the caller's buffer like any answer.
        std::memcpy(pBuffer + g_nDevRxOffset, g_abDevAck, nGot);
    }
    g_nDevStep = STEP_OPEN;
    return DEV_DONE;
}

uint8_t DevStep(uint8_t nCommand, uint8_t* pBuffer, uint32_t nLen, uint32_t nBaud, uint8_t nPort,
                std::size_t nBufferSize)
{
    if (nCommand == ACMD_RESET_DRIVER)
    {
        g_nDevResends = 0;
        g_nDevPendingReads = 0;
        g_nDevReadCount = 0;
        g_nDevRxOffset = 0;
        g_nDevChunkFrames = 0;
        g_bDevAgain = 0;
        g_nDevStep = STEP_OPEN;
        return DEV_DONE;
    }
    if (nCommand == ACMD_CLOSE_PORT)
        g_nDevStep = STEP_CLOSE;
    const SDevCommand* cmd = DevFindCommand(nCommand);
    if (!cmd)
        return DEV_BAD_ANSWER; // a code the table does not assign: nothing to send

    switch (g_nDevStep)
    {
    case STEP_OPEN:
        if (g_nDevSlot == -1)
        {
            g_nDevSlot = OpenDevicePort(nPort, nBaud);
            if (g_nDevSlot == -1)
            {
                // Still away since the line hung up: no answer, not a port
                // problem for the user to solve.
                if (g_bDevLineLost)
                    return CountFailedRead(false);
                const std::string strText =
                    DevOpenFailureText(g_szDevPortErrorText, ComPortPath(nPort), ComLastOpenError());
                ShowPortBox(g_szDevOpenCaption, strText.c_str());
                return DEV_PORT_ERROR;
            }
            g_bDevLineLost = false;
            g_nDevPendingReads = 0;
        }
        g_nDevResends = 0;
        g_nDevReadCount = 0;
        g_nDevStep = STEP_BUILD;
        g_bDevAgain = 1;
        return DEV_PENDING;
    case STEP_CLOSE:
        return StepClose();
    case STEP_BUILD:
        return StepBuild(*cmd, pBuffer, nLen, nBufferSize);
    case STEP_CLEAR_INPUT:
        if (const unsigned r = PurgeDevicePort(); r != COM_OK)
        {
            if (r == COM_ERR_HANGUP)
                return LineLost();
            g_nDevStep = STEP_OPEN;
            return DEV_PENDING;
        }
        g_nDevStep = STEP_WRITE;
        g_bDevAgain = 1;
        return DEV_PENDING;
    case STEP_WRITE:
    {
        unsigned r = ComPurge(g_nDevSlot, 1);
        if (r == COM_OK)
            r = ComPurge(g_nDevSlot, 0);
        if (r == COM_OK)
            r = ComWrite(g_nDevSlot, g_abDevRequest, g_nDevRequestLen);
        if (r == COM_ERR_HANGUP)
            return LineLost();
        g_nDevStep = r == COM_OK ? STEP_DRAIN : STEP_OPEN;
        return DEV_PENDING;
    }
    case STEP_DRAIN:
        if (const unsigned r = ComWaitSent(g_nDevSlot, DEV_TIMEOUT_MS); r != COM_OK)
            return r == COM_ERR_HANGUP ? LineLost() : DEV_PENDING;
        g_nDevStep = STEP_READ;
        g_bDevAgain = 1;
        return DEV_PENDING;
    case STEP_READ:
        return StepRead(*cmd, pBuffer, nLen, nBufferSize);
    case STEP_NEXT_CHUNK:
        g_nDevReadCount += g_nDevChunkFrames;
        g_nDevRxOffset += 4u * g_nDevChunkFrames + 5u;
        if (g_nDevReadCount < nLen)
        {
            g_nDevReadStart = g_nDevReadCount;
            g_nDevStep = STEP_BUILD;
            g_bDevAgain = 1;
            return DEV_PENDING;
        }
        EndExchange();
        return DEV_DONE;
    default:
        g_nDevStep = STEP_OPEN;
        return DEV_PENDING;
    }
}
} // namespace

uint8_t DevExecute(uint8_t nCommand, void* pBuffer, uint32_t nLen, uint32_t nBaud, uint8_t nPort,
                   std::size_t nBufferSize)
{
    if (nBaud != g_nDevLastBaud || nPort != g_nDevLastPort)
    {
        if (g_nDevLastPort != 0)
        {
            // The old exchange is dropped; a failed close still starts over.
            g_nDevStep = STEP_CLOSE;
            StepClose();
            g_nDevStep = STEP_OPEN;
            g_bDevResetPending = 1;
        }
        // Another device: whether it opens is news to the user again.
        g_bDevLineLost = false;
        g_bDevGaveUp = false;
        g_nDevLastBaud = nBaud;
        g_nDevLastPort = nPort;
    }
    if (g_bDevResetPending)
    {
        DevReset();
        g_bDevResetPending = 0;
    }
    auto* buf = static_cast<uint8_t*>(pBuffer);
    if (!buf)
        nBufferSize = 0;
    uint8_t r;
    do
    {
        g_bDevAgain = 0;
        r = DevStep(nCommand, buf, nLen, nBaud, nPort, nBufferSize);
    } while (g_bDevAgain);
    return r;
}

void DevResetAndPurge()
{
    g_nDevStep = STEP_OPEN;
    g_nDevRxOffset = 0;
    g_nDevReadCount = 0;
    g_nDevChunkFrames = 0;
    g_nDevResends = 0;
    g_nDevPendingReads = 0;
    ComPurge(g_nDevSlot, 1);
    ComPurge(g_nDevSlot, 0);
}

void DevPurge()
{
    ComPurge(g_nDevSlot, 1);
    ComPurge(g_nDevSlot, 0);
}

void DevClearReadPosition()
{
    g_nDevRxOffset = 0;
    g_nDevReadCount = 0;
}

uint32_t DevGetReadCount()
{
    return g_nDevReadCount;
}

uint32_t DevGetReadStart()
{
    return g_nDevReadStart;
}

namespace
{
// The request is on its way or out and the answer is awaited: the read step,
// or the drain step once every byte of the request is with the device.
bool AwaitingAnswer()
{
    return g_nDevStep == STEP_READ || (g_nDevStep == STEP_DRAIN && ComAllHandedOver(g_nDevSlot));
}
} // namespace

void DevAnswerProgress(uint32_t* pReceived, uint32_t* pExpected)
{
    *pReceived = 0;
    *pExpected = 0;
    unsigned n = 0;
    if (!AwaitingAnswer() || ComBytesWaiting(g_nDevSlot, &n) != COM_OK)
        return;
    *pExpected = g_nDevExpectedLen;
    *pReceived = std::min<uint32_t>(n, g_nDevExpectedLen);
}

void DevWaitForAnswer(unsigned nMs)
{
    // Eight data bits with a start and a stop bit.
    const unsigned nByteMicros = g_nDevLastBaud ? 10000000u / g_nDevLastBaud : 0;
    if (AwaitingAnswer())
        ComWaitForBytes(g_nDevSlot, g_nDevExpectedLen, nMs, nByteMicros);
}

uint8_t DevGetMode()
{
    return g_nDevMode;
}

bool DevGetAnswered()
{
    return g_bDevAnswered != 0;
}

bool DevLineLost()
{
    return g_bDevLineLost;
}

bool DevGaveUp()
{
    return g_bDevGaveUp;
}

std::string DevOpenFailureText(const std::string& strText, const std::string& strPath, int nError)
{
    std::string s = strText;
    if (strPath.empty() && nError == 0)
        return s;
    s += "\n\n" + (strPath.empty() ? std::string("(no device)") : strPath);
    if (nError != 0)
        s += std::string(": ") + std::strerror(nError);
    if (nError == EACCES || nError == EPERM)
        s += "\n\nYou need read and write access to this device (on Debian: membership of the dialout "
             "group; log in again after joining it).";
    return s;
}

void DevClearAnswered()
{
    g_bDevAnswered = 0;
}

void DevSetOpenErrorCaption(const char* pszText)
{
    CopyText(g_szDevOpenCaption, pszText);
}

void DevSetCloseErrorCaption(const char* pszText)
{
    CopyText(g_szDevCloseCaption, pszText);
}

void DevSetPortErrorText(const char* pszText)
{
    CopyText(g_szDevPortErrorText, pszText);
}

void DevSetMessageHandler(DevMessageHandler pfnHandler)
{
    g_pfnDevMessageHandler = pfnHandler;
}

void DevResetForTests()
{
    if (g_nDevSlot != -1)
        CloseDevicePort(g_nDevSlot);
    g_nDevStep = STEP_OPEN;
    g_nDevLastPort = 0;
    g_nDevLastBaud = 0;
    g_bDevResetPending = 1;
    DevReset();
    std::memset(g_abDevRequest, 0, sizeof g_abDevRequest);
    g_nDevRequestLen = 0;
    g_nDevReadStart = 0;
    g_nDevMode = 0;
    g_bDevAnswered = 0;
    g_bDevLineLost = false;
    g_bDevGaveUp = false;
    g_bDevBoxShowing = false;
    g_bDevCloseFailBox = true;
    g_szDevOpenCaption[0] = g_szDevCloseCaption[0] = g_szDevPortErrorText[0] = '\0';
    g_pfnDevMessageHandler = nullptr;
    DevSetFramesBeforeTrigger(0);
    DevSetFramesBeforeTriggerSource(nullptr);
    DevSetStatReadParam(0);
    DevSetStatReadParamSource(nullptr);
}
