#pragma once
// The modal windows that the main frame's commands open and that belong to
// other subsystems (statistics sheet, I/O data sheet, trace dialog, test
// assistant, trace option sheets, trigger point dialog, test-protocol view).
// Each entry is filled in here in app/ (CommandWindows.cpp) and constructs
// its window with the data store and the parent window, so window classes
// never look the store up themselves; an empty entry keeps the command's
// menu item disabled, and a command reached otherwise (the main timer's
// dispatch) does its checks and prompts and then nothing.
#include "statistics/StatisticsClock.h"

#include <cstdint>
#include <functional>

class CMainFrameData;
class QWidget;

// How the statistics sheet is to run.
struct SStatisticsSheetRun
{
    bool bOffline = false;    // caption 40024, stored statistics, no analyser
    bool bTimedRun = false;   // a run of the test assistant
    uint32_t nRunSeconds = 0; // its length
    SStatisticsClock clock;   // the sheet's clocks; empty: the system's
};

struct SCommandWindows
{
    // Constructs the statistics sheet (caption 40000 or 40024, no Apply
    // button), sets the frame's m_pStatisticsSheet for its run, sets the
    // timed-run values, or for an offline run the slave configuration from
    // the test protocol's record, the offline mode and the file name; runs
    // it modally, clears m_pStatisticsSheet and returns the sheet's result.
    std::function<int(CMainFrameData&, QWidget* pParent, const SStatisticsSheetRun&)> RunStatisticsSheet;
    // The I/O data sheet (caption 40021), with m_pIoDataSheet set while it runs.
    std::function<void(CMainFrameData&, QWidget* pParent)> RunIoDataSheet;
    std::function<void(CMainFrameData&, QWidget* pParent)> RunTraceDialog;
    // The test assistant's wizard (caption 40026); true when it ended with
    // Finish, with the hours and minutes chosen.
    std::function<bool(CMainFrameData&, QWidget* pParent, uint32_t& nHours, uint32_t& nMinutes)>
        RunTestAssistant;
    std::function<void(CMainFrameData&, QWidget* pParent)> RunTraceTriggerSheet;    // caption 40001
    std::function<void(CMainFrameData&, QWidget* pParent)> RunTraceViewFilterSheet; // 40002
    std::function<void(CMainFrameData&, QWidget* pParent)> RunTriggerOutputSheet;   // 40003
    std::function<void(CMainFrameData&, QWidget* pParent)> RunTraceRecFilterSheet;  // 40004
    std::function<void(CMainFrameData&, QWidget* pParent)> RunTriggerPointDialog;
    // The test-protocol window shows the protocol (not only a placeholder).
    bool bProtocolView = false;
};

// The program's one set; tests put their own windows in and take them out.
SCommandWindows& CommandWindows();
// Empties the table (tests that supply their own windows).
void ResetCommandWindows();
// Puts the program's windows into a table; the program's own set starts so.
void FillCommandWindows(SCommandWindows& windows);
