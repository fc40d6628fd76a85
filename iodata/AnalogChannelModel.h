#pragma once
// One channel of an analog slave as the analog page draws it, window-free:
// when a change of value, active state or alarm makes the channel repaint,
// the number it shows, and where its bar ends. The bar's length is the
// value's magnitude as a share of 32768 of the bar's width less 2 pixels,
// whatever the sign; the extremes of the channel's range (32767 the
// overflow value, -32768 the underflow value) reach the bar's end.
#include <cstdint>
#include <string>

// Decides when a channel repaints: on the first value, and on every change
// of value, active state or alarm.
class CAnalogChannelModel
{
  public:
    // Each gives true when the channel must be repainted now.
    bool SetValue(int16_t nValue);
    bool SetActive(uint8_t bActive);
    bool SetAlarm(uint8_t bAlarm);

    int16_t m_nLastValue = 0;
    uint8_t m_bActive = 0;
    uint8_t m_bAlarm = 0;
    uint8_t m_bFirstValue = 1;
};

// The number's text: the value as a signed number, left-aligned, padded
// with blanks to seven characters.
std::string AnalogValueText(int16_t nValue);
// What the number shows of a text: its first six characters at most.
std::string AnalogValueShown(const std::string& strText);
// Pads a text as the number control keeps it (empty stays empty).
std::string PadAnalogValueText(std::string strText);

struct SAnalogRect
{
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const SAnalogRect&) const = default;
};

// The bar's length in pixels from the client's left edge for a client
// nWidth wide: |v| / 32768 of nWidth - 2, truncated.
int AnalogBarLength(int nWidth, int16_t nValue);
// The filled bar in the client rectangle: from 2 pixels in to the length,
// one pixel inside top and bottom, never past the client's last column.
// Empty when there is nothing to fill (the value 0, or too small a value
// to reach past the left margin).
SAnalogRect AnalogBarRect(const SAnalogRect& rcClient, int16_t nValue);
