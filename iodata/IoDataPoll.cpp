#include "iodata/IoDataPoll.h"

#include "link/DevExecute.h"
#include "statistics/StatisticsEvaluation.h"
#include "store/MainFrameData.h"

#include <cstring>

namespace
{
constexpr uint32_t DEFAULT_BAUD_RATE = 115200;
// Pending results tolerated in a row before a cycle starts over.
constexpr unsigned PENDING_LIMIT = 10;
// The consecutive-error counter when the program has given none.
unsigned g_nErrorCount = 0;
} // namespace

void ResetIoDataPollForTests()
{
    g_nErrorCount = 0;
}

void BeginIoDataSession(CMainFrameData& data)
{
    DevResetAndPurge();
    // What the analyser is doing now; the poll finds its mode by itself.
    data.ConnectAnalyser();
    // The next statistics run leaves the time spent here out of its books.
    data.m_bStatInterrupted = 1;
    data.FlushExtendedStatistics();
    DevResetAndPurge();
    if (data.m_bOfflineStatistics)
    {
        // The statistics of a file are shown: the live statistics kept when
        // it was loaded come back, as a live statistics run would bring them.
        data.m_StatisticRecord = data.m_StatisticRecordBackup;
        data.RestoreStatisticsRecord();
        if (!data.m_bStatisticsHold)
            TakeStatisticsDisplaySnapshot(data);
    }
    data.m_bOfflineStatistics = 0;
}

CIoDataPoll::CIoDataPoll(CMainFrameData& data) : m_data(data) {}

bool CIoDataPoll::CountError(bool bCount)
{
    if (m_data.m_fnCountError)
        return m_data.m_fnCountError(bCount, PENDING_LIMIT);
    if (!bCount)
    {
        g_nErrorCount = 0;
        return true;
    }
    return ++g_nErrorCount <= PENDING_LIMIT;
}

void CIoDataPoll::Abandon()
{
    ++m_nFailures;
    m_nIoPollState = IOPOLL_STATUS;
    DevResetAndPurge();
}

uint8_t CIoDataPoll::Execute(uint8_t nCommand, uint8_t* pBuffer, std::size_t nSize, uint32_t nLen)
{
    // The driver receives into its caller's buffer as the bytes come: a
    // broken or missing answer would leave a mix of old and new bytes. Only
    // a whole good answer replaces what the pages show.
    const uint32_t nBaud = m_data.m_fnGetBaudRate ? m_data.m_fnGetBaudRate() : DEFAULT_BAUD_RATE;
    const auto nPort = static_cast<uint8_t>(m_data.GetComPort());
    const uint8_t r = DevExecute(nCommand, m_abRx, nLen, nBaud, nPort, nSize);
    if (r == DEV_DONE)
        std::memcpy(pBuffer, m_abRx, nSize);
    else if (r != DEV_PENDING)
    {
        ++m_nFailures;
        DevResetAndPurge(); // the next command starts an exchange of its own
    }
    return r;
}

void CIoDataPoll::StepStatus()
{
    const bool bReady = !m_data.m_fnIsLinkConfigured || m_data.m_fnIsLinkConfigured();
    m_data.m_bPortReady = bReady ? 1 : 0;
    if (!bReady)
        return;
    if (Execute(ACMD_GET_STATUS, m_abIoStatusReply, sizeof m_abIoStatusReply, 15) != DEV_DONE)
        return; // pending or failed: asked again on the next tick
    m_bIoModeOn = m_abIoStatusReply[IO_STATUS_MODE] != 0 ? 1 : 0;
    m_nIoPollState = IOPOLL_MODE;
    CountError(false);
    m_data.CheckFirmwareLevel();
}

void CIoDataPoll::StepMode()
{
    if (m_bIoModeOn)
    {
        m_nIoPollState = IOPOLL_CONFIG;
        CountError(false);
        return;
    }
    const uint8_t r = Execute(ACMD_START_IO_DATA, m_abIoModeReply, sizeof m_abIoModeReply, 10);
    if (r == DEV_PENDING)
    {
        m_bIoModeOn = 0;
        if (!CountError(true))
        {
            CountError(false);
            Abandon();
        }
        return;
    }
    CountError(false);
    if (r == DEV_DONE && m_abIoModeReply[0] != 0)
    {
        m_bIoModeOn = 1;
        m_nIoPollState = IOPOLL_CONFIG;
        return;
    }
    // A refusal, or no good answer at all: a port error is no answer either,
    // whatever an earlier answer left in the buffer.
    m_nIoPollState = r == DEV_DONE ? IOPOLL_MODE_REFUSED : IOPOLL_LINK_ERROR;
    DevResetAndPurge();
}

void CIoDataPoll::StepConfig()
{
    for (;;)
    {
        const uint8_t r = Execute(ACMD_READ_SLAVE_CONFIG, m_abIoConfigReply, sizeof m_abIoConfigReply, 10);
        if (r == DEV_PENDING && CountError(true))
            continue;
        CountError(false);
        if (r == DEV_DONE)
            m_nIoPollState = IOPOLL_DIGITAL;
        else
            Abandon();
        return;
    }
}

void CIoDataPoll::StepDigital()
{
    while (Execute(ACMD_READ_DIGITAL_DATA, m_abIoDigitalReply, sizeof m_abIoDigitalReply, 10) == DEV_PENDING)
    {
    }
    // A failed read is no reason to stop: the page keeps the last answer.
    m_nIoPollState = IOPOLL_ANALOG;
    CountError(false);
}

void CIoDataPoll::StepRead(uint8_t nCommand, uint8_t* pBuffer, std::size_t nSize, uint32_t nLen,
                           uint32_t nNext)
{
    if (Execute(nCommand, pBuffer, nSize, nLen) == DEV_PENDING)
    {
        // The counter is left for the next good status answer to reset.
        if (!CountError(true))
            Abandon();
        return;
    }
    m_nIoPollState = nNext;
    CountError(false);
}

uint32_t CIoDataPoll::PollStep()
{
    if (m_data.m_nFirmwareLevel == IO_LEVEL_NONE)
        return 0;
    // A cycle counts from its status request.
    if (m_nIoPollState == IOPOLL_STATUS)
        m_nFailuresAtCycleStart = m_nFailures;
    switch (m_nIoPollState)
    {
    case IOPOLL_STATUS:
        StepStatus();
        return 0;
    case IOPOLL_MODE:
        StepMode();
        return 0;
    case IOPOLL_CONFIG:
        StepConfig();
        return 0;
    case IOPOLL_DIGITAL:
        StepDigital();
        return 0;
    case IOPOLL_ANALOG:
        StepRead(ACMD_READ_ANALOG_DATA, m_abIoAnalogReply, sizeof m_abIoAnalogReply, 291, IOPOLL_SAFETY);
        return 0;
    case IOPOLL_SAFETY:
        if (m_data.m_nFirmwareLevel < IO_LEVEL_SAFETY)
        {
            m_nIoPollState = IOPOLL_LISTS;
            return 0;
        }
        StepRead(ACMD_READ_SAFETY_DATA, m_abIoSafetyReply, sizeof m_abIoSafetyReply, 36, IOPOLL_LISTS);
        return 0;
    case IOPOLL_LISTS:
        m_nIoSlaveList = IoAnalogSlaveList(m_abIoAnalogReply);
        m_nIoPollState = IOPOLL_DONE;
        return 0;
    case IOPOLL_DONE:
        CountError(false);
        m_nIoPollState = IOPOLL_STATUS;
        m_bLastCycleClean = m_nFailures == m_nFailuresAtCycleStart;
        return 1;
    default:
        // After a refused or failed mode command, and any unknown state.
        m_nIoPollState = IOPOLL_STATUS;
        return 0;
    }
}

void CIoDataPoll::Stop()
{
    DevResetAndPurge();
    m_nIoPollState = IOPOLL_STATUS;
}

void IoDataSheetTick(CIoDataPoll& poll, IIoDataSheetHost& host)
{
    const uint32_t nFailures = poll.m_nFailures;
    const uint32_t r = poll.PollStep();
    if (poll.m_nFailures != nFailures)
    {
        host.ReportNoAnswer();
        if (!poll.m_bDataHeld)
        {
            poll.m_bDataHeld = true;
            host.ShowDataHeld(true);
        }
    }
    if (r != 1)
        return;
    host.RefreshPages();
    if (poll.m_bDataHeld && poll.m_bLastCycleClean)
    {
        poll.m_bDataHeld = false;
        host.ShowDataHeld(false);
    }
}
