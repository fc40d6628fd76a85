#pragma once
// Where the analog page puts a slave's texts and channels inside its
// column, from the widths that the fonts in use measure. The page's own
// offsets (the address label over x + 1 .. x + 19, the display at x + 20, its
// letter label at -2 .. +10 of the display, the channels from +12, 36 pixels
// wide and 38 apart) are the least; a text wider than its room moves what
// follows it, so that no text runs into the next.

// The widest of each text, in pixels.
struct SAnalogTextWidths
{
    int nAddress = 0; // the address labels "1:" .. "31:"
    int nLetter = 0;  // "I:" and "O:"
    int nValue = 0;   // the numbers -32768 .. 32767 as shown
};

struct SAnalogLayout
{
    // From the column's left edge.
    int nAddressLeft = 1;
    int nAddressWidth = 18;
    int nDisplayX = 20;
    // From the display's x.
    int nLetterLeft = -2;
    int nLetterWidth = 12;
    int nChannelX = 12;
    int nChannelWidth = 36;
    int nChannelPitch = 38;

    // The right end of the last channel, from the column's left edge.
    int Extent() const { return nDisplayX + nChannelX + 3 * nChannelPitch + nChannelWidth; }
};

// The least room between a text and whatever follows it.
constexpr int ANALOG_TEXT_GAP = 3;

SAnalogLayout AnalogLayout(const SAnalogTextWidths& widths);
// The page's width for four columns of that layout, its margins included:
// at least nTemplateWidth.
int AnalogPageWidth(const SAnalogLayout& layout, int nTemplateWidth);
