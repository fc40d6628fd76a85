#pragma once
// The consecutive errors page of the statistics window, without the window:
// where its controls go (the slave grid of the overview pages with a slave
// button in place of each status field, the Clear button and the legend
// bars 'A' to 'G'), which control id belongs to which slave, and what each
// slave button shows after a refresh from the display lists: a button for
// every slave detected since the last Clear, its white box while the slave is
// present.
#include "statistics/SlaveGridLayout.h"

#include <cstdint>

class CStatisticsStore;

// The page's own timer while it is the active tab.
constexpr unsigned CONSECUTIVE_PAGE_TICK_MS = 290;
// Control ids: the slave button of entry i is 20000 + i; the legend bars
// take 20065 on (nothing looks them up).
constexpr unsigned IDC_SLAVE_BUTTON_FIRST = 20000;
constexpr unsigned IDC_LEGEND_BAR_FIRST = 20065;
// Slave buttons and legend bars are this size in pixels.
constexpr int SLAVE_BUTTON_WIDTH = 120;
constexpr int SLAVE_BUTTON_HEIGHT = 12;
// The widest tooltip line before it is broken.
constexpr int CONSECUTIVE_TIP_MAX_WIDTH = 1280;

// Entries 1 to 31 and 33 to 63 have a slave button; 0 and 32 name no slave
// that the analyser counts runs for.
bool ConsecutiveHasButton(unsigned nEntry);
unsigned SlaveButtonControlId(unsigned nEntry);
// The entry whose slave button has control id nId, or -1 when none has it.
int SlaveFromControlId(unsigned nId);

struct SConsecutiveLayout
{
    SSlaveGridMetrics m;
    int s = 0; // a nineteenth of a column
    SGridRect groupA, groupB;
    SGridRect header[4];
    // Entries 0 and 32 have neither (their rectangles stay empty).
    SGridRect number[64];
    SGridRect button[64];
    SGridRect clear;
    // 'A' to 'G', and their labels.
    SGridRect legendBar[7];
    SGridRect legendText[7];
};

// bWideClear: the short "&Clear" on the wider, lower button (see
// ClearButtonWide); else "&Clear All".
SConsecutiveLayout ConsecutiveLayout(int nWidth, int nHeight, bool bWideClear);

// The legend's labels, 'A' to 'G'.
constexpr unsigned IDS_LEGEND_SLAVE_EXISTS = 40058;
constexpr unsigned IDS_LEGEND_1X = 40059;
constexpr unsigned IDS_LEGEND_2X = 40060;
constexpr unsigned IDS_LEGEND_3X = 40061;
constexpr unsigned IDS_LEGEND_4X = 40062;
constexpr unsigned IDS_LEGEND_5X = 40063;
constexpr unsigned IDS_LEGEND_6X = 32827;

// The label string of legend bar nBar (0 'A' to 6 'G').
unsigned ConsecutiveLegendStringId(unsigned nBar);

// What a slave button shows after a refresh: visible once the slave was
// detected since the last Clear, its white box while it is detected now.
struct SSlaveButtonFlags
{
    bool bVisible = false;
    bool bPresent = false;
    bool operator==(const SSlaveButtonFlags&) const = default;
};
SSlaveButtonFlags ConsecutiveButtonFlags(const CStatisticsStore& d, unsigned nEntry);
