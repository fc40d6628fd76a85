#include "statistics/StatisticsAcquisition.h"

#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "link/DevExecute.h"
#include "link/DeviceInfo.h"
#include "statistics/StatisticsHost.h"
#include "store/MainFrameData.h"

#include <cstring>
#include <string>

namespace
{
constexpr uint32_t DEFAULT_BAUD_RATE = 115200;
// Pending results tolerated in a row: the start-up states, then each read.
constexpr unsigned START_LIMIT = 10;
constexpr unsigned READ_LIMIT = 3;
// The analyser needs this long after the start of its statistics mode.
constexpr uint32_t START_WAIT_MS = 2000;
// The pause at the end of a Clear.
constexpr uint32_t CLEAR_WAIT_MS = 900;

// The tick when the last consecutive-error answer arrived.
uint32_t g_nExtPollTick = 0;
// The consecutive-error counter when the program has given none.
unsigned g_nErrorCount = 0;
} // namespace

uint32_t StatisticsExtPollTick()
{
    return g_nExtPollTick;
}

void ResetStatisticsAcquisitionForTests()
{
    g_nExtPollTick = 0;
    g_nErrorCount = 0;
}

CStatisticsAcquisition::CStatisticsAcquisition(CMainFrameData& data, SStatisticsClock clock)
    : m_CycleMeter(data, clock.fnTickCount), m_Clock(std::move(clock)), m_data(data)
{
    m_Evaluation.m_nPrevDataexchange = data.m_nDataexchange;
    std::memset(data.m_anLastReq, 0, sizeof data.m_anLastReq);
    std::memset(data.m_anLastAnswers, 0, sizeof data.m_anLastAnswers);
    std::memset(data.m_anLast6x, 0, sizeof data.m_anLast6x);
    data.m_nCycleRefCount = 0;
}

uint32_t CStatisticsAcquisition::BaudRate() const
{
    return m_data.m_fnGetBaudRate ? m_data.m_fnGetBaudRate() : DEFAULT_BAUD_RATE;
}

uint8_t CStatisticsAcquisition::ComPort() const
{
    return static_cast<uint8_t>(m_data.GetComPort());
}

bool CStatisticsAcquisition::CountError(bool bCount, unsigned nLimit)
{
    if (m_data.m_fnCountError)
        return m_data.m_fnCountError(bCount, nLimit);
    if (!bCount)
    {
        g_nErrorCount = 0;
        return true;
    }
    return ++g_nErrorCount <= nLimit;
}

void CStatisticsAcquisition::Abandon(uint32_t nState)
{
    CountError(false, START_LIMIT);
    DevResetAndPurge();
    m_nStatState = nState;
    if (nState == STAT_STATE_RESET || nState == STAT_STATE_STATUS)
        ++m_nUnansweredRestarts;
}

void CStatisticsAcquisition::CountPending(unsigned nLimit, uint32_t nState)
{
    if (!CountError(true, nLimit))
        Abandon(nState);
}

uint32_t CStatisticsAcquisition::StepStatisticsExt()
{
    if (m_bOffline)
        return STAT_STEP_NEW_DATA;
    if (m_bClearing)
    {
        m_nStatState = STAT_STATE_STATUS;
        return STAT_STEP_NEW_DATA;
    }
    switch (m_nStatState)
    {
    case STAT_STATE_RESET:
        return StepReset();
    case STAT_STATE_STATUS:
        return StepStatus(START_LIMIT);
    case STAT_STATE_START:
        return StepStart(START_LIMIT, true);
    case STAT_STATE_CONFIG:
        ClearOnFirstConfig();
        StepRead(ACMD_READ_SLAVE_CONFIG, m_abSlaveConfigReply, sizeof m_abSlaveConfigReply, 10,
                 STAT_STATE_DATA, READ_LIMIT);
        return STAT_STEP_NONE;
    case STAT_STATE_DATA:
        if (ReadDigitalData() == DEV_PENDING)
        {
            CountPending(READ_LIMIT, STAT_STATE_STATUS);
            return STAT_STEP_NONE;
        }
        // Every final result counts as an answer: the data bits are only
        // shown, and the cycle goes on with the identity check.
        CountError(false, START_LIMIT);
        return CheckIdentity();
    case STAT_STATE_CONSECUTIVE:
        if (StepRead(ACMD_READ_CONSECUTIVE_ERRORS, m_abConsecReply, sizeof m_abConsecReply, 756,
                     STAT_STATE_EXTENDED, READ_LIMIT) == DEV_DONE)
            g_nExtPollTick = m_Clock.TickCount();
        return STAT_STEP_NONE;
    case STAT_STATE_EXTENDED:
        StepRead(ACMD_READ_STATISTICS_EXT, m_abStatExtReply, sizeof m_abStatExtReply, 1027,
                 STAT_STATE_EVALUATE, READ_LIMIT);
        return STAT_STEP_NONE;
    case STAT_STATE_EVALUATE:
        EvaluateCycle();
        m_nStatState = STAT_STATE_COMPLETE;
        return STAT_STEP_NONE;
    case STAT_STATE_COMPLETE:
        return StepComplete();
    case STAT_STATE_REFUSED:
    case STAT_STATE_LINK_FAILED:
        m_bCloseRequest = 1;
        DevResetAndPurge();
        return STAT_STEP_ENDED;
    default:
        return STAT_STEP_NONE;
    }
}

uint32_t CStatisticsAcquisition::StepReset()
{
    DevExecute(ACMD_RESET_DRIVER, m_abStatStatusReply, 10, BaudRate(), ComPort());
    m_nStatState = STAT_STATE_STATUS;
    return STAT_STEP_NONE;
}

uint32_t CStatisticsAcquisition::StepComplete()
{
    CountError(false, START_LIMIT);
    m_nStatState = STAT_STATE_CONFIG;
    return STAT_STEP_NEW_DATA;
}

void CStatisticsAcquisition::ClearOnFirstConfig()
{
    if (!m_bTimedRun || !m_bClearOnFirstConfig)
        return;
    OnClearStatistics();
    m_bClearOnFirstConfig = 0;
    // The configuration read goes out in this step, over the driver the
    // Clear has reset; its answer belongs to this state.
    m_nStatState = STAT_STATE_CONFIG;
}

uint32_t CStatisticsAcquisition::StepStatus(unsigned nLimit)
{
    m_data.m_bPortReady = !m_data.m_fnIsLinkConfigured || m_data.m_fnIsLinkConfigured() ? 1 : 0;
    if (!m_data.m_bPortReady)
        return STAT_STEP_NONE;
    switch (DevExecute(ACMD_GET_STATUS, m_abStatStatusReply, 15, BaudRate(), ComPort()))
    {
    case DEV_PENDING:
        m_bStatModeOn = 0;
        CountPending(nLimit, STAT_STATE_RESET);
        return STAT_STEP_NONE;
    case DEV_DONE:
        m_bStatModeOn = m_abStatStatusReply[STAT_FRAME_HEADER] != 0 ? 1 : 0;
        if (!m_bStatModeOn)
            StampStartTime();
        CountError(false, nLimit);
        m_nStatState = STAT_STATE_START;
        return STAT_STEP_NONE;
    case DEV_NO_ANSWER:
        m_bStatModeOn = 0;
        Abandon(STAT_STATE_RESET);
        return STAT_STEP_NO_ANSWER;
    default:
        m_bStatModeOn = 0;
        Abandon(STAT_STATE_LINK_FAILED);
        return STAT_STEP_NONE;
    }
}

void CStatisticsAcquisition::StampStartTime()
{
    if (m_data.LiveRunMeasuringTime() == 0)
        m_data.SetLiveRunStartTime(m_Clock.TimeNow());
}

uint32_t CStatisticsAcquisition::StepStart(unsigned nLimit, bool bWait)
{
    if (m_bStatModeOn)
    {
        // Already running: no start command and no wait.
        m_nStatState = STAT_STATE_CONFIG;
        return STAT_STEP_NONE;
    }
    switch (DevExecute(ACMD_START_STATISTICS, m_abModeReply, 10, BaudRate(), ComPort()))
    {
    case DEV_PENDING:
        m_bStatModeOn = 0;
        CountPending(nLimit, STAT_STATE_STATUS);
        return STAT_STEP_NONE;
    case DEV_DONE:
        if (m_abModeReply[0] == 0)
        {
            Abandon(STAT_STATE_REFUSED);
            return STAT_STEP_NONE;
        }
        if (bWait)
            m_Clock.Sleep(START_WAIT_MS);
        m_bStatModeOn = 1;
        CountError(false, nLimit);
        m_nStatState = STAT_STATE_CONFIG;
        StampStartTime();
        return STAT_STEP_NONE;
    default:
        // A port error is no answer: the mode byte would be whatever an
        // earlier answer left in the buffer.
        Abandon(STAT_STATE_LINK_FAILED);
        return STAT_STEP_NONE;
    }
}

uint32_t CStatisticsAcquisition::StepRead(uint8_t nCommand, uint8_t* pBuffer, std::size_t nBufferSize,
                                          uint32_t nLen, uint32_t nNextState, unsigned nLimit)
{
    if (nCommand == ACMD_READ_STATISTICS_EXT || nCommand == ACMD_READ_CONSECUTIVE_ERRORS)
    {
        m_data.m_nStatReadParam = 1;
        DevSetStatReadParam(1);
    }
    const uint8_t r = DevExecute(nCommand, pBuffer, nLen, BaudRate(), ComPort(), nBufferSize);
    if (r == DEV_PENDING)
    {
        CountPending(nLimit, STAT_STATE_STATUS);
    }
    else if (r == DEV_DONE)
    {
        CountError(false, START_LIMIT);
        m_nStatState = nNextState;
    }
    else
    {
        // No answer is taken from a failed exchange: the cycle starts over
        // at the status request.
        Abandon(STAT_STATE_STATUS);
    }
    return r;
}

uint8_t CStatisticsAcquisition::ReadDigitalData()
{
    static_assert(sizeof m_abDataReceive == sizeof m_data.m_abSlaveDataReply);
    const uint8_t r = DevExecute(ACMD_READ_DIGITAL_DATA, m_abDataReceive, 10, BaudRate(), ComPort());
    if (r == DEV_DONE)
        std::memcpy(m_data.m_abSlaveDataReply, m_abDataReceive, sizeof m_abDataReceive);
    else if (r != DEV_PENDING)
        DevResetAndPurge(); // the next read starts on a clean line
    return r;
}

uint32_t CStatisticsAcquisition::CheckIdentity()
{
    std::string strVersion;
    {
        CDeviceInfo info(m_data.DeviceLink());
        strVersion = info.GetVersion(); // empty when the read failed
    }
    std::string& strStored = m_data.m_strStatisticsAnalyser;
    if (!strStored.empty() && !strVersion.empty() && strStored != strVersion)
    {
        // Another analyser: its counters do not continue these statistics.
        if (pf::MessageBox(LoadResString(IDS_ANALYSER_EXCHANGED), "", pf::MbButtons::YesNo,
                           pf::MbIcon::Question) == pf::IDYES)
            StatisticsHost().SaveDataAs();
        OnClearStatistics();
        return STAT_STEP_NONE;
    }
    // A failed read keeps the analyser the statistics belong to.
    if (!strVersion.empty())
        strStored = strVersion;
    m_nStatState = STAT_STATE_CONSECUTIVE;
    return STAT_STEP_NONE;
}

void CStatisticsAcquisition::EvaluateCycle()
{
    EvaluateStatisticsExt(m_data, m_Evaluation, m_RateMeter, m_abStatExtReply, m_abConsecReply,
                          m_abSlaveConfigReply, g_nExtPollTick, m_Clock.TickCount());
    if (m_data.m_bOfflineStatistics)
    {
        // A statistics file was shown since the live statistics were taken:
        // those kept before it come back.
        m_data.m_StatisticRecord = m_data.m_StatisticRecordBackup;
        m_data.RestoreStatisticsRecord();
        m_data.m_bOfflineStatistics = 0;
    }
    if (!m_data.m_bStatisticsHold)
        TakeStatisticsDisplaySnapshot(m_data);
}

void CStatisticsAcquisition::OnClearStatistics()
{
    if (m_bClearing)
        return; // a Clear is already running further up the stack
    m_bClearing = 1;
    DevExecute(ACMD_RESET_DRIVER, m_abStatStatusReply, 10, BaudRate(), ComPort());
    m_nStatState = STAT_STATE_STATUS;

    m_data.ClearStatistics();
    // What is thrown away includes the live statistics kept while a file was
    // shown: the first cycle must not bring them back over the new run.
    m_data.m_bOfflineStatistics = 0;
    // The analyser's interval counts start anew.
    m_data.FlushExtendedStatistics();

    // The measurement is timed from here.
    m_data.m_nStatOpenTime = m_Clock.TimeNow();
    m_data.m_nRunStartTime = m_data.m_nStatOpenTime;
    m_data.m_nStartTime = m_data.m_nStatOpenTime;

    DevExecute(ACMD_RESET_DRIVER, m_abStatStatusReply, 10, BaudRate(), ComPort());
    m_nStatState = STAT_STATE_STATUS;
    m_bClearing = 0;
    m_Clock.Sleep(CLEAR_WAIT_MS);
    m_RateMeter.Reset();
}
