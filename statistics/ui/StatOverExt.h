#pragma once
// The first page of the statistics window ("Overview"): one colour-coded
// field per slave with the worst level it reached since the last Clear, the
// legend and the Clear button. It owns the acquisition step that the
// window's timer runs on every tick, whichever page is shown; its own timer,
// while it is the active page, refreshes the fields and ends the window once
// the acquisition has ended.
#include "statistics/ui/OverviewPage.h"

#include <cstdint>

class CStatisticsSheet;
class CStatisticsAcquisition;
class CMainFrameData;

constexpr unsigned IDD_STAT_OVER_EXT = 170;

class CStatOverExt : public CStatOverviewPage
{
  public:
    explicit CStatOverExt(CStatisticsSheet& sheet);
    ~CStatOverExt() override;

    // One acquisition step; the result is kept for the page's repaint.
    uint32_t PollAnalyser();
    // Starts the page's timer unless it runs; returns the last step's result.
    uint32_t StartTimer();

  protected:
    bool OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    void OnTimer(unsigned nId) override;

  private:
    CStatisticsAcquisition& m_acq;
    CMainFrameData& m_data;
};
