// The protocol pages' arithmetic without any window: positions as sums of
// separately truncated units, the field rectangles, the pictures, the
// printer font fitting, and the wrapping of a text to a width.
#include "protocol/ProtocolLayout.h"

#include <gtest/gtest.h>
#include <ostream>

std::ostream& operator<<(std::ostream& os, const SProtocolRect& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

TEST(ProtocolLayout, ScreenPagePositionsAreSumsOfSeparatelyTruncatedUnits)
{
    // The least screen page, 1000 by 1500 pixels, and an odd one where the
    // truncated terms no longer add up to the truncated sum (29 x units are
    // 70 pixels there, not trunc(29 * 1237 / 500) = 71).
    struct Case
    {
        int W, H;
        int x9, x29, x44, x102, x122, x187, x195, x199, x219, x244, x292, x312, x385;
        int y7, y27, y29, y45, y63, y107, y109, y117, y125, y133, y141, y176, y356, y573, y790;
        int yResult0, yResult2, nBand, y1875, y1877, y1899, y1924, y1478, y1695;
    };
    const Case cases[] = {
        {1000, 1500, 18,   58,   88,  204, 244, 375,  390,  398,  438,  488,  584,
         624,  770,  18,   72,   77,  120, 168, 287,  292,  313,  335,  356,  378,
         472,  958,  1543, 2128, 553, 608, 585, 5053, 5058, 5117, 5185, 3982, 4567},
        {1237, 1613, 21,   70,   107, 251, 300, 464,  482,  491,  540,  601,  721,
         770,  952,  19,   77,   82,  128, 179, 306,  311,  334,  357,  380,  403,
         504,  1026, 1654, 2282, 591, 650, 628, 5422, 5427, 5491, 5564, 4272, 4900},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.W);
        const SScreenPageLayout l = ScreenPageLayout(c.W, c.H);
        const int columns[] = {l.x9,   l.x29,  l.x44,  l.x102, l.x122, l.x187, l.x195,
                               l.x199, l.x219, l.x244, l.x292, l.x312, l.x385};
        const int expectedColumns[] = {c.x9,   c.x29,  c.x44,  c.x102, c.x122, c.x187, c.x195,
                                       c.x199, c.x219, c.x244, c.x292, c.x312, c.x385};
        for (std::size_t i = 0; i < std::size(columns); ++i)
            EXPECT_EQ(columns[i], expectedColumns[i]) << "column " << i;
        const int rows[] = {l.y7,         l.y27,   l.y29,   l.y45,   l.y63,   l.y107,  l.y109,  l.y117,
                            l.y125,       l.y133,  l.y141,  l.y176,  l.y356,  l.y573,  l.y790,  l.yResult[0],
                            l.yResult[2], l.nBand, l.y1875, l.y1877, l.y1899, l.y1924, l.y1478, l.y1695};
        const int expectedRows[] = {c.y7,    c.y27,   c.y29,   c.y45,      c.y63,      c.y107,
                                    c.y109,  c.y117,  c.y125,  c.y133,     c.y141,     c.y176,
                                    c.y356,  c.y573,  c.y790,  c.yResult0, c.yResult2, c.nBand,
                                    c.y1875, c.y1877, c.y1899, c.y1924,    c.y1478,    c.y1695};
        for (std::size_t i = 0; i < std::size(rows); ++i)
            EXPECT_EQ(rows[i], expectedRows[i]) << "row " << i;
        // The bands below 790 follow at whole bands.
        EXPECT_EQ(l.y1007, l.y573 + 2 * l.nBand);
        EXPECT_EQ(l.y1658, l.y790 + 4 * l.nBand);
    }
}

TEST(ProtocolLayout, PrintedFrameOnAnA4PageAt600Dpi)
{
    // 4960 by 7016 printer dots, scaled as the view scales them.
    const SPrintFrameLayout l = PrintFrameLayout(static_cast<int>(4960 * 1.2), static_cast<int>(7016 * 1.3));
    EXPECT_EQ(l.W, 5952);
    EXPECT_EQ(l.H, 9120);
    EXPECT_EQ(l.nInset, 23);
    const int columns[] = {l.x30,  l.x40,  l.x60,  l.x75,  l.x130, l.x150, l.x220,
                           l.x230, l.x250, l.x275, l.x320, l.x340, l.x380, l.x410};
    const int expectedColumns[] = {357,  476,  714,  892,  1546, 1784, 2618,
                                   2737, 2975, 3272, 3807, 4045, 4521, 4880};
    for (std::size_t i = 0; i < std::size(columns); ++i)
        EXPECT_EQ(columns[i], expectedColumns[i]) << "column " << i;
    const int rows[] = {l.y5,   l.y13,  l.y25,  l.y29,  l.y45,  l.y47,  l.y63,
                        l.y65,  l.y107, l.y109, l.y117, l.y125, l.y133, l.y141,
                        l.y176, l.y356, l.y362, l.y375, l.y387, l.y397, l.y417};
    const int expectedRows[] = {82,   214,  413,  479,  744,  777,  1042, 1075, 1771, 1804, 1936,
                                2069, 2201, 2334, 2912, 5882, 5981, 6196, 6394, 6559, 6889};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(rows[i], expectedRows[i]) << "row " << i;
    // The page label's y adds an x unit term; the frame stays on the page.
    EXPECT_EQ(l.xPageLabel, 4544);
    EXPECT_EQ(l.yPageLabel, 6417);
    EXPECT_EQ(l.yResult[0], 3409);
    EXPECT_EQ(l.yResult[2], 3741);
    EXPECT_LT(l.x410, 4960);
    EXPECT_LT(l.y417, 7016);
}

TEST(ProtocolLayout, PicturesOfTheTitleBand)
{
    const SProtocolPictures screen = ScreenPictures(ScreenPageLayout(1000, 1500));
    EXPECT_EQ(screen.rcEmblem, (SProtocolRect{30, 21, 102, 69})) << "three halves as wide as high";
    EXPECT_EQ(screen.rcBanner, (SProtocolRect{558, 27, 748, 63}));
    const SProtocolPictures paper = PrintPictures(PrintFrameLayout(5952, 9120));
    EXPECT_EQ(paper.rcEmblem, (SProtocolRect{476, 237, 924, 536}));
    EXPECT_EQ(paper.rcBanner, (SProtocolRect{3594, 280, 4714, 487}));
    // The scaled placement: lower, wider and flatter than its rectangle.
    EXPECT_EQ(ScaledPicturePlacement(screen.rcBanner), (SProtocolRect{558, 37, 767, 65}));
    EXPECT_EQ(ScaledPicturePlacement(paper.rcBanner), (SProtocolRect{3594, 392, 4826, 557}));
}

TEST(ProtocolLayout, FieldRectanglesOfTheScreenPage)
{
    const SScreenPageLayout l = ScreenPageLayout(1000, 1500);
    ProtocolFieldRects fields{};
    RecordTextFieldRects(l, fields);
    RecordSlaveFieldRects(l, fields);
    struct Case
    {
        int nField;
        SProtocolRect rcClick;
        SProtocolRect rcEditor;
    };
    const Case cases[] = {
        {PROTOCOL_FIELD_FACILITY, {10, 120, 770, 168}, {204, 120, 770, 168}},
        {PROTOCOL_FIELD_DESCRIPTION, {10, 168, 770, 287}, {204, 168, 770, 287}},
        {PROTOCOL_FIELD_START_DATE, {}, {18, 292, 204, 418}},
        {PROTOCOL_FIELD_STOP_TIME, {}, {584, 292, 770, 418}},
        {PROTOCOL_FIELD_PLACE, {18, 5058, 390, 5090}, {88, 5058, 390, 5117}},
        {PROTOCOL_FIELD_COMPANY, {398, 5058, 770, 5090}, {488, 5058, 770, 5117}},
        {PROTOCOL_FIELD_NAME, {18, 5117, 390, 5185}, {88, 5117, 390, 5185}},
        {PROTOCOL_FIELD_SIGNATURE, {398, 5117, 770, 5185}, {488, 5117, 770, 5185}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nField);
        EXPECT_EQ(fields[FieldClickIndex(c.nField)], c.rcClick);
        EXPECT_EQ(fields[FieldEditorIndex(c.nField)], c.rcEditor);
    }
    EXPECT_EQ(FieldEditorIndex(PROTOCOL_FIELD_SIGNATURE), PROTOCOL_FIELD_RECTS - 1);

    // Slave descriptions: the upper 20 pixels of their rows, two columns,
    // single and A slaves above the B slaves; entry 32 is no slave.
    struct Slave
    {
        int n;
        SProtocolRect rcClick;
        SProtocolRect rcShade;
    };
    const Slave slaves[] = {
        {0, {58, 3982, 390, 4002}, {58, 3982, 390, 4008}},
        {15, {58, 3982 + 409, 390, 3982 + 409 + 20}, {58, 4391, 390, 4417}},
        {16, {438, 3982, 770, 4002}, {438, 3982, 769, 4008}},
        {32, {}, {58, 4567, 390, 4593}},
        {33, {58, 4567 + 27, 390, 4567 + 47}, {58, 4594, 390, 4620}},
        {63, {438, 4567 + 409, 770, 4567 + 429}, {438, 4976, 769, 5002}},
    };
    for (const Slave& s : slaves)
    {
        SCOPED_TRACE(s.n);
        EXPECT_EQ(fields[static_cast<std::size_t>(s.n)], s.rcClick);
        EXPECT_EQ(SlaveShadingRect(l, s.n), s.rcShade);
    }

    const SScreenShading shade = ScreenShading(l);
    EXPECT_EQ(shade.rcFacility, (SProtocolRect{219, 125, 769, 145}))
        << "to one pixel short of the right edge";
    EXPECT_EQ(shade.rcDescription, (SProtocolRect{219, 173, 581, 283})) << "362 by 110 pixels";
    EXPECT_EQ(shade.rcCompany, (SProtocolRect{488, 5058, 769, 5078}));
    EXPECT_EQ(shade.rcName, (SProtocolRect{88, 5117, 390, 5137}));
}

TEST(ProtocolLayout, PrinterFontsShrinkUntilTheFittingTextGoesAcrossOftenEnough)
{
    // Start heights at H = 9120: 5.33, 10.67, 8, 6.67 and 4 y units.
    const int starts[] = {88, 176, 132, 110, 66};
    const int weights[] = {400, 400, 600, 600, 400};
    for (int k = 1; k <= 5; ++k)
    {
        EXPECT_EQ(PrintFontSpec(9120, k).nStartHeight, starts[k - 1]) << k;
        EXPECT_EQ(PrintFontSpec(9120, k).nWeight, weights[k - 1]) << k;
    }
    EXPECT_EQ(PrintFontSpec(9120, 9).nStartHeight, 88) << "another kind is made like kind 1";

    // A text ten pixels wide per pixel of height.
    auto proportional = [](int nHeight, int) { return 10 * nHeight; };
    struct Case
    {
        const char* what;
        int nKind;
        int nHorzRes;
        std::function<int(int, int)> measure;
        int nExpected;
    };
    const Case cases[] = {
        {"F1 on A4 at 600 dpi: six times across 4960 dots", 1, 4960, proportional, 82},
        {"F5 eight times across", 5, 4960, proportional, 62},
        {"wide enough from the start", 5, 100000, proportional, 66},
        {"a narrow page shrinks to height 1 at the least", 2, 20, proportional, 1},
        {"a fitting text that measures nothing fits", 3, 4960, [](int, int) { return 0; }, 132},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int nTrials = 0;
        const int h = FitPrintFontHeight(9120, c.nKind, c.nHorzRes,
                                         [&](int nHeight, int nWeight)
                                         {
                                             ++nTrials;
                                             EXPECT_EQ(nWeight, weights[c.nKind - 1]);
                                             return c.measure(nHeight, nWeight);
                                         });
        EXPECT_EQ(h, c.nExpected);
        EXPECT_EQ(nTrials, starts[c.nKind - 1] - h + 1) << "one device unit at a time";
    }
}

TEST(ProtocolLayout, WrappingCutsTwoCharactersShortOfTheFirstPrefixThatReachesTheWidth)
{
    // Ten pixels per character, whatever the character.
    auto measure = [](const std::string& s)
    {
        int n = 0;
        for (unsigned char c : s)
            n += (c & 0xC0) != 0x80;
        return 10 * n;
    };
    struct Case
    {
        const char* what;
        std::string text;
        unsigned nWidth;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", 5, ""},
        {"three characters, however narrow", "abc", 1, "abc"},
        {"a text that holds a line break", "abcdefgh\r\nij", 15, "abcdefgh\r\nij"},
        {"lines of two characters, the rest whole", "abcdefghij", 35, "ab\r\ncd\r\nef\r\nghij"},
        {"exactly as wide at three characters: one", "abcdef", 30, "a\r\nb\r\nc\r\ndef"},
        {"at least one character a line", "abcd", 5, "a\r\nb\r\nc\r\nd"},
        {"fits", "abcdefgh", 500, "abcdefgh"},
        {"the cut falls inside a word", "Sensor left", 70, "Senso\r\nr left"},
        {"characters, not bytes", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x96\x87\xE5\xAD\x97", 30,
         "\xE6\x97\xA5\r\n\xE6\x9C\xAC\r\n\xE8\xAA\x9E\xE6\x96\x87\xE5\xAD\x97"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WrapTextToWidth(c.text, c.nWidth, measure), c.expected);
    }

    EXPECT_EQ(StripLineBreaks("ab\r\ncd\r\n"), "abcd");
    EXPECT_EQ(StripLineBreaks("a\r\n"), "a\r\n") << "three characters stay as they are";
    EXPECT_EQ(StripLineBreaks(""), "");
}

TEST(ProtocolLayout, PageLabelsAndTheJapaneseFace)
{
    const unsigned ids[] = {0, 40203, 40204, 40205, 40209, 40210, 40225, 40226, 40227, 0};
    for (unsigned nPage = 0; nPage < std::size(ids); ++nPage)
        EXPECT_EQ(PageLabelStringId(nPage), ids[nPage]) << nPage;
    EXPECT_EQ(ProtocolFontFace("jp"), "IPAGothic");
    EXPECT_EQ(ProtocolFontFace("en"), "MS Sans Sherif");
    EXPECT_EQ(ProtocolFontFace(""), "MS Sans Sherif");
}
