#include "app/CommandWindows.h"

namespace
{
SCommandWindows& Windows()
{
    static SCommandWindows s_windows = []
    {
        SCommandWindows w;
        FillCommandWindows(w);
        return w;
    }();
    return s_windows;
}
} // namespace

SCommandWindows& CommandWindows()
{
    return Windows();
}

void ResetCommandWindows()
{
    Windows() = SCommandWindows{};
}

void FillCommandWindows(SCommandWindows& windows)
{
    windows.bProtocolView = true;
    // Each subsystem's window goes in here as it is built, e.g.
    //   windows.RunTraceDialog = [](CMainFrameData& data, QWidget* pParent)
    //   { CTraceDlg dlg(data, pParent); dlg.DoModal(); };
}
