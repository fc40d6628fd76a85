#include "platform/TimedPage.h"

namespace pf
{
TimedPage::TimedPage(unsigned nTemplateId, unsigned nTimerId, unsigned nTickMs)
    : PropertyPage(nTemplateId), m_nTimerId(nTimerId), m_nTickMs(nTickMs)
{
}

void TimedPage::OnSetActive()
{
    if (!TimerRunning())
        SetTimer(m_nTimerId, m_nTickMs);
}

bool TimedPage::OnKillActive()
{
    KillTimer(m_nTimerId);
    return true;
}

void TimedPage::OnTimer(unsigned)
{
    update();
}
} // namespace pf
