#pragma once
// The second page of the statistics window ("Overview   Hold Time: ..."):
// one colour-coded field per slave with its current error level, which the
// main timer keeps raised for the hold time after errors, the legend and the
// Clear button. Its texts and colours change only while it is the active page.
#include "statistics/ui/OverviewPage.h"

class CStatisticsSheet;

constexpr unsigned IDD_STAT_OVER = 133;

class CStatOver : public CStatOverviewPage
{
  public:
    explicit CStatOver(CStatisticsSheet& sheet);

  protected:
    bool OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    void OnTimer(unsigned nId) override;
};
