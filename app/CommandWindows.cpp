#include "app/CommandWindows.h"
#include "iodata/ui/DataInOutSheet.h"
#include "store/MainFrameData.h"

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
    windows.RunIoDataSheet = [](CMainFrameData& data, QWidget* pParent)
    {
        CDataInOutSheet sheet(data, IDS_IO_DATA, pParent, 0);
        data.m_pIoDataSheet = &sheet;
        sheet.DoModal();
        data.m_pIoDataSheet = nullptr;
    };
}
