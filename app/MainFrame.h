#pragma once
// The multiple-document main window. Its shared data lives in the data store
// it derives from; this class adds the window: toolbar, status bar, the main
// timer and the commands it handles itself.
#include "app/DeviceSearchDlg.h"
#include "app/MainStatusBar.h"
#include "platform/MdiFrame.h"
#include "statistics/StatisticsClock.h"
#include "store/MainFrameData.h"

#include <QFont>
#include <functional>
#include <memory>
#include <string>

constexpr unsigned IDT_MAINFRAME = 2020;
constexpr unsigned IDS_INFO_PANE = 40023;
constexpr unsigned ID_INDICATOR_CAPS = 59137;
constexpr unsigned ID_INDICATOR_NUM = 59138;
constexpr unsigned ID_INDICATOR_SCRL = 59139;
constexpr unsigned ID_TRACE_OPEN = 32799;
constexpr unsigned ID_TRACE_SAVE_AS = 32800;
constexpr unsigned ID_TRACE_EXPORT = 32801;
constexpr unsigned ID_TESTPROTOCOL_SAVE_AS = 32821;
constexpr unsigned ID_TESTPROTOCOL_EXPORT = 32822;
constexpr unsigned ID_TESTPROTOCOL_OPEN = 32823;

// Commands of the main frame.
constexpr unsigned ID_MEASURE_ONLINE_STATISTICS = 22780;
constexpr unsigned ID_MEASURE_OFFLINE_STATISTICS = 32793;
constexpr unsigned ID_MEASURE_IO_DATA = 32797;
constexpr unsigned ID_MEASURE_TRACE = 22772;
constexpr unsigned ID_MEASURE_TEST_ASSISTANT = 32798;
constexpr unsigned ID_MEASURE_SAFETY_MONITOR = 32794;
constexpr unsigned ID_OPTIONS_HARDWARE = 22779;
constexpr unsigned ID_OPTIONS_STATISTICS = 22774;
constexpr unsigned ID_OPTIONS_TRACE_TRIGGER = 22775;
constexpr unsigned ID_OPTIONS_TRACE_REC_FILTER = 22776;
constexpr unsigned ID_OPTIONS_TRACE_VIEW_FILTER = 22777;
constexpr unsigned ID_OPTIONS_TRIGGER_OUTPUT = 22778;
constexpr unsigned ID_OPTIONS_TRIGGER_POINT = 22781;
constexpr unsigned ID_TESTPROTOCOL_EDIT = 22785;

class CMainFrameHosts;

class CMainFrame : public pf::MdiFrame, public CMainFrameData
{
  public:
    CMainFrame();
    ~CMainFrame() override;

    int OnCreate() override;
    bool OnClose() override;
    void OnDestroy() override;
    void OnTimer(unsigned nId) override;
    void OnInitMenuPopup(QMenu* pMenu) override;

    // Measure menu.
    void OnOnlineStatistics();
    void OnOfflineStatistics();
    void OnUpdateOfflineStatistics(pf::CmdUI& ui);
    void OnIoData();
    void OnMeasureTrace();
    void OnTestAssistant();
    void OnUpdateTestAssistant(pf::CmdUI& ui);
    void OnSafetyMonitor();
    void OnUpdateSafetyMonitor(pf::CmdUI& ui);
    // Options menu.
    void OnOptionsHardware();
    void OnOptionsStatistics();
    void OnOptionsTraceTrigger();
    void OnOptionsTraceRecFilter();
    void OnOptionsTraceViewFilter();
    void OnOptionsTriggerOutput();
    void OnOptionsTriggerPoint();
    // File menu.
    void OnTestprotocolEdit();
    void OnFileNew();

    // Runs the online statistics sheet (timed for the test assistant) and
    // returns its result: 0 when not connected, 3 when a sheet already runs.
    int OpenStatisticsSheet(bool bTimedRun = false, uint32_t nSeconds = 0);

    // The questions about unsaved statistics (40073) and an unsaved trace
    // (40046); false when the action must stop (Cancel, or Yes and a save
    // that did not write its file).
    bool AskSaveStatistics();
    bool AskSaveTrace();
    // The program's error box with string 114.
    void ShowNotConnected();
    // Repaints the status bar: 2 initialise, 1 tick, 3 spinner step.
    void UpdateStatusBar(int nMode);

    // The combined Save As: the typed extension decides what is written;
    // true only when a file was written.
    bool SaveDataAs(std::string strPath);
    void OnTraceSaveAs();
    // File > Trace export: the rows and the monitor's table as .tab.
    void OnTraceExport();
    void OnTraceOpen();

    // Waits, still processing events, until the connect no longer runs.
    void WaitForConnect();
    // Whether the search dialog runs (the connect window sets it).
    std::function<bool()> m_fnSearchDialogRunning;

    // The timed run of the running statistics sheet, for the status bar.
    bool StatisticsSheetTimedRun() const { return m_pStatisticsSheet != nullptr && m_bSheetTimedRun; }
    // The clocks the statistics sheets run on; empty: the system's. Tests
    // put a clock of their own here to run a timed measurement quickly.
    SStatisticsClock m_StatisticsClock;

    // The device search dialog of the start-up connect.
    CDeviceSearchDlg m_dlgSearch{nullptr, this};
    CMainStatusBar m_wndStatusBar;
    pf::ToolBar m_wndToolBar;
    QFont m_fontStatus;

  protected:
    // The driver's boxes and sources, and the file commands.
    void WireLinkAndFiles();
    // The port error texts for the driver's boxes, from the string table.
    void HandDriverTexts();
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    void RegisterCommands();

    std::unique_ptr<CMainFrameHosts> m_pHosts;
    bool m_bSheetTimedRun = false;
    uint32_t m_nSheetRunSeconds = 0;
};

CMainFrame* GetMainFrame();
