#include "app/MainTimer.h"
#include "app/Connect.h"
#include "store/MainFrameData.h"

namespace
{
// One-time steps of the program run: the first tick starts the connect, the
// third tick after it has ended dispatches once.
bool g_bFirstTick = true;
bool g_bDispatchPending = true;
uint8_t g_nTicksAfterConnect = 0;
// The status bar says "No Analyser": the analyser's line is lost, the
// driver has given up on it, or a window's acquisition started over for want
// of an answer and no answer has come since.
bool g_bLineLostShown = false;
bool g_bAcquisitionUnanswered = false;

constexpr uint32_t kLevelGreen = 0;
constexpr uint32_t kLevelWarning = 1;
constexpr uint32_t kLevelError = 2;

void ShowMessageWithoutTimerWork(CMainFrameData& d, IMainTimerHost& host, unsigned nStringId)
{
    // Ticks that arrive while the box shows must do nothing.
    d.m_bTimerWorkEnabled = 0;
    host.ShowMessage(nStringId);
    d.m_bTimerWorkEnabled = 1;
}

void DispatchAfterConnect(CMainFrameData& d, IMainTimerHost& host)
{
    uint32_t nState = d.m_nAnalyserState;
    if (d.m_bConnectOk == 0)
    {
        // A port problem has been reported by the driver itself.
        if (nState != AST_LINK_ERROR)
            ShowMessageWithoutTimerWork(d, host, IDS_GENERIC_ERROR);
        return;
    }
    if ((nState >= AST_ANSWERED && nState <= AST_WAIT_TRIGGER3) || nState == AST_TRACE_DONE)
    {
        host.ReadTraceSettings();
        d.m_bConnectBusy = 0;
        if (d.m_bTraceSettingsRead == 1)
            host.OnMeasureTrace();
        else
            host.OnOnlineStatistics();
    }
    else if (nState == AST_NO_ANSWER)
    {
        d.m_bConnected = 0;
        ShowMessageWithoutTimerWork(d, host, IDS_NO_ANALYSER);
    }
    else if (nState == AST_STATISTICS)
    {
        d.m_bConnectBusy = 0;
        host.OnOnlineStatistics();
    }
    else if (nState == AST_IO_DATA)
    {
        d.m_bConnectBusy = 0;
        host.OnIoData();
    }
}
} // namespace

uint32_t HoldLimitTicks(uint32_t nHoldTime)
{
    return static_cast<uint32_t>(nHoldTime * 1000u) / MAIN_TIMER_MS;
}

void UpdateErrorLevels(CMainFrameData& d)
{
    const uint32_t nLimit = HoldLimitTicks(d.m_nHoldTime);
    for (unsigned i = 0; i < 64; ++i)
    {
        const uint64_t bit = uint64_t{1} << i;
        const double dRate = d.m_adErrorRate[i];
        uint32_t& nLevel = d.m_anDifFlag[i];
        uint32_t& nHold = d.m_anDifFlagHold[i];

        if (!(d.m_nDatapresentHeld & bit) && (d.m_nDatapresent & bit))
            d.m_nDatapresentHeld |= bit;

        // A slave that dropped out of data exchange is an error at once.
        if (!(d.m_nDataexchange & bit) && (d.m_nDataexchangeSeen & bit))
        {
            nLevel = kLevelError;
            nHold = 0;
            continue;
        }

        if (dRate != 0.0)
        {
            if (dRate < 1.0 && nLevel == kLevelGreen)
                nHold = 0;
            else if (dRate > 5.0)
            {
                nLevel = kLevelError;
                nHold = 0;
            }
            else if (nLevel != kLevelError)
            {
                nLevel = kLevelWarning;
                nHold = 0;
            }
            continue;
        }

        // Rate 0: a raised level falls back only after the hold time.
        if ((d.m_nDatapresentHeld & bit) && !(d.m_nDatapresent & bit))
        {
            if (d.m_nDataexchangeSeen & bit)
                d.m_nDatapresentHeld &= ~bit;
            else if (nHold >= nLimit)
            {
                nHold = 0;
                d.m_nDatapresentHeld &= ~bit;
            }
            else
                ++nHold;
        }
        if (nHold < nLimit && nLevel != kLevelGreen)
            ++nHold;
        else
            nLevel = kLevelGreen;
    }
}

void CMainFrameData::UpdateSlaveErrorStates()
{
    for (unsigned i = 0; i < 64; ++i)
    {
        const uint64_t bit = uint64_t{1} << i;
        const double dRate = m_adErrorRate[i];
        uint32_t& nExt = m_anDifFlagExt[i];
        if (!(m_nDataexchange & bit) && (m_nDataexchangeOnce & bit))
            nExt = kLevelError;
        else if (dRate == 0.0)
            continue;
        else if (dRate < 1.0 && nExt == kLevelGreen)
            continue;
        else if (dRate > 5.0)
            nExt = kLevelError;
        else if (nExt != kLevelError)
            nExt = kLevelWarning;
    }
}

float CMainFrameData::RoundTo2Decimals(float fValue)
{
    const double dValue = fValue;
    const auto n = static_cast<long long>(dValue * 100.0);
    const double dBase = static_cast<double>(n) * 0.01;
    return static_cast<float>(dValue - dBase >= 0.005 ? dBase + 0.01 : dBase);
}

void MainTimerTick(CMainFrameData& d, IMainTimerHost& host)
{
    if (g_bFirstTick)
    {
        g_bFirstTick = false;
        d.m_bConnectBusy = 1;
        d.m_bSearchActive = 1;
        host.StartConnect();
        host.UpdateStatusBar(1);
        return;
    }

    // The connect worker owns the driver and its flags: only paint.
    if (d.m_bConnectBusy)
    {
        host.UpdateStatusBar(1);
        return;
    }

    if (g_bDispatchPending)
    {
        if (g_nTicksAfterConnect < 255)
            ++g_nTicksAfterConnect;
        if (g_nTicksAfterConnect <= 2)
        {
            host.UpdateStatusBar(1);
            return;
        }
        g_bDispatchPending = false;
        // Ticks arriving while the dispatched window is being opened only paint.
        d.m_bConnectBusy = 1;
        DispatchAfterConnect(d, host);
        host.UpdateStatusBar(1);
        d.m_bConnectBusy = 0;
        return;
    }

    d.m_bSearchActive = 1;
    if (!d.m_bTimerWorkEnabled)
        return;
    UpdateErrorLevels(d);
    d.UpdateSlaveErrorStates();
    if (d.m_bOpenTriggerOptions)
    {
        d.m_bOpenTriggerOptions = 0;
        host.OnOptionsTraceTrigger();
    }
    const bool bAnswered = host.DevAnswered();
    if (bAnswered)
    {
        host.UpdateStatusBar(3);
        host.ClearDevAnswered();
    }
    if (d.m_bAnswerMissed)
    {
        d.m_bAnswerMissed = 0;
        g_bAcquisitionUnanswered = true;
    }
    else if (bAnswered)
        g_bAcquisitionUnanswered = false;
    // A lost or silent analyser is said where the user looks: the figures
    // on screen are no longer the analyser's.
    if (const bool bLost = host.DevLineLost() || host.DevGaveUp() || g_bAcquisitionUnanswered;
        bLost != g_bLineLostShown)
    {
        g_bLineLostShown = bLost;
        host.SetIdleMessage(bLost ? IDS_NO_ANALYSER : IDS_IDLE_MESSAGE);
    }
    host.UpdateStatusBar(1);
}

void ResetMainTimerForTests()
{
    g_bFirstTick = true;
    g_bDispatchPending = true;
    g_nTicksAfterConnect = 0;
    g_bLineLostShown = false;
    g_bAcquisitionUnanswered = false;
}

void SkipMainTimerStartForTests()
{
    g_bFirstTick = false;
    g_bDispatchPending = false;
}

bool MainTimerDispatchPending()
{
    return g_bDispatchPending;
}
