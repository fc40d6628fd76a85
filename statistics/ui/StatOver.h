#pragma once
// The second page of the statistics window ("Overview   Hold Time: ..."):
// one colour-coded field per slave with its current error level, which the
// main timer keeps raised for the hold time after errors, the legend and the
// Clear button. Its texts and colours change only while it is the active page.
#include "platform/PropertySheet.h"
#include "statistics/ui/OverviewGrid.h"

class CStatisticsSheet;

constexpr unsigned IDD_STAT_OVER = 133;

class CStatOver : public pf::PropertyPage
{
  public:
    explicit CStatOver(CStatisticsSheet& sheet);

    // The status texts from the display copies; after new data and on the
    // page's timer.
    void UpdateSlaveStatus();
    void OnClearStatistics();

    bool TimerRunning() const { return m_bTimerRunning; }
    const SOverviewGrid& Grid() const { return m_grid; }

  protected:
    bool OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    void OnTimer(unsigned nId) override;

  private:
    CStatisticsSheet& m_sheet;
    SOverviewGrid m_grid;
    bool m_bTimerRunning = false;
};
