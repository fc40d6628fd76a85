#pragma once
// The base of the statistics pages that repaint on a timer of their own:
// the timer runs while the page is the one shown and stops when another
// page is chosen.
#include "platform/PropertySheet.h"

class CStatRefreshPage : public pf::PropertyPage
{
  public:
    bool TimerRunning() const { return m_bTimerRunning; }

  protected:
    CStatRefreshPage(unsigned nTemplateId, unsigned nTimerId, unsigned nTickMs);

    void OnSetActive() override;
    bool OnKillActive() override;

  private:
    unsigned m_nTimerId;
    unsigned m_nTickMs;
    bool m_bTimerRunning = false;
};
