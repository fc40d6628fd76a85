#pragma once
// The application object: start-up and exit, document templates, the main
// window and the last step of command routing.
#include "platform/CommandTarget.h"
#include "platform/DocView.h"

#include <memory>
#include <string>
#include <vector>

namespace pf
{
class MdiFrame;

class Application : public CommandTarget
{
public:
    Application();
    ~Application() override;
    static Application* Instance();

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }
    // InitInstance, the event loop while the main window lives, ExitInstance.
    int Run();

    void AddDocTemplate(DocTemplate* pTemplate); // takes ownership
    const std::vector<std::unique_ptr<DocTemplate>>& Templates() const { return m_templates; }
    // Opens a path with the first template (enclosing quotation marks removed).
    virtual Document* OpenDocumentFile(const std::string& path);
    // A new document of the first template with a file-new name.
    void DoFileNew();
    virtual void CloseAllDocuments(bool bEndSession);
    MdiFrame* GetMainWnd() const { return m_pMainWnd; }
    void SetMainWnd(MdiFrame* pFrame) { m_pMainWnd = pFrame; }
    // The main window is deleted when it closes; Run then ends.
    void DeleteMainWnd();

    // Help: the program's help file, opened with the desktop's viewer.
    void SetHelpFilePath(const std::string& path) { m_strHelpPath = path; }
    const std::string& GetHelpFilePath() const { return m_strHelpPath; }
    void OpenHelp();

private:
    std::vector<std::unique_ptr<DocTemplate>> m_templates;
    MdiFrame* m_pMainWnd = nullptr;
    std::string m_strHelpPath;
};
} // namespace pf
