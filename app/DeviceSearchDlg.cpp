#include "app/DeviceSearchDlg.h"
#include "app/Connect.h"
#include "app/KorvaneApp.h"
#include "store/MainFrameData.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
constexpr unsigned IDC_SEARCH_TEXT = 1000;
constexpr unsigned SEARCH_TICK_MS = 500;
} // namespace

CDeviceSearchDlg::CDeviceSearchDlg(QWidget* pParent, CMainFrameData* pData)
    : pf::Dialog(IDD_DEVICE_SEARCH, pParent), m_pData(pData)
{
    if (TemplateWidget() == nullptr)
    {
        // Without the language library's template: the same dialog in code.
        setWindowTitle("Korvane");
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLabel("Searching for Korvane...", this);
        SetControlId(text, IDC_SEARCH_TEXT);
        layout->addWidget(text);
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* cancel = new QPushButton("&Cancel", this);
        SetControlId(cancel, 2);
        connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        row->addWidget(cancel);
        layout->addLayout(row);
    }
}

CMainFrameData* CDeviceSearchDlg::Data() const
{
    return m_pData ? m_pData : GetMainData();
}

bool CDeviceSearchDlg::OnInitDialog()
{
    SetTimer(IDT_SEARCH, SEARCH_TICK_MS);
    m_bRunning = true;
    if (CMainFrameData* d = Data())
        StartConnectWorker(*d);
    return true;
}

void CDeviceSearchDlg::OnTimer(unsigned nId)
{
    if (nId != IDT_SEARCH)
        return;
    CMainFrameData* d = Data();
    if (d && d->m_bSearchActive == 0)
        EndDialog(1);
}

void CDeviceSearchDlg::done(int nResult)
{
    pf::Dialog::done(nResult);
    KillTimer(IDT_SEARCH);
    m_bRunning = false;
    // Closing the dialog (Cancel included) tells the worker to give up.
    if (CMainFrameData* d = Data())
        d->m_bSearchActive = 0;
}

unsigned SearchThreadProc(CDeviceSearchDlg* pDlg)
{
    if (pDlg && pDlg->Data() != nullptr)
        pDlg->DoModal();
    return 0;
}

void StartAnalyserSearch(CMainFrameData& data, CDeviceSearchDlg& dlg)
{
    data.m_bConnectBusy = 1;
    data.m_bSearchActive = 1;
    // Widgets live on the user-interface thread: the dialog's modal loop runs
    // there, after the tick that started it has returned.
    QTimer::singleShot(0, &dlg, [&dlg] { SearchThreadProc(&dlg); });
}

void InstallConnectHooks(CMainFrameData& data)
{
    data.m_fnGetBaudRate = []
    {
        CKorvaneApp* app = GetKorvaneApp();
        return app ? app->GetBaudRate() : 115200u;
    };
    data.m_fnIsLinkConfigured = []
    {
        CKorvaneApp* app = GetKorvaneApp();
        return app ? app->IsLinkConfigured() : true;
    };
    data.m_fnCountError = [](bool bCount, unsigned nLimit)
    { return CKorvaneApp::CountError(bCount, nLimit); };
    data.m_fnProcessEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
}
