#pragma once
// The application object: start-up checks, document templates, the main
// window, the analyser link settings, the error retry counter, the recent
// trace files and the window helpers other subsystems open windows through.
#include "platform/Application.h"
#include "platform/RecentFileList.h"

#include <cstdint>
#include <memory>
#include <string>

class CMainFrame;

class CKorvaneApp : public pf::Application
{
public:
    CKorvaneApp();
    ~CKorvaneApp() override;

    bool InitInstance() override;
    int ExitInstance() override;
    void CloseAllDocuments(bool bEndSession) override;

    // Link settings.
    void SetBaudRate(uint32_t nBaudRate);
    void SetComPort(uint32_t nPort);
    void SetBaudIndex(uint32_t nIndex) { m_nBaudIndex = nIndex; }
    uint32_t GetBaudIndex() const { return m_nBaudIndex; }
    void SetComPortIndex(uint32_t nIndex);
    uint32_t GetComPortIndex() const;
    uint32_t GetBaudRate() const { return m_nBaudRate; }
    uint32_t GetComPort() const;
    bool IsLinkConfigured();

    // Consecutive communication errors, one counter for the whole program:
    // FALSE resets it (and returns TRUE); TRUE counts one failure and returns
    // whether the count is still within the limit.
    static bool CountError(bool bCount, unsigned nLimit);
    static void ResetErrorCounterForTests();

    // Window helpers.
    void FileNew();
    void OnFileNew();
    void GetDocumentList(std::vector<pf::Document*>& docs) const;
    void UpdateAllViews(pf::View* pSender);
    void ShowProtocolWindow();
    void CloseProtocolWindow();
    void ShowSafetyMonitor();
    void CloseSafetyMonitor();
    void OnAppAbout();

    // The application's own recent trace files.
    void LoadRecentTraceList();
    pf::RecentFileList* RecentTraceList() const { return m_pRecentTraceList.get(); }
    void AddToRecentTraceList(const std::string& path);
    void OnOpenRecentFile(int nEntry); // 0..3

    // The command line as given, opened whole as one path after start-up.
    void SetCommandLine(const std::string& strLine) { m_strCommandLine = strLine; }
    static uint32_t GetDllVersionOfToolkit();

    CMainFrame* GetMainFrame() const;

    std::unique_ptr<pf::RecentFileList> m_pRecentTraceList;
    uint32_t m_nBaudRate = 0;
    uint32_t m_nBaudIndex = 0;
    bool m_bLinkConfigured = false;
    bool m_bComPortSet = false;
    bool m_bBaudRateSet = false;
    bool m_hOwnResources = false;   // the own resources were the source before the library
    bool m_hLanguageLibrary = false; // the language library is loaded
    int64_t m_nGotoPosition = -1;
    pf::DocTemplate* m_pProtocolTemplate = nullptr;
    pf::DocTemplate* m_pSafetyTemplate = nullptr;

private:
    std::string m_strCommandLine;
};

CKorvaneApp* GetKorvaneApp();

// Resource ids of the application's own.
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDR_TRACETYPE = 129;
constexpr unsigned IDR_SAFETYTYPE = 103;
constexpr unsigned IDR_PROTOCOLTYPE = 130;
constexpr unsigned ID_APP_ABOUT = 57664;
constexpr unsigned ID_FILE_NEW = 57600;
constexpr unsigned ID_FILE_MRU_FILE1 = 57616;
constexpr unsigned ID_FILE_PRINT_SETUP = 57606;
constexpr unsigned ID_APP_EXIT = 57665;
constexpr unsigned ID_HELP_FINDER = 57667;
constexpr unsigned ID_HELP = 57670;
constexpr unsigned ID_CONTEXT_HELP = 57669;
constexpr unsigned ID_DEFAULT_HELP = 57671;
constexpr unsigned ID_WINDOW_ARRANGE = 57649;
constexpr unsigned ID_WINDOW_CASCADE = 57650;
constexpr unsigned ID_WINDOW_TILE_HORZ = 57651;
constexpr unsigned ID_WINDOW_TILE_VERT = 57652;
