#include "app/IdentityPoll.h"
#include "store/MainFrameData.h"

unsigned CIdentityPoll::Poll()
{
    SDeviceLink link = m_data.DeviceLink();
    if (m_bRequireConnected && !(link.fnConnected && link.fnConnected()))
        return IDENT_POLL_BUSY;
    // The connect worker may hold the driver: wait for a later tick.
    if (link.fnMayUseDriver && !link.fnMayUseDriver())
        return IDENT_POLL_BUSY;
    return PollIdentityStep(link, m_nStep, m_bFailed, m_abAnswer);
}

SIdentityTexts CIdentityPoll::Decode() const
{
    SIdentityTexts t;
    DecodeIdentity(m_abAnswer, t.strName, t.strDatecode, t.strVersion, t.strFeatures);
    return t;
}
