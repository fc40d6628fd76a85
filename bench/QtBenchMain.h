#pragma once
// The one main() of the benchmarks that paint or open windows: it sets the
// offscreen platform, makes the QApplication and runs the benchmarks. A
// benchmark file that needs more around the run (a string table, a file to
// remove) registers it at static initialisation:
//   const bool g_bHooked = QtBenchHooks(SetUp, TearDown);
#include <functional>

// fnBefore runs once the application exists (false ends the program with
// status 1); fnAfter once the benchmarks are done. Returns true.
bool QtBenchHooks(std::function<bool()> fnBefore, std::function<void()> fnAfter = {});
