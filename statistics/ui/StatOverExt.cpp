#include "statistics/ui/StatOverExt.h"

#include "link/DevExecute.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsSheetModel.h"
#include "statistics/ui/StatisticsSheet.h"
#include "store/MainFrameData.h"

#include <QPushButton>

CStatOverExt::CStatOverExt(CStatisticsSheet& sheet)
    : pf::PropertyPage(IDD_STAT_OVER_EXT, OverviewTabTitle()), m_sheet(sheet), m_acq(sheet.Acquisition()),
      m_data(sheet.Data())
{
}

CStatOverExt::~CStatOverExt()
{
    DevResetAndPurge();
}

uint32_t CStatOverExt::PollAnalyser()
{
    return m_acq.PollAnalyser();
}

uint32_t CStatOverExt::StartTimer()
{
    if (!m_bTimerRunning)
    {
        SetTimer(IDT_OVERVIEW, OVERVIEW_WORST_TICK_MS);
        m_bTimerRunning = true;
    }
    return m_acq.m_nLastPollResult;
}

bool CStatOverExt::OnInitDialog()
{
    if (m_acq.m_bTimedRun)
        OnClearStatistics();
    m_grid.Build(this, m_sheet.ButtonFont(), [this] { OnClearStatistics(); });
    if (m_sheet.IsOffline())
        m_grid.pClear->setEnabled(false);
    else
        OpenMeasuringTimeBooks(m_data);
    return true;
}

void CStatOverExt::OnSetActive()
{
    m_bTimerRunning = false;
    // Showing the page restarts the acquisition from the driver reset; an
    // end it had reached meanwhile no longer closes the window.
    m_acq.m_nStatState = STAT_STATE_RESET;
    m_acq.m_nLastPollResult = 0;
    m_acq.m_bCloseRequest = 0;
    StartTimer();
}

bool CStatOverExt::OnKillActive()
{
    m_acq.m_nStatState = STAT_STATE_RESET;
    if (m_bTimerRunning)
    {
        m_acq.m_bCloseRequest = 0;
        m_bTimerRunning = false;
        KillTimer(IDT_OVERVIEW);
    }
    return true;
}

void CStatOverExt::OnTimer(unsigned)
{
    UpdateSlaveStatus();
    if (m_acq.m_nLastPollResult != 0)
        update();
    if (m_acq.m_bCloseRequest == 1)
    {
        OnKillActive();
        m_sheet.EndDialog(0);
    }
}

void CStatOverExt::UpdateSlaveStatus()
{
    if (!m_bTimerRunning)
        return;
    m_grid.Show([this](unsigned e) { return OverviewWorstState(m_data, e); });
}

void CStatOverExt::OnClearStatistics()
{
    if (m_acq.m_bClearing)
        return;
    m_acq.OnClearStatistics();
    if (m_bTimerRunning)
        m_grid.Blank();
}
