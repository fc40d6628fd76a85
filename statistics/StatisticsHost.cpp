#include "statistics/StatisticsHost.h"

namespace
{
IStatisticsHost g_defaultHost;
IStatisticsHost* g_pHost = nullptr;
} // namespace

IStatisticsHost& StatisticsHost()
{
    return g_pHost ? *g_pHost : g_defaultHost;
}

void SetStatisticsHost(IStatisticsHost* pHost)
{
    g_pHost = pHost;
}
