#include "app/CommandWindows.h"
#include "app/KorvaneApp.h"
#include "trace/ui/TraceDlg.h"
#include "trace/ui/TriggerPointDlg.h"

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
    // Each subsystem's window goes in here as it is built.
    windows.RunTraceDialog = [](CMainFrameData& data, QWidget* pParent)
    {
        CTraceDlg dlg(data, pParent,
                      []
                      {
                          if (CKorvaneApp* app = GetKorvaneApp())
                              app->OpenHelp();
                      });
        dlg.DoModal();
    };
    windows.RunTriggerPointDialog = [](CMainFrameData& data, QWidget* pParent)
    {
        CTriggerPointDlg dlg(data, pParent);
        dlg.DoModal();
    };
}
