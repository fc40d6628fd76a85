#pragma once
// The modal windows that the main frame's commands open and that belong to
// other subsystems (statistics sheet, I/O data sheet, trace dialog, test
// assistant, trace option sheets, trigger point dialog, test-protocol view).
// Each subsystem fills in its entry when its window exists; an empty entry
// keeps the command's menu item disabled, and a command reached otherwise
// (the main timer's dispatch) does its checks and prompts and then nothing.
#include <cstdint>
#include <functional>

class CMainFrame;

// How the statistics sheet is to run.
struct SStatisticsSheetRun
{
    bool bOffline = false;    // caption 40024, stored statistics, no analyser
    bool bTimedRun = false;   // a run of the test assistant
    uint32_t nRunSeconds = 0; // its length
};

struct SCommandWindows
{
    // Constructs the statistics sheet (caption 40000 or 40024, no Apply
    // button), sets the frame's m_pStatisticsSheet for its run, sets the
    // timed-run values, or for an offline run the slave configuration from
    // the test protocol's record, the offline mode and the file name; runs
    // it modally, clears m_pStatisticsSheet and returns the sheet's result.
    std::function<int(CMainFrame&, const SStatisticsSheetRun&)> RunStatisticsSheet;
    // The I/O data sheet (caption 40021), with m_pIoDataSheet set while it runs.
    std::function<void(CMainFrame&)> RunIoDataSheet;
    std::function<void(CMainFrame&)> RunTraceDialog;
    // The test assistant's wizard (caption 40026); true when it ended with
    // Finish, with the hours and minutes chosen.
    std::function<bool(CMainFrame&, uint32_t& nHours, uint32_t& nMinutes)> RunTestAssistant;
    std::function<void(CMainFrame&)> RunTraceTriggerSheet;    // caption 40001
    std::function<void(CMainFrame&)> RunTraceViewFilterSheet; // 40002
    std::function<void(CMainFrame&)> RunTriggerOutputSheet;   // 40003
    std::function<void(CMainFrame&)> RunTraceRecFilterSheet;  // 40004
    std::function<void(CMainFrame&)> RunTriggerPointDialog;
    // The test-protocol window shows the protocol (not only a placeholder).
    bool bProtocolView = false;
};

// The program's one set; tests put their own windows in and take them out.
SCommandWindows& CommandWindows();
void ResetCommandWindows();
