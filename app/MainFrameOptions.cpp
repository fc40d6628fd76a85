// The main window's Options menu: the hardware and statistics options and
// the trace option sheets and trigger point dialog of the window table.
#include "app/CommandWindows.h"
#include "app/Connect.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "app/OptHardwareDlg.h"
#include "app/OptStatisticsDlg.h"
#include "base/MessageBox.h"
#include "platform/Resources.h"

void CMainFrame::OnOptionsHardware()
{
    {
        COptHardwareDlg dlg(*this, GetKorvaneApp(), this);
        dlg.DoModal();
    }
    if (ConnectAnalyser())
    {
        switch (m_nAnalyserState.load())
        {
        case AST_ANSWERED:
        case AST_TRACING:
        case AST_WAIT_TRIGGER1:
        case AST_WAIT_TRIGGER2:
        case AST_WAIT_TRIGGER3:
        case AST_TRACE_DONE:
        case AST_STATISTICS:
        case AST_IO_DATA:
            m_bConnected = 1;
            break;
        case AST_NO_ANSWER:
            m_bConnected = 0;
            pf::MessageBox(pf::LoadString(IDS_NO_ANALYSER));
            break;
        default:
            m_bConnected = 0;
            pf::MessageBox(pf::LoadString(IDS_GENERIC_ERROR));
            break;
        }
    }
    else
    {
        m_bConnected = 0;
        if (m_nAnalyserState != AST_LINK_ERROR)
            pf::MessageBox(pf::LoadString(IDS_GENERIC_ERROR));
    }
}

void CMainFrame::OnOptionsStatistics()
{
    COptStatisticsDlg dlg(*this, this);
    dlg.DoModal();
}

void CMainFrame::OnOptionsTraceTrigger()
{
    if (const auto& fnRun = CommandWindows().RunTraceTriggerSheet)
        fnRun(*this, this);
}

void CMainFrame::OnOptionsTraceRecFilter()
{
    if (const auto& fnRun = CommandWindows().RunTraceRecFilterSheet)
        fnRun(*this, this);
}

void CMainFrame::OnOptionsTraceViewFilter()
{
    if (const auto& fnRun = CommandWindows().RunTraceViewFilterSheet)
        fnRun(*this, this);
}

void CMainFrame::OnOptionsTriggerOutput()
{
    if (const auto& fnRun = CommandWindows().RunTriggerOutputSheet)
        fnRun(*this, this);
}

void CMainFrame::OnOptionsTriggerPoint()
{
    if (const auto& fnRun = CommandWindows().RunTriggerPointDialog)
        fnRun(*this, this);
}
