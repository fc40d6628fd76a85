#include "platform/TimedPage.h"

namespace pf
{
TimedPage::TimedPage(unsigned nTemplateId, unsigned nTimerId, unsigned nTickMs)
    : PropertyPage(nTemplateId), m_nTimerId(nTimerId), m_nTickMs(nTickMs)
{
}

void TimedPage::OnSetActive()
{
    if (!m_bTimerRunning)
    {
        SetTimer(m_nTimerId, m_nTickMs);
        m_bTimerRunning = true;
    }
}

bool TimedPage::OnKillActive()
{
    if (m_bTimerRunning)
    {
        m_bTimerRunning = false;
        KillTimer(m_nTimerId);
    }
    return true;
}

void TimedPage::OnTimer(unsigned)
{
    update();
}
} // namespace pf
