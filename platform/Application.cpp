#include "platform/Application.h"
#include "platform/MdiFrame.h"
#include "base/MessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace pf
{
namespace
{
Application* g_pApp = nullptr;
}

Application::Application()
{
    g_pApp = this;
    InstallWindowMessageBoxes();
}

Application::~Application()
{
    DeleteMainWnd();
    m_templates.clear();
    if (g_pApp == this)
        g_pApp = nullptr;
}

Application* Application::Instance()
{
    return g_pApp;
}

int Application::Run()
{
    int nResult = 1;
    if (InitInstance())
    {
        QApplication::setQuitOnLastWindowClosed(true);
        nResult = QApplication::exec();
    }
    int nExit = ExitInstance();
    DeleteMainWnd();
    return nResult != 0 ? nResult : nExit;
}

void Application::AddDocTemplate(DocTemplate* pTemplate)
{
    m_templates.emplace_back(pTemplate);
}

Document* Application::OpenDocumentFile(const std::string& pathIn)
{
    std::string path = pathIn;
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    if (m_templates.empty() || path.empty())
        return nullptr;
    return m_templates.front()->OpenDocumentFile(path);
}

void Application::DoFileNew()
{
    for (auto& t : m_templates)
        if (!t->GetDocString(2).empty())
        {
            t->OpenDocumentFile("");
            return;
        }
}

void Application::CloseAllDocuments(bool bEndSession)
{
    for (auto& t : m_templates)
        t->CloseAllDocuments(bEndSession);
}

void Application::DeleteMainWnd()
{
    if (m_pMainWnd)
    {
        MdiFrame* p = m_pMainWnd;
        m_pMainWnd = nullptr;
        delete p;
    }
}

void Application::OpenHelp()
{
    QFileInfo info(QString::fromStdString(m_strHelpPath));
    if (!info.isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        MessageBox("Unable to open the help file\n" + m_strHelpPath, "", MbButtons::Ok, MbIcon::Exclamation);
}
} // namespace pf
