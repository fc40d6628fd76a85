#include "statistics/ui/StatRefreshPage.h"

CStatRefreshPage::CStatRefreshPage(unsigned nTemplateId, unsigned nTimerId, unsigned nTickMs)
    : pf::PropertyPage(nTemplateId), m_nTimerId(nTimerId), m_nTickMs(nTickMs)
{
}

void CStatRefreshPage::OnSetActive()
{
    if (!m_bTimerRunning)
    {
        SetTimer(m_nTimerId, m_nTickMs);
        m_bTimerRunning = true;
    }
}

bool CStatRefreshPage::OnKillActive()
{
    if (m_bTimerRunning)
    {
        m_bTimerRunning = false;
        KillTimer(m_nTimerId);
    }
    return true;
}
