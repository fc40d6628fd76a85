#include "link/DeviceInfo.h"
#include "link/DevExecute.h"

#include <cstdio>

namespace
{
constexpr const char* PRODUCT_NAME_FIELD = "Korvane         ";
constexpr const char* PRODUCT_NAME = "Korvane";

// A fixed-width text field up to its first NUL. The analyser speaks single
// bytes; anything above ASCII is taken as Latin-1 so the text stays UTF-8.
std::string FieldText(const uint8_t* p, std::size_t nWidth)
{
    std::string s;
    for (std::size_t i = 0; i < nWidth && p[i] != 0; ++i)
    {
        const uint8_t c = p[i];
        if (c < 0x80)
        {
            s += static_cast<char>(c);
        }
        else
        {
            s += static_cast<char>(0xC0 | c >> 6);
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

bool Call(const std::function<bool()>& fn, bool bDefault)
{
    return fn ? fn() : bDefault;
}
} // namespace

void DecodeIdentity(const uint8_t* pAnswer, std::string& strName, std::string& strDatecode,
                    std::string& strVersion, std::string& strFeatures)
{
    strName = FieldText(pAnswer + IDENT_NAME, 16);
    if (strName == PRODUCT_NAME_FIELD)
        strName = PRODUCT_NAME;
    strDatecode = FieldText(pAnswer + IDENT_YEAR, 4) + "/" + FieldText(pAnswer + IDENT_MONTH, 2) + "/" +
                  FieldText(pAnswer + IDENT_DAY, 2);
    const uint8_t* n = pAnswer + IDENT_NUMBER;
    const unsigned long nNumber = static_cast<unsigned long>(n[0]) | static_cast<unsigned long>(n[1]) << 8 |
                                  static_cast<unsigned long>(n[2]) << 16 |
                                  static_cast<unsigned long>(n[3]) << 24;
    char szNumber[24];
    std::snprintf(szNumber, sizeof szNumber, "%lu", nNumber);
    strVersion = FieldText(pAnswer + IDENT_VERSION, 4) + " " + szNumber;
    strFeatures = FieldText(pAnswer + IDENT_FEATURES, 8);
}

unsigned PollIdentityStep(const SDeviceLink& link, int& nStep, uint8_t& bFailed,
                          uint8_t (&abAnswer)[IDENTITY_ANSWER_SIZE])
{
    const uint32_t nBaud = link.fnBaudRate ? link.fnBaudRate() : 115200;
    const uint8_t nPort = link.fnComPort ? link.fnComPort() : 0;
    switch (nStep)
    {
    case 0:
        DevExecute(ACMD_RESET_DRIVER, abAnswer, 10, nBaud, nPort);
        nStep = 1;
        return IDENT_POLL_BUSY;
    case 1:
        if (link.fnLinkConfigured && !link.fnLinkConfigured())
            return IDENT_POLL_BUSY;
        switch (DevExecute(ACMD_GET_IDENTITY, abAnswer, 10, nBaud, nPort))
        {
        case DEV_PENDING:
            return IDENT_POLL_BUSY;
        case DEV_PORT_ERROR:
        case DEV_BAD_ANSWER:
            nStep = 3;
            if (link.fnResetErrorCount)
                link.fnResetErrorCount();
            return IDENT_POLL_BUSY;
        case DEV_NO_ANSWER:
            nStep = 0;
            if (link.fnResetErrorCount)
                link.fnResetErrorCount();
            return IDENT_POLL_NO_ANSWER;
        default:
            nStep = 2;
            return IDENT_POLL_BUSY;
        }
    case 2:
        nStep = 0;
        return IDENT_POLL_DONE;
    default:
        bFailed = 1;
        return IDENT_POLL_FAILED;
    }
}

CDeviceInfo::CDeviceInfo(SDeviceLink link) : m_link(std::move(link))
{
    ReadIdentity();
    if (MayUseDriver())
        DevResetAndPurge();
}

CDeviceInfo::~CDeviceInfo()
{
    if (MayUseDriver())
        DevResetAndPurge();
}

bool CDeviceInfo::MayUseDriver() const
{
    return Call(m_link.fnMayUseDriver, true);
}

unsigned CDeviceInfo::PollIdentity()
{
    // While another thread holds the driver (the connect worker) nothing is
    // sent rather than interleaving two exchanges.
    if (!Call(m_link.fnConnected, false) || !MayUseDriver())
        return IDENT_POLL_BUSY;
    return PollIdentityStep(m_link, m_nStep, m_bFailed, m_abAnswer);
}

bool CDeviceInfo::ReadIdentity()
{
    if (!Call(m_link.fnConnected, false))
        return false;
    if (!MayUseDriver())
        return false;
    for (int i = 0; i < 10; ++i)
    {
        switch (PollIdentity())
        {
        case IDENT_POLL_FAILED:
            m_nStep = 0;
            return false;
        case IDENT_POLL_DONE:
            DecodeIdentity(m_abAnswer, m_strNameRead, m_strDatecodeRead, m_strVersionRead, m_strFeaturesRead);
            m_strName = m_strNameRead;
            m_strVersion = m_strVersionRead;
            m_strDatecode = m_strDatecodeRead;
            m_strFeatures = m_strFeaturesRead;
            m_nStep = 0;
            return true;
        default:
            break;
        }
    }
    return false;
}
