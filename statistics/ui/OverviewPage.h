#pragma once
// What the two overview pages of the statistics window share: the slave
// grid built from the page's size (its Clear button disabled offline), the
// page's timer while it is active, the status fields shown by one of the
// two state rules, and the Clear with the fields emptied.
#include "platform/PropertySheet.h"
#include "statistics/StatisticsPageModels.h"
#include "statistics/ui/OverviewGrid.h"

#include <string>

class CStatisticsSheet;
class CStatisticsStore;

class CStatOverviewPage : public pf::PropertyPage
{
  public:
    void UpdateSlaveStatus();
    // The Clear of the statistics, with this page's fields emptied.
    void OnClearStatistics();

    bool TimerRunning() const;
    const SOverviewGrid& Grid() const { return m_grid; }

  protected:
    using StateRule = EOverviewState (*)(const CStatisticsStore&, unsigned);
    CStatOverviewPage(CStatisticsSheet& sheet, unsigned nTemplateId, const std::string& title, StateRule rule);

    void BuildGrid();
    // The page's timer, unless it runs already.
    void StartPageTimer(unsigned nMs);
    // Stops it; false when it did not run.
    bool StopPageTimer();

    CStatisticsSheet& m_sheet;
    SOverviewGrid m_grid;

  private:
    StateRule m_rule;
};
