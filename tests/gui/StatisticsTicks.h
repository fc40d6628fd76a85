#pragma once
// Ticks the statistics window by hand, beside its own timers: the
// acquisition, and the active page when its own timer runs (a stopped page
// stays as it is), so that the window follows the analyser as fast as it
// answers.
#include "platform/TimedPage.h"
#include "statistics/ui/OverviewPage.h"
#include "statistics/ui/StatisticsSheet.h"

inline void TickStatisticsByHand(CStatisticsSheet* s)
{
    s->Timer().Tick();
    pf::PropertyPage* p = s->GetActivePage();
    if (const auto* pOverview = dynamic_cast<CStatOverviewPage*>(p))
    {
        if (pOverview->TimerRunning())
            p->OnTimer(IDT_OVERVIEW);
    }
    else if (const auto* pTimed = dynamic_cast<pf::TimedPage*>(p); pTimed && pTimed->TimerRunning())
        p->OnTimer(0);
}
