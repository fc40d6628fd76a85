#pragma once
// The statistics window's own logic, without the window: what it does to the
// statistics when it is built and when it goes, the texts of its tabs,
// buttons and offline title, the books of the measuring time that its first
// page keeps, and its 115 ms tick (hold icon, the timed run's message line
// and end, the acquisition step, the pages' refresh after new data). What a
// tick needs of the window goes through a host, so tests drive the window's
// timer tick by tick.
#include "statistics/StatisticsClock.h"
#include "statistics/StatisticsEvaluation.h"

#include <cstdint>
#include <string>

class CMainFrameData;
class CStatisticsStore;
class CStatisticsAcquisition;

// Timers of the statistics window and its pages.
constexpr unsigned IDT_STATISTICS = 2001; // the window, 115 ms: the acquisition
constexpr unsigned IDT_OVERVIEW = 2000;   // the overview pages while active
constexpr unsigned IDT_PAGE_REFRESH = 3;  // the data page while active
constexpr unsigned STATISTICS_TICK_MS = 115;
constexpr unsigned OVERVIEW_WORST_TICK_MS = 1150; // the first overview page
constexpr unsigned OVERVIEW_HELD_TICK_MS = 250;   // the overview page with the hold time
constexpr unsigned DATA_PAGE_TICK_MS = 300;

// The result of a window that a timed run ended.
constexpr int STATISTICS_TIMED_RUN_OVER = 4;

// The window's part of the start, in the order the window is built: the
// first page's (the driver's read position cleared and the port purged, the
// opening time taken), then the window's own: no Clear running, no previous
// data-exchange list, no cycle time yet, the rate meter reset, no offline or
// timed run yet; then the display copies from the live statistics. An
// offline window (bOfflineCaption) keeps the current and held lists that the
// statistics file put into the display copies.
void StartStatisticsSheet(CMainFrameData& d, CStatisticsAcquisition& acq, bool bOfflineCaption, int32_t nNow);

// The offline window's configuration answer from a statistics record's
// per-entry configuration bytes (first byte in bits 0 to 7), at the entries'
// places; the frame's header and checksum bytes stay 0.
void SlaveConfigFromRecord(const uint32_t (&anConfig)[64], uint8_t (&abReply)[SLAVE_CONFIG_REPLY_SIZE]);

// The first page's books when it is first shown online: the run's start
// follows the start of the measurement the live run belongs to (nStartTime),
// and the time the window was closed while the analyser did other work does
// not count.
void OpenMeasuringTimeBooks(CStatisticsStore& d, int32_t nStartTime);

// When the window goes: online and not on hold, the stop time is now and the
// measuring time the run's length (0 when the run's start is not before it).
// On hold the stop time stays what Hold recorded.
void CloseMeasuringTimeBooks(CStatisticsStore& d, bool bOffline, int32_t nNow);

// Tab 0's title, string 115.
std::string OverviewTabTitle();
// Tab 1's title: "Overview   Hold Time: " then, online, "infinit" for the
// first entry of the hold-time list or the hold time in seconds "5 s".
std::string HoldTimeTabTitle(bool bOffline, uint32_t nHoldTimeIndex, uint32_t nHoldTime);
// What the offline window writes into its title bar: string 40024, a blank,
// and " - name" when there is a file name.
std::string OfflineTitleText(const std::string& strFileName);
// The OK button: string 40100 when it is not empty, else "&" and the
// button's current text.
std::string OkButtonText(const std::string& strCurrent);
// The Cancel button: string 105 with "&" after its first character.
std::string CancelButtonText();
// The Help button: string 106.
std::string HelpButtonText();

// What a tick needs of the window.
class IStatisticsSheetHost
{
  public:
    virtual ~IStatisticsSheetHost() = default;
    // Draws the hold or run icon; strTip is its tooltip text (empty: none).
    virtual void ShowHoldState(bool bHold, const std::string& strTip) = 0;
    virtual void SetMessageLine(const std::string& strText) = 0;
    virtual void ShowOkButton(bool bShow) = 0;
    // Ends the modal window with nResult once the tick is over.
    virtual void EndSheet(int nResult) = 0;
    // One acquisition step (the first page's); may run a message box.
    virtual uint32_t PollAnalyser() = 0;
    // New data: the pages that show the evaluated statistics take them.
    virtual void RefreshPages() = 0;
    // How often the acquisition has started over for want of an answer.
    virtual uint32_t UnansweredRestarts() { return 0; }
    // The analyser has stopped answering (true) or answers again: the pages
    // show their figures as held or as live.
    virtual void ShowFiguresHeld(bool) {}
    // The acquisition started over for want of an answer: the status bar says so.
    virtual void ReportNoAnswer() {}
};

// The window's timer.
class CStatisticsSheetTimer
{
  public:
    CStatisticsSheetTimer(CStatisticsStore& d, IStatisticsSheetHost& host, SStatisticsClock clock = {});

    // One tick. A tick that arrives while a step is still running further up
    // the stack (a message box's loop) returns at once.
    void Tick();

    bool m_bTimedRun = false;
    bool m_bOffline = false;
    uint32_t m_nTimedRunSeconds = 0;
    bool m_bTimerReady = true;
    uint8_t m_nHoldIconState = 0xFF; // 0xFF none drawn yet, 1 hold, 2 run
    // The figures shown are not live: the acquisition started over for want
    // of an answer and no cycle has been evaluated since.
    bool m_bFiguresHeld = false;

  private:
    // After a step: a restart for want of an answer holds the figures, the
    // next evaluated cycle makes them live again.
    void FollowAnswers(uint32_t nStepResult);

    CStatisticsStore& m_data;
    IStatisticsSheetHost& m_host;
    uint32_t m_nRestartsSeen = 0;
    SStatisticsClock m_clock;
};

// The program's one counter of the window's ticks (it times the message
// line and runs on across windows).
uint32_t StatisticsSheetTickCount();
void ResetStatisticsSheetTickCountForTests();
