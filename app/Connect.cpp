// The connect to the analyser: identify through the status command, read the
// trace settings back, flush the extended statistics, and the worker thread
// that runs the identify after start-up.
#include "app/Connect.h"
#include "store/MainFrameData.h"
#include "base/StringTable.h"
#include "link/DevExecute.h"
#include "base/MessageBox.h"
#include "trace/ConditionCodec.h"
#include "trace/TraceCondition.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
// The retry counter of CountRetry, shared by the identify, the read-back and
// the flush (which may run on different threads, one at a time).
std::atomic<uint32_t> g_nRetryCount{0};

// The thread that runs the connect worker, or none.
std::atomic<std::thread::id> g_workerId{};
// Set on the worker thread while its run may still be cancelled.
thread_local bool t_bCancellable = false;

struct SWorkerThread
{
    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> bRunning{false}; // from the start until the procedure has returned
    ~SWorkerThread()
    {
        if (thread.joinable())
            thread.join();
    }
};
SWorkerThread g_worker;

// The cancelled connect: thrown by CheckAbort, caught by ConnectWorker.
struct SConnectCancelled
{
};

constexpr uint32_t DEFAULT_BAUD_RATE = 115200;
constexpr auto READBACK_PAUSE = std::chrono::milliseconds(300);

uint32_t BaudRate(const CMainFrameData& d)
{
    return d.m_fnGetBaudRate ? d.m_fnGetBaudRate() : DEFAULT_BAUD_RATE;
}

uint8_t ComPort(const CMainFrameData& d)
{
    return static_cast<uint8_t>(d.GetComPort());
}

void ShowBasicFirmwareWarning(CMainFrameData& d)
{
    // The main timer does nothing while the box shows.
    d.m_bTimerWorkEnabled = 0;
    const std::string strText = LoadResString(IDS_FIRMWARE_BASIC);
    if (d.m_fnConnectWarning)
        d.m_fnConnectWarning(strText);
    else
        pf::MessageBox(strText, "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
    d.m_bTimerWorkEnabled = 1;
}

// The result of one repeated exchange and the state it gives.
struct SReadResult
{
    uint8_t nResult; // the driver's final result, DEV_PENDING at the retry limit
    uint32_t nState; // AST_NO_ANSWER, AST_SETTINGS_REFUSED or the given good state
    bool bGood;      // DEV_DONE with a first answer byte other than 0
};

// Repeats one read-back command until the driver ends it or the retry limit
// is reached. Only a DEV_DONE answer counts; an exchange that did not end
// with DEV_DONE is abandoned so that no later command continues it.
template <std::size_t N>
SReadResult ReadBack(CMainFrameData& d, uint8_t nCommand, uint8_t (&abBuffer)[N], uint32_t nLen,
                     unsigned nLimit, bool bPause, uint32_t nGoodState)
{
    const uint32_t nBaud = BaudRate(d);
    const uint8_t nPort = ComPort(d);
    for (;;)
    {
        const uint8_t r = DevExecute(nCommand, abBuffer, nLen, nBaud, nPort);
        if (r == DEV_PENDING)
        {
            if (bPause)
                std::this_thread::sleep_for(READBACK_PAUSE);
            if (!CMainFrameData::CountRetry(true, nLimit))
            {
                DevResetAndPurge();
                return {DEV_PENDING, AST_NO_ANSWER, false};
            }
            continue;
        }
        if (r != DEV_DONE)
        {
            DevResetAndPurge();
            return {r, AST_SETTINGS_REFUSED, false};
        }
        CMainFrameData::CountRetry(false, 10);
        const bool bGood = abBuffer[0] != 0;
        return {r, bGood ? nGoodState : AST_SETTINGS_REFUSED, bGood};
    }
}

// Marks this thread as the connect worker for the lifetime of the object.
class CWorkerScope
{
  public:
    CWorkerScope()
    {
        g_workerId = std::this_thread::get_id();
        t_bCancellable = true;
    }
    ~CWorkerScope()
    {
        t_bCancellable = false;
        g_workerId = std::thread::id();
    }
    CWorkerScope(const CWorkerScope&) = delete;
    CWorkerScope& operator=(const CWorkerScope&) = delete;
};
} // namespace

uint32_t ClassifyStatusReply(const uint8_t* pReply)
{
    if (pReply[STATUS_STATISTICS_MODE] != 0)
        return AST_STATISTICS;
    if (pReply[STATUS_IO_DATA_MODE] != 0)
        return AST_IO_DATA;
    switch (pReply[STATUS_TRACE_STATE])
    {
    case 0:
        return AST_TRACING;
    case 1:
        return AST_WAIT_TRIGGER1;
    case 2:
        return AST_WAIT_TRIGGER2;
    case 3:
        return AST_WAIT_TRIGGER3;
    case 255:
        return condcodec::GetU32(pReply + STATUS_FRAME_COUNT) > 0 ? AST_TRACE_DONE : AST_STATISTICS;
    default:
        return AST_STATISTICS;
    }
}

bool DriverBusyForCaller()
{
    const std::thread::id id = g_workerId.load();
    return id != std::thread::id() && id != std::this_thread::get_id();
}

bool StartConnectWorker(CMainFrameData& data)
{
    std::lock_guard<std::mutex> lock(g_worker.mutex);
    if (g_worker.bRunning)
        return false;
    // A run that has ended is joined before the next one starts.
    if (g_worker.thread.joinable())
        g_worker.thread.join();
    data.m_bConnectBusy = 1;
    g_worker.bRunning = true;
    g_worker.thread = std::thread(
        [&data]
        {
            ConnectThreadProc(&data);
            g_worker.bRunning = false;
        });
    return true;
}

unsigned ConnectThreadProc(CMainFrameData* pData)
{
    if (pData)
        pData->ConnectWorker();
    return 0;
}

void JoinConnectWorker()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(g_worker.mutex);
        t = std::move(g_worker.thread);
    }
    if (t.joinable())
        t.join();
}

bool CMainFrameData::CountRetry(bool bCount, unsigned nLimit)
{
    if (!bCount)
    {
        g_nRetryCount = 0;
        return true;
    }
    return ++g_nRetryCount <= nLimit;
}

void CMainFrameData::CheckAbort()
{
    // Only the worker's run can be cancelled: on any other thread the
    // exception would have nobody to catch it.
    if (t_bCancellable && m_bSearchActive == 0)
        throw SConnectCancelled{};
}

bool CMainFrameData::WaitForDriver()
{
    while (DriverBusyForCaller())
    {
        if (!m_fnProcessEvents)
            return false;
        m_fnProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

SDeviceLink CMainFrameData::DeviceLink()
{
    SDeviceLink link;
    link.fnConnected = [this] { return m_bConnected != 0; };
    link.fnLinkConfigured = [this]
    {
        const uint32_t bReady = !m_fnIsLinkConfigured || m_fnIsLinkConfigured() ? 1 : 0;
        if (m_bPortReady != bReady)
            m_bPortReady = bReady;
        return bReady != 0;
    };
    link.fnResetErrorCount = [this]
    {
        if (m_fnCountError)
            m_fnCountError(false, 10);
    };
    link.fnMayUseDriver = [] { return !DriverBusyForCaller(); };
    link.fnBaudRate = [this] { return BaudRate(*this); };
    link.fnComPort = [this] { return ComPort(*this); };
    return link;
}

bool CMainFrameData::ConnectAnalyser()
{
    if (!WaitForDriver())
        return false;
    // A failure before this call must not count against this identify.
    CountRetry(false, 10);
    const uint32_t nBaud = BaudRate(*this);
    const uint8_t nPort = ComPort(*this);
    for (unsigned n = 0;; ++n)
    {
        const uint8_t r = DevExecute(ACMD_GET_STATUS, m_abStatusReply, 15, nBaud, nPort);
        if (r == DEV_PENDING)
        {
            CheckAbort();
            if (!CountRetry(true, 10) && n >= 3)
            {
                m_nAnalyserState = AST_NO_ANSWER;
                DevResetAndPurge();
                break;
            }
            continue;
        }
        if (r != DEV_DONE)
        {
            // The driver has shown its own port message where it does.
            m_nAnalyserState = AST_LINK_ERROR;
            m_bConnected = 0;
            DevResetAndPurge();
            return false;
        }
        m_nAnalyserState = ClassifyStatusReply(m_abStatusReply);
        CountRetry(false, 10);
        break;
    }
    m_bConnected = 1;
    CheckFirmwareLevel();
    if (m_nFirmwareLevel == FWLEVEL_BASIC)
        ShowBasicFirmwareWarning(*this);
    return true;
}

void CMainFrameData::ConnectWorker()
{
    CWorkerScope scope;
    m_bConnectBusy = 1;
    try
    {
        m_bConnectOk = ConnectAnalyser() ? 1 : 0;
        m_bSearchActive = 0;
    }
    catch (const SConnectCancelled&)
    {
        // Cancelled in the search dialog: the exchange in progress is dropped,
        // and the program counts as connected with the level the analyser
        // reports. The firmware check runs to its end.
        t_bCancellable = false;
        DevResetAndPurge();
        m_bConnectOk = 1;
        m_bSearchActive = 0;
        m_bConnected = 1;
        CheckFirmwareLevel();
        if (m_nFirmwareLevel == FWLEVEL_BASIC)
            ShowBasicFirmwareWarning(*this);
    }
    // The driver is free again before anyone is told the connect has ended.
    g_workerId = std::thread::id();
    m_bConnectBusy = 0;
}

void CMainFrameData::ReadTraceSettings()
{
    if (!WaitForDriver())
    {
        m_bTraceSettingsRead = 0;
        return;
    }
    if (m_nFirmwareLevel != FWLEVEL_BASIC)
    {
        std::memset(m_abSettingsBlock, 0, sizeof m_abSettingsBlock);
        CountRetry(false, 10);
        const SReadResult res =
            ReadBack(*this, ACMD_READ_SETTINGS_BLOCK, m_abSettingsBlock, 260, 100, true, AST_SETTINGS_READ);
        m_nAnalyserState = res.nState;
        if (!res.bGood)
        {
            m_bTraceSettingsRead = 0;
            return;
        }
        ClearConditionTables();
        static constexpr uint8_t PAIRS[7][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
        for (const auto& p : PAIRS)
            DecodeSettingsBlock(m_abSettingsBlock, p[0], p[1]);
        for (const auto& p : PAIRS)
            BuildConditionTables(p[0], p[1]);
        EncodeOldConditionImages();
        // The analyser's own frame limit and trigger point go into the old image.
        constexpr std::size_t H = condcodec::FRAME_HEADER;
        std::memcpy(m_abOldTriggerImage + condcodec::OLD_TRIGGER_FRAME_LIMIT,
                    m_abSettingsBlock + H + condcodec::SB_FRAME_LIMIT, 4);
        std::memcpy(m_abOldTriggerImage + condcodec::OLD_TRIGGER_POINT,
                    m_abSettingsBlock + H + condcodec::SB_TRIGGER_POINT, 4);
        CopyAppliedToPending(*this);
        m_bTraceSettingsRead = 1;
        return;
    }

    // Old format: the trigger conditions, then the record filter. The second
    // read runs whatever the first ended with, but only both answers together
    // are taken.
    CountRetry(false, 10);
    const SReadResult cond =
        ReadBack(*this, ACMD_READ_TRIGGER_CONDITIONS, m_abOldCondReply, 122, 10, false, AST_SETTINGS_PARTIAL);
    m_nAnalyserState = cond.nState;
    CountRetry(false, 10);
    const SReadResult filter =
        ReadBack(*this, ACMD_READ_RECORD_FILTER, m_abOldOutputReply, 18, 10, false, AST_SETTINGS_READ);
    m_nAnalyserState = cond.bGood ? filter.nState : cond.nState;
    if (!cond.bGood || !filter.bGood)
    {
        m_bTraceSettingsRead = 0;
        return;
    }
    constexpr std::size_t H = condcodec::FRAME_HEADER;
    m_nFramesBeforeTrigger = condcodec::GetU32(m_abOldCondReply + H + condcodec::OLD_TRIGGER_POINT);
    std::memcpy(m_abOldTriggerImage, m_abOldCondReply + H, condcodec::OLD_TRIGGER_IMAGE_SIZE);
    std::memcpy(m_abOldRecFilterImage, m_abOldOutputReply + H, condcodec::OLD_RECFILTER_IMAGE_SIZE);
    DecodeOldConditionImages();
    static constexpr uint8_t PAIRS[7][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
    for (const auto& p : PAIRS)
    {
        EncodeSettingsBlock(m_abSettingsBlock, p[0], p[1]);
        BuildConditionTables(p[0], p[1]);
    }
    CopyAppliedToPending(*this);
    for (auto& kind : m_anCondEnabled)
        for (auto& v : kind)
            v = 1;
    m_bTraceSettingsRead = 1;
}

bool CMainFrameData::FlushExtendedStatistics()
{
    if (m_nFirmwareLevel == FWLEVEL_BASIC)
        return false;
    if (!WaitForDriver())
        return false;
    const uint8_t nSaved = m_nStatReadParam;
    auto restore = [&]
    {
        m_nStatReadParam = nSaved;
        DevSetStatReadParam(nSaved);
    };
    m_nStatReadParam = 1;
    DevSetStatReadParam(1);
    const uint32_t nBaud = BaudRate(*this);
    const uint8_t nPort = ComPort(*this);
    uint8_t abBuffer[1031];
    struct SStep
    {
        uint8_t nCommand;
        uint32_t nLen;
    };
    static constexpr SStep STEPS[] = {{ACMD_READ_STATISTICS_EXT, 1027}, {ACMD_READ_CONSECUTIVE_ERRORS, 756}};
    for (const SStep& step : STEPS)
    {
        CountRetry(false, 10);
        for (;;)
        {
            const uint8_t r = DevExecute(step.nCommand, abBuffer, step.nLen, nBaud, nPort);
            if (r == DEV_DONE)
                break;
            if (r != DEV_PENDING || !CountRetry(true, 10))
            {
                DevResetAndPurge();
                restore();
                return false;
            }
        }
        CountRetry(false, 10);
    }
    restore();
    return true;
}
