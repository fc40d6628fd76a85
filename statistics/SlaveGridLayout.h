#pragma once
// Where the statistics pages put their controls: the slave grid of the two
// overview pages (two group boxes, four columns of 16 slave entries, the
// legend and the Clear button) and the data page's grid of output and input
// bits. Positions come from the page's client size W x H in integer
// arithmetic: vertical measures in 384ths of a height, horizontal ones in
// 558ths of the width.
//
// The rows below the grid (the overview legend and its Clear button, the
// data page's output-mode line) would end below H if the 384ths were taken
// of H itself; the vertical measures are therefore taken of the largest
// height, at most H, at which the lowest control still ends inside the page.
// The pages of other statistics windows share the metrics.
#include <cstdint>

// A control rectangle in page client coordinates; right and bottom exclusive.
struct SGridRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const SGridRect&) const = default;
};

// The measures the grids are built from.
struct SSlaveGridMetrics
{
    int nWidth = 0;  // W
    int nHeight = 0; // the height the vertical measures are taken of (<= H)
    int u = 0;       // W / 558
    int pitch = 0;   // row pitch, v(15) + v(3)
    int colW = 0;    // width of one column of the grid
    int x[4] = {};   // column origins: entries 0-15, 16-31, 32-47, 48-63
    // k 384ths of the layout height.
    int V(int k) const { return nHeight * k / 384; }
    // Left and right edges of the two group boxes.
    int GroupALeft() const { return nWidth / 2 - 4 * u - 2 * colW - 56 * u; }
    int GroupARight() const { return nWidth / 2 - 4 * u; }
    int GroupBLeft() const { return nWidth / 2 + 4 * u; }
    int GroupBRight() const { return nWidth / 2 + 4 * u + 2 * colW + 56 * u; }
    // Top of the group boxes, of the first grid row (below the headings),
    // and where the rows below the sixteenth start.
    int GroupTop() const { return V(40) - V(20); }
    int GridTop() const { return V(40) + V(15) + V(6); }
    int BelowGrid() const { return GridTop() + V(5) + 16 * pitch; }
    // The bottom of the group boxes around the 16 rows of the status grids.
    int StatusGroupBottom() const { return BelowGrid() - 4; }
};

// The metrics of a page W wide, with the vertical measures taken of nHeight.
SSlaveGridMetrics SlaveGridMetrics(int nWidth, int nHeight);

// The largest height h <= H at which the page's lowest control, as
// fnBottom(metrics of h) gives it, still ends inside the page; the bottoms
// grow with h.
template <class Bottom> int FittedGridHeight(int nWidth, int nHeight, Bottom&& fnBottom)
{
    int h = nHeight > 0 ? nHeight : 0;
    while (h > 0 && fnBottom(SlaveGridMetrics(nWidth, h)) > nHeight)
        --h;
    return h;
}

// The two group boxes from the top down to nBottom.
void PlaceSlaveGroups(const SSlaveGridMetrics& m, int nBottom, SGridRect& groupA, SGridRect& groupB);
// The status grids' column headings, over the status cells (s: a
// nineteenth of a column).
void PlaceStatusHeadings(const SSlaveGridMetrics& m, int s, SGridRect (&header)[4]);

// The overview pages' controls; entry 32 has its (empty) places too.
struct SOverviewLayout
{
    SSlaveGridMetrics m;
    int s = 0; // a nineteenth of a column
    SGridRect groupA, groupB;
    SGridRect header[4];
    SGridRect number[64];
    SGridRect status[64];
    SGridRect legendSample[4];
    SGridRect legendText[4];
    SGridRect clear;
};

// bWideClear: the button reads the short "&Clear" of the languages that get
// the wider button (see ClearButtonWide).
SOverviewLayout OverviewLayout(int nWidth, int nHeight, bool bWideClear);

// The data page's controls.
struct SDataPageLayout
{
    SSlaveGridMetrics m;
    int t = 0; // a thirteenth of a column
    SGridRect groupA, groupB;
    SGridRect outputHeading[4], inputHeading[4];
    SGridRect outputBitOrder[4], inputBitOrder[4]; // the "3 2 1 0" under the headings
    SGridRect number[64];
    SGridRect output[64];
    SGridRect input[64];
    SGridRect outputLabel, outputMode;
};

SDataPageLayout DataPageLayout(int nWidth, int nHeight);

// The Clear button of the overview pages reads string 40101 on the wider
// button when that string is not empty and the language code starts with
// 'j' or 'd'; else string 107 on the normal one.
bool ClearButtonWide(const char* pszClear, const char* pszLanguageCode);
