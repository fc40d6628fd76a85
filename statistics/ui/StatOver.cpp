#include "statistics/ui/StatOver.h"

#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsSheetModel.h"
#include "statistics/ui/StatisticsSheet.h"
#include "store/MainFrameData.h"

#include <QPushButton>

CStatOver::CStatOver(CStatisticsSheet& sheet) : pf::PropertyPage(IDD_STAT_OVER), m_sheet(sheet) {}

bool CStatOver::OnInitDialog()
{
    m_sheet.Acquisition().m_bStatModeOn = 0;
    m_grid.Build(this, m_sheet.ButtonFont(), [this] { OnClearStatistics(); });
    if (m_sheet.IsOffline())
        m_grid.pClear->setEnabled(false);
    return true;
}

void CStatOver::OnSetActive()
{
    m_bTimerRunning = false;
    SetTimer(IDT_OVERVIEW, OVERVIEW_HELD_TICK_MS);
    m_bTimerRunning = true;
}

bool CStatOver::OnKillActive()
{
    if (m_bTimerRunning)
    {
        m_bTimerRunning = false;
        KillTimer(IDT_OVERVIEW);
    }
    return true;
}

void CStatOver::OnTimer(unsigned)
{
    UpdateSlaveStatus();
    update();
}

void CStatOver::UpdateSlaveStatus()
{
    if (!m_bTimerRunning)
        return;
    const CMainFrameData& d = m_sheet.Data();
    m_grid.Show([&d](unsigned e) { return OverviewHeldState(d, e); });
}

void CStatOver::OnClearStatistics()
{
    CStatisticsAcquisition& acq = m_sheet.Acquisition();
    if (acq.m_bClearing)
        return;
    acq.OnClearStatistics();
    if (m_bTimerRunning)
        m_grid.Blank();
}
