#pragma once
// The wait cursor for as long as a scope runs. Guards nest: the cursor goes
// back to what it was when the outermost one ends. Restore puts the wait
// cursor back after something in the scope (a message box) changed it.
#include <QApplication>
#include <QCursor>

namespace pf
{
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void Restore() { QApplication::changeOverrideCursor(Qt::WaitCursor); }
};
} // namespace pf
