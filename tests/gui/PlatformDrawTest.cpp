// The drawing context's rules (edges, text anchoring, background, fonts,
// mapping, clipping) on the recording context and, for the key cases, on
// real pixels; printing a view to PDF and into the print preview; the
// scroll view's origin.
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "platform/DocView.h"
#include "platform/PrintJob.h"
#include "platform/QtDC.h"
#include "platform/RecordingDC.h"
#include "platform/ScrollView.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace pf;

namespace pf
{
// For readable failures.
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    // The operators stand in namespace pf so that gtest finds them by argument-dependent lookup
    // when an EXPECT on such a value fails. In the global namespace they could be missed and the
    // failure would show raw bytes.
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// Prints the cell through the Rect operator above, so a failed comparison of runs shows both the
// wording and the position of each run.
std::ostream& operator<<(std::ostream& os, const TextRun& r)
{
    return os << "\"" << r.text << "\" at " << r.cell;
}
} // namespace pf

namespace
{
// The colour that stands for "nothing was drawn here". The pixel tests compare against it, so a
// drawing in them must not use it, or painted pixels would count as untouched.
const QColor kGrey(128, 128, 128);

// The box of the pixels of colour c in img; empty when there are none.
Rect PixelsOf(const QImage& img, QColor c)
{
    // Starts inside out, with left and top at the far edges and right and bottom at 0, so the
    // first hit sets all four edges through min and max. Right and bottom are one past the last
    // hit, as in the recorded rectangles: a single pixel at (3, 4) gives (3, 4, 4, 5).
    Rect box(img.width(), img.height(), 0, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                box = Rect(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1));
    // Without a hit the box is still inside out, (200, 150, 0, 0) for the default image. It is
    // replaced by a plain Rect() so that callers get one fixed value for "not found".
    return box.IsEmpty() ? Rect() : box;
}

QImage GreyImage(int w = 200, int h = 150)
{
    // RGB32 carries no transparency, so a pixel read back is opaque and can be compared with == to
    // the colour it was painted in.
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage has undefined contents; without the fill the searches by colour could hit
    // leftovers.
    img.fill(kGrey);
    return img;
}

// The pixel test of PlayPicture depends on this picture's shape and colours: it looks for the
// circle's yellow in the middle and the rectangle's blue in a corner. Change them together.
const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 20">
  <rect x="0" y="0" width="30" height="20" fill="#1060c0"/>
  <circle cx="15" cy="10" r="7" fill="#ffd000"/></svg>)";
} // namespace

// One drawing call, the call it records and the pixels it covers.
TEST(RecordingDC, EachCallRecordsItsArgumentsAndWhereItDraws)
{
    // The device field is a box in device pixels with right and bottom exclusive, after origins
    // and mapping have been applied. The draw function may make several calls; the op and box are
    // compared with the last one.
    struct Case
    {
        const char* what;
        std::function<void(DC&)> draw;
        const char* op;
        Rect device;
    };
    const Case cases[] = {
        {"rectangle: right and bottom exclusive", [](DC& dc) { dc.Rectangle(Rect(10, 10, 20, 20)); },
         "Rectangle", Rect(10, 10, 20, 20)},
        {"rectangle given bottom-right first", [](DC& dc) { dc.Rectangle(Rect(20, 30, 10, 5)); }, "Rectangle",
         Rect(10, 5, 20, 30)},
        {"solid fill", [](DC& dc) { dc.FillSolidRect(Rect(0, 0, 5, 1), Qt::red); }, "FillSolidRect",
         Rect(0, 0, 5, 1)},
        {"brush fill", [](DC& dc) { dc.FillRect(Rect(1, 2, 3, 4), Brush(Qt::green)); }, "FillRect",
         Rect(1, 2, 3, 4)},
        {"frame", [](DC& dc) { dc.FrameRect(Rect(1, 2, 30, 40), Brush(Qt::black)); }, "FrameRect",
         Rect(1, 2, 30, 40)},
        {"polygon: the pixels of its points",
         [](DC& dc) {
             // The points reach from x 5 to 15 and y 5 to 12, and the pixels of the outermost
             // points count, so the box ends one further, at 16 and 13. A Rectangle with the same
             // numbers would end at 15 and 12.
             dc.Polygon({{5, 5}, {15, 5}, {10, 12}});
         },
         "Polygon", Rect(5, 5, 16, 13)},
        {"line down leaves out its end",
         [](DC& dc)
         {
             // Covers rows 0 to 9 of column 3, which gives a box one pixel wide ending at 10.
             dc.MoveTo(3, 0);
             dc.LineTo(3, 10);
         },
         "LineTo", Rect(3, 0, 4, 10)},
        {"line up leaves out its end",
         [](DC& dc)
         {
             // Drawn upwards the start row 10 is covered and row 0 is not, so the box runs from 1
             // to 11. The box therefore depends on the direction, not just on the two points.
             dc.MoveTo(3, 10);
             dc.LineTo(3, 0);
         },
         "LineTo", Rect(3, 1, 4, 11)},
        {"picture into its rectangle",
         [](DC& dc) { dc.PlayPicture(Picture::FromSvg(kSvg, "logo"), Rect(40, 10, 100, 50)); }, "PlayPicture",
         Rect(40, 10, 100, 50)},
        {"viewport origin moved as a scroll view does",
         [](DC& dc)
         {
             // The viewport origin is added to logical coordinates: 10 - 5 = 5 and 110 - 100 = 10
             // for the top left, 20 - 5 = 15 and 120 - 100 = 20 for the bottom right.
             dc.SetViewportOrg(-5, -100);
             dc.Rectangle(Rect(10, 110, 20, 120));
         },
         "Rectangle", Rect(5, 10, 15, 20)},
        {"window origin",
         [](DC& dc)
         {
             // The window origin is subtracted, the opposite sign of the viewport origin: logical
             // 100 lands on device 0.
             dc.SetWindowOrg(100, 100);
             dc.FillSolidRect(Rect(100, 100, 110, 110), Qt::red);
         },
         "FillSolidRect", Rect(0, 0, 10, 10)},
        {"anisotropic: window extent onto viewport extent",
         [](DC& dc)
         {
             // Device x is 10 + x * 200 / 100 and device y is 20 + y * 50 / 100, so the corner
             // (100, 100) lands on (210, 70).
             dc.SetMapMode(MM_ANISOTROPIC);
             dc.SetWindowExt(100, 100);
             dc.SetViewportOrg(10, 20);
             dc.SetViewportExt(200, 50);
             dc.Rectangle(Rect(0, 0, 100, 100));
         },
         "Rectangle", Rect(10, 20, 210, 70)},
        {"extents do not count in text mode",
         [](DC& dc)
         {
             // The mode is left at its default here. If the extents counted, the box would come
             // out as (0, 0, 200, 50).
             dc.SetWindowExt(100, 100);
             dc.SetViewportExt(200, 50);
             dc.Rectangle(Rect(0, 0, 100, 100));
         },
         "Rectangle", Rect(0, 0, 100, 100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh context, so an origin or mapping set by one case cannot shift the
        // next.
        RecordingDC dc;
        c.draw(dc);
        // Must be an ASSERT: back() on an empty list is undefined. It leaves the whole test, so
        // the cases after a failing one are not run.
        ASSERT_FALSE(dc.Calls().empty());
        const DrawCall& last = dc.Calls().back();
        EXPECT_EQ(last.op, c.op);
        EXPECT_EQ(last.device, c.device);
    }

    RecordingDC dc;
    dc.FillSolidRect(Rect(1, 2, 3, 4), QColor(0x12, 0x34, 0x56));
    dc.PlayPicture(Picture::FromSvg(kSvg, "logo"), Rect(0, 0, 1, 1));
    // A fill records its four edges followed by the colour packed as red, green, blue, so 0x12,
    // 0x34 and 0x56 become 0x123456.
    EXPECT_EQ(dc.Calls()[0].args, (std::vector<int>{1, 2, 3, 4, 0x123456}));
    EXPECT_EQ(dc.Calls()[1].text, "logo");
}

TEST(RecordingDC, TextIsAnchoredByItsCellAtTheTopLeftCentreOrRight)
{
    struct Case
    {
        unsigned nAlign;
        // The expected left edge is written as a fraction, nLeftFromX / nDivisor, so the test can
        // work it out in whole pixels and needs no rounding tolerance.
        int nLeftFromX; // in text widths: 0, -1/2, -1
        int nDivisor;
    };
    const Case cases[] = {{TA_LEFT | TA_TOP, 0, 1}, {TA_CENTER | TA_TOP, -1, 2}, {TA_RIGHT | TA_TOP, -1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nAlign);
        RecordingDC dc;
        // A negative height asks for the height of the characters without the internal leading, so
        // the cell is higher than 14. That is why the cell's height is compared with tmHeight and
        // not with 14.
        Font font(-14, 400, "MS Sans Sherif");
        dc.SelectObject(&font);
        dc.SetTextAlign(c.nAlign);
        dc.TextOut(200, 40, "Voltage OK");
        const QSize ext = dc.GetTextExtent("Voltage OK");
        const DrawCall call = dc.Find("TextOut").at(0);
        EXPECT_EQ(call.args, (std::vector<int>{200, 40}));
        ASSERT_EQ(call.runs.size(), 1u);
        const Rect cell = call.runs[0].cell;
        // The product is formed before the division, which truncates towards zero. A text 61 wide
        // and centred at 200 starts at 200 + -61 / 2 = 170; dividing -1 by 2 first would give 0
        // and leave the text uncentred.
        EXPECT_EQ(cell.left, 200 + c.nLeftFromX * ext.width() / c.nDivisor);
        EXPECT_EQ(cell.top, 40) << "the top of the cell, not the baseline";
        EXPECT_EQ(cell.Width(), ext.width());
        EXPECT_EQ(cell.Height(), dc.GetTextMetrics().tmHeight);
        EXPECT_EQ(call.device, cell);
    }
}

TEST(RecordingDC, ACallRecordsTheStateItDrewWith)
{
    RecordingDC dc;
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetTextColor(), QColor(Qt::black));
    EXPECT_EQ(dc.GetBkColor(), QColor(Qt::white));
    // The three texts are drawn with state changes between them. Each record has to hold the state
    // of its own moment, so the later setters must not show up in the earlier entries.
    dc.TextOut(0, 0, "a");
    dc.SetBkColor(QColor(220, 220, 220));
    dc.SetTextColor(QColor(0, 0, 30));
    dc.TextOut(0, 20, "b");
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(0, 40, "c");

    auto texts = dc.Find("TextOut");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].nBkMode, OPAQUE);
    EXPECT_EQ(texts[0].bkColor, QColor(Qt::white));
    EXPECT_EQ(texts[1].bkColor, QColor(220, 220, 220));
    EXPECT_EQ(texts[1].textColor, QColor(0, 0, 30));
    EXPECT_EQ(texts[2].nBkMode, TRANSPARENT);
    EXPECT_EQ(dc.Texts(), (std::vector<std::string>{"a", "b", "c"}));
    // Setters are recorded as calls too, with the colour as their argument: 220 is 0xDC in each of
    // the three channels.
    EXPECT_EQ(dc.Find("SetBkColor").at(0).args, (std::vector<int>{0xDCDCDC}));
}

TEST(RecordingDC, SelectionReturnsThePreviousObjectAndRestoringStateUndoesEverything)
{
    RecordingDC dc;
    Font f1(10, 400, "MS Sans Sherif");
    Font f2(20, 600, "MS Sans Sherif");
    Pen thick(PS_SOLID, 12, Qt::black);
    // The context starts with a font selected, and its pointer can be handed back later to restore
    // it. The ASSERT guards that, since the default is selected again below.
    Font* pDefault = dc.SelectObject(&f1);
    ASSERT_NE(pDefault, nullptr);
    EXPECT_EQ(dc.SelectObject(&f2), &f1);
    EXPECT_EQ(dc.SelectObject(pDefault), &f2);
    Font deleted;
    EXPECT_EQ(dc.SelectObject(&deleted), nullptr) << "a font that was never made is not selected";

    Pen* pOldPen = dc.SelectObject(&thick);
    Brush* pOldBrush = dc.SelectObject(Brush::White());
    dc.Rectangle(Rect(0, 0, 10, 10));
    EXPECT_EQ(dc.Calls().back().pen.nWidth, 12);
    EXPECT_EQ(dc.SelectObject(pOldPen), &thick);
    // Compares addresses, so it relies on Brush::White() returning the same object on each call.
    EXPECT_EQ(dc.SelectObject(pOldBrush), Brush::White());

    // The context keeps a copy: the font may go while selected.
    {
        Font temporary(30, 400, "MS Sans Sherif");
        dc.SelectObject(&temporary);
    }
    dc.TextOut(0, 0, "x");
    EXPECT_EQ(dc.Calls().back().font.Height(), 30);

    // From here six settings change, of different kinds: font, colour, alignment, mapping mode,
    // extent and clip. One RestoreDC with the returned number has to bring them back together.
    int nSaved = dc.SaveDC();
    dc.SelectObject(&f2);
    dc.SetTextColor(Qt::red);
    dc.SetTextAlign(TA_CENTER);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetViewportExt(3, 3);
    dc.IntersectClipRect(Rect(0, 0, 5, 5));
    EXPECT_TRUE(dc.RestoreDC(nSaved));
    EXPECT_EQ(dc.GetTextColor(), QColor(Qt::black));
    EXPECT_EQ(dc.GetTextAlign(), TA_LEFT | TA_TOP);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    // The clip is gone again, which leaves the whole surface: 1000 by 1500 for a context made
    // without a size.
    EXPECT_EQ(dc.GetClipBox(), Rect(0, 0, 1000, 1500));
    dc.TextOut(0, 0, "y");
    // Height 30 is the copy of the font that was destroyed above, and not f2 with its 20, so
    // saving must keep such copies as well.
    EXPECT_EQ(dc.Calls().back().font.Height(), 30);
    EXPECT_FALSE(dc.RestoreDC(-1)) << "nothing left to restore";

    // Two nested saves, with one change after each. RestoreDC(-2) goes back over both levels at
    // once; with -1 the blue background would be undone but the mode would still be TRANSPARENT.
    dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.SaveDC();
    dc.SetBkColor(Qt::blue);
    EXPECT_TRUE(dc.RestoreDC(-2));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetBkColor(), QColor(Qt::white));
}

TEST(RecordingDC, ClippingIsKeptInDeviceUnitsAndIntersects)
{
    RecordingDC dc(QSize(400, 300));
    EXPECT_EQ(dc.GetClipBox(), Rect(0, 0, 400, 300));
    dc.SetViewportOrg(0, -100);
    // Given in logical units and converted on entry: with the origin at -100, rows 110 to 150
    // become device rows 10 to 50.
    dc.IntersectClipRect(Rect(10, 110, 50, 150));
    EXPECT_EQ(dc.Calls().back().device, Rect(10, 10, 50, 50));
    dc.SetViewportOrg(0, 0); // the clip stays where it was set
    EXPECT_EQ(dc.GetClipBox(), Rect(10, 10, 50, 50));
    dc.IntersectClipRect(Rect(30, 0, 100, 20));
    // The overlap of (10, 10, 50, 50) and (30, 0, 100, 20): the larger of each left and top, the
    // smaller of each right and bottom.
    EXPECT_EQ(dc.GetClipBox(), Rect(30, 10, 50, 20));
    // This fill lies outside the clip. What counts is the clip stored with the record, which tells
    // a reader of the recording what part could have shown.
    dc.FillSolidRect(Rect(0, 0, 10, 10), Qt::red);
    EXPECT_EQ(dc.Calls().back().clip, Rect(30, 10, 50, 20));
    dc.RemoveClip();
    EXPECT_EQ(dc.GetClipBox(), Rect(0, 0, 400, 300));
}

TEST(RecordingDC, FontHeightsAreCellHeightsOrCharacterHeights)
{
    // A positive height limits the whole cell, ascent plus descent. Fonts do not come in each cell
    // height, so up to 2 less is accepted: 20 may give 18 to 20, but never 21.
    for (int nHeight : {10, 12, 14, 18, 20, 100, 168})
    {
        SCOPED_TRACE(nHeight);
        RecordingDC dc;
        Font font(nHeight, 400, "MS Sans Sherif");
        dc.SelectObject(&font);
        TextMetrics tm = dc.GetTextMetrics();
        EXPECT_LE(tm.tmHeight, nHeight) << "never higher than asked";
        EXPECT_GE(tm.tmHeight, nHeight - 2) << "the largest that fits";
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_EQ(dc.GetTextExtent("Hg").height(), tm.tmHeight);
    }
    // A negative height sets the character height, which is the cell less the internal leading.
    // This one is met exactly, and the cell must come out higher than the number asked for.
    for (int nHeight : {-12, -14, -40})
    {
        SCOPED_TRACE(nHeight);
        RecordingDC dc;
        Font font(nHeight, 400, "MS Sans Sherif");
        dc.SelectObject(&font);
        TextMetrics tm = dc.GetTextMetrics();
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -nHeight);
        EXPECT_GT(tm.tmHeight, -nHeight);
    }
    // Heavier weights are wider; the same height either way.
    RecordingDC dc;
    Font normal(20, 400, "MS Sans Sherif");
    Font bold(20, 700, "MS Sans Sherif");
    dc.SelectObject(&normal);
    QSize n = dc.GetTextExtent("Description of Facility");
    dc.SelectObject(&bold);
    QSize b = dc.GetTextExtent("Description of Facility");
    EXPECT_GT(b.width(), n.width());
    // A font under a scaling mapping is made at the device's height.
    dc.SetMapMode(MM_ANISOTROPIC);
    // Logical units are now two device pixels each, so the 20 high font is made about 40 pixels
    // high and measured back in logical units. Glyph widths do not scale exactly, hence the
    // tolerance of a tenth.
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(2, 2);
    EXPECT_NEAR(dc.GetTextExtent("Description of Facility").width(), b.width(), b.width() / 10);
    EXPECT_LE(dc.GetTextMetrics().tmHeight, 20);
}

TEST(RecordingDC, DrawTextLaysOutLinesByItsFormat)
{
    RecordingDC dc;
    Font font(14, 400, "MS Sans Sherif");
    dc.SelectObject(&font);
    // Line height and word width are measured instead of written as numbers, so the expected cells
    // hold for whichever font the machine supplies under this name.
    const int h = dc.GetTextMetrics().tmHeight;
    const int wWord = dc.GetTextExtent("Trigger").width();

    struct Case
    {
        const char* what;
        std::string text;
        Rect rc;
        unsigned nFormat;
        std::vector<TextRun> runs;
    };
    const Rect rc(10, 20, 210, 70);
    const int wLines =
        std::max(dc.GetTextExtent("alpha beta").width(), dc.GetTextExtent("gamma delta").width());
    // Just 2 wider than the wider of the two expected lines, so both fit while a third word does
    // not fit on the first line. The ASSERT below checks the latter; if it failed, the word break
    // cases would prove nothing.
    const Rect narrow(0, 0, wLines + 2, 100);
    ASSERT_GT(dc.GetTextExtent("alpha beta gamma").width(), narrow.Width());
    // Builds the expected run for one line: its width measured with the same context and font, its
    // height one line.
    auto cell = [&](const std::string& s, int left, int top)
    {
        int w = dc.GetTextExtent(s).width();
        return TextRun{s, Rect(left, top, left + w, top + h)};
    };
    const Case cases[] = {
        {"left and top", "Trigger", rc, DT_LEFT | DT_TOP | DT_SINGLELINE, {cell("Trigger", 10, 20)}},
        {"centred both ways",
         "Trigger",
         rc,
         DT_CENTER | DT_VCENTER | DT_SINGLELINE,
         {cell("Trigger", 10 + (200 - wWord) / 2, 20 + (50 - h) / 2)}},
        {"right and bottom",
         "Trigger",
         rc,
         DT_RIGHT | DT_BOTTOM | DT_SINGLELINE,
         {cell("Trigger", 210 - wWord, 70 - h)}},
        {"vertical centring needs a single line",
         "Trigger",
         rc,
         DT_CENTER | DT_VCENTER,
         {cell("Trigger", 10 + (200 - wWord) / 2, 20)}},
        {"line breaks make lines",
         "one\r\ntwo\nthree",
         rc,
         DT_LEFT,
         {cell("one", 10, 20), cell("two", 10, 20 + h), cell("three", 10, 20 + 2 * h)}},
        {"a single line ignores line breaks", "one\r\ntwo", rc, DT_SINGLELINE, {cell("onetwo", 10, 20)}},
        {"word break between words, blanks at the break dropped",
         "alpha beta  gamma delta",
         narrow,
         DT_WORDBREAK,
         {cell("alpha beta", 0, 0), cell("gamma delta", 0, h)}},
        {"a word wider than the line stays whole",
         "Supercalifragilistic x",
         Rect(0, 0, 20, 100),
         DT_WORDBREAK,
         {cell("Supercalifragilistic", 0, 0), cell("x", 0, h)}},
        {"no word break: one long line",
         "alpha beta gamma delta",
         narrow,
         DT_LEFT,
         {cell("alpha beta gamma delta", 0, 0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the records of the case before, so that at(0) below is this case's call. The
        // selected font has to survive this, since h and the widths were measured with it.
        dc.Clear();
        // A copy, because DrawText takes the rectangle by reference and may write to it.
        Rect r = c.rc;
        int nHeight = dc.DrawText(c.text, r, c.nFormat);
        EXPECT_EQ(r, c.rc) << "only DT_CALCRECT changes the rectangle";
        const DrawCall call = dc.Find("DrawText").at(0);
        EXPECT_EQ(call.runs, c.runs);
        EXPECT_EQ(call.device, c.rc);
        EXPECT_EQ(nHeight, c.runs.back().cell.bottom - c.rc.top);
    }

    // Measuring: the rectangle becomes the text's size and nothing is drawn.
    dc.Clear();
    // Starts wider and much higher than the text needs, so the measuring call has to shrink it in
    // both directions. The second measurement starts from a single pixel and has to grow while its
    // top left corner stays at (5, 5).
    Rect r = narrow;
    EXPECT_EQ(dc.DrawText("alpha beta gamma delta", r, DT_WORDBREAK | DT_CALCRECT), 2 * h);
    EXPECT_EQ(r, Rect(0, 0, wLines, 2 * h)) << "as wide as the widest line";
    EXPECT_TRUE(dc.Texts().empty());
    r = Rect(5, 5, 6, 6);
    EXPECT_EQ(dc.DrawText("Trigger", r, DT_SINGLELINE | DT_CALCRECT), h);
    EXPECT_EQ(r, Rect(5, 5, 5 + wWord, 5 + h));
}

// The painting context against the same rules, on pixels.
TEST(QtDC, EdgesAnchoringAndBackgroundOnAnImage)
{
    QImage img = GreyImage();
    // Has the same size as the image, so both contexts start with the same clip and their
    // positions can be compared directly.
    RecordingDC rec(img.size());
    {
        // The inner block ends the painter before the image is read. The context is declared after
        // the painter, so it goes first and never outlives it.
        QPainter painter(&img);
        QtDC dc(painter);
        // Runs the same calls on the painting context and on the recording one. The recorded cells
        // then serve as the expected pixel positions, so the test needs no font sizes of its own.
        for (DC* p : {static_cast<DC*>(&dc), static_cast<DC*>(&rec)})
        {
            p->SelectObject(Brush::White());
            p->Rectangle(Rect(10, 10, 20, 20));
            p->FillSolidRect(Rect(30, 10, 40, 15), Qt::red);
            Font font(-14, 400, "MS Sans Sherif");
            p->SelectObject(&font);
            // Each opaque text gets a background colour used nowhere else in the image; that is
            // how PixelsOf can find its cell afterwards.
            p->SetBkColor(Qt::blue);
            p->TextOut(50, 40, "Hg");
            p->SetTextAlign(TA_CENTER);
            p->SetBkColor(Qt::green);
            p->TextOut(150, 40, "Hg");
            p->SetBkMode(TRANSPARENT);
            p->SetTextColor(Qt::yellow);
            p->TextOut(100, 100, "Hg");
            p->SetBkMode(OPAQUE);
            // Comes last because the clip stays on for what follows. The fill covers rows 110 to
            // 149 over the full width, and only its overlap with the clip, (0, 120, 15, 150), may
            // turn cyan.
            p->IntersectClipRect(Rect(0, 120, 15, 150));
            p->FillSolidRect(Rect(0, 110, 200, 150), Qt::cyan);
        }
    }
    // Rectangle: a black outline on the outer pixels 10 to 19, white inside.
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(19, 19), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(15, 19), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(15, 15), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(20, 20), kGrey);
    EXPECT_EQ(img.pixelColor(20, 15), kGrey);
    EXPECT_EQ(img.pixelColor(9, 9), kGrey);
    EXPECT_EQ(PixelsOf(img, Qt::red), Rect(30, 10, 40, 15));

    // Opaque text: its cell is the background colour, anchored at the top
    // left (and centred on x), exactly where the recording says.
    auto texts = rec.Find("TextOut");
    ASSERT_EQ(texts.size(), 3u);
    Rect blue = PixelsOf(img, Qt::blue);
    EXPECT_EQ(blue, texts[0].runs[0].cell);
    EXPECT_EQ(blue.left, 50);
    EXPECT_EQ(blue.top, 40);
    Rect green = PixelsOf(img, Qt::green);
    EXPECT_EQ(green, texts[1].runs[0].cell);
    // The middle may be half a pixel off when the cell's width is odd, so this is not compared
    // exactly.
    EXPECT_NEAR((green.left + green.right) / 2.0, 150, 1.0);
    // Transparent: the text's own pixels only, inside its cell.
    Rect cellT = texts[2].runs[0].cell;
    int nText = 0;
    int nOutside = 0;
    for (int y = 90; y < 140; ++y)
        for (int x = 60; x < 140; ++x)
        {
            QColor c = img.pixelColor(x, y);
            // Other colours count as text, including the blended edge pixels of smoothed letters,
            // which are not pure yellow. Cyan is left out so that a failing clip is reported by
            // its own check below and not as stray text.
            if (c == kGrey || c == QColor(Qt::cyan))
                continue;
            bool bInside = x >= cellT.left && x < cellT.right && y >= cellT.top && y < cellT.bottom;
            (bInside ? nText : nOutside)++;
        }
    EXPECT_GT(nText, 10) << "the text was drawn";
    EXPECT_EQ(nOutside, 0) << "nothing beyond the text's cell";
    EXPECT_EQ(PixelsOf(img, Qt::cyan), Rect(0, 120, 15, 150)) << "the fill is clipped";
}

TEST(QtDC, LinesPolygonsThickPensAndPicturesLandWhereRecorded)
{
    QImage img = GreyImage();
    {
        QPainter painter(&img);
        QtDC dc(painter);
        Pen red(PS_SOLID, 0, Qt::red);
        dc.SelectObject(&red);
        dc.MoveTo(5, 5);
        dc.LineTo(5, 25);
        dc.MoveTo(30, 5);
        dc.LineTo(10, 5);
        // Without an outline the fill alone is visible, so the magenta box shows where the
        // polygon's own area ends.
        Pen none(PS_NULL, 0, Qt::black);
        Brush magenta(Qt::magenta);
        dc.SelectObject(&none);
        dc.SelectObject(&magenta);
        dc.Polygon({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
        Pen thick(PS_SOLID, 6, Qt::blue);
        dc.SelectObject(&thick);
        // Replaces the magenta brush selected above. With that one still selected the thick
        // rectangle would be filled and would stretch the magenta box measured below.
        dc.SelectObject(Brush::Hollow());
        dc.Rectangle(Rect(100, 20, 160, 80));
        // The 30 by 20 picture is doubled into 60 by 40 pixels, so the circle's centre (15, 10)
        // lands on (120 + 30, 100 + 20) = (150, 120), the pixel checked below.
        dc.PlayPicture(Picture::FromSvg(kSvg), Rect(120, 100, 180, 140));
        dc.PlayPicture(LoadPicture(9999), Rect(0, 100, 50, 140)); // a missing picture draws nothing
        dc.PlayPicture(Picture::FromSvg("<svg damaged"), Rect(0, 100, 50, 140));
    }
    // One box around both lines: the vertical one gives left 5 and rows 5 to 24, the horizontal
    // one its start pixel 30 and so the right edge 31.
    EXPECT_EQ(PixelsOf(img, Qt::red), Rect(5, 5, 31, 25)) << "the two lines without their end points";
    // The end point of the second line needs its own check, because the box above reaches left to
    // 5 through the first line and would not change if this pixel were red.
    EXPECT_EQ(img.pixelColor(10, 5), kGrey);
    Rect m = PixelsOf(img, Qt::magenta);
    EXPECT_NEAR(m.left, 40, 1);
    EXPECT_NEAR(m.right, 60, 1);
    Rect b = PixelsOf(img, Qt::blue);
    EXPECT_NEAR(b.left, 100 - 3, 1) << "a wide pen is centred on the outline";
    EXPECT_NEAR(b.right, 160 + 3, 1);
    EXPECT_EQ(img.pixelColor(130, 50), kGrey) << "a hollow brush fills nothing";
    EXPECT_EQ(img.pixelColor(150, 120), QColor(0xff, 0xd0, 0x00)) << "the picture's middle";
    EXPECT_EQ(img.pixelColor(121, 101), QColor(0x10, 0x60, 0xc0)) << "its corner, stretched to the rectangle";
    EXPECT_EQ(img.pixelColor(119, 120), kGrey);
    // The middle of the area given to the missing and the damaged picture.
    EXPECT_EQ(img.pixelColor(25, 120), kGrey);
}

// A sample drawing for the reviewer, in the ways the program's windows draw.
TEST(QtDC, SampleDrawingScreenshot)
{
    QImage img(520, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        QtDC dc(painter);
        Pen thin(PS_SOLID, 0, Qt::black);
        Pen thick(PS_SOLID, 4, Qt::black);
        Font title(20, 600, "MS Sans Sherif");
        Font small(10, 400, "MS Sans Sherif");
        Font body(14, 400, "MS Sans Sherif");
        Pen* pOldPen = dc.SelectObject(&thick);
        Brush* pOldBrush = dc.SelectObject(Brush::White());
        dc.Rectangle(Rect(5, 5, 515, 295));
        dc.SelectObject(&thin);
        dc.Rectangle(Rect(12, 12, 508, 50));
        Font* pOldFont = dc.SelectObject(&title);
        dc.SetTextAlign(TA_CENTER);
        dc.TextOut(260, 20, "Testprotocol");
        dc.SetTextAlign(TA_LEFT);
        // 39 by 26 keeps the picture's ratio of 3 to 2, since PlayPicture stretches to whatever
        // rectangle it gets.
        dc.PlayPicture(Picture::FromSvg(kSvg), Rect(20, 18, 59, 44));

        dc.SelectObject(&body);
        dc.FillSolidRect(Rect(20, 60, 250, 80), QColor(220, 220, 220));
        // Text is drawn opaque here, so the background has to match the bar, or the text's cell
        // would show as a white patch on it.
        dc.SetBkColor(QColor(220, 220, 220));
        dc.TextOut(22, 62, "Facility:");
        dc.SetBkColor(Qt::white);
        dc.SetTextAlign(TA_RIGHT);
        dc.TextOut(500, 62, "right-aligned 1 of 8");
        dc.SetTextAlign(TA_LEFT);
        Rect rcWrap(20, 90, 250, 160);
        dc.FrameRect(rcWrap, Brush(Qt::darkGray));
        Rect rcInside(rcWrap.left + 3, rcWrap.top + 2, rcWrap.right - 3, rcWrap.bottom - 2);
        dc.DrawText("Word-broken text inside a frame, clipped to its rectangle when it runs too long for it.",
                    rcInside, DT_WORDBREAK);
        Rect rcTab(270, 90, 500, 120);
        dc.FillSolidRect(rcTab, QColor(80, 200, 0));
        dc.SetBkColor(QColor(80, 200, 0));
        dc.DrawText("Tab centred", rcTab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);

        // Seven boxes as the slave button draws them.
        const QColor kRun[] = {Qt::white,           QColor(80, 200, 0),  QColor(160, 200, 0),
                               QColor(200, 200, 0), QColor(250, 160, 0), QColor(250, 110, 0),
                               QColor(250, 0, 0)};
        Pen shadow(PS_SOLID, 1, QColor(64, 64, 64));
        dc.SelectObject(&shadow);
        // Whole-number division: 17 pixels for each box, so the seven boxes take 119 of the 120.
        const int w = 120 / 7;
        for (int n = 0; n < 7; ++n)
        {
            // Each box is inset by 1 on both sides, which leaves 2 pixels between neighbours: the
            // first spans 271 to 286 and the second starts at 288. The fill is one pixel smaller
            // all round and keeps the outline visible.
            dc.Rectangle(Rect(270 + 1 + n * w, 140, 270 - 1 + (n + 1) * w, 152));
            dc.FillSolidRect(Rect(270 + 2 + n * w, 141, 270 - 2 + (n + 1) * w, 151), kRun[n]);
        }
        // A striped bar as the analog controls draw it.
        Rect bar(270, 170, 306, 176);
        dc.FillSolidRect(bar, QColor(64, 64, 64));
        Pen white(PS_SOLID, 1, Qt::white);
        dc.SelectObject(&white);
        // Draws the odd columns white, 271, 273 and so on up to 305. LineTo leaves out its end, so
        // passing bar.bottom stays inside the bar.
        for (int x = bar.left; x < bar.right; ++x)
            if ((x - bar.left) % 2)
            {
                dc.MoveTo(x, bar.top);
                dc.LineTo(x, bar.bottom);
            }
        Brush green(QColor(0, 220, 0));
        Rect val(bar.left + 2, bar.top + 1, bar.left + 2 + 20, bar.bottom - 1);
        dc.FillRect(val, green);
        dc.SelectObject(&thin);
        Brush grey(QColor(200, 200, 255));
        dc.SelectObject(&grey);
        dc.Polygon({{330, 200}, {400, 190}, {480, 260}, {350, 280}});
        dc.SelectObject(&small);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(20, 270, "Analyser Version 1.0  -  small font, cell height 10");

        // The pens, fonts and brushes are declared after the context and are destroyed before it,
        // so the original objects are selected again first.
        dc.SelectObject(pOldFont);
        dc.SelectObject(pOldPen);
        dc.SelectObject(pOldBrush);
    }
    SaveScreenshot(img, "platform_draw_sample.png");
}

namespace
{
// A document of three pages that logs the printing steps it is given.
class PagedView : public View
{
public:
    std::vector<std::string> log;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    unsigned nPages = 3;

    // Logged before DoPreparePrinting, so the entry is there even when the user cancels. The page
    // range is set first as well, so that it is known when that call runs.
    bool OnPreparePrinting(PrintInfo& info) override
    {
        info.SetMinPage(1);
        info.SetMaxPage(nPages);
        log.push_back(std::string("prepare") + (info.m_bPreview ? " preview" : ""));
        return DoPreparePrinting(info);
    }
    void OnBeginPrinting(DC& dc, PrintInfo& info) override
    {
        log.push_back("begin");
        // The orientation must be set before the resolution is read: the PDF test expects horzRes
        // to be the width of the turned page.
        info.m_pPrinter->setPageOrientation(orientation);
        horzRes = dc.GetDeviceCaps(HORZRES);
    }
    void OnPrint(DC& dc, PrintInfo& info) override
    {
        log.push_back("print " + std::to_string(info.m_nCurPage));
        pages.push_back({dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)});
        EXPECT_EQ(info.m_rectDraw, Rect(0, 0, pages.back().width(), pages.back().height()));
        const int W = pages.back().width();
        const int H = pages.back().height();
        // Sizes are fractions of the page, so the frame looks alike at any printer resolution: a
        // margin of 5 % and a pen of 1 % of the width. The PDF test relies on that margin when it
        // looks for the frame.
        Pen thick(PS_SOLID, W / 100, Qt::black);
        Pen* pOld = dc.SelectObject(&thick);
        dc.Rectangle(Rect(W / 20, H / 20, W - W / 20, H - H / 20));
        dc.SelectObject(pOld);
        Font font(H / 10, 700, "MS Sans Sherif");
        dc.SelectObject(&font);
        dc.SetTextAlign(TA_CENTER);
        dc.TextOut(W / 2, H / 3, "Page " + std::to_string(info.m_nCurPage));
        // The base class goes on to call OnDraw, which gives the "draw" entry after each "print"
        // entry in the expected log.
        View::OnPrint(dc, info);
    }
    void OnDraw(DC&) override { log.push_back("draw"); }
    void OnEndPrinting(DC&, PrintInfo&) override { log.push_back("end"); }

    int horzRes = 0;
    std::vector<QSize> pages;
};

// Returns an empty string when the tool is not on the search path; the caller then skips the
// rendering part.
QString Pdftoppm()
{
    return QStandardPaths::findExecutable("pdftoppm");
}
} // namespace

TEST(Printing, AThreePageDocumentGoesToAPdfWhosePagesRender)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("protocol.pdf").toStdString();
    PagedView view;
    ASSERT_TRUE(PrintViewToPdf(view, path));
    EXPECT_EQ(view.log, (std::vector<std::string>{"prepare", "begin", "print 1", "draw", "print 2", "draw",
                                                  "print 3", "draw", "end"}));
    ASSERT_EQ(view.pages.size(), 3u);
    for (const QSize& s : view.pages)
        EXPECT_GT(s.width(), s.height()) << "the orientation chosen when printing began, on every page";
    EXPECT_EQ(view.horzRes, view.pages[0].width()) << "the begin step measures the turned page";
    EXPECT_TRUE(QFile::exists(dir.filePath("protocol.pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath("protocol.pdf.part")));

    // The checks on the log, the page sizes and the file have run by now, so a machine without the
    // tool still tests those.
    if (Pdftoppm().isEmpty())
        GTEST_SKIP()
            << "pdftoppm (Debian package poppler-utils) is not installed: the PDF's pages were not rendered";
    QProcess render;
    render.start(Pdftoppm(), {"-r", "30", "-png", dir.filePath("protocol.pdf"), dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    // Sorted by name, which is page order because the tool numbers its output files; the
    // screenshots below are numbered by this position.
    QStringList pngs = QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pngs.size(), 3);
    for (int i = 0; i < pngs.size(); ++i)
    {
        QImage page(dir.filePath(pngs[i]));
        ASSERT_FALSE(page.isNull());
        EXPECT_GT(page.width(), page.height());
        // The frame's left edge is drawn: a dark column near 5 % of the width.
        int nDark = 0;
        // Scans the left tenth of the middle row. The frame's edge lies at a twentieth, so a page
        // 350 pixels wide has it near x = 17, about 3 pixels thick, and the page title higher up
        // is not in the way.
        for (int x = 0; x < page.width() / 10; ++x)
            nDark += qGray(page.pixel(x, page.height() / 2)) < 100;
        EXPECT_GT(nDark, 0) << pngs[i].toStdString();
        SaveScreenshot(page, QStringLiteral("printed_page_%1.png").arg(i + 1));
    }
}

TEST(Printing, APdfThatCannotBeWrittenFailsAndKeepsNothing)
{
    PagedView view;
    EXPECT_FALSE(PrintViewToPdf(view, "/nonexistent-folder/protocol.pdf"));
    EXPECT_FALSE(QFile::exists("/nonexistent-folder/protocol.pdf.part"));
    // The begin step has already run when the failure shows, so the end step must follow to
    // release what a view set up there. No page is printed in between.
    EXPECT_EQ(view.log, (std::vector<std::string>{"prepare", "begin", "end"}))
        << "the end step runs all the same";
}

TEST(Printing, CancellingThePrintDialogPrintsNothing)
{
    PagedView view;
    QPrinter printer(QPrinter::HighResolution);
    // Has to exist before PrintView is called, because that call does not return until the dialog
    // is closed. The driver's timer fires from the dialog's own event loop.
    ModalDriver driver({[](QWidget* w)
                        {
                            EXPECT_NE(qobject_cast<QPrintDialog*>(w), nullptr);
                            // Queued, so the dialog is closed from its event loop after this
                            // callback has returned, and not while the driver is still working
                            // with it.
                            QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
                        }});
    EXPECT_FALSE(PrintView(view, printer, false));
    // Proves that a dialog really opened; a false result alone could also come from printing that
    // failed earlier.
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(view.log, (std::vector<std::string>{"prepare"}));
}

TEST(Printing, PrintPreviewShowsEveryPageOffscreen)
{
    PagedView view;
    view.orientation = QPageLayout::Portrait;
    QPrinter printer(QPrinter::HighResolution);
    // Tells "the callback never got a count" from a preview with 0 pages.
    int nShownPages = -1;
    ModalDriver driver({[&](QWidget* w)
                        {
                            EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(w), nullptr);
                            // The pages appear some time after the dialog does, so the step is
                            // repeated. The window pointer is captured by value because the outer
                            // callback has returned when the timer fires; nShownPages may be a
                            // reference, as the test function is still waiting in PreviewView.
                            RepeatLater(
                                [&, w](bool bLast)
                                {
                                    auto* preview = w->findChild<QPrintPreviewWidget*>();
                                    // Fewer than three pages means trying again until the 10
                                    // seconds are up. On the last try the count is taken as it is
                                    // and the dialog closed, so the check after PreviewView
                                    // reports the shortfall.
                                    if (!preview || (preview->pageCount() < 3 && !bLast))
                                        return false;
                                    nShownPages = preview->pageCount();
                                    w->resize(700, 600);
                                    SaveScreenshot(w, "print_preview.png");
                                    QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
                                    return true;
                                },
                                10000);
                        }});
    PreviewView(view, printer, nullptr);
    EXPECT_EQ(nShownPages, 3);
    // A minimum and not an exact log: the test fixes how the preview begins and ends and leaves
    // open how often pages are drawn in between.
    ASSERT_GE(view.log.size(), 6u);
    EXPECT_EQ(view.log[0], "prepare preview");
    EXPECT_EQ(view.log[1], "begin");
    EXPECT_EQ(view.log[2], "print 1");
    EXPECT_EQ(view.log.back(), "end");
    ASSERT_FALSE(view.pages.empty());
    EXPECT_LT(view.pages[0].width(), view.pages[0].height());
}

namespace
{
// A long page drawn through the context, as the protocol window is.
class LongPageView : public ScrollView
{
public:
    void OnInitialUpdate() override { SetScrollSizes(MM_TEXT, QSize(385, 1924)); }
    void OnDraw(DC& dc) override
    {
        dc.SelectObject(Brush::White());
        // The bottom is exclusive, so the box's lower edge lies on row 1923, the last row of the
        // page. The test looks for it at the end of the scroll range.
        dc.Rectangle(Rect(5, 5, 385, 1924));
        for (int y = 100; y < 1924; y += 200)
            dc.TextOut(20, y, "band at " + std::to_string(y));
        // A mark at a known place on the page: scrolled down by 500, rows 510 to 530 must appear
        // at 10 to 30 in the window.
        dc.FillSolidRect(Rect(10, 510, 60, 530), Qt::red);
        origins.push_back(dc.GetViewportOrg());
    }
    std::vector<QPoint> origins;
};
} // namespace

TEST(ScrollView, DrawsThePageAtItsScrollPosition)
{
    LongPageView view;
    view.resize(400, 300);
    // Called by hand, as no framework creates the view here. It sets the page size, without which
    // there would be nothing to scroll.
    view.OnInitialUpdate();
    view.show();
    EXPECT_EQ(view.GetTotalSize(), QSize(385, 1924));
    Rect rcClient = view.GetClientRect();
    EXPECT_LT(rcClient.Width(), 400) << "room for the vertical bar";
    EXPECT_EQ(rcClient.Height(), 300) << "no horizontal bar: the page is narrower than the window";

    view.ScrollToPosition(QPoint(0, 500));
    EXPECT_EQ(view.GetScrollPosition(), QPoint(0, 500));
    // grab() paints the view at once through OnDraw, so the last entry in origins belongs to this
    // picture.
    QImage shot = view.grab().toImage();
    ASSERT_FALSE(view.origins.empty());
    EXPECT_EQ(view.origins.back(), QPoint(0, -500));
    EXPECT_EQ(PixelsOf(shot, Qt::red), Rect(10, 10, 60, 30));

    view.ScrollToPosition(QPoint(0, 5000));
    // The furthest position puts the page's end at the window's lower edge: 1924 - 300 = 1624.
    EXPECT_EQ(view.GetScrollPosition(), QPoint(0, 1924 - 300)) << "not beyond the page's end";
    shot = view.grab().toImage();
    // Window row 299 at scroll position 1624 is page row 1923, where the box has its bottom edge.
    EXPECT_EQ(shot.pixelColor(100, 299), QColor(Qt::black)) << "the page's last row, its box's bottom edge";
    SaveScreenshot(shot, "scroll_view.png");

    // A child window (an in-place editor) moves with the page; the bars stay.
    view.ScrollToPosition(QPoint(0, 500));
    QWidget child(&view);
    child.setGeometry(20, 10, 50, 20); // page position (20, 510)
    view.ScrollToPosition(QPoint(0, 700));
    // Scrolling from 500 to 700 moves the child up by 200, from 10 to -190. Back at 400 it stands
    // at 510 - 400 = 110, so the moves add up without drift.
    EXPECT_EQ(child.pos(), QPoint(20, -190));
    view.ScrollToPosition(QPoint(0, 400));
    EXPECT_EQ(child.pos(), QPoint(20, 110));
    EXPECT_EQ(view.GetClientRect(), rcClient) << "the scroll bars stay where they are";

    // The same drawing on paper is not moved.
    RecordingDC paper;
    PrintInfo info;
    // Passing a PrintInfo marks the context as one for printing, and the scroll offset of 400
    // still in force must not be applied to it. The mark is then recorded at its page position.
    view.OnPrepareDC(paper, &info);
    view.OnDraw(paper);
    EXPECT_EQ(paper.Find("FillSolidRect").at(0).device, Rect(10, 510, 60, 530));
}
