#include "statistics/StatisticsClock.h"

#include <chrono>
#include <ctime>
#include <thread>

uint32_t StatisticsTickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

int32_t StatisticsTimeNow()
{
    return static_cast<int32_t>(std::time(nullptr));
}

void SStatisticsClock::Sleep(uint32_t nMilliseconds) const
{
    if (fnSleep)
        fnSleep(nMilliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
}
