#include "statistics/ConsecutiveErrorsModel.h"

#include "statistics/StatisticsStore.h"

#include <algorithm>

namespace
{
constexpr unsigned kLegendStrings[7] = {IDS_LEGEND_SLAVE_EXISTS, IDS_LEGEND_1X, IDS_LEGEND_2X, IDS_LEGEND_3X,
                                        IDS_LEGEND_4X,           IDS_LEGEND_5X, IDS_LEGEND_6X};

SGridRect Rect(int left, int top, int right, int bottom)
{
    return SGridRect{left, top, right, bottom};
}

int ClearTop(const SSlaveGridMetrics& m, bool bWide)
{
    // The wide button would run into the first legend row: it goes below it.
    return bWide ? m.BelowGrid() + 7 + m.V(20) + m.V(5) : m.BelowGrid() + m.V(15);
}

int PageBottom(const SSlaveGridMetrics& m, bool bWide)
{
    const int nGroup = m.StatusGroupBottom();
    const int nLegend = m.BelowGrid() + 5 + 30 + SLAVE_BUTTON_HEIGHT;
    const int nClear = ClearTop(m, bWide) + m.V(20) + m.V(5);
    return std::max({nGroup, nLegend, nClear});
}
} // namespace

bool ConsecutiveHasButton(unsigned nEntry)
{
    return nEntry >= 1 && nEntry < 64 && nEntry != 32;
}

unsigned SlaveButtonControlId(unsigned nEntry)
{
    return IDC_SLAVE_BUTTON_FIRST + nEntry;
}

int SlaveFromControlId(unsigned nId)
{
    if (nId < IDC_SLAVE_BUTTON_FIRST)
        return -1;
    const unsigned nEntry = nId - IDC_SLAVE_BUTTON_FIRST;
    return ConsecutiveHasButton(nEntry) ? static_cast<int>(nEntry) : -1;
}

SConsecutiveLayout ConsecutiveLayout(int nWidth, int nHeight, bool bWideClear)
{
    // As on the overview pages, the 384ths are taken of the largest height
    // at which the lowest control still ends inside the page.
    const int h = FittedGridHeight(
        nWidth, nHeight, [bWideClear](const SSlaveGridMetrics& mh) { return PageBottom(mh, bWideClear); });

    SConsecutiveLayout l;
    const SSlaveGridMetrics& m = l.m = SlaveGridMetrics(nWidth, h);
    const int s = l.s = m.colW / 19;
    const int u = m.u;

    PlaceSlaveGroups(m, m.StatusGroupBottom(), l.groupA, l.groupB);
    PlaceStatusHeadings(m, s, l.header);
    for (unsigned e = 0; e < 64; ++e)
    {
        if (!ConsecutiveHasButton(e))
            continue;
        const int x = m.x[e / 16];
        const int top = m.GridTop() + static_cast<int>(e % 16) * m.pitch;
        l.number[e] = Rect(x, top, x + 3 * s, top + m.V(15));
        const int xButton = l.number[e].right + 5;
        l.button[e] = Rect(xButton, top, xButton + SLAVE_BUTTON_WIDTH, top + SLAVE_BUTTON_HEIGHT);
    }

    const int nClearTop = ClearTop(m, bWideClear);
    const int nClearRight = bWideClear ? 90 * u + static_cast<int>((90 * u - 14 * u) * 1.2) : 90 * u;
    l.clear = Rect(14 * u, nClearTop, nClearRight, nClearTop + m.V(20) + m.V(5));

    const int y0 = m.BelowGrid() + 5;
    const int xA = 90 * u + 20;
    const int xB = static_cast<int>(2.5 * xA);
    const int xE = xB + 40 + 180 * u;
    const struct
    {
        int x, y, nLabelOffset;
    } bars[7] = {
        {xA, y0, 30},  {xB, y0, 72},       {xB, y0 + 15, 72},  {xB, y0 + 30, 72},
        {xE, y0, 120}, {xE, y0 + 15, 120}, {xE, y0 + 30, 120},
    };
    for (int j = 0; j < 7; ++j)
    {
        const int x = bars[j].x;
        const int y = bars[j].y;
        l.legendBar[j] = Rect(x, y, x + SLAVE_BUTTON_WIDTH, y + SLAVE_BUTTON_HEIGHT);
        l.legendText[j] = Rect(x + bars[j].nLabelOffset, y, x + 240, y + SLAVE_BUTTON_HEIGHT);
    }
    return l;
}

unsigned ConsecutiveLegendStringId(unsigned nBar)
{
    return nBar < 7 ? kLegendStrings[nBar] : 0;
}

SSlaveButtonFlags ConsecutiveButtonFlags(const CStatisticsStore& d, unsigned nEntry)
{
    if (nEntry >= 64)
        return {};
    const uint64_t bit = uint64_t{1} << nEntry;
    SSlaveButtonFlags f;
    f.bVisible = (d.m_nDatapresentOnceDisp & bit) != 0;
    f.bPresent = f.bVisible && (d.m_nDatapresentDisp & bit) != 0;
    return f;
}
