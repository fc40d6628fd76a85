#include "app/MainFrame.h"
#include "trace/ui/TraceDoc.h"
#include "app/CommandWindows.h"
#include "app/Connect.h"
#include "app/ErrorMsgDlg.h"
#include "app/KorvaneApp.h"
#include "app/MainFrameHosts.h"
#include "app/MainTimer.h"
#include "link/DevExecute.h"
#include "base/MessageBox.h"
#include "platform/Resources.h"
#include "protocol/ProtocolHost.h"

#include <QApplication>
#include <QMenu>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace
{
constexpr unsigned IDS_PORT_ERROR = 114;
constexpr unsigned IDS_STATISTICS_UNSAVED = 40073;
constexpr unsigned MAIN_TIMER_INTERVAL_MS = 300;

// What a main-timer tick needs of the window.
class CMainTimerHost : public IMainTimerHost
{
  public:
    explicit CMainTimerHost(CMainFrame& frame) : m_frame(frame) {}
    void StartConnect() override { StartAnalyserSearch(m_frame, m_frame.m_dlgSearch); }
    void UpdateStatusBar(int nMode) override { m_frame.UpdateStatusBar(nMode); }
    void ReadTraceSettings() override { m_frame.ReadTraceSettings(); }
    void OnMeasureTrace() override { Post(&CMainFrame::OnMeasureTrace); }
    void OnOnlineStatistics() override { Post(&CMainFrame::OnOnlineStatistics); }
    void OnIoData() override { Post(&CMainFrame::OnIoData); }
    void OnOptionsTraceTrigger() override { Post(&CMainFrame::OnOptionsTraceTrigger); }
    void ShowMessage(unsigned nStringId) override { pf::MessageBox(pf::LoadString(nStringId)); }
    bool DevAnswered() override { return DevGetAnswered(); }
    void ClearDevAnswered() override { DevClearAnswered(); }
    bool DevLineLost() override { return ::DevLineLost(); }
    bool DevGaveUp() override { return ::DevGaveUp(); }
    void SetIdleMessage(unsigned nStringId) override
    {
        m_frame.m_wndStatusBar.SetIdleText(QString::fromStdString(pf::LoadString(nStringId)));
    }

  private:
    // A window opened inside the timer's own tick would stop the timer while
    // it shows (a timer does not fire again inside its own handler): the
    // command runs right after the tick instead.
    void Post(void (CMainFrame::*pfn)())
    {
        CMainFrame* pFrame = &m_frame;
        QTimer::singleShot(0, pFrame, [pFrame, pfn] { (pFrame->*pfn)(); });
    }
    CMainFrame& m_frame;
};
} // namespace

CMainFrame* GetMainFrame()
{
    CKorvaneApp* app = GetKorvaneApp();
    return app ? app->GetMainFrame() : nullptr;
}

CMainFrame::CMainFrame()
{
    InstallConnectHooks(*this);
    m_fnSearchDialogRunning = [this] { return m_dlgSearch.m_bRunning.load(); };
    m_fontStatus = MakeStatusFont();
    RegisterCommands();

    WireLinkAndFiles();

    // What the window-free logic asks of the windows and the application.
    m_pHosts = std::make_unique<CMainFrameHosts>(*this);
}

CMainFrame::~CMainFrame()
{
    // The windows inside show the store, which goes before the window part
    // of the frame would delete them: they go first (the test-protocol
    // window has no document, so closing the documents leaves it open).
    for (pf::MdiChildFrame* pChild : ChildFrames())
    {
        pChild->DestroyWindow();
        delete pChild; // out of the area now; no event loop may be left to delete it later
    }
    // The logic must not reach a window that is gone.
    m_pHosts.reset();
}

void CMainFrame::RegisterCommands()
{
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_APP_EXIT, [this] { CloseFrame(); });

    // A command whose window is not built yet stays disabled.
    auto enabledWhen = [this](unsigned nId, auto available)
    { OnUpdateCommand(nId, [available](pf::CmdUI& ui) { ui.Enable(available()); }); };
    const SCommandWindows& w = CommandWindows();
    OnCommand(ID_MEASURE_ONLINE_STATISTICS, [this] { OnOnlineStatistics(); });
    enabledWhen(ID_MEASURE_ONLINE_STATISTICS, [&w] { return bool(w.RunStatisticsSheet); });
    OnCommand(ID_MEASURE_OFFLINE_STATISTICS, [this] { OnOfflineStatistics(); });
    OnUpdateCommand(ID_MEASURE_OFFLINE_STATISTICS, [this](pf::CmdUI& ui) { OnUpdateOfflineStatistics(ui); });
    OnCommand(ID_MEASURE_IO_DATA, [this] { OnIoData(); });
    enabledWhen(ID_MEASURE_IO_DATA, [&w] { return bool(w.RunIoDataSheet); });
    OnCommand(ID_MEASURE_TRACE, [this] { OnMeasureTrace(); });
    enabledWhen(ID_MEASURE_TRACE, [&w] { return bool(w.RunTraceDialog); });
    OnCommand(ID_MEASURE_TEST_ASSISTANT, [this] { OnTestAssistant(); });
    OnUpdateCommand(ID_MEASURE_TEST_ASSISTANT, [this](pf::CmdUI& ui) { OnUpdateTestAssistant(ui); });
    OnCommand(ID_MEASURE_SAFETY_MONITOR, [this] { OnSafetyMonitor(); });
    OnUpdateCommand(ID_MEASURE_SAFETY_MONITOR, [this](pf::CmdUI& ui) { OnUpdateSafetyMonitor(ui); });

    OnCommand(ID_OPTIONS_HARDWARE, [this] { OnOptionsHardware(); });
    OnCommand(ID_OPTIONS_STATISTICS, [this] { OnOptionsStatistics(); });
    OnCommand(ID_OPTIONS_TRACE_TRIGGER, [this] { OnOptionsTraceTrigger(); });
    enabledWhen(ID_OPTIONS_TRACE_TRIGGER, [&w] { return bool(w.RunTraceTriggerSheet); });
    OnCommand(ID_OPTIONS_TRACE_REC_FILTER, [this] { OnOptionsTraceRecFilter(); });
    enabledWhen(ID_OPTIONS_TRACE_REC_FILTER, [&w] { return bool(w.RunTraceRecFilterSheet); });
    OnCommand(ID_OPTIONS_TRACE_VIEW_FILTER, [this] { OnOptionsTraceViewFilter(); });
    enabledWhen(ID_OPTIONS_TRACE_VIEW_FILTER, [&w] { return bool(w.RunTraceViewFilterSheet); });
    OnCommand(ID_OPTIONS_TRIGGER_OUTPUT, [this] { OnOptionsTriggerOutput(); });
    enabledWhen(ID_OPTIONS_TRIGGER_OUTPUT, [&w] { return bool(w.RunTriggerOutputSheet); });
    OnCommand(ID_OPTIONS_TRIGGER_POINT, [this] { OnOptionsTriggerPoint(); });
    enabledWhen(ID_OPTIONS_TRIGGER_POINT, [&w] { return bool(w.RunTriggerPointDialog); });

    OnCommand(ID_TESTPROTOCOL_EDIT, [this] { OnTestprotocolEdit(); });
    enabledWhen(ID_TESTPROTOCOL_EDIT, [&w] { return w.bProtocolView; });
}

int CMainFrame::OnCreate()
{
    // 2. Toolbar and status bar with its five panes.
    m_wndToolBar.setParent(this);
    m_wndToolBar.setObjectName("toolbar");
    m_wndToolBar.setMovable(true);
    if (!LoadToolBarResource(m_wndToolBar, IDR_MAINFRAME))
        return -1;
    addToolBar(Qt::TopToolBarArea, &m_wndToolBar);

    m_wndStatusBar.setParent(this);
    if (!m_wndStatusBar.SetIndicators({0, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL, IDS_INFO_PANE}))
        return -1;
    if (m_wndStatusBar.OnCreate() == -1)
        return -1;
    setStatusBar(&m_wndStatusBar);
    m_wndStatusBar.SetIdleText(QString::fromStdString(pf::LoadString(IDS_IDLE_MESSAGE)));

    // 3. The info pane keeps its width.
    m_nInfoPane = m_wndStatusBar.CommandToIndex(IDS_INFO_PANE);

    // 4. The texts of the driver's port boxes.
    HandDriverTexts();

    // 6. The settings file (with "default.stx" first).
    LoadSettings();

    // 7. The main timer.
    m_bOpenTriggerOptions = 0;
    SetTimer(IDT_MAINFRAME, MAIN_TIMER_INTERVAL_MS);
    UpdateStatusBar(2);
    return 0;
}

bool CMainFrame::AskSaveStatistics()
{
    if (m_TestProtocol.m_bStatisticsSaved != 0)
        return true;
    switch (pf::MessageBox(pf::LoadString(IDS_STATISTICS_UNSAVED), "", pf::MbButtons::YesNoCancel,
                           pf::MbIcon::Exclamation))
    {
    case pf::IDYES:
    {
        // Only a save that wrote its file marks the statistics saved; a
        // cancelled or failed save stops the action, so nothing is lost.
        if (!SaveDataAs(""))
            return false;
        m_TestProtocol.m_bStatisticsSaved = 1;
        return true;
    }
    case pf::IDNO:
        m_TestProtocol.m_bStatisticsSaved = 1;
        return true;
    default:
        return false;
    }
}

bool CMainFrame::AskSaveTrace()
{
    return ::AskSaveTrace(*this, *m_pHosts);
}

void CMainFrame::ShowNotConnected()
{
    CErrorMsgDlg dlg(this);
    dlg.SetText(pf::LoadString(IDS_PORT_ERROR));
    dlg.DoModal();
}

bool CMainFrame::OnClose()
{
    return AskSaveStatistics() && AskSaveTrace();
}

void CMainFrame::WaitForConnect()
{
    while ((m_fnSearchDialogRunning && m_fnSearchDialogRunning()) || m_bConnectBusy.load())
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    JoinConnectWorker();
}

void CMainFrame::OnDestroy()
{
    SaveSettings();
    WaitForConnect();
    KillTimer(IDT_MAINFRAME);
}

void CMainFrame::OnTimer(unsigned nId)
{
    if (nId != IDT_MAINFRAME)
        return;
    CMainTimerHost host(*this);
    MainTimerTick(*this, host);
}

void CMainFrame::UpdateStatusBar(int nMode)
{
    if (nMode == 2)
    {
        SBarText t = StatusBarInit(m_wndStatusBar.PaneRect(2));
        m_wndStatusBar.DrawTexts({t}, m_fontStatus);
        if (QWidget* pPane3 = m_wndStatusBar.PaneWidget(3))
            m_wndStatusBar.SetPaneWidth(3, pPane3->minimumWidth() + STATUS_PANE3_EXTRA);
        m_wndStatusBar.SetPaneText(m_nInfoPane, StatusBlankFrame());
        return;
    }
    if (nMode == 1)
    {
        SStatusBarTick in;
        in.nComPort = GetComPort();
        in.rcPane3 = m_wndStatusBar.PaneRect(3);
        in.bTimedRun = StatisticsSheetTimedRun();
        if (in.bTimedRun)
        {
            in.nStartTime = m_nStartTime;
            in.nRunSeconds = m_nSheetRunSeconds;
            in.strLabelStart = m_TestProtocol.m_strLabelStart;
            in.strLabelMeasuringTime = m_TestProtocol.m_strLabelMeasuringTime;
            in.strLabelStop = m_TestProtocol.m_strLabelStop;
            in.strMeasuringTime = FormatMeasuringTime(false);
        }
        in.bTraceListActive = (m_nActiveViews & 1) != 0;
        in.dDeltaTime = m_dDeltaTime;
        SStatusBarDraw draw = StatusBarTick(in);
        m_wndStatusBar.DrawTexts(draw.texts, m_fontStatus, draw.bInvalidate);
        return;
    }
    m_wndStatusBar.DrawTexts({StatusBarSpin(m_wndStatusBar.PaneRect(m_nInfoPane))}, m_fontStatus);
}

void CMainFrame::OnTestprotocolEdit()
{
    m_TestProtocol.SetRecord(m_StatisticRecord);
    if (CKorvaneApp* app = GetKorvaneApp())
        app->ShowProtocolWindow();
}

void CMainFrame::OnFileNew()
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->FileNew();
}

void CMainFrame::OnInitMenuPopup(QMenu* pMenu)
{
    CKorvaneApp* app = GetKorvaneApp();
    if (!app || !app->RecentTraceList())
        return;
    // The extra items belong to the menu, so they go when the menus are rebuilt.
    app->RecentTraceList()->UpdateMenu(pMenu, ID_FILE_MRU_FILE1, [this, pMenu](unsigned nId) {
        auto* a = new QAction(pMenu);
        connect(a, &QAction::triggered, this, [this, nId] { DispatchCommand(nId); });
        return a;
    });
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e)
{
    CKorvaneApp* app = GetKorvaneApp();
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile() && app)
            app->OpenDocumentFile(url.toLocalFile().toStdString());
}
