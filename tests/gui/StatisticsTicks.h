#pragma once
// The statistics window in tests, faster than its own timers and clock.
#include "platform/TimedPage.h"
#include "statistics/StatisticsClock.h"
#include "statistics/ui/OverviewPage.h"
#include "statistics/ui/StatisticsSheet.h"

#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <memory>

// Ticks the window by hand, beside its own timers: the acquisition, and the
// active page when its own timer runs (a stopped page stays as it is), so
// that the window follows the analyser as fast as it answers.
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

// A statistics calendar clock that starts at the real time and runs
// nSecondsPerSecond seconds to each real one: measuring times and timed
// runs pass that much sooner, all else keeps the real clock.
inline std::function<int32_t()> FastStatisticsTime(int32_t nSecondsPerSecond)
{
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    const int32_t nStart = StatisticsTimeNow();
    return [since, nStart, nSecondsPerSecond]
    { return nStart + static_cast<int32_t>(since->elapsed() * nSecondsPerSecond / 1000); };
}
