#include "app/MainFrame.h"
#include "app/CommandWindows.h"
#include "app/Connect.h"
#include "app/ErrorMsgDlg.h"
#include "app/KorvaneApp.h"
#include "app/MainTimer.h"
#include "app/OptHardwareDlg.h"
#include "app/OptStatisticsDlg.h"
#include "link/DevExecute.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "protocol/ProtocolHooks.h"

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
constexpr unsigned IDS_ONLINE_STATISTICS_CAPTION = 40000;
constexpr unsigned IDS_TRACE_NOT_SAVED = 40046;
constexpr unsigned IDS_STATISTICS_UNSAVED = 40073;
constexpr unsigned MAIN_TIMER_INTERVAL_MS = 300;

// Results of OpenStatisticsSheet besides the sheet's own: a second sheet
// refused; the sheet's result when a timed run ended by itself.
constexpr int kStatisticsSheetRefused = 3;
constexpr int kTimedRunOver = 4;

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

    // What the window-free file code asks of the windows and the application.
    m_fnCloseSafetyMonitor = [] {
        if (CKorvaneApp* app = GetKorvaneApp())
            app->CloseSafetyMonitor();
    };
    m_fnCloseProtocolWindow = [] {
        if (CKorvaneApp* app = GetKorvaneApp())
            app->CloseProtocolWindow();
    };
    m_fnSetGotoPosition = [](int64_t nPosition) {
        if (CKorvaneApp* app = GetKorvaneApp())
            app->m_nGotoPosition = nPosition;
    };
    m_fnAddRecentTrace = [](const std::string& path) {
        if (CKorvaneApp* app = GetKorvaneApp())
        {
            app->LoadRecentTraceList();
            app->RecentTraceList()->Add(path);
        }
    };
    m_fnRemoveRecentTrace = [](const std::string& path) {
        if (CKorvaneApp* app = GetKorvaneApp(); app && app->RecentTraceList())
        {
            pf::RecentFileList* list = app->RecentTraceList();
            for (int i = 0; i < list->GetSize(); ++i)
                if ((*list)[i] == path)
                {
                    list->Remove(i);
                    break;
                }
        }
    };
    m_fnWriteRecentTraceList = [] {
        if (CKorvaneApp* app = GetKorvaneApp(); app && app->RecentTraceList())
            app->RecentTraceList()->WriteList();
    };
    m_fnWaitCursor = [](bool bOn) {
        if (bOn)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
}

CMainFrame::~CMainFrame()
{
    // The protocol code must not reach a window that is gone.
    GetProtocolWindowHooks().OnOfflineStatistics = nullptr;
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

    // Loading a statistics file shows it in the offline statistics window.
    GetProtocolWindowHooks().OnOfflineStatistics = [this] { OnOfflineStatistics(); };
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
    if (!m_bTraceUnsaved)
        return true;
    switch (pf::MessageBox(pf::LoadString(IDS_TRACE_NOT_SAVED), "", pf::MbButtons::YesNoCancel,
                           pf::MbIcon::Exclamation))
    {
    case pf::IDYES:
        // The trace file's writer marks the trace saved when it wrote it.
        OnTraceSaveAs();
        return m_bTraceUnsaved == 0;
    case pf::IDNO:
        m_bTraceUnsaved = 0;
        return true;
    default:
        return false;
    }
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

void CMainFrame::OnOnlineStatistics()
{
    m_bSearchActive = 1;
    if (!AskSaveStatistics())
        return;
    CheckFirmwareLevel();
    if (OpenStatisticsSheet(false, 0) == pf::IDOK)
    {
        m_TestProtocol.m_bStatisticsSaved = 0;
        StoreStatisticsRecord();
        m_TestProtocol.SetRecord(m_StatisticRecord);
    }
}

int CMainFrame::OpenStatisticsSheet(bool bTimedRun, uint32_t nSeconds)
{
    if (m_bConnected == 0)
    {
        ShowNotConnected();
        return 0;
    }
    if (m_pStatisticsSheet)
        return kStatisticsSheetRefused;
    int nResult = 0;
    if (const auto& fnRun = CommandWindows().RunStatisticsSheet)
    {
        SStatisticsSheetRun run;
        run.bTimedRun = bTimedRun;
        run.nRunSeconds = nSeconds;
        m_bSheetTimedRun = bTimedRun;
        m_nSheetRunSeconds = nSeconds;
        nResult = fnRun(*this, run);
        m_bSheetTimedRun = false;
        m_nSheetRunSeconds = 0;
    }
    m_pStatisticsSheet = nullptr;
    if (m_pProtocolFrame)
        if (CKorvaneApp* app = GetKorvaneApp())
            app->ShowProtocolWindow();
    return nResult;
}

void CMainFrame::OnUpdateOfflineStatistics(pf::CmdUI& ui)
{
    ui.Enable(m_pStatisticsSheet == nullptr && m_bOfflineStatistics != 0 &&
              bool(CommandWindows().RunStatisticsSheet));
}

void CMainFrame::OnOfflineStatistics()
{
    if (m_pStatisticsSheet != nullptr || m_bOfflineStatistics == 0)
        return;
    if (!AskSaveStatistics())
        return;
    const uint8_t nFirmwareLevel = m_nFirmwareLevel;
    CheckStoredFirmwareLevel();
    // Stored statistics always keep their levels while they are shown.
    const uint32_t nHoldTime = m_nHoldTime;
    m_nHoldTime = 0xFFFFFFFFu;
    if (const auto& fnRun = CommandWindows().RunStatisticsSheet)
    {
        SStatisticsSheetRun run;
        run.bOffline = true;
        fnRun(*this, run);
    }
    m_nHoldTime = nHoldTime;
    m_nFirmwareLevel = nFirmwareLevel;
    m_pStatisticsSheet = nullptr;
}

void CMainFrame::OnIoData()
{
    m_bSearchActive = 1;
    if (m_bConnected == 0)
    {
        ShowNotConnected();
        return;
    }
    CheckFirmwareLevel();
    if (m_nFirmwareLevel == FWLEVEL_BASIC)
    {
        pf::MessageBox(pf::LoadString(IDS_FIRMWARE_BASIC), "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
        return;
    }
    if (m_pIoDataSheet == nullptr)
    {
        if (const auto& fnRun = CommandWindows().RunIoDataSheet)
            fnRun(*this);
        m_pIoDataSheet = nullptr;
    }
}

void CMainFrame::OnMeasureTrace()
{
    m_bSearchActive = 1;
    if (m_bConnected == 0)
    {
        ShowNotConnected();
        return;
    }
    if (!AskSaveTrace())
        return;
    if (CKorvaneApp* app = GetKorvaneApp())
        app->CloseAllDocuments(false);
    if (const auto& fnRun = CommandWindows().RunTraceDialog)
        fnRun(*this);
}

void CMainFrame::OnUpdateTestAssistant(pf::CmdUI& ui)
{
    ui.Enable(bool(CommandWindows().RunTestAssistant) && bool(CommandWindows().RunStatisticsSheet));
}

void CMainFrame::OnTestAssistant()
{
    const auto& fnWizard = CommandWindows().RunTestAssistant;
    uint32_t nHours = 0;
    uint32_t nMinutes = 0;
    if (!fnWizard || !fnWizard(*this, nHours, nMinutes))
        return;
    m_nTestHours = nHours;
    m_nTestMinutes = nMinutes;
    const uint32_t nDuration = nHours * 3600 + nMinutes * 60;
    m_bStatisticsHold = 0;
    CheckFirmwareLevel();
    const int nResult = OpenStatisticsSheet(true, nDuration);
    if (nResult == kTimedRunOver || nResult == pf::IDOK)
    {
        m_TestProtocol.m_bStatisticsSaved = 0;
        StoreStatisticsRecord();
        m_TestProtocol.SetRecord(m_StatisticRecord);
        OnTestprotocolEdit();
    }
}

void CMainFrame::OnSafetyMonitor()
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->ShowSafetyMonitor();
}

void CMainFrame::OnUpdateSafetyMonitor(pf::CmdUI& ui)
{
    // Only the trace list, whose own handler decides first, offers it.
    ui.Enable(false);
}

void CMainFrame::OnOptionsHardware()
{
    {
        COptHardwareDlg dlg(*this, GetKorvaneApp(), this);
        dlg.DoModal();
    }
    if (ConnectAnalyser())
    {
        switch (m_nAnalyserState.load())
        {
        case AST_ANSWERED:
        case AST_TRACING:
        case AST_WAIT_TRIGGER1:
        case AST_WAIT_TRIGGER2:
        case AST_WAIT_TRIGGER3:
        case AST_TRACE_DONE:
        case AST_STATISTICS:
        case AST_IO_DATA:
            m_bConnected = 1;
            break;
        case AST_NO_ANSWER:
            m_bConnected = 0;
            pf::MessageBox(pf::LoadString(IDS_NO_ANALYSER));
            break;
        default:
            m_bConnected = 0;
            pf::MessageBox(pf::LoadString(IDS_GENERIC_ERROR));
            break;
        }
    }
    else
    {
        m_bConnected = 0;
        if (m_nAnalyserState != AST_LINK_ERROR)
            pf::MessageBox(pf::LoadString(IDS_GENERIC_ERROR));
    }
}

void CMainFrame::OnOptionsStatistics()
{
    COptStatisticsDlg dlg(*this, this);
    dlg.DoModal();
}

void CMainFrame::OnOptionsTraceTrigger()
{
    if (const auto& fnRun = CommandWindows().RunTraceTriggerSheet)
        fnRun(*this);
}

void CMainFrame::OnOptionsTraceRecFilter()
{
    if (const auto& fnRun = CommandWindows().RunTraceRecFilterSheet)
        fnRun(*this);
}

void CMainFrame::OnOptionsTraceViewFilter()
{
    if (const auto& fnRun = CommandWindows().RunTraceViewFilterSheet)
        fnRun(*this);
}

void CMainFrame::OnOptionsTriggerOutput()
{
    if (const auto& fnRun = CommandWindows().RunTriggerOutputSheet)
        fnRun(*this);
}

void CMainFrame::OnOptionsTriggerPoint()
{
    if (const auto& fnRun = CommandWindows().RunTriggerPointDialog)
        fnRun(*this);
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
