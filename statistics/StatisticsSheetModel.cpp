#include "statistics/StatisticsSheetModel.h"

#include "link/DevExecute.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsEvaluation.h"
#include "statistics/StatisticsStrings.h"
#include "store/MainFrameData.h"

#include <cstdio>

namespace
{
// The window's ticks since the program started.
uint32_t g_nSheetTicks = 0;

// Bytes of the first character of a UTF-8 text.
std::size_t FirstCharLength(const std::string& s)
{
    if (s.empty())
        return 0;
    std::size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        ++n;
    return n;
}
} // namespace

uint32_t StatisticsSheetTickCount()
{
    return g_nSheetTicks;
}

void ResetStatisticsSheetTickCountForTests()
{
    g_nSheetTicks = 0;
}

void StartStatisticsSheet(CMainFrameData& d, CStatisticsAcquisition& acq, bool bOfflineCaption, int32_t nNow)
{
    // The first page's: a fresh read position and an empty line.
    d.m_nStatOpenTime = nNow;
    DevClearReadPosition();
    DevPurge();

    // The window's, while it adds its pages.
    acq.m_bClearing = 0;
    acq.m_Evaluation.m_nPrevDataexchange = 0;
    d.m_fCycleTime = -1.0f;
    acq.m_RateMeter.Reset();
    acq.m_bOffline = 0;
    acq.m_bTimedRun = 0;
    acq.m_bClearOnFirstConfig = 0;

    // With the offline caption the shown slave lists stay as they are.
    const auto nPresentDisp = d.m_nDatapresentDisp;
    const auto nExchangeDisp = d.m_nDataexchangeDisp;
    const auto nPresentHeldDisp = d.m_nDatapresentHeldDisp;
    TakeStatisticsDisplaySnapshot(d);
    if (bOfflineCaption)
    {
        d.m_nDatapresentDisp = nPresentDisp;
        d.m_nDataexchangeDisp = nExchangeDisp;
        d.m_nDatapresentHeldDisp = nPresentHeldDisp;
    }
}

void SlaveConfigFromRecord(const uint32_t (&anConfig)[64], uint8_t (&abReply)[SLAVE_CONFIG_REPLY_SIZE])
{
    for (unsigned s = 0; s < 64; ++s)
    {
        if (s == 32)
            continue;
        uint8_t* p = abReply + STAT_FRAME_HEADER + CONFIG_ENTRY * SlavePlace(s);
        for (unsigned b = 0; b < 3; ++b)
            p[b] = static_cast<uint8_t>(anConfig[s] >> (8 * b));
    }
}

void OpenMeasuringTimeBooks(CStatisticsStore& d, int32_t nStartTime)
{
    if (nStartTime == 0)
        d.m_nRunStartTime = 0;
    else if (d.m_nRunStartTime == 0)
        d.m_nRunStartTime = nStartTime;
    else if (d.m_nLastStopTime != 0 && d.m_bStatInterrupted)
        d.m_nRunStartTime += d.m_nStatOpenTime - d.m_nLastStopTime;
    d.m_bStatInterrupted = 0;
}

void CloseMeasuringTimeBooks(CStatisticsStore& d, bool bOffline, int32_t nNow)
{
    if (bOffline || d.m_bStatisticsHold)
        return;
    d.m_nStopTime = nNow;
    d.m_nLastStopTime = d.m_nStopTime;
    d.m_nMeasuringTime =
        d.m_nRunStartTime > 0 && d.m_nRunStartTime < d.m_nStopTime ? d.m_nStopTime - d.m_nRunStartTime : 0;
}

std::string OverviewTabTitle()
{
    return LoadResString(IDS_OVERVIEW);
}

std::string HoldTimeTabTitle(bool bOffline, uint32_t nHoldTimeIndex, uint32_t nHoldTime)
{
    std::string s = LoadResString(IDS_OVERVIEW) + "   " + LoadResString(IDS_HOLD_TIME) + ": ";
    if (bOffline)
        return s;
    if (nHoldTimeIndex == 0)
        return s + "infinit";
    char sz[16];
    std::snprintf(sz, sizeof sz, "%u", nHoldTime);
    return s + sz + " s";
}

std::string OfflineTitleText(const std::string& strFileName)
{
    std::string s = LoadResString(IDS_OFFLINE_STATISTICS) + " ";
    if (!strFileName.empty())
        s += " - " + strFileName;
    return s;
}

std::string OkButtonText(const std::string& strCurrent)
{
    std::string s = LoadResString(IDS_OK_ACCEL);
    return s.empty() ? "&" + strCurrent : s;
}

std::string CancelButtonText()
{
    std::string s = LoadResString(IDS_CANCEL);
    s.insert(FirstCharLength(s), "&");
    return s;
}

std::string HelpButtonText()
{
    return LoadResString(IDS_HELP);
}

CStatisticsSheetTimer::CStatisticsSheetTimer(CStatisticsStore& d, IStatisticsSheetHost& host,
                                             SStatisticsClock clock)
    : m_data(d), m_host(host), m_clock(std::move(clock))
{
}

void CStatisticsSheetTimer::Tick()
{
    ++g_nSheetTicks;
    if (!m_bTimerReady)
        return;
    m_bTimerReady = false;

    if (m_data.m_bStatisticsHold && (m_nHoldIconState == 0xFF || m_nHoldIconState == 2))
    {
        m_host.ShowHoldState(true, LoadResString(IDS_TIP_HOLD));
        m_nHoldIconState = 1;
    }
    else if (!m_data.m_bStatisticsHold && (m_nHoldIconState == 0xFF || m_nHoldIconState == 1))
    {
        m_host.ShowHoldState(false, LoadResString(IDS_TIP_RUN));
        m_nHoldIconState = 2;
    }

    const bool bMessageTick = g_nSheetTicks % 8 == 4;
    if (m_bTimedRun)
    {
        if (bMessageTick)
            m_host.SetMessageLine(LoadResString(IDS_TIMED_RUN_MESSAGE));
        // Signed: a clock set back before the start does not end the run.
        const int64_t nElapsed = int64_t{m_clock.TimeNow()} - m_data.m_nStartTime;
        if (m_data.m_nStartTime != 0 && nElapsed >= int64_t{m_nTimedRunSeconds})
            m_host.EndSheet(STATISTICS_TIMED_RUN_OVER);
    }
    else
    {
        if (bMessageTick)
            m_host.SetMessageLine("");
        m_host.ShowOkButton(!m_bOffline);
    }

    const uint32_t nResult = m_host.PollAnalyser();
    FollowAnswers(nResult);
    if (nResult == STAT_STEP_NEW_DATA)
        m_host.RefreshPages();
    m_bTimerReady = true;
}

void CStatisticsSheetTimer::FollowAnswers(uint32_t nStepResult)
{
    if (m_bOffline)
        return;
    const uint32_t nRestarts = m_host.UnansweredRestarts();
    if (nRestarts != m_nRestartsSeen)
    {
        m_nRestartsSeen = nRestarts;
        m_host.ReportNoAnswer();
        if (!m_bFiguresHeld)
        {
            m_bFiguresHeld = true;
            m_host.ShowFiguresHeld(true);
        }
    }
    else if (nStepResult == STAT_STEP_NEW_DATA && m_bFiguresHeld)
    {
        m_bFiguresHeld = false;
        m_host.ShowFiguresHeld(false);
    }
}
