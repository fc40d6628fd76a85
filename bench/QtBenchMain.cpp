#include "QtBenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <utility>

namespace
{
std::function<bool()>& Before()
{
    static std::function<bool()> s_fn;
    return s_fn;
}
std::function<void()>& After()
{
    static std::function<void()> s_fn;
    return s_fn;
}
} // namespace

bool QtBenchHooks(std::function<bool()> fnBefore, std::function<void()> fnAfter)
{
    Before() = std::move(fnBefore);
    After() = std::move(fnAfter);
    return true;
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (Before() && !Before()())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (After())
        After()();
    return 0;
}
