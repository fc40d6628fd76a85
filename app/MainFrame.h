#pragma once
// The multiple-document main window. Its shared data lives in the data store
// it derives from; this class adds the window: toolbar, status bar, the main
// timer and the commands it handles itself.
#include "app/DeviceSearchDlg.h"
#include "app/MainFrameData.h"
#include "platform/MdiFrame.h"

#include <functional>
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

class CMainStatusBar : public pf::StatusBar
{
};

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

    // Asks about unsaved statistics (40073) and an unsaved trace (40046);
    // false when the user cancelled.
    bool AskSaveStatistics();
    bool AskSaveTrace();
    // Repaints the status bar (mode 1, 2 or 3).
    void UpdateStatusBar(int nMode);
    void OnFileNew();

    // The combined Save As: the typed extension decides what is written;
    // true only when a file was written.
    bool SaveDataAs(std::string strPath);
    void OnTraceSaveAs();
    void OnTraceOpen();

    // Waits, still processing events, until the connect no longer runs.
    void WaitForConnect();
    // Whether the search dialog runs (the connect window sets it).
    std::function<bool()> m_fnSearchDialogRunning;

    // The device search dialog of the start-up connect.
    CDeviceSearchDlg m_dlgSearch{nullptr, this};
    CMainStatusBar m_wndStatusBar;
    pf::ToolBar m_wndToolBar;

protected:
    // The driver's boxes, the file code's windows and the file commands.
    void WireLinkAndFiles();
    // The port error texts for the driver's boxes, from the string table.
    void HandDriverTexts();
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

CMainFrame* GetMainFrame();
