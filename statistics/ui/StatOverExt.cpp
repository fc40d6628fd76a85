#include "statistics/ui/StatOverExt.h"

#include "link/DevExecute.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsSheetModel.h"
#include "statistics/ui/StatisticsSheet.h"
#include "store/MainFrameData.h"

CStatOverExt::CStatOverExt(CStatisticsSheet& sheet)
    : CStatOverviewPage(sheet, IDD_STAT_OVER_EXT, OverviewTabTitle(), &OverviewWorstState),
      m_acq(sheet.Acquisition()), m_data(sheet.Data())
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
    StartPageTimer(OVERVIEW_WORST_TICK_MS);
    return m_acq.m_nLastPollResult;
}

bool CStatOverExt::OnInitDialog()
{
    if (m_acq.m_bTimedRun)
        OnClearStatistics();
    BuildGrid();
    if (!m_sheet.IsOffline())
        OpenMeasuringTimeBooks(m_data, m_data.LiveRunStartTime());
    return true;
}

void CStatOverExt::OnSetActive()
{
    StopPageTimer(); // restarted below at the page's own rate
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
    if (StopPageTimer())
        m_acq.m_bCloseRequest = 0;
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
