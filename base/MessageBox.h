#pragma once
// Message boxes: the one place that shows them, so that every prompt can be
// answered by a script in headless tests.
#include <deque>
#include <string>
#include <vector>

namespace pf
{
enum class MbButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel
};

enum class MbIcon
{
    None,
    Information,
    Exclamation,
    Stop,
    Question
};

// Results carry the framework's traditional values.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxRequest
{
    std::string text;
    std::string caption;
    MbButtons buttons = MbButtons::Ok;
    MbIcon icon = MbIcon::None;
    bool topmost = false;
};

// Shows a modal box on the user-interface thread and returns the button
// pressed; from another thread the call is handed to the user-interface
// thread and waits there. An empty caption shows the program's name.
int MessageBox(const std::string& text, const std::string& caption = "", MbButtons buttons = MbButtons::Ok,
               MbIcon icon = MbIcon::None, bool topmost = false);

// Test hook: while a script runs, boxes are not shown; each takes the next
// answer of the queue (the first button when the queue is empty) and is recorded.
class MessageBoxScript
{
public:
    static void Begin(std::deque<int> answers = {});
    static void End();
    static bool Active();
    static std::vector<MessageBoxRequest> Asked();
    static void Push(int answer);
};

// Who shows the boxes: the window layer installs its presenter at start-up
// (InstallWindowMessageBoxes); without one, boxes go to standard error. The
// front end is window-free, so logic may ask questions without windows.
using MessageBoxPresenter = int (*)(const MessageBoxRequest&);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);
void InstallWindowMessageBoxes();

// What a box shows when no window toolkit can (program not started yet with
// a display, or the toolkit missing): printed to standard error.
void SetMessageBoxConsoleFallback(bool bConsole);
} // namespace pf
