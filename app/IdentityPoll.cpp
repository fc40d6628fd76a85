#include "app/IdentityPoll.h"
#include "app/MainFrameData.h"
#include "link/DevExecute.h"

unsigned CIdentityPoll::Poll()
{
    SDeviceLink link = m_data.DeviceLink();
    if (m_bRequireConnected && !(link.fnConnected && link.fnConnected()))
        return IDENT_POLL_BUSY;
    // The connect worker may hold the driver: wait for a later tick.
    if (link.fnMayUseDriver && !link.fnMayUseDriver())
        return IDENT_POLL_BUSY;
    const uint32_t nBaud = link.fnBaudRate ? link.fnBaudRate() : 115200;
    const uint8_t nPort = link.fnComPort ? link.fnComPort() : 0;
    switch (m_nStep)
    {
    case 0:
        DevExecute(ACMD_RESET_DRIVER, m_abAnswer, 10, nBaud, nPort);
        m_nStep = 1;
        return IDENT_POLL_BUSY;
    case 1:
        if (link.fnLinkConfigured && !link.fnLinkConfigured())
            return IDENT_POLL_BUSY;
        switch (DevExecute(ACMD_GET_IDENTITY, m_abAnswer, 10, nBaud, nPort))
        {
        case DEV_PENDING:
            return IDENT_POLL_BUSY;
        case DEV_PORT_ERROR:
        case DEV_BAD_ANSWER:
            m_nStep = 3;
            if (link.fnResetErrorCount)
                link.fnResetErrorCount();
            return IDENT_POLL_BUSY;
        case DEV_NO_ANSWER:
            m_nStep = 0;
            if (link.fnResetErrorCount)
                link.fnResetErrorCount();
            return IDENT_POLL_NO_ANSWER;
        default:
            m_nStep = 2;
            return IDENT_POLL_BUSY;
        }
    case 2:
        m_nStep = 0;
        return IDENT_POLL_DONE;
    default:
        m_bFailed = 1;
        return IDENT_POLL_FAILED;
    }
}

SIdentityTexts CIdentityPoll::Decode() const
{
    SIdentityTexts t;
    DecodeIdentity(m_abAnswer, t.strName, t.strDatecode, t.strVersion, t.strFeatures);
    return t;
}
