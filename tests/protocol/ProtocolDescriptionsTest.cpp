// The slave descriptions of the test protocol: their two tables on the
// screen page and on printed pages 7 and 8 (recording context), how the
// screen page wraps them and stores them back, and that a save, print or
// export carries the same wrapped texts whether or not the screen page was
// painted since a description changed.
#include "FullProtocol.h"
#include "PageImages.h"
#include "base/StringTable.h"
#include "platform/PrintJob.h"
#include "platform/Printing.h"
#include "platform/QtDC.h"
#include "platform/RecordingDC.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ProtocolLayout.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/ui/ProtocolRenderer.h"
#include "protocol/ui/ProtokolView.h"
#include "store/MainFrameData.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace
{
// A canvas whose client size the tests choose themselves. The renderer reads the size from here,
// so one CTestProtocol can be laid out at several window widths without a real window.
struct FakeCanvas : IProtocolCanvas
{
    // Smaller than the least screen page of 1000 by 1500, so a draw with this default gets the
    // least page; the tests that need a wider page assign a new size before drawing.
    QSize client{800, 600};
    QSize ClientSize() const override { return client; }
    void SetTotalSize(QSize) override {}
};

// The texts drawn at (x, y), in order.
std::vector<const pf::DrawCall*> At(const pf::RecordingDC& dc, int x, int y)
{
    // The arguments must equal {x, y} exactly, so a text one pixel off is not found. The pointers
    // lead into the list from dc.Calls() and hold only while that list is unchanged.
    std::vector<const pf::DrawCall*> found;
    for (const pf::DrawCall& c : dc.Calls())
        if (c.op == "TextOut" && c.args == std::vector<int>{x, y})
            found.push_back(&c);
    return found;
}

// The first call that drew exactly this text at exactly this point, or nullptr. Callers that go on
// to read the call check for null first.
const pf::DrawCall* TextAt(const pf::RecordingDC& dc, int x, int y, const std::string& text)
{
    for (const pf::DrawCall* c : At(dc, x, y))
        if (c->text == text)
            return c;
    return nullptr;
}

// Compares whole texts, not parts of them: "a1" does not count a drawn "a11", so a count of 0
// shows that no call drew that very line.
int Count(const pf::RecordingDC& dc, const std::string& text)
{
    int n = 0;
    for (const pf::DrawCall& c : dc.Calls())
        n += c.op == "TextOut" && c.text == text;
    return n;
}

// The pieces of a text between its CR LF pairs.
std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> lines;
    std::size_t nFrom = 0;
    // Each round takes the piece before the next CR LF and steps two bytes past it: "a\r\nb" gives
    // "a", then nFrom is 3.
    for (std::size_t i; (i = s.find("\r\n", nFrom)) != std::string::npos; nFrom = i + 2)
        lines.push_back(s.substr(nFrom, i - nFrom));
    // The rest is added even when it is empty, so the result has at least one piece, and a text
    // ending in CR LF gives an empty last one.
    lines.push_back(s.substr(nFrom));
    return lines;
}

// The UTF-8 code points of a text.
std::vector<std::string> Characters(const std::string& s)
{
    std::vector<std::string> chars;
    // Goes through UCS-4 because one Japanese character takes several UTF-8 bytes; cutting the
    // std::string by bytes would measure broken characters.
    for (char32_t c : QString::fromStdString(s).toUcs4())
        chars.push_back(QString::fromUcs4(&c, 1).toStdString());
    return chars;
}

// Fixture with a small, known set of descriptions and helpers that draw the screen page or one
// printed page into a recorder. A screen draw writes wrapped texts back into Protocol(), so tests
// that compare with the unwrapped text keep their own copy.
class ProtocolDescriptions : public FullProtocolTest
{
  protected:
    void SetUp() override
    {
        FullProtocolTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone; this check stops
        // here before Protocol() is used.
        ASSERT_FALSE(HasFatalFailure());
        CTestProtocol& p = Protocol();
        // A small record: a few descriptions, the rest empty.
        for (std::string& s : p.m_astrSlaveDescription)
            s.clear();
        // Entries 0 to 15 fill the left half of the A table and 16 to 31 its right half; 33 to 47
        // and 48 to 63 do the same for B. Entry 16 is therefore 16A in row 0 on the right, and
        // entry 33 is 1B in row 1 on the left.
        p.m_astrSlaveDescription[0] = "Master side";
        p.m_astrSlaveDescription[1] = "Light curtain\r\nentry";
        p.m_astrSlaveDescription[16] = "Valve 16";
        p.m_astrSlaveDescription[33] = "B one";
        p.m_astrSlaveDescription[48] = "B sixteen";
        // Filled on purpose: 32 would be row 0 on the left of the B table, where no slave stands,
        // and the tests check that this text appears nowhere.
        p.m_astrSlaveDescription[32] = "not a slave";
    }

    void DrawScreen(pf::RecordingDC& dc)
    {
        // A fresh renderer for each draw, so what one draw passes on to the next is in the
        // protocol and the canvas.
        CProtocolRenderer renderer(Protocol(), m_canvas);
        renderer.DrawProtocol(dc, false, 1, 1, 0);
    }
    // Page nPage at a 600 dpi printer's A4 resolution, as the view prints it.
    void DrawPaper(pf::RecordingDC& dc, unsigned nPage)
    {
        // Uses the same 5952 and 9120 that the layout test gives to PrintFrameLayout, so the
        // positions checked there are the ones expected on pages 7 and 8.
        CProtocolRenderer renderer(Protocol(), m_canvas);
        renderer.SetPrintHorzRes(4960);
        renderer.DrawProtocol(dc, true, 5952, 9120, nPage);
    }

    // Wrapped with the screen's F4 at the least screen width.
    static unsigned MeasureF4(const std::string& s)
    {
        // Measures with the same 96 dpi and the same font height, weight and face as the screen
        // draws, so the result can be compared directly with ScreenDescriptionWrapWidth.
        pf::RecordingDC dc(QSize(1000, 1500), 96);
        pf::Font f4(ScreenFontSpec(4).nHeight, ScreenFontSpec(4).nWeight, CProtocolRenderer::FontFace());
        dc.SelectObject(&f4);
        return static_cast<unsigned>(dc.GetTextExtent(s).width());
    }

    FakeCanvas m_canvas;
};

// The height expected for screen font 4, in which the address labels and the descriptions are
// drawn.
constexpr int kF4 = 14;
} // namespace

// Plain arithmetic, without a protocol or a recorder. When the drawing tests fail as well, a
// failure here points to the layout functions rather than to the renderer.
TEST(DescriptionLayout, ColumnsLinesAndRowPitchOfScreenAndPaper)
{
    // The least screen page and a wider one: the wrap width is the left
    // half's edge less the text column, and the rows start where the slave
    // fields' rectangles do.
    for (int W : {1000, 1437})
    {
        SCOPED_TRACE(W);
        const SScreenPageLayout l = ScreenPageLayout(W, 1500);
        EXPECT_EQ(ScreenDescriptionWrapWidth(W), static_cast<unsigned>(l.x195 - l.x29));
        for (bool bB : {false, true})
        {
            const SDescriptionTableLayout t = ScreenDescriptionTable(l, bB);
            const CProtocolUnits u(l.W, l.H);
            // Row 0 lies 10 and then 2 units below the address line, each truncated by itself: at
            // height 1500 that is 27 + 5, so 3950 becomes 3982.
            EXPECT_EQ(t.yAddress + u.Y(10) + u.Y(2), bB ? l.y1695 : l.y1478);
            EXPECT_EQ(t.xLeftText, l.x29);
            EXPECT_EQ(t.xRightText, l.x219);
            EXPECT_EQ(t.xRightLabel, l.x199);
        }
    }
    const SScreenPageLayout l = ScreenPageLayout(1000, 1500);
    const SDescriptionTableLayout a = ScreenDescriptionTable(l, false);
    EXPECT_EQ((std::vector<int>{a.yHeading, a.yTitle, a.yAddress, a.xLeftLabel, a.xLeftText, a.xRightLabel,
                                a.xRightText}),
              (std::vector<int>{3888, 3923, 3950, 18, 58, 398, 438}));
    // The B table repeats the A table 585 pixels lower at this height; the screen test uses the
    // same offset for its headings and rows.
    EXPECT_EQ(ScreenDescriptionTable(l, true).yHeading, 3888 + 585);
    // The left half ends at 390 and its text column starts at 58, which leaves 332.
    EXPECT_EQ(ScreenDescriptionWrapWidth(1000), 332u);

    // Paper: text columns at 53.3 and 243.3 units, truncated once.
    const SPrintFrameLayout f = PrintFrameLayout(5952, 9120);
    const SDescriptionTableLayout p = PrintDescriptionTable(f);
    EXPECT_EQ((std::vector<int>{p.yHeading, p.yTitle, p.yAddress, p.xLeftLabel, p.xLeftText, p.xRightLabel,
                                p.xRightText}),
              (std::vector<int>{2367, 2582, 2747, 476, 634, 2737, 2895}));
    // 10 y units plus 100/550 of a line: one truncated product per row.
    EXPECT_EQ(PrintDescriptionRow(9120, 0, 66), 0);
    EXPECT_EQ(PrintDescriptionRow(9120, 1, 66), 10 * (9120 + 660) / 550);
    EXPECT_EQ(PrintDescriptionRow(9120, 15, 66), 15 * 10 * (9120 + 660) / 550);
    // Truncating once per row matters: row 1 is 97800 / 550 = 177, and row 15 is 1467000 / 550 =
    // 2667, while fifteen steps of 177 would give only 2655 and let the rows drift upwards.
    EXPECT_NE(PrintDescriptionRow(9120, 15, 66), 15 * PrintDescriptionRow(9120, 1, 66));
}

TEST_F(ProtocolDescriptions, BothTablesOnTheScreenPageStandOnTheBackgroundTheyFind)
{
    pf::RecordingDC dc(QSize(1000, 1500), 96);
    // Not the usual white, so that the section is seen to keep what it finds.
    const QColor crFound(250, 250, 210);
    dc.SetBkColor(crFound);
    DrawScreen(dc);

    // yA is 3950 + 27 + 5, yB is yA + 585, and h is one row of 10 units, 15000 / 550 truncated to
    // 27.
    const int yA = 3982, yB = 4567, h = 10 * 1500 / 550;
    struct Expected
    {
        std::string text;
        int x, y, nFont;
    };
    // Row 15 is written as one product because the rows are truncated from the whole: 225000 / 550
    // gives 409, not 15 times 27 = 405. Rows 1 and 2 come out the same either way.
    const std::vector<Expected> cases = {
        {"Description:", 18, 3888, 18},
        {"Description:", 18, 3888 + 585, 18},
        {"Slave-", 18, 3923, 10},
        {"Slave-", 398, 3923, 10},
        {"address:", 18, 3950, 10},
        {"address:", 398, 3950 + 585, 10},
        {"0 :", 18, yA, kF4},
        {"Master side", 58, yA, kF4},
        {"1A:", 18, yA + h, kF4},
        {"Light curtain", 58, yA + h, kF4},
        {"16A:", 398, yA, kF4},
        {"Valve 16", 438, yA, kF4},
        {"31A:", 398, yA + 15 * 1500 * 10 / 550, kF4},
        {"1B:", 18, yB + h, kF4},
        {"B one", 58, yB + h, kF4},
        {"16B:", 398, yB, kF4},
        {"B sixteen", 438, yB, kF4},
        {"15B:", 18, yB + 15 * 1500 * 10 / 550, kF4},
    };
    for (const Expected& e : cases)
    {
        const pf::DrawCall* c = TextAt(dc, e.x, e.y, e.text);
        // ASSERT rather than EXPECT, because the lines below read through the pointer.
        ASSERT_NE(c, nullptr) << "\"" << e.text << "\" at " << e.x << ", " << e.y;
        EXPECT_EQ(c->font.Height(), e.nFont) << e.text;
        EXPECT_EQ(c->bkColor, crFound) << e.text;
        EXPECT_EQ(c->textColor, QColor(Qt::black)) << e.text;
        EXPECT_EQ(c->device.left, e.x) << e.text << " is left-aligned";
    }
    // The second line one F4 text height below the first.
    const pf::DrawCall* first = TextAt(dc, 58, yA + h, "Light curtain");
    // The loop above has already asserted that this text was drawn here, so the pointer is not
    // null. The line height is taken from the recorded cell, so the check does not depend on the
    // installed font's metrics.
    const int hF4 = first->runs.front().cell.Height();
    EXPECT_NE(TextAt(dc, 58, yA + h + hF4, "entry"), nullptr);

    // Entry 32 is no slave: no left cell in row 0 of the B table.
    EXPECT_TRUE(At(dc, 18, yB).empty());
    EXPECT_TRUE(At(dc, 58, yB).empty());
    EXPECT_EQ(Count(dc, "not a slave"), 0);
    EXPECT_EQ(Count(dc, "0 :"), 4) << "three grids and the first description table";
    // An empty description draws its label alone.
    EXPECT_NE(TextAt(dc, 18, yA + 2 * h, "2A:"), nullptr);
    EXPECT_TRUE(At(dc, 58, yA + 2 * h).empty());

    // The background the section found is set again at its end.
    const auto backs = dc.Find("SetBkColor");
    // Guards the index below. QColor::rgb() carries the alpha in its top byte; the mask leaves
    // 0xFAFAD2 for the colour (250, 250, 210).
    ASSERT_GE(backs.size(), 2u);
    EXPECT_EQ(backs[1].args[0], static_cast<int>(crFound.rgb() & 0xFFFFFF));
}

TEST_F(ProtocolDescriptions, PagesSevenAndEightPrintTheStoredLinesWithoutWrapping)
{
    // A long text that the screen page would wrap, never painted.
    const std::string strLong =
        "Capacitive level sensor of the glue tank, upper limit, left side of the line";
    // Entry 17 is 17A, row 1 on the right of page 7. On the screen this text would be broken; on
    // paper it has to appear as one call.
    Protocol().m_astrSlaveDescription[17] = strLong;
    const std::vector<std::string> twelve = {"a1", "a2", "a3", "a4",  "a5",  "a6",
                                             "a7", "a8", "a9", "a10", "a11", "a12"};
    std::string strTwelve;
    // The last line ends in CR LF too, so the text has an empty thirteenth piece. Entry 63 is row
    // 15 on the right of the B table, the lowest cell.
    for (const std::string& s : twelve)
        strTwelve += s + "\r\n";
    Protocol().m_astrSlaveDescription[63] = strTwelve;

    pf::RecordingDC page7(QSize(4960, 7016), 600);
    DrawPaper(page7, 7);
    pf::RecordingDC page8(QSize(4960, 7016), 600);
    DrawPaper(page8, 8);

    // Row 0 is 10 units below the address line: 9120 * 10 / 550 truncates to 165, and 2747 + 165 =
    // 2912. This label also supplies the line height for the positions below.
    const pf::DrawCall* label = TextAt(page7, 476, 2912, "0 :");
    ASSERT_NE(label, nullptr);
    const int h = label->runs.front().cell.Height();
    EXPECT_EQ(label->font.Height(), h);
    // The paper row pitch depends on the text height as well as on the page, so the expected rows
    // are computed from the height just recorded.
    auto y = [&](int r) { return 2912 + PrintDescriptionRow(9120, r, h); };
    struct Expected
    {
        const pf::RecordingDC* dc;
        std::string text;
        int x, y;
    };
    // The tenth line stands nine text heights below the first, hence y(15) + 9 * h for "a10".
    const std::vector<Expected> cases = {
        {&page7, "7 of 8", 4544, 6417},       {&page7, "Description:", 476, 2367},
        {&page7, "Slave-", 476, 2582},        {&page7, "Slave-", 2737, 2582},
        {&page7, "address:", 476, 2747},      {&page7, "address:", 2737, 2747},
        {&page7, "Master side", 634, y(0)},   {&page7, "1A:", 476, y(1)},
        {&page7, "Light curtain", 634, y(1)}, {&page7, "entry", 634, y(1) + h},
        {&page7, "16A:", 2737, y(0)},         {&page7, "Valve 16", 2895, y(0)},
        {&page7, strLong, 2895, y(1)},        {&page8, "8 of 8", 4544, 6417},
        {&page8, "Description:", 476, 2367},  {&page8, "1B:", 476, y(1)},
        {&page8, "B one", 634, y(1)},         {&page8, "16B:", 2737, y(0)},
        {&page8, "B sixteen", 2895, y(0)},    {&page8, "a1", 2895, y(15)},
        {&page8, "a10", 2895, y(15) + 9 * h},
    };
    for (const Expected& e : cases)
    {
        const pf::DrawCall* c = TextAt(*e.dc, e.x, e.y, e.text);
        ASSERT_NE(c, nullptr) << "\"" << e.text << "\" at " << e.x << ", " << e.y;
        EXPECT_EQ(c->textColor, QColor(Qt::black));
    }
    EXPECT_EQ(Count(page8, "a11"), 0) << "ten lines at the most";
    EXPECT_TRUE(At(page8, 476, y(0)).empty()) << "entry 32 is no slave";
    EXPECT_TRUE(At(page8, 634, y(0)).empty());
    EXPECT_EQ(Count(page7, "1B:"), 0);
    EXPECT_EQ(Count(page8, "1A:"), 0);
    EXPECT_EQ(Count(page8, "0 :"), 0);
    // A screen draw would have put breaks into this entry. Printing draws what is stored, so the
    // wrapping has to happen before the pages are drawn.
    EXPECT_EQ(Protocol().m_astrSlaveDescription[17], strLong) << "paper stores nothing back";
    for (const pf::RecordingDC* dc : {&page7, &page8})
    {
        EXPECT_TRUE(dc->Find("SetBkColor").empty()) << "paper sets no background";
        const auto pictures = dc->Find("PlayPicture");
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_EQ(pictures[0].text, "168");
        EXPECT_EQ(pictures[1].text, "166");
    }
}

TEST_F(ProtocolDescriptions, TheScreenPageWrapsEveryDescriptionByTheRule)
{
    CTestProtocol& p = Protocol();
    struct Case
    {
        const char* what;
        std::string text;
        bool bWrapped;
    };
    const std::string strTwelve = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12";
    // bWrapped says whether a paint may change the text. A text that already holds a CR LF stays
    // as it is, even if one of its lines is too wide; texts that fit, are empty or have at most
    // three characters stay too.
    const Case cases[] = {
        {"a long text without blanks", "Inductiveproximityswitchattheentranceoftheconveyorbeltnumberseven",
         true},
        {"long words", "Photoelectric retroreflective sensor monitoring the palletstopperposition", true},
        {"breaks already typed", "Light curtain\r\nat the entrance of the palletiser, both sides of the belt",
         false},
        {"more than ten lines", strTwelve, false},
        {"short", "Valve", false},
        {"three characters", "WWW", false},
        {"Japanese", "コンベア入口の近接スイッチ、パレットストッパーの位置と速度を監視する", true},
        {"empty", "", false},
    };
    const unsigned w = ScreenDescriptionWrapWidth(1000);
    // Eight cases over 64 entries, so each case falls on eight entries spread over both tables.
    // Entry 32 gets case 0 and is expected to be wrapped like the others.
    for (int n = 0; n < 64; ++n)
        p.m_astrSlaveDescription[n] = cases[n % std::size(cases)].text;
    // Set before the paint so that a renderer that cleared the flag while storing the wrapped
    // texts would be noticed.
    p.m_bStatisticsSaved = 1;

    pf::RecordingDC dc(QSize(1000, 1500), 96);
    DrawScreen(dc);
    EXPECT_EQ(p.m_bStatisticsSaved, 1u) << "the wrap is no change of the user's";

    for (int n = 0; n < 64; ++n)
    {
        const Case& c = cases[n % std::size(cases)];
        SCOPED_TRACE(std::string(c.what) + ", entry " + std::to_string(n));
        const std::string& strStored = p.m_astrSlaveDescription[n];
        if (!c.bWrapped)
        {
            EXPECT_EQ(strStored, c.text);
            continue;
        }
        // Each line is two characters short of the first prefix that reaches
        // the width; the last one reaches it nowhere; nothing is lost.
        const std::vector<std::string> lines = Lines(strStored);
        ASSERT_GE(lines.size(), 2u) << strStored;
        std::string strJoined;
        for (const std::string& s : lines)
            strJoined += s;
        // Wrapping may only insert CR LF pairs: blanks at a break stay, and no character is
        // dropped or doubled.
        EXPECT_EQ(strJoined, c.text);
        for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        {
            // The check needs the two characters that follow the break. The line after next is
            // added in case the next line holds just one character.
            const std::vector<std::string> next =
                Characters(lines[k + 1] + (k + 2 < lines.size() ? lines[k + 2] : ""));
            ASSERT_GE(next.size(), 2u);
            EXPECT_LT(MeasureF4(lines[k] + next[0]), w) << lines[k];
            // With one more character the line is still narrower than w, with two it reaches w.
            // The break therefore stands two characters before the end of the first prefix that is
            // too wide.
            EXPECT_GE(MeasureF4(lines[k] + next[0] + next[1]), w) << lines[k];
        }
        const std::vector<std::string> last = Characters(lines.back());
        std::string strAllButOne;
        // Writing i + 1 < size keeps an empty list from underflowing; a single character leaves an
        // empty text, which has no width to exceed w.
        for (std::size_t i = 0; i + 1 < last.size(); ++i)
            strAllButOne += last[i];
        EXPECT_LT(MeasureF4(strAllButOne), w);
        // Entry 32 is wrapped and stored with the rest but has no cell on the page, so its lines
        // are not looked for in the drawing.
        if (n != 32)
        {
            // Drawn line by line, the wrapped lines as stored.
            for (const std::string& s : lines)
                EXPECT_GE(Count(dc, s), 1) << s;
        }
    }
    // A text of ten and more lines: the first ten drawn, once per entry.
    const int nTwelves = 8; // entries 3, 11, ..., 59
    EXPECT_EQ(Count(dc, "10"), nTwelves);
    EXPECT_EQ(Count(dc, "11"), 0);
    // However narrow the column, three characters stay whole.
    pf::Font f4(kF4, 400, CProtocolRenderer::FontFace());
    dc.SelectObject(&f4);
    for (const char* s : {"W", "WW", "WWW"})
        EXPECT_EQ(CProtocolRenderer::WrapTextToWidth(dc, s, 1), s);
    // Even one W reaches a width of 1, yet each line keeps one character, so the wrapping still
    // moves forward through the text and ends.
    EXPECT_EQ(CProtocolRenderer::WrapTextToWidth(dc, "WWWW", 1), "W\r\nW\r\nW\r\nW");
}

TEST_F(ProtocolDescriptions, WrappedTextsStayAndOnlyUnbrokenOnesFollowANarrowerWindow)
{
    CTestProtocol& p = Protocol();
    // Wide enough for the wider page, too wide for the least one.
    const std::string strMedium = "Emergency stop of the palletiser, operator side, next to door 2";
    const unsigned nWidth = MeasureF4(strMedium);
    // The two ASSERTs check that the text really lies between both limits with the font in use;
    // otherwise the expectations below would say nothing about wrapping.
    ASSERT_GT(nWidth, ScreenDescriptionWrapWidth(1000));
    const int nWide = 2000;
    ASSERT_LT(nWidth, ScreenDescriptionWrapWidth(nWide) - 20);
    // Without blanks and too long for either page, so it is already broken by the wide paint and
    // shows whether the narrow one breaks it again.
    const std::string strLong = std::string(120, 'x');
    p.m_astrSlaveDescription[20] = strMedium;
    p.m_astrSlaveDescription[40] = strLong;

    m_canvas.client = QSize(nWide, 900);
    pf::RecordingDC wide(QSize(nWide, 1500), 96);
    DrawScreen(wide);
    EXPECT_EQ(p.m_astrSlaveDescription[20], strMedium) << "fits the wide page";
    // Kept to compare after the narrow paint: the breaks chosen at width 2000 must survive, though
    // the lines are then too wide for the 332 pixels of the least page.
    const std::string strLongWide = p.m_astrSlaveDescription[40];
    EXPECT_NE(strLongWide.find("\r\n"), std::string::npos);

    // A client of 800 is below the least width, so the page is laid out 1000 wide, matching the
    // recorder.
    m_canvas.client = QSize(800, 600);
    pf::RecordingDC narrow(QSize(1000, 1500), 96);
    DrawScreen(narrow);
    EXPECT_NE(p.m_astrSlaveDescription[20].find("\r\n"), std::string::npos) << "wrapped at the narrower page";
    EXPECT_EQ(p.m_astrSlaveDescription[40], strLongWide) << "broken once, never again";

    // The wrap without a paint stores exactly what the paint stored.
    CTestProtocol copy = p;
    // Both paints have left breaks in these two entries, and a broken text is not wrapped again;
    // they are put back to one line so that both ways have work to do.
    copy.m_astrSlaveDescription[20] = strMedium;
    copy.m_astrSlaveDescription[40] = strLong;
    for (int W : {1000, nWide})
    {
        // Two separate copies, because the paint stores into the protocol it draws; with a shared
        // one the second way would find the texts already wrapped.
        CTestProtocol painted = copy;
        CTestProtocol settled = copy;
        m_canvas.client = QSize(W, 900);
        pf::RecordingDC dc(QSize(W, 1500), 96);
        CProtocolRenderer(painted, m_canvas).DrawProtocol(dc, false, 1, 1, 0);
        // Takes the page width alone and needs no canvas or recorder, which is what lets a save or
        // print settle the texts without a paint.
        CProtocolRenderer::WrapSlaveDescriptions(settled, W);
        for (int n = 0; n < 64; ++n)
            EXPECT_EQ(settled.m_astrSlaveDescription[n], painted.m_astrSlaveDescription[n]) << W << " " << n;
    }
}

namespace
{
// Descriptions as a commissioning engineer types them: short ones, long ones
// the screen page wraps, some on several lines, a few left empty.
void FillRealisticDescriptions(CTestProtocol& p, bool bJapanese)
{
    // Both lists must keep eight entries for the n % 8 below. Entry 1 has to stay too long for one
    // line, because the print test looks for a break in it, and changing the English texts changes
    // the pages compared with the stored pictures.
    const char* const english[] = {
        "Light curtain, palletiser entry",
        "Inductive proximity switch at the turntable, position 90 degrees",
        "Valve island\r\n8 valves, 2 spare",
        "",
        "E-stop operator panel",
        "Photoelectric sensor pallet stopper, checked after refit",
        "Door switch 3",
        "Pressure switch\r\ncompressed air\r\nmain supply",
    };
    const char* const japanese[] = {
        "パレタイザ入口のライトカーテン",
        "ターンテーブルの近接スイッチ、九十度の位置、時計回りに回転",
        "バルブアイランド\r\n8 弁、予備 2",
        "",
        "操作盤の非常停止",
        "パレットストッパーの光電センサ、改修後に点検",
        "扉スイッチ 3",
        "圧力スイッチ\r\n圧縮空気\r\n主供給",
    };
    const char* const* texts = bJapanese ? japanese : english;
    // Entry 32 stays empty since it is no slave; by the remainder it would get text 0.
    for (int n = 0; n < 64; ++n)
        p.m_astrSlaveDescription[n] = n == 32 ? std::string() : std::string(texts[n % 8]);
}

std::map<unsigned, std::string> JapaneseStrings()
{
    std::map<unsigned, std::string> strings = JapaneseProtocolLabels();
    // insert leaves a key that is already present alone, so a label from JapaneseProtocolLabels()
    // wins over one listed here.
    strings.insert({
        {40204, "2/8"},
        {40205, "3/8"},
        {40209, "4/8"},
        {40210, "5/8"},
        {40225, "6/8"},
        {40226, "7/8"},
        {40227, "8/8"},
        {IDS_OVERVIEW, "概要"},
        {IDS_STATUS, "状態"},
        {IDS_CONFIGURATION, "構成"},
        {IDS_ADVANCED_STATISTIC, "詳細統計"},
        {IDS_MASTER_TELEGRAMS, "電文数"},
        {IDS_MISSING, "欠落"},
        {IDS_CONSECUTIVE_ERRORS, "連続エラー"},
        {IDS_SLAVE_PREFIX, "スレーブ"},
        {IDS_ADDRESS, "アドレス"},
        {IDS_SLAVE_DESCRIPTION, "スレーブの説明"},
    });
    return strings;
}
} // namespace

// For the reviewer: a realistic protocol printed whole, in English and in
// Japanese, its pages rendered as pictures into the test output.
TEST_F(ProtocolDescriptions, AFullProtocolPrintsEightPagesWithItsDescriptions)
{
    pf::AppPrinter().setPageSize(QPageSize(QPageSize::A4));
    QDir().mkpath(KORVANE_TEST_OUTPUT);
    // English goes first: the Japanese pass replaces the string table, and nothing in this loop
    // puts the English one back.
    for (bool bJapanese : {false, true})
    {
        SCOPED_TRACE(bJapanese ? "Japanese" : "English");
        if (bJapanese)
        {
            QFile f(KORVANE_SOURCE_DIR "/res/strings.txt");
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            auto table = ParseStringTable(f.readAll().toStdString());
            // Laid over the table from the file by assignment, so the numbers without a Japanese
            // text keep the file's own.
            for (const auto& [nId, text] : JapaneseStrings())
                table[nId] = text;
            SetStringTable(table);
            // Has to follow SetStringTable, so that the protocol takes its labels from the new
            // table.
            Protocol().LoadLabelTexts();
        }
        FillFullProtocol(Protocol());
        // Comes after FillFullProtocol, which sets descriptions of its own; all 64 are replaced
        // here.
        FillRealisticDescriptions(Protocol(), bJapanese);
        if (bJapanese)
        {
            SStatisticRecord& r = Protocol().m_Record;
            SetRecordText(r.Facility, "第3ライン 搬送装置");
            SetRecordText(r.Description, "東棟、電源は一つ\r\n改修後に点検");
            SetRecordText(r.Place, "横浜");
            SetRecordText(r.Company, "港湾オートメーション株式会社");
            SetRecordText(r.Name, "山田 太郎");
        }

        IProtocolHost host;
        // The view is given a size but is neither shown nor painted, so the break found in entry 1
        // after printing must come from the printing itself.
        CProtokolView view(*m_pData, host);
        view.resize(1000, 700);
        const QString strName = bJapanese ? "protocol_full_jp" : "protocol_full";
        const QString strPdf = QStringLiteral(KORVANE_TEST_OUTPUT "/") + strName + ".pdf";
        ASSERT_TRUE(pf::PrintViewToPdf(view, strPdf.toStdString()));
        // Printing wrapped the long descriptions first, without a paint.
        EXPECT_NE(Protocol().m_astrSlaveDescription[1].find("\r\n"), std::string::npos);

        if (Pdftoppm().isEmpty())
            GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: the PDF's pages were not rendered";
        QProcess render;
        render.start(Pdftoppm(),
                     {"-r", "50", "-png", strPdf, QStringLiteral(KORVANE_TEST_OUTPUT "/") + strName});
        ASSERT_TRUE(render.waitForFinished(30000));
        ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        const QStringList pngs =
            QDir(KORVANE_TEST_OUTPUT).entryList({strName + "-*.png"}, QDir::Files, QDir::Name);
        EXPECT_EQ(pngs.size(), 8);

        // Pages 7 and 8 against the pictures that were reviewed.
        if (bJapanese)
            continue;
        QTemporaryDir dir;
        QProcess small;
        // The 40 dpi must match the stored pictures: Difference returns 1.0 for images of unequal
        // size, so another resolution fails whatever the pages show.
        small.start(Pdftoppm(), {"-r", "40", "-f", "7", "-l", "8", "-png", strPdf, dir.filePath("page")});
        ASSERT_TRUE(small.waitForFinished(30000));
        const QStringList pages = QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
        // Checked before the list is indexed; sorting by name puts page 7 before page 8.
        ASSERT_EQ(pages.size(), 2);
        // A picture that cannot be loaded is a null image of another size than the page, so the
        // comparison gives 1.0 and the test fails instead of passing unseen.
        const QImage reviewed7(KORVANE_TEST_DATA "/protocol_pages/full-7.png");
        const QImage reviewed8(KORVANE_TEST_DATA "/protocol_pages/full-8.png");
        const QImage page7(dir.filePath(pages[0]));
        const QImage page8(dir.filePath(pages[1]));
        // The pages differ from each other only in their labels' letters
        // and row 0 of the B table: the limit lies below that.
        const double d7 = Difference(page7, reviewed7);
        const double d8 = Difference(page8, reviewed8);
        const double dOther = Difference(page7, reviewed8);
        std::cout << "pages 7 and 8 differ from the reviewed pictures in " << d7 * 100 << " % and "
                  << d8 * 100 << " % of their pixels, page 7 from page 8 in " << dOther * 100 << " %\n";
        // An A4 page at 40 dpi has about 331 * 468 = 154,908 pixels, so 0.0002 allows some 30 of
        // them to differ.
        EXPECT_LT(d7, 0.0002);
        EXPECT_LT(d8, 0.0002);
        // Compares two pages known to be different: they must differ in some 62 pixels or more,
        // twice the limit above, which shows that the limit is fine enough to tell them apart.
        EXPECT_GT(dOther, 0.0004) << "the comparison sees the A and B labels";
    }
}
