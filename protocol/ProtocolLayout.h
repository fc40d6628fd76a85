#pragma once
// Where the test protocol's pages put things, without any window: the page
// units, the positions of the long screen page and of the printed pages'
// common frame, the two pictures' rectangles, the rectangles of the editable
// fields, the slave description tables, the five protocol fonts and how a
// printer font is fitted to its page, the page labels, and the wrapping of a
// text to a width.
//
// Every position is a sum of separately truncated terms of the page's width
// W and height H in device units: xk = trunc(W * k / 500) and
// yk = trunc(H * k / 550). So 40 x units are x30 + x10, not x40. Rectangles
// are (left, top, right, bottom) with right and bottom exclusive, as the
// drawing context takes them.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

struct SProtocolRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const SProtocolRect&) const = default;
};

class CProtocolUnits
{
  public:
    CProtocolUnits(int nWidth, int nHeight) : W(nWidth), H(nHeight) {}
    int X(int k) const { return static_cast<int>(int64_t(W) * k / 500); }
    int Y(int k) const { return static_cast<int>(int64_t(H) * k / 550); }
    // The offset of row r of a slave grid: one truncated product.
    int Row(int r) const { return static_cast<int>(int64_t(r) * 10 * H / 550); }

    int W;
    int H;
};

// The long screen page (page 0). Names are the positions in units as the
// page uses them; xNNN in x units, yNNN in y units, all in device units.
struct SScreenPageLayout
{
    int W = 0;
    int H = 0;
    // Columns.
    int x5, x9, x15, x29, x44, x102, x122, x187, x195, x199, x219, x244, x292, x312, x355, x385;
    // Rows of the header and results.
    int y5, y7, y27, y29, y45, y47, y63, y65, y107, y109, y117, y125, y133, y141, y156, y176;
    // Result lines 1 to 3.
    int yResult[3];
    // The bands.
    int y356, y573, y610, y790;
    int nBand; // P, the height of one band (217 y units)
    int y1007, y1224, y1441, y1658, y1875, y1924;
    // The signature block and the slave description rows.
    int y1877, y1889, y1899, y1478, y1695;
};
SScreenPageLayout ScreenPageLayout(int W, int H);

// The common frame of the printed pages (pages 1 to 8).
struct SPrintFrameLayout
{
    int W = 0;
    int H = 0;
    int nInset; // i, the inset of the inner boxes: x2 on all four sides
    int x30, x40, x60, x75, x130, x150, x220, x230, x250, x275, x320, x340, x380, x410;
    int y5, y13, y25, y29, y45, y47, y63, y65, y107, y109, y117, y125, y133, y141, y143, y156, y166, y176,
        y356, y362, y375, y387, y397, y401, y405, y409, y413, y417;
    // The page label's place in its box.
    int xPageLabel, yPageLabel;
    // Result lines 1 to 3 of page 1.
    int yResult[3];
};
SPrintFrameLayout PrintFrameLayout(int W, int H);

// The two pictures of the title band: 168 drawn into its rectangle, 166
// with the scaled placement.
constexpr unsigned PROTOCOL_PICTURE_EMBLEM = 168;
constexpr unsigned PROTOCOL_PICTURE_BANNER = 166;
struct SProtocolPictures
{
    SProtocolRect rcEmblem; // picture 168
    SProtocolRect rcBanner; // picture 166, before the scaled placement
};
SProtocolPictures ScreenPictures(const SScreenPageLayout& l);
SProtocolPictures PrintPictures(const SPrintFrameLayout& l);
// Where the scaled placement plays picture 166 of rc: lower (top * 1.4),
// wider (* 1.1) and flatter (* 0.8) than rc.
SProtocolRect ScaledPicturePlacement(const SProtocolRect& rc);

// The fields of the screen page and the view's array of their rectangles:
// entries 0 to 63 the slave descriptions' click rectangles, then for each
// text field 1 to 10 its click rectangle and its editor rectangle.
enum EProtocolField : uint8_t
{
    PROTOCOL_FIELD_NONE = 0,
    PROTOCOL_FIELD_FACILITY = 1,
    PROTOCOL_FIELD_DESCRIPTION = 2,
    PROTOCOL_FIELD_START_DATE = 3,
    PROTOCOL_FIELD_START_TIME = 4,
    PROTOCOL_FIELD_STOP_DATE = 5,
    PROTOCOL_FIELD_STOP_TIME = 6,
    PROTOCOL_FIELD_PLACE = 7,
    PROTOCOL_FIELD_COMPANY = 8,
    PROTOCOL_FIELD_NAME = 9,
    PROTOCOL_FIELD_SIGNATURE = 10,
    PROTOCOL_FIELD_SLAVE = 11, // 11 + n: the description of slave entry n
};
constexpr int PROTOCOL_FIELD_RECTS = 84;
using ProtocolFieldRects = std::array<SProtocolRect, PROTOCOL_FIELD_RECTS>;
constexpr int FieldClickIndex(int nField)
{
    return 64 + 2 * (nField - 1);
}
constexpr int FieldEditorIndex(int nField)
{
    return 65 + 2 * (nField - 1);
}

// Records the click and editor rectangles of the text fields 1 to 10.
void RecordTextFieldRects(const SScreenPageLayout& l, ProtocolFieldRects& arcField);
// The click rectangle of slave entry n (0 to 63): the upper 20 device units
// of its row's description cell; empty for entry 32, which is no slave.
SProtocolRect SlaveFieldRect(const SScreenPageLayout& l, int n);
// The rectangle that shades the field of slave entry n: its whole row, 26
// device units high.
SProtocolRect SlaveShadingRect(const SScreenPageLayout& l, int n);
// Records the click rectangles of every slave entry.
void RecordSlaveFieldRects(const SScreenPageLayout& l, ProtocolFieldRects& arcField);

// The shaded parts of the text fields on the screen page.
struct SScreenShading
{
    SProtocolRect rcFacility, rcDescription, rcPlace, rcCompany, rcName;
};
SScreenShading ScreenShading(const SScreenPageLayout& l);
// The text column of the facility and description values: 15 device units
// inside their editor rectangles.
inline int ScreenValueColumn(const SScreenPageLayout& l)
{
    return l.x102 + 15;
}

// The five protocol fonts F1 to F5 (kind 1 to 5).
struct SProtocolFontSpec
{
    int nHeight; // cell height in device units
    int nWeight;
};
SProtocolFontSpec ScreenFontSpec(int nKind);
// The base font of the screen page.
constexpr SProtocolFontSpec PROTOCOL_BASE_FONT{12, 400};
// A printer font's weight, its height before any fitting for a page of
// height H, and how many times the fitting text must fit across the page.
struct SPrintFontSpec
{
    int nStartHeight;
    int nWeight;
    int nTimesAcross;
};
SPrintFontSpec PrintFontSpec(int H, int nKind);
// Fits a printer font of kind nKind: from its start height down, one device
// unit at a time, until nHorzRes / the measured width of the fitting text
// (integer division) is at least its count, or the height is 1. measure
// gives the text's width for a height and a weight; a width of 0 fits.
int FitPrintFontHeight(int H, int nKind, int nHorzRes,
                       const std::function<int(int nHeight, int nWeight)>& measure);

// The face of every protocol font: the set-up's Japanese face when the
// language code (string 132) starts with 'j'.
std::string ProtocolFontFace(const std::string& strLanguageCode);

// The slave grid of the status, configuration and advanced tables: 16 rows
// in four column groups (0 to 3). Group 0 shows entry r, group 1 entry
// 16 + r, group 2 entry 32 + r, group 3 entry 48 + r; entry 32 is no slave,
// so row 0 of group 2 is empty (entry -1). Entry 0 is labelled "0 :", the
// other single or A entries "<n>A:", the B entries "<n>B:".
struct SSlaveGridCell
{
    int nEntry = -1;
    std::string strLabel;
};
SSlaveGridCell SlaveGridCell(int nGroup, int nRow);
// The row label of the consecutive-error tables, address 1 to 31.
std::string ConsecutiveRowLabel(int nAddress, bool bB);

// The two slave description tables: single and A slaves (entries 0 to 31)
// and B slaves (33 to 63). Each of their 16 rows holds two entries side by
// side, the left one of group 0 (or 2) and the right one of group 1 (or 3)
// of the slave grid, each a label and then the description's lines.
struct SDescriptionTableLayout
{
    int yHeading, yTitle, yAddress;
    int xLeftLabel, xLeftText, xRightLabel, xRightText;
};
// On the screen page: the table of single and A slaves four bands below the
// configuration codes' lines, the B slaves' table five. The rows' tops are
// those of the slave fields' rectangles.
SDescriptionTableLayout ScreenDescriptionTable(const SScreenPageLayout& l, bool bB);
// The width the screen page wraps every description to: from the left text
// column to the right edge of the left half. It depends on the width alone.
unsigned ScreenDescriptionWrapWidth(int W);
// On pages 7 and 8: the text columns two thirds of 20 x units right of the
// label columns.
SDescriptionTableLayout PrintDescriptionTable(const SPrintFrameLayout& l);
// The offset of row r below the first row line on pages 7 and 8, where h is
// the height of the text font: 10 y units plus 100/550 of a text line.
int PrintDescriptionRow(int H, int r, int h);

// The string id of the page label of a printed page ("1 of 8"); 0 for any
// other page.
unsigned PageLabelStringId(unsigned nPage);
constexpr unsigned PROTOCOL_PAGES = 8;

// A caption: its label and a colon.
inline std::string Caption(const std::string& strLabel)
{
    return strLabel + ":";
}

// Wraps a text to a width: every line is two characters shorter than the
// first prefix that measures at least nWidth (the cut falls anywhere in a
// word), lines end with CR LF. Texts of up to three characters and texts
// that hold a CR LF already come back unchanged. Characters are UTF-8 code
// points; measure gives the width of a piece of text.
std::string WrapTextToWidth(const std::string& strText, unsigned nWidth,
                            const std::function<int(const std::string&)>& measure);
// The text without CR and LF; texts of up to three characters unchanged.
std::string StripLineBreaks(const std::string& strText);
