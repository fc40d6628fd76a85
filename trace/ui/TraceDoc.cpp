#include "trace/ui/TraceDoc.h"

#include "base/FileMessage.h"
#include "base/FileName.h"
#include "base/MessageBox.h"
#include "platform/FileDialog.h"
#include "platform/Resources.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"
#include "trace/TraceListModel.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

CTraceDoc::~CTraceDoc()
{
    // The safety monitor evaluates the trace of this window.
    m_host.CloseSafetyMonitor();
}

void CTraceDoc::OnCloseDocument()
{
    m_data.m_bRecordedTrace = 0;
    pf::Document::OnCloseDocument();
}

bool AskSaveTrace(CMainFrameData& data, ITraceHost& host)
{
    if (data.m_bTraceUnsaved != 1)
        return true;
    const int n = pf::MessageBox(pf::LoadString(IDS_TRACE_NOT_SAVED), "", pf::MbButtons::YesNoCancel,
                                 pf::MbIcon::Exclamation);
    if (n == pf::IDCANCEL)
        return false;
    if (n == pf::IDYES)
    {
        host.SaveTraceAs();
        return data.m_bTraceUnsaved == 0;
    }
    data.m_bTraceUnsaved = 0;
    return true;
}

bool CTraceDoc::OnOpenDocument(const std::string& pathIn)
{
    std::string path = pathIn;
    // A freshly recorded trace is shown: every opening asks for the file.
    if (path.empty() || m_data.m_bRecordedTrace)
    {
        const std::string strProtocol = pf::LoadString(IDS_TESTPROTOCOL);
        const std::string strStatistics = pf::LoadString(IDS_STATISTICS);
        pf::FileDialogRequest req;
        req.bOpen = true;
        req.strDefaultExt = ".ptx| .stx| .trc| .ptc";
        req.strInitialName = m_data.m_strFileFolder;
        req.strFilter = strProtocol + " (*.ptx)|*.ptx|" + strStatistics + "/" + strProtocol + " (*.stx)|*.stx|" +
                        pf::LoadString(IDS_TRACE) + " (*.trc)|*.trc|" + strProtocol + " (*.ptc)|*.ptc||";
        std::string strChosen;
        if (!pf::RunFileDialog(req, strChosen, nullptr))
            return false;
        m_data.m_strFileFolder = strChosen;
        path = strChosen;
    }

    struct stat st{};
    int nError = 0;
    if (stat(path.c_str(), &st) != 0)
        nError = errno;
    else if (!S_ISREG(st.st_mode))
        nError = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    if (nError != 0)
    {
        pf::MessageBox(CantOpenFileText(path, nError), "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
        m_host.RemoveRecentTrace(path);
        m_host.WriteRecentTraceList();
        return false;
    }

    const bool bTrace = LowerExtension(path) == "trc";
    // Whichever way the path came, an unsaved recording is not replaced
    // without asking.
    if (bTrace && !AskSaveTrace(m_data, m_host))
        return false;

    m_data.m_strFileFolder = path;
    // The trace a file gives is saved, unless the reader marks it otherwise
    // (the readable start of a damaged file); a failed load keeps the old mark.
    const uint8_t bWasUnsaved = m_data.m_bTraceUnsaved;
    if (bTrace)
        m_data.m_bTraceUnsaved = 0;
    const bool bLoaded = m_data.OpenFileByExtension(path);
    if (bTrace)
    {
        if (!bLoaded)
        {
            m_data.m_bTraceUnsaved = bWasUnsaved;
            // The reader reports damaged files itself; one it could not open
            // at all is reported here.
            if (CMainFrameData::GetTraceFileVersion(path) < 0)
                pf::MessageBox(CantOpenFileText(path, access(path.c_str(), R_OK) != 0 ? errno : ENODEV), "",
                               pf::MbButtons::Ok, pf::MbIcon::Exclamation);
            return false;
        }
        // There is one trace in the store: the window that showed the old one
        // goes, without asking, and the new trace gets its own.
        if (pf::MdiChildFrame* pOld = m_data.m_pTraceFrame)
        {
            m_data.m_pTraceFrame = nullptr;
            pOld->DestroyWindow();
        }
        return true;
    }
    if (m_data.m_pProtocolFrame)
        m_data.m_pProtocolFrame->setWindowTitle(QString::fromStdString(path));
    return false;
}
