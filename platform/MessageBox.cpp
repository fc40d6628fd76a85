#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace pf
{
namespace
{
std::mutex g_scriptMutex;
bool g_bScriptActive = false;
std::deque<int> g_answers;
std::vector<MessageBoxRequest> g_asked;
bool g_bConsole = false;

int FirstButton(MbButtons buttons)
{
    switch (buttons)
    {
    case MbButtons::YesNo:
    case MbButtons::YesNoCancel:
        return IDYES;
    case MbButtons::RetryCancel:
        return IDRETRY;
    default:
        return IDOK;
    }
}

int ShowOnUiThread(const MessageBoxRequest& req)
{
    QMessageBox box;
    box.setText(QString::fromStdString(req.text));
    box.setWindowTitle(req.caption.empty() ? QApplication::applicationName() : QString::fromStdString(req.caption));
    switch (req.icon)
    {
    case MbIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MbIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MbIcon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MbIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MbIcon::None:
        break;
    }
    switch (req.buttons)
    {
    case MbButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MbButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MbButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MbButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MbButtons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    }
    if (req.topmost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    switch (box.exec())
    {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Retry:
        return IDRETRY;
    default:
        return IDCANCEL;
    }
}
} // namespace

int MessageBox(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon, bool topmost)
{
    MessageBoxRequest req{text, caption, buttons, icon, topmost};
    {
        std::lock_guard<std::mutex> lock(g_scriptMutex);
        if (g_bScriptActive)
        {
            g_asked.push_back(req);
            if (g_answers.empty())
                return FirstButton(buttons);
            int answer = g_answers.front();
            g_answers.pop_front();
            return answer;
        }
    }
    QCoreApplication* app = QCoreApplication::instance();
    // KORVANE_MESSAGES=stderr prints instead of showing: for runs without a user.
    const char* mode = getenv("KORVANE_MESSAGES");
    bool bConsole = g_bConsole || (mode && std::string(mode) == "stderr");
    if (bConsole || !app || !qobject_cast<QApplication*>(app))
    {
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        return FirstButton(buttons);
    }
    if (QThread::currentThread() == app->thread())
        return ShowOnUiThread(req);
    int result = IDCANCEL;
    QMetaObject::invokeMethod(
        app, [&] { result = ShowOnUiThread(req); }, Qt::BlockingQueuedConnection);
    return result;
}

void MessageBoxScript::Begin(std::deque<int> answers)
{
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_bScriptActive = true;
    g_answers = std::move(answers);
    g_asked.clear();
}

void MessageBoxScript::End()
{
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_bScriptActive = false;
    g_answers.clear();
}

bool MessageBoxScript::Active()
{
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    return g_bScriptActive;
}

std::vector<MessageBoxRequest> MessageBoxScript::Asked()
{
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    return g_asked;
}

void MessageBoxScript::Push(int answer)
{
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_answers.push_back(answer);
}

void SetMessageBoxConsoleFallback(bool bConsole)
{
    g_bConsole = bConsole;
}
} // namespace pf
