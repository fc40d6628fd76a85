#include "statistics/AdvConfLayout.h"

#include <algorithm>
#include <utility>

namespace
{
SGridRect Rect(int left, int top, int right, int bottom)
{
    return SGridRect{left, top, right, bottom};
}

// The largest height h <= H whose layout ends at or above H.
template <class Layout> int FittedHeight(int nHeight, Layout&& fnBottom)
{
    int h = std::max(nHeight, 0);
    while (h > 0 && fnBottom(h) > nHeight)
        --h;
    return h;
}

int Bottom(const SAdvancedLayout& l)
{
    return std::max({l.groupA.bottom, l.snok.bottom, l.clear.bottom, l.hold.bottom});
}

SAdvancedLayout AdvancedLayoutAt(int nWidth, int h, bool bWideClear)
{
    SAdvancedLayout l;
    const SSlaveGridMetrics& m = l.m = SlaveGridMetrics(nWidth, h);
    const int u = m.u;
    const int s = l.s = m.colW / 13;
    l.x[0] = m.x[0];
    l.x[1] = m.x[1];
    l.x[2] = nWidth / 2 + 18 * u;
    l.x[3] = m.x[3];
    const int v15 = m.V(15);
    const int nGridTop = m.V(40) + v15 + m.V(6);
    const int nBelowGrid = nGridTop + m.V(5) + 16 * m.pitch;
    const int nYB = l.nYB = nBelowGrid + v15;

    const int nGroupTop = m.V(40) - m.V(20);
    const int nGroupBottom = m.V(40) + 16 * m.pitch + v15 + m.V(6) + m.V(5);
    l.groupA = Rect(m.GroupALeft(), nGroupTop, m.GroupARight(), nGroupBottom);
    l.groupB = Rect(m.GroupBLeft(), nGroupTop, m.GroupBRight(), nGroupBottom);
    for (int k = 0; k < 4; ++k)
    {
        const int x = l.x[k];
        l.countHeader[k] = Rect(x + 4 * s, m.V(40), x + 9 * s - 1, m.V(40) + v15);
        l.missingHeader[k] = Rect(x + 10 * s, m.V(40), x + 13 * s + 22, m.V(40) + v15);
    }
    for (int e = 0; e < 64; ++e)
    {
        const int x = l.x[e / 16];
        const int top = nGridTop + (e % 16) * m.pitch;
        l.number[e] = Rect(x, top, x + 3 * s, top + v15);
        l.count[e] = Rect(x + 4 * s - 20, top, x + 9 * s - 8, top + v15);
        l.missing[e] = Rect(x + 10 * s - 10, top, x + 13 * s + 22, top + v15);
    }

    const int x0 = l.x[0];
    const int nLow = nYB + 35;
    l.snokLabel = Rect(x0 + 100 * u, nLow, x0 + 365 * u, nLow + v15);
    l.snok = Rect(x0 + 402 * u, nLow, x0 + 469 * u, nLow + v15);
    l.timeLabel = Rect(x0 + 365 * u + 100, nLow, x0 + 365 * u + 200, nLow + v15);
    const int nTimeLeft = x0 + 402 * u + 215;
    // The two values of the right-hand column are twice as wide as the
    // units give them: the measuring time would be cut at the page's font.
    const int nValueWidth = 2 * (15 + 47 * u);
    l.time = Rect(nTimeLeft, nLow, nTimeLeft + nValueWidth, nLow + v15);
    const int nCycleLabelLeft = x0 + 100 * u + 100;
    l.cycleLabel = Rect(nCycleLabelLeft, nYB, nCycleLabelLeft + 100 + 265 * u, nYB + v15);
    const int nCycleLeft = l.cycleLabel.right + 15 + 37 * u;
    l.cycle = Rect(nCycleLeft, nYB, nCycleLeft + nValueWidth, nYB + v15);
    const int nUasiLabelLeft = 79 - (20 * u + x0);
    l.uasiLabel = Rect(nUasiLabelLeft, nYB, nUasiLabelLeft + 79 + 265 * u, nYB + v15);
    const int nUasiLeft = l.uasiLabel.right + 37 * u;
    l.uasi = Rect(nUasiLeft, nYB, nUasiLeft + 47 * u, nYB + v15);

    const int nButtonHeight = m.V(20) + m.V(5);
    if (bWideClear)
    {
        const int nClearTop = nBelowGrid + 7 + nButtonHeight;
        l.clear = Rect(14 * u, nClearTop, 90 * u + static_cast<int>((90 * u - 14 * u) * 1.2),
                       nClearTop + nButtonHeight);
        l.hold = Rect(14 * u, nBelowGrid + 2, 14 * u + 80, nBelowGrid + 2 + nButtonHeight);
    }
    else
    {
        l.clear = Rect(14 * u, nYB, 90 * u, nYB + nButtonHeight);
        l.hold = Rect(100, nYB, 170, nYB + nButtonHeight);
    }
    return l;
}

SConfigLayout ConfigLayoutAt(int nWidth, int h, bool bWideClear)
{
    SConfigLayout l;
    l.nHeight = h;
    auto V = [h](int k) { return h * k / 384; };
    auto U = [nWidth](int k) { return nWidth * k / 558; };
    const int nPitch = V(18) - V(20) / 10;
    const int nRowHeight = V(15);
    const int nHeaderTop = V(40);
    const int nGridTop = nHeaderTop + nRowHeight + V(6);
    const int nGroupBottom = nGridTop + 15 * nPitch + nRowHeight + V(10);
    l.groupA = Rect(U(8), V(20), U(275), nGroupBottom);
    l.groupB = Rect(U(283), V(20), U(550), nGroupBottom);
    // Two columns in each group box, inside a margin of 8 units.
    const int nColumnWidth = (l.groupA.Width() - 2 * U(8)) / 2;
    // The fields take a column less 8 units, which part it from the next.
    const int a = l.a = (nColumnWidth - U(8)) / 19;
    int x[4];
    for (int k = 0; k < 4; ++k)
        x[k] = (k < 2 ? l.groupA.left : l.groupB.left) + U(8) + (k % 2) * nColumnWidth;
    // The label is 3a wide; each field follows after a gap of a and is 3a wide.
    auto Field = [a](int xc, int j) { return std::pair{xc + (4 + 4 * j) * a, xc + (7 + 4 * j) * a}; };
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
        {
            const auto [left, right] = Field(x[k], j);
            l.header[k][j] = Rect(left, nHeaderTop, right, nHeaderTop + nRowHeight);
        }
    for (int e = 0; e < 64; ++e)
    {
        const int xc = x[e / 16];
        const int top = nGridTop + (e % 16) * nPitch;
        l.number[e] = Rect(xc, top, xc + 3 * a, top + nRowHeight);
        for (int j = 0; j < 4; ++j)
        {
            const auto [left, right] = Field(xc, j);
            l.code[e][j] = Rect(left, top, right, top + nRowHeight);
        }
    }
    const int nClearTop = nGroupBottom + V(5);
    const int nClearWidth = bWideClear ? U(static_cast<int>(76 + 1.2 * 76)) : U(76);
    l.clear = Rect(l.groupA.left, nClearTop, l.groupA.left + nClearWidth, nClearTop + V(25));
    return l;
}
} // namespace

SAdvancedLayout AdvancedLayout(int nWidth, int nHeight, bool bWideClear)
{
    const int h =
        FittedHeight(nHeight, [=](int hh) { return Bottom(AdvancedLayoutAt(nWidth, hh, bWideClear)); });
    return AdvancedLayoutAt(nWidth, h, bWideClear);
}

SConfigLayout ConfigLayout(int nWidth, int nHeight, bool bWideClear)
{
    const int h =
        FittedHeight(nHeight, [=](int hh) { return ConfigLayoutAt(nWidth, hh, bWideClear).clear.bottom; });
    return ConfigLayoutAt(nWidth, h, bWideClear);
}
