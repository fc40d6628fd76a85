#include "statistics/ui/OverviewPage.h"

#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsSheetModel.h"
#include "statistics/ui/StatisticsSheet.h"
#include "store/MainFrameData.h"

#include <QPushButton>

CStatOverviewPage::CStatOverviewPage(CStatisticsSheet& sheet, unsigned nTemplateId, const std::string& title,
                                     StateRule rule)
    : pf::PropertyPage(nTemplateId, title), m_sheet(sheet), m_rule(rule)
{
}

void CStatOverviewPage::BuildGrid()
{
    m_grid.Build(this, m_sheet.ButtonFont(), [this] { OnClearStatistics(); });
    if (m_sheet.IsOffline())
        m_grid.pClear->setEnabled(false);
}

bool CStatOverviewPage::TimerRunning() const
{
    return TimerActive(IDT_OVERVIEW);
}

void CStatOverviewPage::StartPageTimer(unsigned nMs)
{
    if (!TimerRunning())
        SetTimer(IDT_OVERVIEW, nMs);
}

bool CStatOverviewPage::StopPageTimer()
{
    if (!TimerRunning())
        return false;
    KillTimer(IDT_OVERVIEW);
    return true;
}

void CStatOverviewPage::UpdateSlaveStatus()
{
    if (!TimerRunning())
        return;
    const CStatisticsStore& d = m_sheet.Data();
    m_grid.Show([this, &d](unsigned e) { return m_rule(d, e); }, m_sheet.FiguresHeld());
}

void CStatOverviewPage::OnClearStatistics()
{
    CStatisticsAcquisition& acq = m_sheet.Acquisition();
    if (acq.m_bClearing)
        return;
    acq.OnClearStatistics();
    if (TimerRunning())
        m_grid.Blank();
}
