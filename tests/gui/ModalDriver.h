#pragma once
// Acts on modal windows the way a user would: each action runs once, in
// order, on the next modal window that opens (found by polling, since the
// window's own modal loop is running when it shows).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

class ModalDriver
{
  public:
    using Action = std::function<void(QWidget*)>;

    explicit ModalDriver(std::deque<Action> actions = {}) : m_actions(std::move(actions))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    void Add(Action action) { m_actions.push_back(std::move(action)); }
    int Handled() const { return m_nHandled; }

  private:
    void Poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || m_actions.empty() || w->property("modalDriverSeen").toBool())
            return;
        w->setProperty("modalDriverSeen", true);
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        ++m_nHandled;
        action(w);
    }

    QTimer m_timer;
    std::deque<Action> m_actions;
    int m_nHandled = 0;
};

// Runs the event loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int nTimeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition())
    {
        if (t.elapsed() > nTimeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Calls f later from the event loop, repeatedly, until it returns true (or
// the time is up, then once more with bLast set). For steps inside a dialog
// that must wait for the dialog's own timers.
inline void RepeatLater(std::function<bool(bool bLast)> f, int nTimeoutMs, int nEveryMs = 20)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout,
                     [timer, clock, f, nTimeoutMs]
                     {
                         bool bLast = clock->elapsed() > nTimeoutMs;
                         if (f(bLast) || bLast)
                         {
                             timer->stop();
                             timer->deleteLater();
                         }
                     });
    timer->start(nEveryMs);
}
