#include "app/MainFrame.h"
#include "app/Connect.h"
#include "app/KorvaneApp.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QThread>
#include <QUrl>

CMainFrame* GetMainFrame()
{
    CKorvaneApp* app = GetKorvaneApp();
    return app ? app->GetMainFrame() : nullptr;
}

CMainFrame::CMainFrame()
{
    InstallConnectHooks(*this);
    m_fnSearchDialogRunning = [this] { return m_dlgSearch.m_bRunning.load(); };
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_APP_EXIT, [this] { CloseFrame(); });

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

CMainFrame::~CMainFrame() = default;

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
    setStatusBar(&m_wndStatusBar);

    // 3. The info pane keeps its width.
    m_nInfoPane = m_wndStatusBar.CommandToIndex(IDS_INFO_PANE);

    // 4. The texts of the driver's port boxes.
    HandDriverTexts();

    // 6. The settings file (with "default.stx" first).
    LoadSettings();

    // 7. The main timer.
    m_bOpenTriggerOptions = 0;
    SetTimer(IDT_MAINFRAME, 300);
    UpdateStatusBar(2);
    return 0;
}

bool CMainFrame::AskSaveStatistics()
{
    if (m_TestProtocol.m_bStatisticsSaved != 0)
        return true;
    int n = pf::MessageBox(pf::LoadString(40073), "", pf::MbButtons::YesNoCancel, pf::MbIcon::Exclamation);
    if (n == pf::IDCANCEL)
        return false;
    m_TestProtocol.m_bStatisticsSaved = 1;
    return true;
}

bool CMainFrame::AskSaveTrace()
{
    if (!m_bTraceUnsaved)
        return true;
    int n = pf::MessageBox(pf::LoadString(40046), "", pf::MbButtons::YesNoCancel, pf::MbIcon::Exclamation);
    if (n == pf::IDCANCEL)
        return false;
    m_bTraceUnsaved = 0;
    return true;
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
}

void CMainFrame::UpdateStatusBar(int /*nMode*/)
{
    if (m_nInfoPane >= 0)
        m_wndStatusBar.RedrawPane(m_nInfoPane);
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
    app->RecentTraceList()->UpdateMenu(pMenu, ID_FILE_MRU_FILE1, [this](unsigned nId) {
        auto* a = new QAction(this);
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
