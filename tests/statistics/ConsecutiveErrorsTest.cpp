// The consecutive errors page without its window: where its controls go on
// the page, which control id is which slave's button, and what a button
// shows from the display lists.
#include "statistics/ConsecutiveErrorsModel.h"
#include "statistics/StatisticsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
bool Inside(const SGridRect& r, int W, int H)
{
    return r.left >= 0 && r.top >= 0 && r.right <= W && r.bottom <= H && r.left < r.right && r.top < r.bottom;
}

bool Overlap(const SGridRect& a, const SGridRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The page the statistics window gives its pages, 800 x 460: one unit of
// width, and the whole height for the 384ths.
TEST(ConsecutiveErrorsLayout, GridButtonsLegendAndClearOnTheWindowsPage)
{
    const SConsecutiveLayout l = ConsecutiveLayout(800, 460, false);
    EXPECT_EQ(l.m.nHeight, 460);
    EXPECT_EQ(l.m.u, 1);
    EXPECT_EQ(l.s, 8);

    // Buttons 120 x 12 at the label's right edge + 5, on the label's top.
    struct
    {
        unsigned e;
        SGridRect number, button;
    } const slaves[] = {
        {1, {18, 91, 42, 108}, {47, 91, 167, 103}},
        {16, {204, 71, 228, 88}, {233, 71, 353, 83}},
        {33, {418, 91, 442, 108}, {447, 91, 567, 103}}, // B slave 1
        {63, {604, 371, 628, 388}, {633, 371, 753, 383}},
    };
    for (const auto& c : slaves)
    {
        SCOPED_TRACE(c.e);
        EXPECT_EQ(l.number[c.e], c.number);
        EXPECT_EQ(l.button[c.e], c.button);
    }
    EXPECT_EQ(l.header[2], (SGridRect{450, 47, 570, 64}));
    // Entries 0 and 32 have no label and no button.
    for (unsigned e : {0u, 32u})
    {
        EXPECT_EQ(l.number[e], SGridRect{}) << e;
        EXPECT_EQ(l.button[e], SGridRect{}) << e;
    }

    // Legend: 'A' at 90u + 20, 'B' to 'D' at 2.5 times that, 'E' to 'G'
    // 40 + 180u further on, rows 15 apart below the grid.
    const SGridRect bars[7] = {{110, 401, 230, 413}, {275, 401, 395, 413}, {275, 416, 395, 428},
                               {275, 431, 395, 443}, {495, 401, 615, 413}, {495, 416, 615, 428},
                               {495, 431, 615, 443}};
    const SGridRect texts[7] = {{140, 401, 350, 413}, {347, 401, 515, 413}, {347, 416, 515, 428},
                                {347, 431, 515, 443}, {615, 401, 735, 413}, {615, 416, 735, 428},
                                {615, 431, 735, 443}};
    for (int j = 0; j < 7; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_EQ(l.legendBar[j], bars[j]);
        EXPECT_EQ(l.legendText[j], texts[j]);
    }
    EXPECT_EQ(ConsecutiveLegendStringId(0), 40058u);
    EXPECT_EQ(ConsecutiveLegendStringId(5), 40063u);
    EXPECT_EQ(ConsecutiveLegendStringId(6), 32827u);

    // "&Clear All" ends at 90u, beside the legend; the wider "&Clear" of
    // 'd' and 'j' goes below the first legend row.
    EXPECT_EQ(l.clear, (SGridRect{14, 413, 90, 441}));
    const SConsecutiveLayout wide = ConsecutiveLayout(800, 460, true);
    EXPECT_EQ(wide.clear, (SGridRect{14, 431, 181, 459}));
    EXPECT_EQ(wide.button[33], l.button[33]);
    for (const SConsecutiveLayout* p : {&l, &wide})
    {
        EXPECT_FALSE(Overlap(p->clear, p->legendBar[0]));
        EXPECT_FALSE(Overlap(p->clear, p->legendText[0]));
        EXPECT_GE(p->clear.top, p->groupA.bottom);
    }
}

TEST(ConsecutiveErrorsLayout, EverythingStaysOnTheSmallerPages)
{
    for (const auto& [W, H] : std::vector<std::pair<int, int>>{{800, 400}, {1200, 700}, {700, 384}})
    {
        for (bool bWide : {false, true})
        {
            SCOPED_TRACE(testing::Message() << W << "x" << H << (bWide ? " wide" : ""));
            const SConsecutiveLayout l = ConsecutiveLayout(W, H, bWide);
            EXPECT_LE(l.m.nHeight, H);
            std::vector<SGridRect> all = {l.groupA, l.groupB, l.clear};
            for (unsigned e = 1; e < 64; ++e)
            {
                if (e == 32)
                    continue;
                all.push_back(l.number[e]);
                all.push_back(l.button[e]);
                EXPECT_FALSE(Overlap(l.number[e], l.button[e])) << e;
                if (e % 16 != 15)
                {
                    EXPECT_LE(l.button[e].bottom, l.button[e + 1].top) << e;
                }
            }
            for (int j = 0; j < 7; ++j)
            {
                all.push_back(l.legendBar[j]);
                EXPECT_GE(l.legendBar[j].top, l.number[31].bottom) << "below the grid";
                EXPECT_FALSE(Overlap(l.legendBar[j], l.clear)) << j;
            }
            for (const SGridRect& r : all)
                EXPECT_TRUE(Inside(r, W, H)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
    }
}

TEST(ConsecutiveErrorsPage, SlaveFromControlId)
{
    const struct
    {
        unsigned nId;
        int nEntry;
    } cases[] = {{20001, 1},  {20031, 31}, {20033, 33}, {20063, 63}, {20000, -1}, {20032, -1},
                 {20064, -1}, {20065, -1}, {19999, -1}, {1076, -1},  {0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(SlaveFromControlId(c.nId), c.nEntry) << c.nId;
    for (unsigned e = 1; e < 64; ++e)
    {
        if (e != 32)
        {
            EXPECT_EQ(SlaveFromControlId(SlaveButtonControlId(e)), int(e));
        }
    }
}

TEST(ConsecutiveErrorsPage, ButtonsFollowTheDetectedListsSinceTheClear)
{
    auto d = std::make_unique<CStatisticsStore>();
    const uint64_t one = 1;
    d->m_nDatapresentOnceDisp = one << 3 | one << 7 | one << 63;
    d->m_nDatapresentDisp = one << 3 | one << 9 | one << 63;
    // The live lists are not what the page shows.
    d->m_nDatapresentOnce = one << 12;
    d->m_nDatapresent = one << 12;
    const struct
    {
        unsigned e;
        SSlaveButtonFlags flags;
    } cases[] = {
        {3, {true, true}},   // detected and present
        {7, {true, false}},  // detected once, gone: the coloured boxes stay, the white one goes
        {9, {false, false}}, // present but not in the detected list: nothing
        {12, {false, false}}, {63, {true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConsecutiveButtonFlags(*d, c.e), c.flags) << c.e;

    // After a Clear the lists are empty: every button goes.
    d->m_nDatapresentOnceDisp = d->m_nDatapresentDisp = 0;
    for (unsigned e = 0; e < 64; ++e)
        EXPECT_FALSE(ConsecutiveButtonFlags(*d, e).bVisible) << e;
}
} // namespace
