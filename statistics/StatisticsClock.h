#pragma once
// The clocks and the wait of the statistics logic: the millisecond tick count
// that times answers and cycle times, the calendar time that stamps the start
// of a measurement, and the blocking waits of the acquisition and the Clear.
// Each is a function the owner may replace (tests step them by hand); an
// empty one stands for the system's own.
#include <cstdint>
#include <functional>

// The system's millisecond tick count; it wraps at 2^32 like any 32-bit tick.
uint32_t StatisticsTickCount();
// Seconds since 1970 as the statistics keep them.
int32_t StatisticsTimeNow();

struct SStatisticsClock
{
    std::function<uint32_t()> fnTickCount;
    std::function<int32_t()> fnTimeNow;
    std::function<void(uint32_t)> fnSleep; // milliseconds, blocking

    uint32_t TickCount() const { return fnTickCount ? fnTickCount() : StatisticsTickCount(); }
    int32_t TimeNow() const { return fnTimeNow ? fnTimeNow() : StatisticsTimeNow(); }
    void Sleep(uint32_t nMilliseconds) const;
};
