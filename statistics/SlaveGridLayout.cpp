#include "statistics/SlaveGridLayout.h"

#include <algorithm>

namespace
{
SGridRect Rect(int left, int top, int right, int bottom)
{
    return SGridRect{left, top, right, bottom};
}

int OverviewBottom(const SSlaveGridMetrics& m)
{
    const int nGroup = m.StatusGroupBottom();
    const int nLegend = m.BelowGrid() - 3 + 3 * (m.V(15) + 1) + m.V(15);
    const int nClear = m.BelowGrid() + m.V(15) + m.V(20) + m.V(5);
    return std::max({nGroup, nLegend, nClear});
}

int DataPageBottom(const SSlaveGridMetrics& m)
{
    const int nGroup = m.GridTop() + m.V(5) + 17 * m.pitch;
    const int nOutputLine = m.BelowGrid() + m.V(15) + 20 + m.V(15);
    return std::max(nGroup, nOutputLine);
}
} // namespace

SSlaveGridMetrics SlaveGridMetrics(int nWidth, int nHeight)
{
    SSlaveGridMetrics m;
    m.nWidth = nWidth;
    m.nHeight = nHeight;
    m.u = nWidth / 558;
    m.pitch = m.V(15) + m.V(3);
    m.colW = (nWidth / 2 - 8 * m.u) / 2 - 28 * m.u;
    const int half = nWidth / 2;
    m.x[0] = half - 46 * m.u - 2 * m.colW;
    m.x[1] = half - 18 * m.u - m.colW - 10;
    m.x[2] = half + 14 * m.u + 4;
    m.x[3] = half + 46 * m.u + m.colW - 10;
    return m;
}

void PlaceSlaveGroups(const SSlaveGridMetrics& m, int nBottom, SGridRect& groupA, SGridRect& groupB)
{
    groupA = Rect(m.GroupALeft(), m.GroupTop(), m.GroupARight(), nBottom);
    groupB = Rect(m.GroupBLeft(), m.GroupTop(), m.GroupBRight(), nBottom);
}

void PlaceStatusHeadings(const SSlaveGridMetrics& m, int s, SGridRect (&header)[4])
{
    for (int k = 0; k < 4; ++k)
        header[k] = Rect(m.x[k] + 4 * s, m.V(40), m.x[k] + 19 * s, m.V(40) + m.V(15));
}

SOverviewLayout OverviewLayout(int nWidth, int nHeight, bool bWideClear)
{
    const int h = FittedGridHeight(nWidth, nHeight, OverviewBottom);
    SOverviewLayout l;
    const SSlaveGridMetrics& m = l.m = SlaveGridMetrics(nWidth, h);
    const int s = l.s = m.colW / 19;

    PlaceSlaveGroups(m, m.StatusGroupBottom(), l.groupA, l.groupB);
    PlaceStatusHeadings(m, s, l.header);
    for (int e = 0; e < 64; ++e)
    {
        const int x = m.x[e / 16];
        const int top = m.GridTop() + (e % 16) * m.pitch;
        l.number[e] = Rect(x, top, x + 3 * s, top + m.V(15));
        l.status[e] = Rect(x + 4 * s, top, x + 19 * s, top + m.V(15));
    }
    const int y0 = m.BelowGrid() - 3;
    for (int j = 0; j < 4; ++j)
    {
        const int top = y0 + j * (m.V(15) + 1);
        l.legendSample[j] = Rect(m.x[1] + 4 * s, top, m.x[1] + 19 * s, top + m.V(15));
        l.legendText[j] = Rect(m.x[1] + 19 * s, top, m.x[3] + 19 * s, top + m.V(15));
    }
    const int u = m.u;
    const int nRight = bWideClear ? 90 * u + static_cast<int>((90 * u - 14 * u) * 1.2) : 90 * u;
    const int nClearTop = m.BelowGrid() + m.V(15);
    l.clear = Rect(14 * u, nClearTop, nRight, nClearTop + m.V(20) + m.V(5));
    return l;
}

SDataPageLayout DataPageLayout(int nWidth, int nHeight)
{
    const int h = FittedGridHeight(nWidth, nHeight, DataPageBottom);
    SDataPageLayout l;
    const SSlaveGridMetrics& m = l.m = SlaveGridMetrics(nWidth, h);
    const int t = l.t = m.colW / 13;
    const int hh = t / 2;

    PlaceSlaveGroups(m, m.GridTop() + m.V(5) + 17 * m.pitch, l.groupA, l.groupB);
    const int nOrderTop = m.V(40) + m.V(15) - 6 + m.V(6);
    for (int k = 0; k < 4; ++k)
    {
        const int x = m.x[k];
        l.outputHeading[k] = Rect(x + 2 * t + hh, m.V(40), x + 7 * t + hh, m.V(40) + m.V(15));
        l.inputHeading[k] = Rect(x + 7 * t + 2 * hh, m.V(40), x + 12 * t + 2 * hh, m.V(40) + m.V(15));
        l.outputBitOrder[k] =
            Rect(l.outputHeading[k].left, nOrderTop, l.outputHeading[k].right, nOrderTop + m.V(15));
        l.inputBitOrder[k] =
            Rect(l.inputHeading[k].left, nOrderTop, l.inputHeading[k].right, nOrderTop + m.V(15));
    }
    for (int e = 0; e < 64; ++e)
    {
        const int x = m.x[e / 16];
        // One row below the bit-order headings.
        const int top = m.GridTop() + (e % 16 + 1) * m.pitch;
        const int bottom = top + m.V(15);
        l.number[e] = Rect(x, top, x + 2 * t, bottom);
        l.output[e] = Rect(x + 2 * t + hh, top, x + 7 * t + hh, bottom);
        l.input[e] = Rect(x + 7 * t + 2 * hh, top, x + 12 * t + 2 * hh, bottom);
    }
    const int u = m.u;
    const int nLineTop = m.BelowGrid() + m.V(15) + 20;
    const int nLabelLeft = m.x[0] - 90 + 100 * u;
    l.outputLabel = Rect(nLabelLeft, nLineTop, nLabelLeft + 265 * u, nLineTop + m.V(15));
    const int nModeLeft = l.outputLabel.right + 37 * u;
    l.outputMode = Rect(nModeLeft, nLineTop, nModeLeft + 207 * u, nLineTop + m.V(15));
    return l;
}

bool ClearButtonWide(const char* pszClear, const char* pszLanguageCode)
{
    if (!pszClear || !*pszClear || !pszLanguageCode)
        return false;
    return pszLanguageCode[0] == 'j' || pszLanguageCode[0] == 'd';
}
