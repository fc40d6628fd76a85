// The main window's part in the file commands and the analyser link: the
// driver's message box and value sources, the File menu's trace and
// test-protocol commands and the combined Save As.
#include "app/AppDocuments.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "base/FileName.h"
#include "base/MessageBox.h"
#include "link/DevCommands.h"
#include "link/DevExecute.h"
#include "platform/FileDialog.h"
#include "platform/Resources.h"

namespace
{
int DriverMessage(const char* pszText, const char* pszCaption, unsigned nFlags)
{
    return pf::MessageBox(pszText ? pszText : "", pszCaption ? pszCaption : "", pf::MbButtons::Ok,
                          pf::MbIcon::None, (nFlags & DEV_MB_TOPMOST) != 0);
}

uint32_t FramesBeforeTrigger()
{
    CMainFrameData* d = GetMainData();
    return d ? d->m_nFramesBeforeTrigger : 0;
}

uint8_t StatReadParam()
{
    CMainFrameData* d = GetMainData();
    return d ? d->m_nStatReadParam : 0;
}

} // namespace

void CMainFrame::WireLinkAndFiles()
{
    DevSetMessageHandler(&DriverMessage);
    DevSetFramesBeforeTriggerSource(&FramesBeforeTrigger);
    DevSetStatReadParamSource(&StatReadParam);

    OnCommand(ID_TRACE_OPEN, [this] { OnTraceOpen(); });
    OnCommand(ID_TRACE_SAVE_AS, [this] { OnTraceSaveAs(); });
    OnCommand(ID_TRACE_EXPORT, [this] { OnTraceExport(); });
    OnCommand(ID_TESTPROTOCOL_OPEN, [this] { OnTestprotocolOpen(); });
    OnCommand(ID_TESTPROTOCOL_SAVE_AS, [this] { OnTestprotocolSaveAs(); });
    OnCommand(ID_TESTPROTOCOL_EXPORT, [this] { OnTestprotocolExport(); });
}

void CMainFrame::HandDriverTexts()
{
    DevSetPortErrorText(pf::LoadString(114).c_str());
    DevSetOpenErrorCaption(pf::LoadString(40084).c_str());
    DevSetCloseErrorCaption(pf::LoadString(40085).c_str());
}

bool CMainFrame::SaveDataAs(std::string /*strPath*/)
{
    pf::FileDialogRequest req;
    req.bOpen = false;
    req.strDefaultExt = ".stx";
    req.strInitialName = m_strFileFolder;
    req.strFilter = pf::LoadString(40206) + "/" + pf::LoadString(191) + " (*.stx)|*.stx||";
    std::string path;
    if (!pf::RunFileDialog(req, path, this))
        return false;
    // The typed extension decides what is saved; the path keeps its case.
    m_strFileFolder = path;
    std::string ext = LowerExtension(path);
    if (ext == "trc")
        return WriteTraceFile(path);
    if (ext == "ptx")
        return SaveProtocolFile(path);
    if (ext == "stx")
        return SaveStatisticsFile(path);
    if (ext == "txt")
        return ExportTestProtocol(path);
    if (ext == "tsv")
        return ExportTrace(path);
    return false;
}

void CMainFrame::OnTraceSaveAs()
{
    pf::FileDialogRequest req;
    req.bOpen = false;
    req.strDefaultExt = ".trc";
    req.strInitialName = m_strFileFolder;
    req.strFilter = pf::LoadString(40027) + " (*.trc)|*.trc|";
    std::string path;
    if (!pf::RunFileDialog(req, path, this))
        return;
    m_strFileFolder = path;
    WriteTraceFile(path);
}

void CMainFrame::OnTraceExport()
{
    pf::FileDialogRequest req;
    req.bOpen = false;
    req.strDefaultExt = ".tab";
    req.strInitialName = m_strFileFolder;
    req.strFilter = pf::LoadString(40028) + " (*.tab)|*.tab||";
    std::string path;
    if (!pf::RunFileDialog(req, path, this))
        return;
    m_strFileFolder = path;
    ExportTrace(path);
}

void CMainFrame::OnTraceOpen()
{
    m_bRecordedTrace = 0;
    if (m_bTraceUnsaved)
    {
        int n =
            pf::MessageBox(pf::LoadString(40046), "", pf::MbButtons::YesNoCancel, pf::MbIcon::Exclamation);
        if (n == pf::IDCANCEL)
            return;
        if (n == pf::IDYES)
        {
            OnTraceSaveAs();
            // A trace that was not written stays unsaved, and nothing is opened.
            if (m_bTraceUnsaved)
                return;
        }
        m_bTraceUnsaved = 0;
    }
    pf::FileDialogRequest req;
    req.bOpen = true;
    req.strDefaultExt = ".trc";
    req.strInitialName = m_strFileFolder;
    req.strFilter = pf::LoadString(40027) + " (*.trc)|*.trc||";
    std::string path;
    if (!pf::RunFileDialog(req, path, this))
        return;
    m_strFileFolder = path;
    if (!path.empty())
        if (CKorvaneApp* app = GetKorvaneApp())
            app->OpenDocumentFile(path);
}
