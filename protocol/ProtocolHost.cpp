#include "protocol/ProtocolHost.h"

#include "base/MessageBox.h"

namespace
{
IProtocolHost g_defaultHost;
IProtocolHost* g_pHost = nullptr;
} // namespace

IProtocolHost& ProtocolHost()
{
    return g_pHost ? *g_pHost : g_defaultHost;
}

void SetProtocolHost(IProtocolHost* pHost)
{
    g_pHost = pHost;
}

int ProtocolMessage(const std::string& strText, bool bQuestion)
{
    return pf::MessageBox(strText, "", bQuestion ? pf::MbButtons::YesNoCancel : pf::MbButtons::Ok,
                          pf::MbIcon::Exclamation);
}
