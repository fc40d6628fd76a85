#include "statistics/SlaveGridLayout.h"

#include <algorithm>

namespace
{
// The largest height h <= H whose layout ends at or above H; the layouts'
// bottoms grow with h.
template <class Layout> int FittedHeight(int nHeight, Layout&& fnBottom)
{
    int h = std::max(nHeight, 0);
    while (h > 0 && fnBottom(h) > nHeight)
        --h;
    return h;
}

// Top of the first grid row: below the headings.
int GridTop(const SSlaveGridMetrics& m)
{
    return m.V(40) + m.V(15) + m.V(6);
}

// The rows below the grid start here.
int BelowGrid(const SSlaveGridMetrics& m)
{
    return GridTop(m) + m.V(5) + 16 * m.pitch;
}

int OverviewBottom(const SSlaveGridMetrics& m)
{
    const int nGroup = m.V(40) + 16 * m.pitch - 4 + m.V(15) + m.V(6) + m.V(5);
    const int nLegend = BelowGrid(m) - 3 + 3 * (m.V(15) + 1) + m.V(15);
    const int nClear = BelowGrid(m) + m.V(15) + m.V(20) + m.V(5);
    return std::max({nGroup, nLegend, nClear});
}

int DataPageBottom(const SSlaveGridMetrics& m)
{
    const int nGroup = GridTop(m) + m.V(5) + 17 * m.pitch;
    const int nOutputLine = BelowGrid(m) + m.V(15) + 20 + m.V(15);
    return std::max(nGroup, nOutputLine);
}

SGridRect Rect(int left, int top, int right, int bottom)
{
    return SGridRect{left, top, right, bottom};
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

SOverviewLayout OverviewLayout(int nWidth, int nHeight, bool bWideClear)
{
    const int h =
        FittedHeight(nHeight, [nWidth](int hh) { return OverviewBottom(SlaveGridMetrics(nWidth, hh)); });
    SOverviewLayout l;
    const SSlaveGridMetrics& m = l.m = SlaveGridMetrics(nWidth, h);
    const int s = l.s = m.colW / 19;

    const int nGroupTop = m.V(40) - m.V(20);
    const int nGroupBottom = m.V(40) + 16 * m.pitch - 4 + m.V(15) + m.V(6) + m.V(5);
    l.groupA = Rect(m.GroupALeft(), nGroupTop, m.GroupARight(), nGroupBottom);
    l.groupB = Rect(m.GroupBLeft(), nGroupTop, m.GroupBRight(), nGroupBottom);
    for (int k = 0; k < 4; ++k)
        l.header[k] = Rect(m.x[k] + 4 * s, m.V(40), m.x[k] + 19 * s, m.V(40) + m.V(15));
    for (int e = 0; e < 64; ++e)
    {
        const int x = m.x[e / 16];
        const int top = GridTop(m) + (e % 16) * m.pitch;
        l.number[e] = Rect(x, top, x + 3 * s, top + m.V(15));
        l.status[e] = Rect(x + 4 * s, top, x + 19 * s, top + m.V(15));
    }
    const int y0 = BelowGrid(m) - 3;
    for (int j = 0; j < 4; ++j)
    {
        const int top = y0 + j * (m.V(15) + 1);
        l.legendSample[j] = Rect(m.x[1] + 4 * s, top, m.x[1] + 19 * s, top + m.V(15));
        l.legendText[j] = Rect(m.x[1] + 19 * s, top, m.x[3] + 19 * s, top + m.V(15));
    }
    const int u = m.u;
    const int nRight = bWideClear ? 90 * u + static_cast<int>((90 * u - 14 * u) * 1.2) : 90 * u;
    const int nClearTop = BelowGrid(m) + m.V(15);
    l.clear = Rect(14 * u, nClearTop, nRight, nClearTop + m.V(20) + m.V(5));
    return l;
}

SDataPageLayout DataPageLayout(int nWidth, int nHeight)
{
    const int h =
        FittedHeight(nHeight, [nWidth](int hh) { return DataPageBottom(SlaveGridMetrics(nWidth, hh)); });
    SDataPageLayout l;
    const SSlaveGridMetrics& m = l.m = SlaveGridMetrics(nWidth, h);
    const int t = l.t = m.colW / 13;
    const int hh = t / 2;

    const int nGroupTop = m.V(40) - m.V(20);
    const int nGroupBottom = GridTop(m) + m.V(5) + 17 * m.pitch;
    l.groupA = Rect(m.GroupALeft(), nGroupTop, m.GroupARight(), nGroupBottom);
    l.groupB = Rect(m.GroupBLeft(), nGroupTop, m.GroupBRight(), nGroupBottom);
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
        const int top = GridTop(m) + (e % 16 + 1) * m.pitch;
        const int bottom = top + m.V(15);
        l.number[e] = Rect(x, top, x + 2 * t, bottom);
        l.output[e] = Rect(x + 2 * t + hh, top, x + 7 * t + hh, bottom);
        l.input[e] = Rect(x + 7 * t + 2 * hh, top, x + 12 * t + 2 * hh, bottom);
    }
    const int u = m.u;
    const int nLineTop = BelowGrid(m) + m.V(15) + 20;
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
