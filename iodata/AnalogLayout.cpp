#include "iodata/AnalogLayout.h"

#include <algorithm>

SAnalogLayout AnalogLayout(const SAnalogTextWidths& w)
{
    SAnalogLayout l;
    l.nAddressWidth = std::max(l.nAddressWidth, w.nAddress);
    // The letter label starts behind the widest address.
    l.nDisplayX = std::max(l.nDisplayX, l.nAddressLeft + w.nAddress + ANALOG_TEXT_GAP - l.nLetterLeft);
    l.nLetterWidth = std::max(l.nLetterWidth, w.nLetter);
    l.nChannelX = std::max(l.nChannelX, l.nLetterLeft + w.nLetter + ANALOG_TEXT_GAP);
    // Channels 2 pixels apart, each as wide as its widest number and a gap.
    l.nChannelPitch = std::max(l.nChannelPitch, w.nValue + ANALOG_TEXT_GAP);
    l.nChannelWidth = l.nChannelPitch - 2;
    return l;
}

int AnalogPageWidth(const SAnalogLayout& layout, int nTemplateWidth)
{
    // Margins of 5 on either side; a column's line sits 1 pixel left of it,
    // and the last channel keeps the gap to the next column's line.
    return std::max(nTemplateWidth, 4 * (layout.Extent() + ANALOG_TEXT_GAP + 1) + 10);
}
