#include "statistics/ui/StatOver.h"

#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsSheetModel.h"
#include "statistics/ui/StatisticsSheet.h"

CStatOver::CStatOver(CStatisticsSheet& sheet) : CStatOverviewPage(sheet, IDD_STAT_OVER, {}, &OverviewHeldState) {}

bool CStatOver::OnInitDialog()
{
    m_sheet.Acquisition().m_bStatModeOn = 0;
    BuildGrid();
    return true;
}

void CStatOver::OnSetActive()
{
    StopPageTimer();
    StartPageTimer(OVERVIEW_HELD_TICK_MS);
}

bool CStatOver::OnKillActive()
{
    StopPageTimer();
    return true;
}

void CStatOver::OnTimer(unsigned)
{
    UpdateSlaveStatus();
    update();
}
