#include "iodata/IoDataHost.h"

namespace
{
IIoDataHost g_defaultHost;
IIoDataHost* g_pHost = nullptr;
} // namespace

IIoDataHost& IoDataHost()
{
    return g_pHost ? *g_pHost : g_defaultHost;
}

void SetIoDataHost(IIoDataHost* pHost)
{
    g_pHost = pHost;
}
