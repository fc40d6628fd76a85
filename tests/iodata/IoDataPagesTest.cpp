// What the I/O data pages show of the answers, and the analog channels'
// redraw decisions and bar geometry, on answer frames built by hand.
#include "iodata/IoDataPages.h"
#include "base/StringTable.h"
#include "iodata/AnalogChannelModel.h"
#include "iodata/AnalogLayout.h"
#include "iodata/IoDataPoll.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class IoDataPages : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        d = std::make_unique<CMainFrameData>();
        poll = std::make_unique<CIoDataPoll>(*d);
    }

    void Present(unsigned nEntry) { poll->m_nIoSlaveList |= uint64_t{1} << nEntry; }
    void Codes(unsigned nEntry, uint8_t nIoId, uint8_t nId1Id2)
    {
        const unsigned k = IoPlace(nEntry);
        poll->m_abIoConfigReply[3 + 3 * k] = nIoId;
        poll->m_abIoConfigReply[3 + 3 * k + 1] = nId1Id2;
    }
    void Digital(unsigned nEntry, uint8_t nByte) { poll->m_abIoDigitalReply[3 + IoPlace(nEntry)] = nByte; }
    void Analog(unsigned n, int16_t a0, int16_t a1, int16_t a2, int16_t a3, uint8_t nFlags)
    {
        const int16_t a[4] = {a0, a1, a2, a3};
        for (int j = 0; j < 4; ++j)
        {
            poll->m_abIoAnalogReply[3 + 8 * (n - 1) + 2 * j] = static_cast<uint8_t>(a[j]);
            poll->m_abIoAnalogReply[3 + 8 * (n - 1) + 2 * j + 1] = static_cast<uint8_t>(uint16_t(a[j]) >> 8);
        }
        poll->m_abIoAnalogReply[258 + n] = nFlags;
    }

    std::unique_ptr<CMainFrameData> d;
    std::unique_ptr<CIoDataPoll> poll;
};

std::vector<int> Values(const SAnalogSlaveView& v)
{
    return {v.anValue[0], v.anValue[1], v.anValue[2], v.anValue[3]};
}
std::vector<int> Alarms(const SAnalogSlaveView& v)
{
    return {v.abAlarm[0], v.abAlarm[1], v.abAlarm[2], v.abAlarm[3]};
}
std::vector<int> Active(const SAnalogSlaveView& v)
{
    return {v.abActive[0], v.abActive[1], v.abActive[2], v.abActive[3]};
}
} // namespace

// ------------------------------------------------------------ digital

TEST_F(IoDataPages, DigitalTextsOfEachKindOfEntry)
{
    Present(0);
    Present(5);
    Present(33);
    Present(32); // no entry shows for it
    Digital(0, 0x5A);
    Digital(5, 0x5A);
    Digital(33, 0x31); // B slave 1: payload byte 32
    ASSERT_EQ(poll->m_abIoDigitalReply[3 + 32], 0x31);
    struct Case
    {
        unsigned nEntry;
        bool bProcessImage;
        const char *pszOutput, *pszInput;
    } cases[] = {
        {5, true, "1 0 1 0", "1 0 1 0"}, // outputs 0101 shown inverted
        {5, false, "0 1 0 1", "1 0 1 0"},
        {0, false, "0 1 0 1", "1 0 1 0"}, // shown although it has no label
        {33, false, "0 0 1 1", "0 0 0 1"},
        {32, false, "", ""},
        {6, false, "", ""},                                  // absent single slave: empty
        {40, false, "                                ", ""}, // absent B slave: blanks (input below)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nEntry);
        const SDigitalTexts t = DigitalEntryTexts(*poll, c.nEntry, c.bProcessImage);
        EXPECT_EQ(t.strOutput, c.pszOutput);
        EXPECT_EQ(t.strInput, c.nEntry == 40 ? std::string(32, ' ') : std::string(c.pszInput));
    }
    EXPECT_EQ(IoAddressLabel(0), "");
    EXPECT_EQ(IoAddressLabel(31), "31:");
    EXPECT_EQ(IoAddressLabel(32), "");
    EXPECT_EQ(IoAddressLabel(33), "1:");
    EXPECT_EQ(IoAddressLabel(63), "31:");
    // A slave that drops out is cleared.
    poll->m_nIoSlaveList &= ~(uint64_t{1} << 5);
    EXPECT_EQ(DigitalEntryTexts(*poll, 5, false).strOutput, "");
}

// ------------------------------------------------------------ analog

TEST_F(IoDataPages, AnalogRowsByProfileAndID2)
{
    for (unsigned n : {1u, 2u, 3u, 4u, 5u})
        Present(n);
    Codes(1, 0x73, 0x0D); // input, two channels
    Analog(1, 10, -20, 30, -40, 0x21);
    Codes(2, 0x73, 0x06); // output, four channels
    Analog(2, 1, 2, 3, 4, 0xA1);
    Codes(3, 0x71, 0x0D); // IO 7, ID 1: not analog
    Analog(3, 1, 1, 1, 1, 0);
    Codes(4, 0x73, 0x08); // input, one channel
    Codes(5, 0x73, 0x03); // output, low bits 3: all four
    Codes(6, 0x73, 0x0E); // analog, but absent
    Analog(6, 5, 5, 5, 5, 0);

    SAnalogSlaveView v = AnalogSlaveView(*poll, 1);
    EXPECT_EQ(v.eRow, EAnalogRow::Input);
    EXPECT_EQ(Values(v), (std::vector<int>{10, -20, 30, -40}));
    EXPECT_EQ(Alarms(v), (std::vector<int>{1, 0, 0, 0})) << "input channels flagged by bits 0..3";
    EXPECT_EQ(Active(v), (std::vector<int>{1, 1, 0, 0}));

    v = AnalogSlaveView(*poll, 2);
    EXPECT_EQ(v.eRow, EAnalogRow::Output);
    EXPECT_EQ(Alarms(v), (std::vector<int>{0, 1, 0, 1})) << "output channels flagged by bits 4..7";
    EXPECT_EQ(Active(v), (std::vector<int>{1, 1, 1, 1}));

    EXPECT_EQ(AnalogSlaveView(*poll, 3).eRow, EAnalogRow::Blank);
    EXPECT_EQ(Active(AnalogSlaveView(*poll, 4)), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(AnalogSlaveView(*poll, 5).eRow, EAnalogRow::Output);
    EXPECT_EQ(Active(AnalogSlaveView(*poll, 5)), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(AnalogSlaveView(*poll, 6).eRow, EAnalogRow::Blank);
    // Address 0 and B slaves are never analog here.
    Present(0);
    Codes(0, 0x73, 0x0E);
    EXPECT_EQ(AnalogSlaveView(*poll, 0).eRow, EAnalogRow::Blank);
    EXPECT_EQ(AnalogSlaveView(*poll, 33).eRow, EAnalogRow::Blank);
}

TEST(AnalogChannel, RepaintsOnTheFirstValueAndOnEveryChangeOnly)
{
    CAnalogChannelModel m;
    EXPECT_TRUE(m.SetValue(0)) << "the first value, even 0";
    EXPECT_FALSE(m.SetValue(0));
    EXPECT_TRUE(m.SetValue(-5));
    EXPECT_FALSE(m.SetActive(0));
    EXPECT_TRUE(m.SetActive(1));
    EXPECT_FALSE(m.SetActive(1));
    EXPECT_TRUE(m.SetAlarm(1));
    EXPECT_FALSE(m.SetAlarm(1));
    EXPECT_TRUE(m.SetAlarm(0));
}

TEST(AnalogChannel, NumbersAndBarsForATableOfValues)
{
    const SAnalogRect client{0, 0, 36, 6};
    struct Case
    {
        int16_t nValue;
        const char* pszText;  // as kept, padded to seven
        const char* pszShown; // as drawn
        int nLength;          // bar length from the client's left
        SAnalogRect bar;      // the filled bar (empty: none)
    } cases[] = {
        {0, "0      ", "0     ", 0, {2, 1, 2, 1}},
        {1, "1      ", "1     ", 0, {2, 1, 2, 1}}, // inside the margin: no bar, not inverted
        {-1500, "-1500  ", "-1500 ", 1, {2, 1, 2, 1}},
        {2000, "2000   ", "2000  ", 2, {2, 1, 2, 1}}, // reaches the margin only
        {4000, "4000   ", "4000  ", 4, {2, 1, 4, 5}},
        {16384, "16384  ", "16384 ", 17, {2, 1, 17, 5}},
        {-16384, "-16384 ", "-16384", 17, {2, 1, 17, 5}},
        {32767,
         "32767  ",
         "32767 ",
         33,
         {2, 1, 33, 5}}, // overflow: the bar's end, the truncation a pixel short
        {-32768, "-32768 ", "-32768", 34, {2, 1, 34, 5}}, // underflow: the bar's end (x 2 to 33, 32 pixels)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nValue);
        EXPECT_EQ(AnalogValueText(c.nValue), c.pszText);
        EXPECT_EQ(AnalogValueShown(AnalogValueText(c.nValue)), c.pszShown);
        EXPECT_EQ(AnalogBarLength(36, c.nValue), c.nLength);
        const SAnalogRect b = AnalogBarRect(client, c.nValue);
        EXPECT_EQ(b, c.bar);
        EXPECT_LE(b.left, b.right);
        EXPECT_LE(b.right, client.right - 1);
    }
    // A narrow client never yields a rectangle turned inside out either.
    for (int nWidth = 0; nWidth < 6; ++nWidth)
    {
        const SAnalogRect b = AnalogBarRect({10, 0, 10 + nWidth, 6}, -32768);
        EXPECT_LE(b.left, b.right) << nWidth;
    }
    EXPECT_EQ(PadAnalogValueText(""), "");
    EXPECT_EQ(PadAnalogValueText("12345678"), "12345678");
}

// ------------------------------------------------------------ safety

TEST(SafetyStates, TheContactStatesOfEachLevel)
{
    struct Case
    {
        uint8_t nLevel, nSafety, nInputs;
        unsigned nString;
    } cases[] = {
        {2, 0x00, 0xF, IDS_SAFETY_BOTH_OPEN}, // the input bits do not count at level 2
        {2, 0x30, 0x0, IDS_SAFETY_BOTH_OPEN}, // only the high bits
        {2, 0x04, 0x0, IDS_SAFETY_INPUT1_OPEN}, {2, 0x08, 0x0, IDS_SAFETY_INPUT1_OPEN},
        {2, 0x01, 0x0, IDS_SAFETY_INPUT2_OPEN}, {2, 0x02, 0x0, IDS_SAFETY_INPUT2_OPEN},
        {2, 0x05, 0x0, IDS_SAFETY_BOTH_CLOSED}, {2, 0xFF, 0x0, IDS_SAFETY_BOTH_CLOSED},
        {3, 0x04, 0x0, IDS_SAFETY_INPUT1_OPEN}, // above 2 as 2
        {1, 0x0F, 0x0, IDS_SAFETY_BOTH_OPEN},   // level 1: the input bits only
        {1, 0x00, 0x1, IDS_SAFETY_BOTH_CLOSED}, {1, 0x00, 0x8, IDS_SAFETY_BOTH_CLOSED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafetyStateString(c.nLevel, c.nSafety, c.nInputs), c.nString)
            << int(c.nLevel) << " " << int(c.nSafety) << " " << int(c.nInputs);
}

TEST_F(IoDataPages, SafetyTextsOfSafetyOtherAndAbsentSlaves)
{
    for (unsigned n : {1u, 2u, 3u})
        Present(n);
    Codes(1, 0x0B, 0xFF); // IO 0 counts as IO 7
    Codes(2, 0x7B, 0xFF);
    Codes(3, 0x7A, 0xFF); // ID 0xA: not a safety slave
    poll->m_abIoSafetyReply[3 + 1] = 0x04;
    poll->m_abIoSafetyReply[3 + 2] = 0x0F;
    Digital(1, 0x01);
    EXPECT_EQ(SafetyStateText(*poll, 1, 2), "'10'=safety inputs 1: contact open");
    EXPECT_EQ(SafetyStateText(*poll, 2, 2), "'11'=both safety inputs: contacts closed");
    EXPECT_EQ(SafetyStateText(*poll, 1, 1), "'11'=both safety inputs: contacts closed");
    EXPECT_EQ(SafetyStateText(*poll, 3, 2), std::nullopt) << "the text stays";
    EXPECT_EQ(SafetyStateText(*poll, 4, 2), "   ");
    EXPECT_EQ(SafetyStateText(*poll, 0, 2), std::nullopt);
}

TEST(AnalogLayout, TextsWiderThanTheirRoomMoveWhatFollowsThem)
{
    struct Case
    {
        const char* what;
        SAnalogTextWidths widths;
        int nDisplayX, nChannelX, nChannelWidth, nChannelPitch;
    } cases[] = {
        // Texts that fit keep the page's own offsets.
        {"narrow", {14, 9, 30}, 20, 12, 36, 38},
        {"just fitting", {14, 11, 35}, 20, 12, 36, 38},
        // Each one pixel too wide moves what follows it by one.
        {"address", {15, 9, 30}, 21, 12, 36, 38},
        {"letter", {14, 12, 30}, 20, 13, 36, 38},
        {"number", {14, 9, 36}, 20, 12, 37, 39},
        {"all wide", {24, 16, 45}, 30, 17, 46, 48},
    };
    for (const Case& c : cases)
    {
        const SAnalogLayout l = AnalogLayout(c.widths);
        EXPECT_EQ(l.nDisplayX, c.nDisplayX) << c.what;
        EXPECT_EQ(l.nChannelX, c.nChannelX) << c.what;
        EXPECT_EQ(l.nChannelWidth, c.nChannelWidth) << c.what;
        EXPECT_EQ(l.nChannelPitch, c.nChannelPitch) << c.what;
        // Nothing runs into what follows it.
        EXPECT_LE(l.nAddressLeft + c.widths.nAddress + ANALOG_TEXT_GAP, l.nDisplayX + l.nLetterLeft)
            << c.what;
        EXPECT_LE(l.nLetterLeft + c.widths.nLetter + ANALOG_TEXT_GAP, l.nChannelX) << c.what;
        EXPECT_LE(c.widths.nValue + ANALOG_TEXT_GAP, l.nChannelPitch) << c.what;
        EXPECT_GE(l.nAddressWidth, std::max(18, c.widths.nAddress)) << c.what;
        EXPECT_GE(l.nLetterWidth, std::max(12, c.widths.nLetter)) << c.what;
    }
    // Four columns: the template's width while they fit it, else wider.
    const SAnalogLayout part = AnalogLayout({});
    EXPECT_EQ(part.Extent(), 182);
    EXPECT_EQ(AnalogPageWidth(part, 800), 800);
    const SAnalogLayout wide = AnalogLayout({24, 16, 45});
    EXPECT_EQ(AnalogPageWidth(wide, 744), 4 * (wide.Extent() + ANALOG_TEXT_GAP + 1) + 10);
}
