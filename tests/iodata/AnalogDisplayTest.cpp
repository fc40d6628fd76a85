// The analog page's bars and numbers as they paint, recorded through the
// drawing context: a table of channel values in range, at the overflow and
// underflow ends, flagged and not present.
#include "iodata/ui/AnalogDisplay.h"
#include "base/StringTable.h"
#include "iodata/ui/DataAnalog.h"
#include "platform/RecordingDC.h"
#include "platform/SysColors.h"

#include <QFontMetrics>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

namespace
{
int Rgb(const QColor& c)
{
    return static_cast<int>(c.rgb() & 0xFFFFFF);
}
constexpr int GREEN = 0x00DC00, RED = 0xDC3232, WHITE = 0xFFFFFF, DARK_GREEN = 0x00B400, DARK_RED = 0x960000;

struct SPainted
{
    std::vector<pf::DrawCall> fills;
    std::vector<pf::DrawCall> lines;
};

SPainted PaintBar(CAnalogBar& bar)
{
    pf::RecordingDC dc;
    bar.Paint(dc);
    return {dc.Find("FillRect"), dc.Find("LineTo")};
}

// The columns of the lines drawn in one colour, and their vertical extent.
std::vector<int> Columns(const std::vector<pf::DrawCall>& lines, int nColour, int nTop, int nBottom)
{
    std::vector<int> xs;
    for (const pf::DrawCall& c : lines)
        if (Rgb(c.pen.color) == nColour)
        {
            EXPECT_EQ(c.device.top, nTop);
            EXPECT_EQ(c.device.bottom, nBottom);
            EXPECT_EQ(c.device.Width(), 1);
            xs.push_back(c.device.left);
        }
    return xs;
}

std::vector<int> Odd(int nFrom, int nTo)
{
    std::vector<int> xs;
    for (int x = nFrom; x < nTo; ++x)
        if (x % 2 != 0)
            xs.push_back(x);
    return xs;
}
} // namespace

TEST(AnalogDisplay, BarsForATableOfChannelValues)
{
    QWidget page;
    CAnalogBar bar;
    bar.Create(pf::Rect(100, 50, 136, 56), &page);
    ASSERT_EQ(bar.m_rcClient, pf::Rect(0, 0, 36, 6));
    const int SHADOW = Rgb(pf::GetSysColor(pf::COLOR_3DDKSHADOW));
    struct Case
    {
        const char* pszName;
        int16_t nValue;
        uint8_t bAlarm;
        std::optional<pf::Rect> bar; // the filled bar; none: the striped base only
    } cases[] = {
        {"in range", 16384, 0, pf::Rect(2, 1, 17, 5)},
        {"in range, negative", -16384, 0, pf::Rect(2, 1, 17, 5)},
        {"flagged", 16384, 1, pf::Rect(2, 1, 17, 5)},
        {"overflow", 32767, 0, pf::Rect(2, 1, 33, 5)},
        {"underflow", -32768, 0, pf::Rect(2, 1, 34, 5)}, // x 2 to 33: 32 pixels
        {"zero", 0, 0, std::nullopt},
        {"too small to reach past the margin", 1, 0, std::nullopt},
        {"two pixels", 2000, 1, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        bar.SetActive(1);
        bar.SetAlarm(c.bAlarm);
        bar.SetValue(c.nValue);
        const SPainted p = PaintBar(bar);
        ASSERT_EQ(p.fills.size(), c.bar ? 2u : 1u);
        EXPECT_EQ(p.fills[0].device, pf::Rect(0, 0, 36, 6));
        EXPECT_EQ(p.fills[0].args.back(), c.bAlarm ? RED : SHADOW);
        EXPECT_EQ(Columns(p.lines, WHITE, 0, 6), Odd(0, 36)) << "the base stripes";
        if (c.bar)
        {
            EXPECT_EQ(p.fills[1].device, *c.bar);
            EXPECT_EQ(p.fills[1].args.back(), c.bAlarm ? RED : GREEN);
            EXPECT_EQ(Columns(p.lines, c.bAlarm ? DARK_RED : DARK_GREEN, 1, 5),
                      Odd(c.bar->left, c.bar->right));
        }
        // Nothing reaches outside the client or runs backwards.
        for (const pf::DrawCall& f : p.fills)
        {
            EXPECT_LE(f.args[0], f.args[2]);
            EXPECT_LE(f.args[1], f.args[3]);
            EXPECT_LE(f.device.right, 36);
        }
    }
}

TEST(AnalogDisplay, AChannelNotPresentIsClearedOnceAndThenLeftAlone)
{
    QWidget page;
    CAnalogBar bar;
    bar.Create(pf::Rect(0, 0, 36, 6), &page);
    // Never active: nothing to clear.
    EXPECT_TRUE(PaintBar(bar).fills.empty());
    bar.SetActive(1);
    bar.SetValue(-32768);
    EXPECT_EQ(PaintBar(bar).fills.size(), 2u);
    bar.SetActive(0);
    SPainted p = PaintBar(bar);
    ASSERT_EQ(p.fills.size(), 1u);
    EXPECT_EQ(p.fills[0].device, pf::Rect(0, 0, 36, 6));
    EXPECT_EQ(p.fills[0].args.back(), Rgb(pf::GetSysColor(pf::COLOR_BTNFACE)));
    EXPECT_TRUE(p.lines.empty());
    p = PaintBar(bar);
    EXPECT_TRUE(p.fills.empty() && p.lines.empty()) << "repeated paints while inactive draw nothing";
}

TEST(AnalogDisplay, NumbersAreLeftAlignedCutToSixCharactersAndOnlyWhileActive)
{
    QWidget page;
    CAnalogValueText text;
    text.Create(pf::Rect(0, 6, 36, 17), &page);
    struct Case
    {
        int16_t nValue;
        uint8_t bActive;
        const char* pszShown; // null: blanks only
    } cases[] = {
        {-32768, 1, "-32768"},
        {32767, 1, "32767 "},
        {0, 1, "0     "},
        {-5, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nValue);
        text.SetText(std::to_string(c.nValue));
        text.SetActive(c.bActive);
        pf::RecordingDC dc;
        text.Paint(dc);
        const std::vector<pf::DrawCall> outs = dc.Find("TextOut");
        ASSERT_EQ(outs.size(), c.pszShown ? 2u : 1u);
        // Blanks on the face colour over the last number.
        EXPECT_EQ(outs[0].text, std::string(11, ' '));
        EXPECT_GE(outs[0].device.right, outs.back().device.right);
        EXPECT_EQ(Rgb(outs[0].bkColor), Rgb(pf::GetSysColor(pf::COLOR_BTNFACE)));
        EXPECT_LE(outs[0].font.Height(), 14);
        if (c.pszShown)
        {
            EXPECT_EQ(outs[1].text, c.pszShown);
            EXPECT_EQ(outs[1].device.left, 0);
            EXPECT_LE(outs[1].device.right, 36) << "all six characters inside the control";
            EXPECT_EQ(Rgb(outs[1].textColor), 0x00001E);
        }
    }
}

TEST(AnalogDisplay, ASlaveDisplayPlacesItsChannelsAndLabel)
{
    ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
    QWidget page;
    CAnalogSlaveDisplay in, out;
    ASSERT_TRUE(in.Create(100, 40, &page, true));
    ASSERT_TRUE(out.Create(100, 59, &page, false));
    EXPECT_EQ(in.m_wndLabel.text().toStdString(), "I:");
    EXPECT_EQ(out.m_wndLabel.text().toStdString(), "O:");
    EXPECT_EQ(in.m_rcDisplay, pf::Rect(112, 40, 260, 57));
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(in.m_aChannel[k].m_rcBar, pf::Rect(112 + 38 * k, 40, 148 + 38 * k, 46));
        EXPECT_EQ(in.m_aChannel[k].m_rcText, pf::Rect(112 + 38 * k, 46, 148 + 38 * k, 57));
        EXPECT_EQ(in.m_aChannel[k].m_bar.parentWidget(), &page);
    }
    in.SetActive(1, 1, 0, 0);
    in.SetAlarm(0, 1, 0, 0);
    in.SetValues(100, -200, 300, -400);
    EXPECT_EQ(in.m_aChannel[1].m_bar.m_bAlarm, 1);
    EXPECT_EQ(in.m_aChannel[2].m_bar.m_bActive, 0);
    EXPECT_EQ(in.m_aChannel[3].m_text.m_strText, "-400   ");
    EXPECT_EQ(in.m_aChannel[3].m_bar.m_nValue, -400);
}

TEST(AnalogDisplay, OnTheAnalogPageNoLabelOrNumberRunsIntoTheNext)
{
    ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
    CDataAnalog page;
    page.resize(std::max(page.minimumWidth(), 744), 404);
    ASSERT_TRUE(page.OnInitDialog());
    // The widest of the numbers as they show, blanks left out.
    const QFontMetrics number(page.m_aInputDisplay[1].m_aChannel[0].m_text.m_font.ToQFont());
    int nWidest = 0;
    for (int v = -32768; v <= 32767; ++v)
        nWidest = std::max(nWidest, number.horizontalAdvance(QString::fromStdString(std::to_string(v))));
    // Between two numbers more than the one blank that pads each: a blank
    // alone lets them read as one ("-32768 16384").
    const int nSpace = number.horizontalAdvance(QChar(' ')) + ANALOG_TEXT_GAP;
    const QFontMetrics address(page.m_font);
    for (int k = 1; k < 32; ++k)
    {
        SCOPED_TRACE(k);
        const QRect rcAddress = page.m_awndAddress[k]->geometry();
        const int nAddressEnd = rcAddress.left() + address.horizontalAdvance(QStringLiteral("%1:").arg(k));
        for (CAnalogSlaveDisplay* d : {&page.m_aInputDisplay[k], &page.m_aOutputDisplay[k]})
        {
            const QRect rcLetter = d->m_wndLabel.geometry();
            EXPECT_LT(nAddressEnd, rcLetter.left()) << "the address runs into the letter";
            const int nLetterEnd =
                rcLetter.left() + QFontMetrics(d->m_wndLabel.font()).horizontalAdvance(d->m_wndLabel.text());
            EXPECT_LT(nLetterEnd, d->m_aChannel[0].m_rcText.left) << "the letter runs into channel 0";
            for (int c = 0; c < 4; ++c)
            {
                const pf::Rect& rc = d->m_aChannel[c].m_rcText;
                EXPECT_LE(nWidest, rc.Width()) << "channel " << c;
                const int nNext =
                    c < 3 ? d->m_aChannel[c + 1].m_rcText.left
                          : (k / 8 < 3 ? page.m_awndColumnLine[k / 8 + 1]->geometry().left() : page.width());
                EXPECT_LE(rc.left + nWidest + nSpace, nNext) << "channel " << c << " runs into what follows";
                EXPECT_LE(rc.right, nNext) << "channel " << c;
            }
        }
    }
}
