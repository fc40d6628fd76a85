#include "trace/TraceHost.h"

namespace
{
ITraceHost g_defaultHost;
ITraceHost* g_pHost = nullptr;
} // namespace

ITraceHost& TraceHost()
{
    return g_pHost ? *g_pHost : g_defaultHost;
}

void SetTraceHost(ITraceHost* pHost)
{
    g_pHost = pHost;
}
