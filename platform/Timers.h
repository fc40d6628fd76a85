#pragma once
// Timers by id, as windows have them: SetTimer starts or restarts timer nId,
// KillTimer stops it, each tick calls the owner's OnTimer(nId). Ticks keep
// arriving inside modal loops and message boxes (they run the event loop).
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

namespace pf
{
class TimerSet
{
public:
    explicit TimerSet(std::function<void(unsigned)> onTimer) : m_onTimer(std::move(onTimer)) {}

    void Set(unsigned nId, unsigned nMs)
    {
        auto& timer = m_timers[nId];
        if (!timer)
        {
            timer = std::make_unique<QTimer>();
            QObject::connect(timer.get(), &QTimer::timeout, [this, nId] { m_onTimer(nId); });
        }
        timer->start(static_cast<int>(nMs));
    }
    bool Kill(unsigned nId)
    {
        auto it = m_timers.find(nId);
        if (it == m_timers.end())
            return false;
        it->second->stop();
        return true;
    }
    bool Running(unsigned nId) const
    {
        auto it = m_timers.find(nId);
        return it != m_timers.end() && it->second->isActive();
    }
    void KillAll()
    {
        for (auto& [id, timer] : m_timers)
            timer->stop();
    }

private:
    std::function<void(unsigned)> m_onTimer;
    std::map<unsigned, std::unique_ptr<QTimer>> m_timers;
};
} // namespace pf
