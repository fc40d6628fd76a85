#include "app/CommandWindows.h"
#include "app/KorvaneApp.h"
#include "iodata/ui/DataInOutSheet.h"
#include "trace/ui/TraceDlg.h"
#include "trace/ui/TriggerPointDlg.h"

#include "platform/PropertySheet.h"
#include "statistics/ui/StatisticWizard.h"
#include "statistics/ui/StatisticsSheet.h"
#include "store/MainFrameData.h"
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
    windows.bProtocolView = true;
    // Each subsystem's window goes in here as it is built.
    windows.RunStatisticsSheet = [](CMainFrameData& data, QWidget* pParent, const SStatisticsSheetRun& run)
    {
        CStatisticsSheet sheet(data, run.bOffline, pParent, run.clock);
        if (run.bTimedRun)
            sheet.SetTimedRun(run.nRunSeconds);
        if (run.bOffline)
        {
            // The stored configuration codes stand in for the analyser's answer.
            SlaveConfigFromRecord(data.m_TestProtocol.m_Record.Config,
                                  sheet.Acquisition().m_abSlaveConfigReply);
            sheet.SetFileName(data.m_strStatisticsFile);
        }
        data.m_pStatisticsSheet = &sheet;
        const int nResult = sheet.DoModal();
        data.m_pStatisticsSheet = nullptr;
        return nResult;
    };
    windows.RunIoDataSheet = [](CMainFrameData& data, QWidget* pParent)
    {
        CDataInOutSheet sheet(data, IDS_IO_DATA, pParent, 0);
        data.m_pIoDataSheet = &sheet;
        sheet.DoModal();
        data.m_pIoDataSheet = nullptr;
    };
    windows.RunTestAssistant =
        [](CMainFrameData& data, QWidget* pParent, uint32_t& nHours, uint32_t& nMinutes)
    {
        CStatisticWizard wizard(data, pParent);
        wizard.SetWizardMode();
        if (wizard.DoModal() != pf::ID_WIZFINISH)
            return false;
        nHours = wizard.m_nHours;
        nMinutes = wizard.m_nMinutes;
        return true;
    };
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
    // What OK on a trace option sheet commits, its pages do; the result is
    // not needed.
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
