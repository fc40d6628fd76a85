#include "app/MainFrameHosts.h"

#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/QuestionDlg.h"
#include "base/MessageBox.h"
#include "link/DeviceInfo.h"
#include "platform/FileDialog.h"
#include "platform/RecentFileList.h"
#include "protocol/ui/ProtokolView.h"

#include <QApplication>
#include <QMdiArea>

CMainFrameHosts::CMainFrameHosts(CMainFrame& frame) : m_frame(frame)
{
    SetTraceHost(this);
    SetProtocolHost(this);
    SetStatisticsHost(this);
    SetIoDataHost(this);
}

CMainFrameHosts::~CMainFrameHosts()
{
    if (&TraceHost() == this)
        SetTraceHost(nullptr);
    if (&ProtocolHost() == this)
        SetProtocolHost(nullptr);
    if (&StatisticsHost() == this)
        SetStatisticsHost(nullptr);
    if (&IoDataHost() == this)
        SetIoDataHost(nullptr);
}

void CMainFrameHosts::CloseSafetyMonitor()
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->CloseSafetyMonitor();
}

void CMainFrameHosts::CloseProtocolWindow()
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->CloseProtocolWindow();
}

void CMainFrameHosts::SetGotoPosition(int64_t nPosition)
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->m_nGotoPosition = nPosition;
}

void CMainFrameHosts::ShowTraceWindow(bool bActivate)
{
    pf::MdiChildFrame* pTrace = m_frame.m_pTraceFrame;
    if (!pTrace)
        return;
    pTrace->showNormal();
    if (bActivate)
        m_frame.MdiArea()->setActiveSubWindow(pTrace);
}

void CMainFrameHosts::AddRecentTrace(const std::string& strPath)
{
    if (CKorvaneApp* app = GetKorvaneApp())
    {
        app->LoadRecentTraceList();
        app->RecentTraceList()->Add(strPath);
    }
}

void CMainFrameHosts::RemoveRecentTrace(const std::string& strPath)
{
    if (CKorvaneApp* app = GetKorvaneApp(); app && app->RecentTraceList())
    {
        pf::RecentFileList* list = app->RecentTraceList();
        for (int i = 0; i < list->GetSize(); ++i)
            if ((*list)[i] == strPath)
            {
                list->Remove(i);
                break;
            }
    }
}

void CMainFrameHosts::WriteRecentTraceList()
{
    if (CKorvaneApp* app = GetKorvaneApp(); app && app->RecentTraceList())
        app->RecentTraceList()->WriteList();
}

void CMainFrameHosts::FileNew()
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->FileNew();
}

int64_t CMainFrameHosts::GetGotoPosition()
{
    CKorvaneApp* app = GetKorvaneApp();
    return app ? app->m_nGotoPosition : -1;
}

void CMainFrameHosts::SaveTraceAs()
{
    m_frame.OnTraceSaveAs();
}

bool CMainFrameHosts::AskQuestion(const std::string& strText)
{
    CQuestionDlg dlg(&m_frame);
    dlg.SetText(strText);
    return dlg.DoModal() == pf::IDOK;
}

void CMainFrameHosts::UpdateAllViews()
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->UpdateAllViews(nullptr);
}

void CMainFrameHosts::WaitCursor(bool bOn)
{
    if (bOn)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool CMainFrameHosts::FileDialog(const SFileDialogRequest& r, std::string& strPath)
{
    pf::FileDialogRequest req;
    req.bOpen = r.bOpen;
    req.strDefaultExt = r.strDefaultExt;
    req.strInitialName = r.strInitialName;
    req.strFilter = r.strFilter;
    return pf::RunFileDialog(req, strPath, &m_frame);
}

void CMainFrameHosts::ShowProtocolWindow()
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->ShowProtocolWindow();
}

void CMainFrameHosts::OnOfflineStatistics()
{
    m_frame.OnOfflineStatistics();
}

bool CMainFrameHosts::SaveDataAs()
{
    return m_frame.SaveDataAs("");
}

void CMainFrameHosts::OpenDocument(const std::string& strPath)
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->OpenDocumentFile(strPath);
}

bool CMainFrameHosts::ReadIdentity(SDeviceIdentity& identity)
{
    // The test protocol asks the connected analyser who it is.
    CDeviceInfo info(m_frame.DeviceLink());
    if (info.GetName().empty() && info.GetVersion().empty())
        return false;
    identity = {info.GetName(), info.GetVersion(), info.GetDatecode(), info.GetFeatures()};
    return true;
}

void CMainFrameHosts::SettleProtocolFields()
{
    if (pf::MdiChildFrame* pFrame = m_frame.m_pProtocolFrame)
        if (auto* pView = dynamic_cast<CProtokolView*>(pFrame->GetActiveView()))
            pView->SettleFields();
}
