#include "app/CommandWindows.h"

#include "trace/TraceHost.h"
#include "trace/ui/OptTraceSheets.h"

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
    // Each subsystem's window goes in here as it is built. What OK commits,
    // the sheets' pages do; the result is not needed.
    windows.RunTraceTriggerSheet = [](CMainFrameData& data, QWidget* pParent)
    {
        COptTraceTrigger sheet(data, TraceHost(), IDS_OPTIONS_TRACE_TRIGGER, pParent);
        sheet.DoModal();
    };
    windows.RunTraceViewFilterSheet = [](CMainFrameData& data, QWidget* pParent)
    {
        COptTraceViewFilter sheet(data, TraceHost(), IDS_OPTIONS_TRACE_VIEW_FILTER, pParent);
        sheet.DoModal();
    };
    windows.RunTriggerOutputSheet = [](CMainFrameData& data, QWidget* pParent)
    {
        COptTriggerOutput sheet(data, TraceHost(), IDS_OPTIONS_TRIGGER_OUTPUT, pParent);
        sheet.DoModal();
    };
    windows.RunTraceRecFilterSheet = [](CMainFrameData& data, QWidget* pParent)
    {
        COptTraceRecFilter sheet(data, TraceHost(), IDS_OPTIONS_TRACE_REC_FILTER, pParent);
        sheet.DoModal();
    };
}
