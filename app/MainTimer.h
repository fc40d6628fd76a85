#pragma once
// The main window's heartbeat, window-free: one call per tick of the main
// timer. The first tick starts the connect, the third tick after the connect
// has ended opens the window that fits what the analyser reported, and every
// later tick derives the per-slave error levels, serves the trace dialog's
// request for the trigger sheet and repaints the status bar. What a tick
// needs of the windows goes through the host, so tests drive it tick by tick.
#include <cstdint>

class CMainFrameData;

constexpr unsigned IDS_NO_ANALYSER = 116;
constexpr unsigned IDS_GENERIC_ERROR = 117;
// The status bar's message when nothing else is shown: "Ready".
constexpr unsigned IDS_IDLE_MESSAGE = 57345;

// Interval of the main timer in ms; the hold limit counts in these ticks.
constexpr uint32_t MAIN_TIMER_MS = 300;

class IMainTimerHost
{
  public:
    virtual ~IMainTimerHost() = default;
    // The automatic connect: the search dialog and its worker.
    virtual void StartConnect() = 0;
    // Status bar: 1 tick, 3 spinner step.
    virtual void UpdateStatusBar(int nMode) = 0;
    virtual void ReadTraceSettings() = 0;
    virtual void OnMeasureTrace() = 0;
    virtual void OnOnlineStatistics() = 0;
    virtual void OnIoData() = 0;
    virtual void OnOptionsTraceTrigger() = 0;
    // A message box with the string's text; returns when it was closed.
    virtual void ShowMessage(unsigned nStringId) = 0;
    // The driver's "an answer arrived" flag.
    virtual bool DevAnswered() = 0;
    virtual void ClearDevAnswered() = 0;
    // The driver lost the analyser's line and has not opened it again.
    virtual bool DevLineLost() = 0;
    // The driver's last exchange got no good answer after every resend.
    virtual bool DevGaveUp() = 0;
    // The text of the status bar's message pane while no command prompt shows.
    virtual void SetIdleMessage(unsigned nStringId) = 0;
};

// One tick of the main timer.
void MainTimerTick(CMainFrameData& data, IMainTimerHost& host);

// The per-slave error levels of an ordinary tick, with the hold time.
void UpdateErrorLevels(CMainFrameData& data);

// The hold time in main-timer ticks: seconds x 1000 in unsigned 32-bit
// arithmetic, divided by the tick interval (the infinite value wraps too).
uint32_t HoldLimitTicks(uint32_t nHoldTime);

// The one-time steps (first tick, dispatch) start over; for tests.
void ResetMainTimerForTests();
// The one-time steps count as done, so every tick is an ordinary one; for
// tests of a program that was connected without the search.
void SkipMainTimerStartForTests();
bool MainTimerDispatchPending();
