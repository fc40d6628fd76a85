#include "trace/TraceRecorder.h"

#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "link/DevExecute.h"
#include "store/MainFrameData.h"
#include "trace/ConditionCodec.h"
#include "trace/TraceHost.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <ctime>

namespace
{
// State of the program run: the retry counter, whether the stop state has
// reset the driver once, the chunk start shown last, and whether trigger
// levels 1..3 are used (as the last trigger table written says).
uint32_t g_nRetryCount = 0;
bool g_bStopResetDone = false;
uint32_t g_nShownChunkStart = UINT32_MAX;
bool g_abLevelUsed[3] = {};

constexpr unsigned RETRY_LIMIT = 3;
constexpr uint32_t DEFAULT_BAUD_RATE = 115200;

// The status answer frame.
constexpr std::size_t STATUS_STATISTICS_MODE = 3;
constexpr std::size_t STATUS_IO_DATA_MODE = 6;
constexpr std::size_t STATUS_TRACE_STATE = 7;
constexpr std::size_t STATUS_FRAME_COUNT = 9;
constexpr uint8_t TRACE_STATE_RUNNING = 0;
constexpr uint8_t TRACE_STATE_ENDED = 255;

// Frame offsets of the level count bytes in table B of the trigger and
// the trigger output.
constexpr std::size_t TABLE_B_COUNT = condcodec::FRAME_HEADER + condcodec::TB_LEVEL_COUNT;

enum : unsigned
{
    IDS_CLOSING_PORT = 11,
    IDS_CONNECTED = 118,
    IDS_CONNECTING = 119,
    IDS_STARTING_TRACE = 121,
    IDS_STOPPING = 122,
    IDS_READY = 123,
    IDS_UNCONNECTED = 124,
    IDS_NO_RESPONSE = 125,
    IDS_WAIT_TRIGGER1 = 131,
    IDS_WAIT_TRIGGER3 = 133,
    IDS_LOADING = 134,
    IDS_START_TRACING = 139,
    IDS_TRACING = 140,
    IDS_WAIT_TRIGGER2 = 141,
    IDS_WRITE_TRIGGER = 142,
    IDS_WRITE_FILTER = 143,
    IDS_START_TRACE_BUTTON = 40016,
    IDS_STOP_TRACE_BUTTON = 40017,
    IDS_CONNECT_BUTTON = 40018,
    IDS_STOP_LOADING_BUTTON = 40019,
    IDS_LOADED_FRAMES = 40082,
    IDS_TRACED_FRAMES = 40083,
    IDS_DOWNLOAD_ABANDONED = 40420,
    IDS_DOWNLOAD_ABANDONED_MESSAGE = 40421,
};

// The stop state's texts are the program's own.
constexpr const char* kOwnConnected = "Connected";
constexpr const char* kOwnLoading = "Loading";
constexpr const char* kOwnStopping = "Stopping";
constexpr const char* kOwnNoResponse = "No-respons";

std::string S(unsigned nId)
{
    return LoadResString(nId);
}

uint8_t WaitState(uint8_t nTraceState)
{
    return static_cast<uint8_t>(TDS_WAIT_TRIGGER1 + nTraceState - 1);
}

std::string WaitText(uint8_t nState)
{
    switch (nState)
    {
    case TDS_WAIT_TRIGGER1:
        return S(IDS_WAIT_TRIGGER1);
    case TDS_WAIT_TRIGGER2:
        return S(IDS_WAIT_TRIGGER2);
    case TDS_WAIT_TRIGGER3:
        return S(IDS_WAIT_TRIGGER3);
    default:
        return S(IDS_TRACING);
    }
}

// One settings write of the new format.
struct SWriteStep
{
    uint8_t nState;
    uint8_t nCommand;
    uint32_t nLen;
    uint8_t nNext;
    unsigned nText;
};

constexpr SWriteStep WRITE_STEPS[] = {
    {TDS_WRITE_SETTINGS, ACMD_WRITE_SETTINGS_BLOCK, 260, TDS_WRITE_TRIGGER_A, IDS_WRITE_TRIGGER},
    {TDS_WRITE_TRIGGER_A, ACMD_WRITE_TRIGGER_TABLE_A, 1028, TDS_WRITE_TRIGGER_B, IDS_WRITE_TRIGGER},
    {TDS_WRITE_TRIGGER_B, ACMD_WRITE_TRIGGER_TABLE_B, 1059, TDS_WRITE_OUTPUT_A, IDS_WRITE_TRIGGER},
    {TDS_WRITE_OUTPUT_A, ACMD_WRITE_OUTPUT_TABLE_A, 1028, TDS_WRITE_OUTPUT_B, IDS_WRITE_TRIGGER},
    {TDS_WRITE_OUTPUT_B, ACMD_WRITE_OUTPUT_TABLE_B, 1051, TDS_WRITE_FILTER_A, IDS_WRITE_TRIGGER},
    {TDS_WRITE_FILTER_A, ACMD_WRITE_FILTER_TABLE_A, 1028, TDS_WRITE_FILTER_B, IDS_WRITE_FILTER},
    {TDS_WRITE_FILTER_B, ACMD_WRITE_FILTER_TABLE_B, 1046, TDS_START, IDS_WRITE_FILTER},
    {TDS_WRITE_OLD_TRIGGER, ACMD_WRITE_TRIGGER_CONDITIONS, 122, TDS_WRITE_OLD_FILTER, IDS_WRITE_TRIGGER},
    {TDS_WRITE_OLD_FILTER, ACMD_WRITE_RECORD_FILTER, 18, TDS_START, IDS_WRITE_FILTER},
};
} // namespace

bool ParseFrameNumber(const std::string& strText, uint32_t& nValue)
{
    std::size_t i = 0;
    const std::size_t n = strText.size();
    while (i < n && (strText[i] == ' ' || strText[i] == '\t'))
        ++i;
    if (i == n || strText[i] < '0' || strText[i] > '9')
        return false;
    uint64_t v = 0;
    for (; i < n && strText[i] >= '0' && strText[i] <= '9'; ++i)
    {
        v = v * 10 + static_cast<unsigned>(strText[i] - '0');
        if (v > UINT32_MAX)
            return false;
    }
    while (i < n && (strText[i] == ' ' || strText[i] == '\t'))
        ++i;
    if (i != n)
        return false;
    nValue = static_cast<uint32_t>(v);
    return true;
}

std::string FormatFrameNumber(uint32_t nValue)
{
    return std::to_string(nValue);
}

uint32_t MaxFramesOf(const std::string& strText, uint32_t nPrevious)
{
    uint32_t v = nPrevious;
    ParseFrameNumber(strText, v);
    return std::min(v, TRACE_MAX_RECORD_FRAMES);
}

CTraceRecorder::CTraceRecorder(CMainFrameData& data, ITraceDlgWindow& window)
    : m_data(data), m_window(window), m_abChunks(TRACE_CHUNK_COUNT * TRACE_CHUNK_SIZE, 0)
{
    m_strMaxFramesText = m_data.m_strMaxFrames;
    DevClearReadPosition();
    m_data.CheckFirmwareLevel();
}

bool CTraceRecorder::CountRetry(bool bCount)
{
    if (!bCount)
    {
        g_nRetryCount = 0;
        return true;
    }
    return ++g_nRetryCount <= RETRY_LIMIT;
}

bool CTraceRecorder::NewFirmware() const
{
    return m_data.m_nFirmwareLevel != 0;
}

uint8_t CTraceRecorder::Execute(uint8_t nCommand, void* pBuffer, uint32_t nLen, std::size_t nBufferSize)
{
    const uint32_t nBaud = m_data.m_fnGetBaudRate ? m_data.m_fnGetBaudRate() : DEFAULT_BAUD_RATE;
    return DevExecute(nCommand, pBuffer, nLen, nBaud, static_cast<uint8_t>(m_data.GetComPort()), nBufferSize);
}

bool CTraceRecorder::Retry(const std::string& strFailText)
{
    if (CountRetry(true))
        return true;
    CountRetry(false);
    m_strStatus = strFailText;
    m_nState = TDS_NO_RESPONSE;
    DevResetAndPurge();
    return false;
}

void CTraceRecorder::ExchangeFailed(const std::string& strFailText)
{
    // A port error, a bad or a missing answer: nothing in the buffer is new.
    // The exchange is abandoned and counts like a pending call; the state
    // stays, so the next tick asks again.
    DevResetAndPurge();
    Retry(strFailText);
}

bool CTraceRecorder::Pending(uint8_t r, const std::string& strFailText, const char* pszPendingText)
{
    if (r != DEV_PENDING)
        return false;
    if (Retry(strFailText) && pszPendingText)
        m_strStatus = pszPendingText;
    return true;
}

bool CTraceRecorder::Answered(uint8_t r, const std::string& strFailText, const char* pszPendingText)
{
    if (Pending(r, strFailText, pszPendingText))
        return false;
    if (r != DEV_DONE)
    {
        ExchangeFailed(strFailText);
        return false;
    }
    return true;
}

uint32_t CTraceRecorder::DownloadLength(uint32_t nCount) const
{
    // The analyser's count is never trusted beyond the buffer.
    return std::min({nCount, m_nMaxFrames, TRACE_MAX_RECORD_FRAMES});
}

void CTraceRecorder::TakeFramesBeforeTrigger()
{
    uint32_t v = m_data.m_nFramesBeforeTrigger;
    if (ParseFrameNumber(m_strFramesBeforeText, v))
        m_data.m_nFramesBeforeTrigger = v;
    else
        m_strFramesBeforeText = FormatFrameNumber(m_data.m_nFramesBeforeTrigger);
}

void CTraceRecorder::OnKillFocusFramesBeforeTrigger()
{
    TakeFramesBeforeTrigger();
}

void CTraceRecorder::OnKillFocusMaxFrames()
{
    m_nMaxFrames = MaxFramesOf(m_strMaxFramesText, m_nMaxFrames);
    m_strMaxFramesText = FormatFrameNumber(m_nMaxFrames);
    m_data.m_strMaxFrames = m_strMaxFramesText;
}

bool CTraceRecorder::InitDialog()
{
    m_nState = TDS_STOPPING;
    m_strStatus = S(IDS_STOPPING);
    m_bStopRequested = m_bLoadAfterStop = m_bLoadEnded = 0;
    m_bDownloadAbandoned = false;
    m_data.m_bStatInterrupted = 1;
    m_data.FlushExtendedStatistics();
    const bool bStartTimer = !m_bTimerStarted;
    m_bTimerStarted = true;
    if (m_data.m_bFirstTraceDialog)
    {
        // Take over what the analyser is doing.
        m_nState = TDS_CONNECTING;
        m_strStatus = S(IDS_CONNECTING);
    }
    m_strFramesBeforeText = FormatFrameNumber(m_data.m_nFramesBeforeTrigger);
    OnKillFocusFramesBeforeTrigger();
    OnKillFocusMaxFrames();
    return bStartTimer;
}

void CTraceRecorder::OnTraceTriggerOptions()
{
    m_data.m_bOpenTriggerOptions = 1;
}

void CTraceRecorder::OnCancel()
{
    TakeFramesBeforeTrigger();
    Execute(ACMD_RESET_DRIVER, m_abAck, 10, sizeof m_abAck);
    DevResetAndPurge();
    m_strStatus = S(IDS_UNCONNECTED);
    m_nState = TDS_UNCONNECTED;
    m_bTickAtOnce = false;
    m_window.CloseDialog(pf::IDCANCEL);
}

void CTraceRecorder::OnDestroy()
{
    DevClearReadPosition();
    m_data.m_bTraceOptionsChanged = 1;
}

void CTraceRecorder::OnBnClickedOk()
{
    TakeFramesBeforeTrigger();
    // The user goes on: the idle states say their own texts again.
    m_bDownloadAbandoned = false;
    switch (m_nState)
    {
    case TDS_STOPPING:
        return;
    case TDS_UNCONNECTED:
    {
        CountRetry(false);
        const uint8_t r = Execute(ACMD_GET_STATUS, m_abStatus, 15, sizeof m_abStatus);
        if (r == DEV_PENDING)
        {
            m_strStatus = S(IDS_CONNECTING);
            m_nState = TDS_CONNECTING;
        }
        else if (r == DEV_DONE)
        {
            m_strStatus = S(IDS_CONNECTED);
            m_nState = TDS_CONNECTED;
        }
        else
            DevResetAndPurge(); // the driver has shown its port message
        return;
    }
    case TDS_CONNECTED:
        // The start of a recording: the images are built from the applied
        // conditions now, so the settings block and the tables carry the same
        // trigger point as the edit.
        m_data.RebuildConditionImages();
        m_strStatus = S(IDS_CONNECTED);
        m_nState = NewFirmware() ? TDS_WRITE_SETTINGS : TDS_WRITE_OLD_TRIGGER;
        return;
    case TDS_START:
    case TDS_WAIT_TRIGGER1:
    case TDS_WAIT_TRIGGER2:
    case TDS_WAIT_TRIGGER3:
    case TDS_TRACING:
        m_strStatus = S(IDS_STOPPING);
        m_bStopRequested = 1;
        return;
    case TDS_LOADING:
        m_strStatus = S(IDS_STOPPING);
        m_bStopRequested = 1;
        m_nLoadedFrames = 0;
        return;
    default:
        return;
    }
}

void CTraceRecorder::StepOldFirmware()
{
    if (NewFirmware())
    {
        StepNewFirmware();
        return;
    }
    Step(false);
}

void CTraceRecorder::StepNewFirmware()
{
    Step(true);
}

void CTraceRecorder::Step(bool bNew)
{
    m_bTickAtOnce = false;
    switch (m_nState)
    {
    case TDS_UNCONNECTED:
        if (bNew)
            DevClearReadPosition();
        m_strStatus = StatusOr(S(IDS_UNCONNECTED));
        m_strButtonText = S(IDS_CONNECT_BUTTON);
        break;
    case TDS_CONNECTING:
        StepConnecting(bNew);
        break;
    case TDS_CONNECTED:
        m_bStopRequested = 0;
        m_strStatus = StatusOr(S(IDS_CONNECTED));
        m_strButtonText = S(IDS_START_TRACE_BUTTON);
        break;
    case TDS_WRITE_SETTINGS:
    case TDS_WRITE_TRIGGER_A:
    case TDS_WRITE_TRIGGER_B:
    case TDS_WRITE_OUTPUT_A:
    case TDS_WRITE_OUTPUT_B:
    case TDS_WRITE_FILTER_A:
    case TDS_WRITE_FILTER_B:
    case TDS_WRITE_OLD_TRIGGER:
    case TDS_WRITE_OLD_FILTER:
        StepWrite(bNew);
        break;
    case TDS_START:
        StepStart(bNew);
        break;
    case TDS_WAIT_TRIGGER1:
    case TDS_WAIT_TRIGGER2:
    case TDS_WAIT_TRIGGER3:
    case TDS_TRACING:
        StepPoll(bNew);
        break;
    case TDS_LOADING:
        StepLoading();
        break;
    case TDS_STOPPING:
        if (bNew)
            DevClearReadPosition();
        StepStopping();
        break;
    case TDS_CLOSE_PORT:
    {
        if (bNew)
            DevClearReadPosition();
        if (Execute(ACMD_CLOSE_PORT, m_abAck, 10, sizeof m_abAck) == DEV_PORT_ERROR)
        {
            m_strStatus = S(IDS_CLOSING_PORT);
            break;
        }
        m_strStatus = S(IDS_UNCONNECTED);
        m_nState = TDS_UNCONNECTED;
        DevResetAndPurge();
        break;
    }
    case TDS_NO_RESPONSE:
        if (bNew)
            DevClearReadPosition();
        Execute(ACMD_RESET_DRIVER, m_abAck, 10, sizeof m_abAck);
        m_strStatus = StatusOr(S(IDS_UNCONNECTED));
        m_nState = TDS_UNCONNECTED;
        DevResetAndPurge();
        break;
    case TDS_READY:
        StepReady(bNew);
        break;
    default:
        break;
    }
}

void CTraceRecorder::StepConnecting(bool bNew)
{
    if (bNew)
        DevClearReadPosition();
    const uint8_t r = Execute(ACMD_GET_STATUS, m_abStatus, 15, sizeof m_abStatus);
    if (Pending(r, S(IDS_NO_RESPONSE), S(IDS_CONNECTING).c_str()))
        return;
    if (r != DEV_DONE)
    {
        m_strStatus = S(IDS_STOPPING);
        m_nState = TDS_STOPPING;
        DevResetAndPurge();
        return;
    }
    m_nState = TDS_CONNECTED;
    m_strStatus = S(IDS_CONNECTED);
    CountRetry(false);
    m_nLastFrameCount = condcodec::GetU32(m_abStatus + STATUS_FRAME_COUNT);
    if (!m_data.m_bFirstTraceDialog)
        return;
    if (bNew)
        m_data.m_bFirstTraceDialog = 0;
    const bool bOtherMode = m_abStatus[STATUS_STATISTICS_MODE] != 0 || m_abStatus[STATUS_IO_DATA_MODE] != 0;
    if (!bNew || !bOtherMode)
        TakeOver(m_abStatus);
}

void CTraceRecorder::TakeOver(const uint8_t* pStatus)
{
    const uint8_t nTraceState = pStatus[STATUS_TRACE_STATE];
    if (nTraceState >= 1 && nTraceState <= 3)
        m_nState = WaitState(nTraceState);
    else if (nTraceState == TRACE_STATE_RUNNING)
        m_nState = TDS_TRACING;
    else if (nTraceState == TRACE_STATE_ENDED && m_nLastFrameCount > 0)
    {
        // A recording the analyser has ended holds frames to download. With
        // none it is an analyser that has recorded nothing yet.
        m_bLoadAfterStop = 1;
        m_bStopRequested = 0;
        m_nFrameCount = DownloadLength(m_nLastFrameCount);
        m_strStatus = S(IDS_LOADING);
        EnterLoading();
        return;
    }
    else
        return;
    m_strStatus = WaitText(m_nState);
    m_strButtonText = S(IDS_STOP_TRACE_BUTTON);
    m_strFramesLabel = S(IDS_TRACED_FRAMES);
}

void CTraceRecorder::StepWrite(bool bNew)
{
    const SWriteStep* step = nullptr;
    for (const SWriteStep& s : WRITE_STEPS)
        if (s.nState == m_nState)
            step = &s;
    if (!step)
        return;
    if (m_nState == TDS_WRITE_SETTINGS && bNew)
        DevClearReadPosition();
    m_strStatus = S(step->nText);

    uint8_t* pImage = nullptr;
    std::size_t nSize = 0;
    int nCountKind = -1; // the kind whose table B goes with the counts of disabled levels zeroed
    switch (m_nState)
    {
    case TDS_WRITE_SETTINGS:
        pImage = m_data.m_abSettingsBlock;
        nSize = sizeof m_data.m_abSettingsBlock;
        break;
    case TDS_WRITE_TRIGGER_A:
        pImage = m_data.m_abTrigTableA;
        nSize = sizeof m_data.m_abTrigTableA;
        break;
    case TDS_WRITE_TRIGGER_B:
        pImage = m_data.m_abTrigTableB;
        nSize = sizeof m_data.m_abTrigTableB;
        nCountKind = COND_TRIGGER;
        for (int level = 0; level < COND_LEVEL_COUNT; ++level)
        {
            m_data.m_anTriggerTime[level] = 0;
            g_abLevelUsed[level] = m_data.m_anCondEnabled[COND_TRIGGER][level] != 0;
        }
        condcodec::PutU32(pImage + condcodec::FRAME_HEADER + condcodec::TB_TRIGGER_POINT,
                          m_data.m_nFramesBeforeTrigger);
        break;
    case TDS_WRITE_OUTPUT_A:
        pImage = m_data.m_abOutTableA;
        nSize = sizeof m_data.m_abOutTableA;
        m_data.m_bFirstTraceDialog = 0;
        break;
    case TDS_WRITE_OUTPUT_B:
        pImage = m_data.m_abOutTableB;
        nSize = sizeof m_data.m_abOutTableB;
        nCountKind = COND_TRIGGER_OUTPUT;
        break;
    case TDS_WRITE_FILTER_A:
        pImage = m_data.m_abFilterTableA;
        nSize = sizeof m_data.m_abFilterTableA;
        break;
    case TDS_WRITE_FILTER_B:
        pImage = m_data.m_abFilterTableB;
        nSize = sizeof m_data.m_abFilterTableB;
        break;
    case TDS_WRITE_OLD_TRIGGER:
        // A copy afresh for every send: the answer lands in the buffer.
        std::memcpy(m_abOldTrigger, m_data.m_abOldTriggerImage, sizeof m_abOldTrigger);
        pImage = m_abOldTrigger;
        nSize = sizeof m_abOldTrigger;
        break;
    case TDS_WRITE_OLD_FILTER:
        std::memcpy(m_abOldFilter, m_data.m_abOldRecFilterImage, sizeof m_abOldFilter);
        pImage = m_abOldFilter;
        nSize = sizeof m_abOldFilter;
        break;
    default:
        return;
    }

    // A level that is not enabled goes with a count of 0, for this send only:
    // the image keeps the count the user set.
    uint8_t anCounts[COND_LEVEL_COUNT] = {};
    if (nCountKind >= 0)
        for (int level = 0; level < COND_LEVEL_COUNT; ++level)
        {
            uint8_t& b = pImage[TABLE_B_COUNT + 2 * level];
            anCounts[level] = b;
            if (m_data.m_anCondEnabled[nCountKind][level] == 0)
                b = 0;
        }
    const uint8_t r = Execute(step->nCommand, pImage, step->nLen, nSize);
    if (nCountKind >= 0)
        for (int level = 0; level < COND_LEVEL_COUNT; ++level)
            pImage[TABLE_B_COUNT + 2 * level] = anCounts[level];

    if (r != DEV_DONE)
    {
        // In the write states every result but an answer counts.
        if (r != DEV_PENDING)
            DevResetAndPurge();
        Retry(S(IDS_NO_RESPONSE));
        return;
    }
    CountRetry(false);
    m_nState = step->nNext;
    if (m_nState == TDS_START)
        m_strStatus = bNew ? S(IDS_STARTING_TRACE) : S(IDS_START_TRACING);
    else if (m_nState == TDS_WRITE_OLD_FILTER)
        m_strStatus = S(IDS_WRITE_FILTER);
}

void CTraceRecorder::StepStart(bool bNew)
{
    m_data.m_nDataexchange = 0;
    m_data.m_nDataexchangeOnce = 0;
    m_data.m_nDatapresentOnce = 0;
    m_strButtonText = S(IDS_STOP_TRACE_BUTTON);
    // Not known to have started without an answer: the start is sent again.
    const uint8_t r = Execute(ACMD_START_TRACE, m_abAck, 10, sizeof m_abAck);
    if (!Answered(r, S(IDS_NO_RESPONSE), S(IDS_STARTING_TRACE).c_str()))
        return;
    CountRetry(false);
    // A refusal is an answer frame whose first byte is 0.
    if (m_abAck[0] == 0)
    {
        m_strStatus = S(IDS_CLOSING_PORT);
        m_nState = TDS_CLOSE_PORT;
        DevResetAndPurge();
        return;
    }
    m_bLoadAfterStop = 0;
    m_strStatus = S(IDS_WAIT_TRIGGER1);
    m_nState = TDS_WAIT_TRIGGER1;
    m_strFramesLabel = S(IDS_TRACED_FRAMES);
    // With the old firmware every dialog follows what the analyser does
    // until its recording has been downloaded.
    if (!bNew)
        m_data.m_bFirstTraceDialog = 1;
}

void CTraceRecorder::StepPoll(bool bNew)
{
    if (bNew && m_nState != TDS_TRACING)
    {
        const auto now = static_cast<int32_t>(std::time(nullptr));
        for (int level = 0; level < COND_LEVEL_COUNT; ++level)
            m_data.m_anTriggerTime[level] = g_abLevelUsed[level] ? now : 0;
    }
    // The state stays as it is until an answer says otherwise.
    const uint8_t r = Execute(ACMD_GET_STATUS, m_abStatus, 15, sizeof m_abStatus);
    if (!Answered(r, S(IDS_NO_RESPONSE), nullptr))
        return;
    CountRetry(false);
    uint32_t nCount = condcodec::GetU32(m_abStatus + STATUS_FRAME_COUNT);
    m_nLastFrameCount = nCount;
    if (m_bStopRequested)
    {
        m_strStatus = S(IDS_STOPPING);
        m_nState = TDS_STOPPING;
        m_bLoadAfterStop = 1;
        m_bStopRequested = 0;
        m_nFrameCount = DownloadLength(nCount);
        DevResetAndPurge();
        return;
    }
    m_strFrameCount = FormatFrameNumber(nCount);
    m_nProgressMax = m_nMaxFrames / 1000;
    m_nProgressPos = nCount / 1000;
    if (nCount >= m_nMaxFrames)
    {
        // The maximum is reached: stopped as by the button.
        m_nFrameCount = m_nMaxFrames;
        m_strStatus = S(IDS_STOPPING);
        m_bStopRequested = 1;
        return;
    }
    const uint8_t nTraceState = m_abStatus[STATUS_TRACE_STATE];
    if (nTraceState >= 1 && nTraceState <= 3)
    {
        m_nState = WaitState(nTraceState);
        m_strStatus = WaitText(m_nState);
    }
    else if (nTraceState == TRACE_STATE_RUNNING)
    {
        m_nState = TDS_TRACING;
        m_strStatus = S(IDS_TRACING);
    }
    else if (nTraceState == TRACE_STATE_ENDED)
    {
        // The analyser has ended the recording itself.
        m_nFrameCount = DownloadLength(nCount);
        m_strStatus = S(IDS_LOADING);
        EnterLoading();
        DevResetAndPurge();
    }
    else
    {
        m_strStatus = S(IDS_CLOSING_PORT);
        m_nState = TDS_CLOSE_PORT;
        DevResetAndPurge();
    }
}

void CTraceRecorder::EnterLoading()
{
    m_nLoadedFrames = 0;
    m_nState = TDS_LOADING;
    m_strButtonText = S(IDS_STOP_LOADING_BUTTON);
    g_nShownChunkStart = UINT32_MAX;
}

void CTraceRecorder::StepLoading()
{
    // Never more than the maximum, whatever the analyser holds.
    m_nFrameCount = DownloadLength(m_nFrameCount);
    m_strButtonText = S(IDS_STOP_LOADING_BUTTON);
    if (m_bStopRequested)
    {
        // Stopped by the user: the frames delivered so far are kept.
        m_bLoadEnded = 1;
        m_strStatus = S(IDS_STOPPING);
        m_nProgressMax = 256;
        m_nProgressPos = 0;
        CopyDownload(false);
        return;
    }
    // While a chunk is still coming over the line the driver is not called:
    // its read would hold the dialog until the chunk is complete. The tick
    // only looks at what has arrived and the next one follows shortly, so a
    // complete chunk is taken at once and a click is answered meanwhile. A
    // chunk that stops coming goes to the driver, whose time-outs then decide.
    uint32_t nReceived = 0;
    uint32_t nExpected = 0;
    DevAnswerProgress(&nReceived, &nExpected);
    const auto now = std::chrono::steady_clock::now();
    if (nReceived != m_nChunkBytesSeen)
    {
        m_nChunkBytesSeen = nReceived;
        m_tChunkProgress = now;
    }
    if (nReceived < nExpected && now - m_tChunkProgress < std::chrono::milliseconds(TRACE_TIMER_MS))
    {
        m_bTickAtOnce = true;
        return;
    }
    // Nothing to read is a download that is done at once.
    const uint8_t r = m_nFrameCount == 0
                          ? DEV_DONE
                          : Execute(ACMD_READ_FRAMES, m_abChunks.data(), m_nFrameCount, m_abChunks.size());
    m_nLoadedFrames = DevGetReadCount();
    m_tChunkProgress = std::chrono::steady_clock::now();
    m_nChunkBytesSeen = 0;
    if (r == DEV_PENDING)
    {
        const uint32_t nStart = DevGetReadStart();
        if (nStart != g_nShownChunkStart)
        {
            g_nShownChunkStart = nStart;
            CountRetry(false);
        }
        if (!Retry(S(IDS_NO_RESPONSE)))
        {
            AbandonDownload();
            return;
        }
        m_strStatus = S(IDS_LOADING);
        m_strFramesLabel = S(IDS_LOADED_FRAMES);
        m_strFrameCount = FormatFrameNumber(nStart);
        m_nProgressMax = m_nFrameCount / 1000;
        m_nProgressPos = nStart / 1000;
        // The next tick looks soon whether the chunk asked for has come.
        m_bTickAtOnce = true;
        return;
    }
    if (r != DEV_DONE)
    {
        // A bad or a missing answer or a port error: the download is
        // abandoned and nothing is copied; the analyser is stopped.
        m_nState = TDS_STOPPING;
        DevResetAndPurge();
        AbandonDownload();
        return;
    }
    CopyDownload(true);
}

void CTraceRecorder::AbandonDownload()
{
    // Nothing was loaded: the trace on screen stays, and so does whether it
    // is saved (only a copied download makes it unsaved).
    // The analyser still holds the recording: the next dialog takes it over.
    m_data.m_bFirstTraceDialog = 1;
    // The stop that follows downloads nothing more: one message, and the
    // next dialog takes the recording over.
    m_bLoadAfterStop = 0;
    m_bDownloadAbandoned = true;
    m_nLoadedFrames = 0;
    m_strFrameCount = FormatFrameNumber(0);
    m_nProgressMax = m_nProgressPos = 0;
    m_strStatus = S(IDS_DOWNLOAD_ABANDONED);
    m_window.ShowTexts();
    pf::MessageBox(S(IDS_DOWNLOAD_ABANDONED_MESSAGE), "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
}

std::string CTraceRecorder::StatusOr(std::string strIdle) const
{
    return m_bDownloadAbandoned ? S(IDS_DOWNLOAD_ABANDONED) : std::move(strIdle);
}

void CTraceRecorder::CopyDownload(bool bDone)
{
    uint32_t n = DevGetReadCount();
    if (n == 0)
        n = bDone ? m_nFrameCount : 0;
    n = std::min<uint32_t>(n, TRACE_MAX_RECORD_FRAMES);
    DevResetAndPurge();
    for (uint32_t i = 0; i < n; ++i)
    {
        const std::size_t at = TRACE_CHUNK_SIZE * (i / TRACE_CHUNK_FRAMES) + 4 + 4 * (i % TRACE_CHUNK_FRAMES);
        std::memcpy(m_data.m_aRawTrace[i].abByte, &m_abChunks[at], 4);
    }
    // The trace on screen is replaced: it is unsaved from now on. A download
    // left half-way never gets here and keeps the flag as it was.
    m_data.m_bTraceUnsaved = 1;
    m_data.m_nRawTraceCount = n;
    m_data.m_nTraceRowCount = n;
    m_strStatus = S(IDS_READY);
    m_nState = TDS_READY;
    m_bLoadEnded = 0;
}

void CTraceRecorder::StepStopping()
{
    m_bStopRequested = 0;
    if (!g_bStopResetDone)
    {
        g_bStopResetDone = true;
        Execute(ACMD_RESET_DRIVER, m_abAck, 10, sizeof m_abAck);
    }
    // A stop without an answer is no stop.
    uint8_t r = Execute(ACMD_STOP, m_abAck, 10, sizeof m_abAck);
    if (!Answered(r, kOwnNoResponse, kOwnStopping))
        return;
    if (!m_bLoadAfterStop)
    {
        CountRetry(false);
        m_strStatus = StatusOr(kOwnConnected);
        m_nState = TDS_CONNECTED;
        return;
    }
    // What the analyser holds now that it has stopped; the retry count of
    // the stop goes on.
    for (;;)
    {
        r = Execute(ACMD_GET_STATUS, m_abStatus, 15, sizeof m_abStatus);
        if (r != DEV_PENDING)
            break;
        if (!Retry(kOwnNoResponse))
            return;
    }
    if (r == DEV_DONE)
    {
        CountRetry(false);
        const uint32_t nCount = condcodec::GetU32(m_abStatus + STATUS_FRAME_COUNT);
        m_nLastFrameCount = nCount;
        if (m_abStatus[STATUS_TRACE_STATE] == TRACE_STATE_ENDED && nCount != 0)
            m_nFrameCount = DownloadLength(nCount);
    }
    else
        DevResetAndPurge();
    m_bLoadAfterStop = 0;
    m_strStatus = kOwnLoading;
    EnterLoading();
}

void CTraceRecorder::SwitchToStatistics()
{
    uint8_t r;
    do
        r = Execute(ACMD_START_STATISTICS, m_abAck, 10, sizeof m_abAck);
    while (r == DEV_PENDING);
    if (r != DEV_DONE)
        DevResetAndPurge();
}

void CTraceRecorder::StepReady(bool bNew)
{
    if (bNew)
    {
        CountRetry(false);
        DevClearReadPosition();
        SwitchToStatistics();
        DevClearReadPosition();
        OnCancel();
        TraceHost().SetGotoPosition(-1);
        m_data.m_bRecordedTrace = 1;
        TraceHost().FileNew();
        return;
    }
    // The old firmware: the analyser keeps its mode. Its recording has been
    // downloaded, so the next dialog need not follow it any more.
    m_data.m_bFirstTraceDialog = 0;
    TraceHost().SetGotoPosition(-1);
    m_data.m_bRecordedTrace = 1;
    TraceHost().FileNew();
    m_strButtonText = S(IDS_START_TRACE_BUTTON);
    m_strStatus = S(IDS_CONNECTED);
    m_nState = TDS_CONNECTED;
    m_window.CloseDialog(pf::IDOK);
}

void ResetTraceRecorderForTests()
{
    g_nRetryCount = 0;
    g_bStopResetDone = false;
    g_nShownChunkStart = UINT32_MAX;
    for (bool& b : g_abLevelUsed)
        b = false;
}
