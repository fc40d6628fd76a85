#include "protocol/ProtocolHooks.h"

namespace
{
ProtocolWindowHooks g_hooks;
}

ProtocolWindowHooks& GetProtocolWindowHooks()
{
    return g_hooks;
}

void ResetProtocolWindowHooks()
{
    g_hooks = ProtocolWindowHooks();
}

int ProtocolMessage(const std::string& strText, bool bQuestion)
{
    if (g_hooks.MessageBox)
        return g_hooks.MessageBox(strText, bQuestion);
    return bQuestion ? ProtocolWindowHooks::Cancel : ProtocolWindowHooks::Ok;
}

CProtocolWaitCursor::CProtocolWaitCursor()
{
    if (g_hooks.WaitCursor)
        g_hooks.WaitCursor(true);
}

CProtocolWaitCursor::~CProtocolWaitCursor()
{
    if (g_hooks.WaitCursor)
        g_hooks.WaitCursor(false);
}
