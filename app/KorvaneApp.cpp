#include "app/KorvaneApp.h"
#include "app/AppDocuments.h"
#include "app/MainFrame.h"
#include "base/ProgramPath.h"
#include "platform/LibraryCheck.h"
#include "base/MessageBox.h"
#include "platform/Printing.h"
#include "platform/Profile.h"
#include "platform/Resources.h"

#include <QApplication>
#include <QMdiArea>
#include <QtGlobal>
#include <new>

namespace
{
uint32_t g_nErrorCount = 0;

// The texts shown before (or without) the language library: built in.
const char* const kXmlMissing = "English: \n"
                                "This function requires Microsoft XML V3!"
                                "\n____________\n\n"
                                "Deutsch: \n"
                                "Diese Funktion benötigt Microsoft XML V3!";

// The library named as the program looks for it on this system.
const char* const kLanguageMissing = "English: Unable to load 'ressourcen.so'\n"
                                     "This file contains all language dependent parts\n"
                                     " of this software and is therefore unbearable!\n\n"
                                     "Please repeat the installation of this software!"
                                     "\n_____\n\n"
                                     "Deutsch: 'ressourcen.so' konnte nicht geladen werden!\n"
                                     "Diese Datei enthält alle sprachabhängigen Teile\n"
                                     " dieser Software und ist deshalb unverzichtbar!\n\n"
                                     "Bitte wiederholen Sie die Installation dieser Software!";

constexpr std::size_t kMemoryProbe = 4055750;

// The XML parser the statistics files need: the library is loaded and freed
// again, as a check that it is installed. KORVANE_NO_XML_PARSER=1 plays a
// machine without it (it can only make the check fail, never load another library).
bool XmlParserAvailable()
{
    if (const char* none = getenv("KORVANE_NO_XML_PARSER"); none && std::string(none) == "1")
        return false;
    return pf::CanLoadLibrary("msxml3.dll");
}

// Windows library names map to the modules beside the program.
std::string LanguageLibraryPath()
{
    std::string full = GetProgramFolder() + "/" + "ressourcen.so";
    return full.size() > 260 ? full.substr(0, 260) : full;
}
} // namespace

CKorvaneApp* GetKorvaneApp()
{
    return static_cast<CKorvaneApp*>(pf::Application::Instance());
}

CKorvaneApp::CKorvaneApp()
{
    // Menus, accelerators and the toolbar of the application's own commands.
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 3,
                   [this](unsigned nId) { OnOpenRecentFile(static_cast<int>(nId - ID_FILE_MRU_FILE1)); });
    OnUpdateCommand(ID_FILE_MRU_FILE1, [this](pf::CmdUI& ui) {
        ui.Enable(m_pRecentTraceList && m_pRecentTraceList->GetSize() > 0 && !(*m_pRecentTraceList)[0].empty());
    });
    OnCommand(ID_FILE_PRINT_SETUP, [this] { pf::RunPrintSetup(GetMainWnd()); });
    OnCommand(ID_HELP_FINDER, [this] { OpenHelp(); });
    OnCommand(ID_HELP, [this] { OpenHelp(); });
    OnCommand(ID_CONTEXT_HELP, [this] { OpenHelp(); });
    OnCommand(ID_DEFAULT_HELP, [this] { OpenHelp(); });
}

CKorvaneApp::~CKorvaneApp() = default;

bool CKorvaneApp::InitInstance()
{
    // 2. The XML parser.
    if (!XmlParserAvailable())
    {
        pf::MessageBox(kXmlMissing);
        return false;
    }

    // 3. The language library becomes the source of every resource.
    m_hOwnResources = true;
    std::string strError;
    if (!pf::LoadLanguageLibrary(LanguageLibraryPath(), &strError))
    {
        pf::MessageBox(kLanguageMissing);
        return false;
    }
    m_hLanguageLibrary = true;

    // 4. The window toolkit's version stands for the common controls.
    if (GetDllVersionOfToolkit() < 0x40048)
    {
        pf::MessageBox(pf::LoadString(40088));
        return false;
    }

    // 5. Document templates, in this order.
    AddDocTemplate(new pf::DocTemplate(
        IDR_TRACETYPE, [] { return CreateTraceDocument(); }, [] { return CreateTraceListView(); }));
    m_pSafetyTemplate = new pf::DocTemplate(
        IDR_SAFETYTYPE, [] { return CreateSafetyDoc(); }, [] { return CreateSafetyMonitorView(); });
    AddDocTemplate(m_pSafetyTemplate);
    m_pProtocolTemplate = new pf::DocTemplate(
        IDR_PROTOCOLTYPE, [] { return CreateTraceDocument(); }, [] { return CreateProtocolView(); });
    AddDocTemplate(m_pProtocolTemplate);

    // 6. Memory probe.
    {
        char* p = new (std::nothrow) char[kMemoryProbe];
        if (!p)
        {
            pf::MessageBox(pf::LoadString(40240));
            return false;
        }
        delete[] p;
    }

    // 8., 9. Profile and the recent trace files.
    pf::Profile::SetRegistryKey("Korvane", "Korvane");
    LoadRecentTraceList();

    // 10. Help file: the program's path with ".chm" as its extension.
    {
        std::string help = GetProgramPath();
        auto nSlash = help.rfind('/');
        auto nDot = help.rfind('.');
        if (nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash))
            help += ".hlp";
        else
            help = help.substr(0, nDot) + ".hlp";
        help = help.substr(0, help.size() - 4) + ".chm";
        SetHelpFilePath(help);
    }

    // 11. The main window.
    auto* pFrame = new CMainFrame;
    SetMainWnd(pFrame);
    if (!pFrame->LoadFrame(IDR_MAINFRAME))
    {
        DeleteMainWnd();
        return false;
    }

    // 12. Shown maximised; files dropped on it are opened.
    pFrame->setAcceptDrops(true);
    pFrame->showMaximized();

    // 13. Link defaults; the COM port itself comes from the settings file.
    m_nBaudIndex = 0;
    m_nBaudRate = 115200;
    m_bBaudRateSet = true;
    m_bComPortSet = true;

    // 14. The command line, whole, as one path; a file that cannot be opened
    // leaves the program running.
    if (!m_strCommandLine.empty())
        OpenDocumentFile(m_strCommandLine);
    return true;
}

int CKorvaneApp::ExitInstance()
{
    if (m_hLanguageLibrary)
    {
        pf::FreeLanguageLibrary();
        m_hLanguageLibrary = false;
    }
    if (m_hOwnResources)
        pf::UseOwnResources();
    if (m_pRecentTraceList)
    {
        // An unwritable profile loses only the recent-file list: say where.
        if (!m_pRecentTraceList->WriteList())
            pf::MessageBox("The list of recent files could not be saved in\n" + pf::Profile::FilePath(), "",
                           pf::MbButtons::Ok, pf::MbIcon::Exclamation);
        m_pRecentTraceList.reset();
    }
    return 0;
}

void CKorvaneApp::CloseAllDocuments(bool bEndSession)
{
    pf::Application::CloseAllDocuments(bEndSession);
}

uint32_t CKorvaneApp::GetDllVersionOfToolkit()
{
    // Major and minor of the toolkit in the form (major << 16) | minor; any
    // Qt 6 passes the 4.72 threshold.
    return (static_cast<uint32_t>(QT_VERSION_MAJOR) << 16 | QT_VERSION_MINOR) + 0x40000;
}

CMainFrame* CKorvaneApp::GetMainFrame() const
{
    return static_cast<CMainFrame*>(GetMainWnd());
}

void CKorvaneApp::SetBaudRate(uint32_t nBaudRate)
{
    m_nBaudRate = nBaudRate;
    m_bBaudRateSet = true;
    bool bReady = IsLinkConfigured();
    if (CMainFrame* f = GetMainFrame())
        f->m_bPortReady = bReady;
}

void CKorvaneApp::SetComPort(uint32_t nPort)
{
    if (CMainFrame* f = GetMainFrame())
        f->SetComPort(nPort);
    m_bComPortSet = true;
    bool bReady = IsLinkConfigured();
    if (CMainFrame* f = GetMainFrame())
        f->m_bPortReady = bReady;
}

void CKorvaneApp::SetComPortIndex(uint32_t nIndex)
{
    if (CMainFrame* f = GetMainFrame())
        f->SetComPortIndex(nIndex);
}

uint32_t CKorvaneApp::GetComPortIndex() const
{
    CMainFrame* f = GetMainFrame();
    return f ? f->GetComPortIndex() : 0;
}

uint32_t CKorvaneApp::GetComPort() const
{
    CMainFrame* f = GetMainFrame();
    return f ? f->GetComPort() : 0;
}

bool CKorvaneApp::IsLinkConfigured()
{
    m_bLinkConfigured = m_bBaudRateSet && m_bComPortSet;
    return m_bLinkConfigured;
}

bool CKorvaneApp::CountError(bool bCount, unsigned nLimit)
{
    if (!bCount)
    {
        g_nErrorCount = 0;
        return true;
    }
    ++g_nErrorCount;
    return g_nErrorCount <= nLimit;
}

void CKorvaneApp::ResetErrorCounterForTests()
{
    g_nErrorCount = 0;
}

void CKorvaneApp::FileNew()
{
    OnFileNew();
}

void CKorvaneApp::OnFileNew()
{
    CloseSafetyMonitor();
    if (CMainFrame* f = GetMainFrame())
        if (pf::MdiChildFrame* child = f->MDIGetActive())
            child->DestroyWindow();
    CloseAllDocuments(false);
    DoFileNew();
}

void CKorvaneApp::GetDocumentList(std::vector<pf::Document*>& docs) const
{
    for (const auto& t : Templates())
        for (pf::Document* d : t->GetDocuments())
            docs.push_back(d);
}

void CKorvaneApp::UpdateAllViews(pf::View* pSender)
{
    std::vector<pf::Document*> docs;
    GetDocumentList(docs);
    for (pf::Document* d : docs)
        d->UpdateAllViews(pSender, 0);
}

void CKorvaneApp::ShowProtocolWindow()
{
    CMainFrame* f = GetMainFrame();
    if (!f || !m_pProtocolTemplate)
        return;
    if (!f->m_pProtocolFrame)
    {
        f->m_pProtocolFrame = m_pProtocolTemplate->CreateNewFrame(nullptr);
        if (!f->m_pProtocolFrame)
            return;
    }
    m_pProtocolTemplate->InitialUpdateFrame(f->m_pProtocolFrame, nullptr, true);
}

void CKorvaneApp::CloseProtocolWindow()
{
    CMainFrame* f = GetMainFrame();
    if (!f || !f->m_pProtocolFrame)
        return;
    // The protocol's own window, whichever window is active.
    pf::MdiChildFrame* pFrame = f->m_pProtocolFrame;
    f->m_pProtocolFrame = nullptr;
    pFrame->DestroyWindow();
}

void CKorvaneApp::ShowSafetyMonitor()
{
    CloseSafetyMonitor();
    CMainFrame* f = GetMainFrame();
    if (!f || !m_pSafetyTemplate)
        return;
    if (!f->m_pSafetyFrame)
    {
        pf::Document* pDoc = m_pSafetyTemplate->CreateNewDocument();
        if (!pDoc)
            return;
        f->m_pSafetyFrame = m_pSafetyTemplate->CreateNewFrame(pDoc);
        if (!f->m_pSafetyFrame)
        {
            pDoc->OnCloseDocument();
            return;
        }
    }
    // The monitor's view places and shows its frame itself, beside the trace
    // window; then it becomes the active window.
    pf::MdiChildFrame* pFrame = f->m_pSafetyFrame;
    m_pSafetyTemplate->InitialUpdateFrame(pFrame, nullptr, false);
    if (f->m_pSafetyFrame == pFrame)
        f->MdiArea()->setActiveSubWindow(pFrame);
}

void CKorvaneApp::CloseSafetyMonitor()
{
    CMainFrame* f = GetMainFrame();
    if (!f || !f->m_pSafetyFrame)
        return;
    // The monitor's own window, whichever window is active.
    pf::MdiChildFrame* pFrame = f->m_pSafetyFrame;
    f->m_pSafetyFrame = nullptr;
    pFrame->DestroyWindow();
}

void CKorvaneApp::OnAppAbout()
{
    ShowAboutDialog();
}

void CKorvaneApp::LoadRecentTraceList()
{
    if (!m_pRecentTraceList)
    {
        m_pRecentTraceList = std::make_unique<pf::RecentFileList>(0, "Korvane", "file%d", 4, 30);
        m_pRecentTraceList->ReadList();
    }
}

void CKorvaneApp::AddToRecentTraceList(const std::string& path)
{
    LoadRecentTraceList();
    m_pRecentTraceList->Add(path);
    m_pRecentTraceList->WriteList();
}

void CKorvaneApp::OnOpenRecentFile(int nEntry)
{
    if (!m_pRecentTraceList || nEntry < 0 || nEntry >= m_pRecentTraceList->GetSize())
        return;
    std::string path = (*m_pRecentTraceList)[nEntry];
    if (path.empty())
        return;
    CloseSafetyMonitor();
    if (CMainFrame* f = GetMainFrame())
        f->m_bRecordedTrace = 0;
    OpenDocumentFile(path);
}
