#pragma once
// A property page that repaints on a timer of its own: the timer runs while
// the page is the one shown and stops when another page is chosen.
#include "platform/PropertySheet.h"

namespace pf
{
class TimedPage : public PropertyPage
{
  public:
    bool TimerRunning() const { return TimerActive(m_nTimerId); }

    void OnSetActive() override;
    bool OnKillActive() override;
    // A tick repaints the page; pages with more to do on a tick override it.
    void OnTimer(unsigned nId) override;

  protected:
    TimedPage(unsigned nTemplateId, unsigned nTimerId, unsigned nTickMs);

  private:
    unsigned m_nTimerId;
    unsigned m_nTickMs;
};
} // namespace pf
