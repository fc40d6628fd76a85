#include "iodata/AnalogChannelModel.h"

#include <algorithm>

bool CAnalogChannelModel::SetValue(int16_t nValue)
{
    const bool bRedraw = nValue != m_nLastValue || m_bFirstValue;
    m_nLastValue = nValue;
    m_bFirstValue = 0;
    return bRedraw;
}

bool CAnalogChannelModel::SetActive(uint8_t bActive)
{
    if (bActive == m_bActive)
        return false;
    m_bActive = bActive;
    return true;
}

bool CAnalogChannelModel::SetAlarm(uint8_t bAlarm)
{
    if (bAlarm == m_bAlarm)
        return false;
    m_bAlarm = bAlarm;
    return true;
}

std::string PadAnalogValueText(std::string strText)
{
    if (!strText.empty() && strText.size() < 7)
        strText.append(7 - strText.size(), ' ');
    return strText;
}

std::string AnalogValueText(int16_t nValue)
{
    return PadAnalogValueText(std::to_string(nValue));
}

std::string AnalogValueShown(const std::string& strText)
{
    return strText.substr(0, std::min<std::size_t>(strText.size(), 6));
}

int AnalogBarLength(int nWidth, int16_t nValue)
{
    if (nValue == 0 || nWidth <= 2)
        return 0;
    // Single precision as the share of the range: 32767 stays a pixel short
    // of -32768 on most widths.
    float s = 32768.0f / static_cast<float>(nValue);
    if (s < 0)
        s = -s;
    return static_cast<int>(static_cast<float>(nWidth - 2) / s);
}

SAnalogRect AnalogBarRect(const SAnalogRect& rcClient, int16_t nValue)
{
    const int nLength = AnalogBarLength(rcClient.right - rcClient.left, nValue);
    SAnalogRect b{rcClient.left + 2, rcClient.top + 1, rcClient.left + nLength, rcClient.bottom - 1};
    b.right = std::min(b.right, rcClient.right - 1);
    // A length inside the left margin fills nothing: the rectangle is never
    // turned inside out.
    if (b.IsEmpty())
        return {b.left, b.top, b.left, b.top};
    return b;
}
