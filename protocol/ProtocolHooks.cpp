#include "protocol/ProtocolHooks.h"

#include "app/MainFrameData.h"
#include "platform/MessageBox.h"

namespace
{
ProtocolWindowHooks g_hooks;

void WaitCursor(bool bOn)
{
    if (CMainFrameData* pData = GetMainData(); pData && pData->m_fnWaitCursor)
        pData->m_fnWaitCursor(bOn);
}
} // namespace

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
    return pf::MessageBox(strText, "", bQuestion ? pf::MbButtons::YesNoCancel : pf::MbButtons::Ok,
                          pf::MbIcon::Exclamation);
}

CProtocolWaitCursor::CProtocolWaitCursor()
{
    WaitCursor(true);
}

CProtocolWaitCursor::~CProtocolWaitCursor()
{
    WaitCursor(false);
}
