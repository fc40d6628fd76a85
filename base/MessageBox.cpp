#include "base/MessageBox.h"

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
MessageBoxPresenter g_presenter = nullptr;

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
    // KORVANE_MESSAGES=stderr prints instead of showing: for runs without a user.
    const char* mode = getenv("KORVANE_MESSAGES");
    bool bConsole = g_bConsole || (mode && std::string(mode) == "stderr");
    if (bConsole || !g_presenter)
    {
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        return FirstButton(buttons);
    }
    return g_presenter(req);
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

void SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    g_presenter = presenter;
}

void SetMessageBoxConsoleFallback(bool bConsole)
{
    g_bConsole = bConsole;
}
} // namespace pf
