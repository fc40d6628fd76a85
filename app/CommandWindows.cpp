#include "app/CommandWindows.h"

namespace
{
SCommandWindows& Windows()
{
    static SCommandWindows s_windows;
    return s_windows;
}
} // namespace

SCommandWindows& CommandWindows()
{
    return Windows();
}

void ResetCommandWindows()
{
    Windows() = SCommandWindows{};
}
