#pragma once
// Where the advanced statistics page and the configuration page of the
// statistics window put their controls, from the page's client size in
// integer arithmetic (vertical measures in 384ths of a height, horizontal
// ones in 558ths of the width). The advanced page uses the overview pages'
// slave grid (statistics/SlaveGridLayout.h) with columns of thirteen parts;
// the configuration page has its own grid of four code fields per slave.
// As on the overview pages, the vertical measures are taken of the largest
// height, at most the page's, at which the lowest control still ends inside
// the page.
#include "statistics/SlaveGridLayout.h"

struct SAdvancedLayout
{
    SSlaveGridMetrics m;
    int s = 0;     // a thirteenth of a column
    int x[4] = {}; // column origins; the third column starts further right than on the overview
    int nYB = 0;   // the row of the cycle time and the voltage below the grid
    SGridRect groupA, groupB;
    SGridRect countHeader[4], missingHeader[4];
    SGridRect number[64], count[64], missing[64];
    SGridRect snokLabel, snok, timeLabel, time;
    SGridRect cycleLabel, cycle, uasiLabel, uasi;
    SGridRect clear, hold;
};

// bWideClear: the languages with the short "&Clear" (see ClearButtonWide)
// get the wider Clear button below the Hold/Go button.
SAdvancedLayout AdvancedLayout(int nWidth, int nHeight, bool bWideClear);

struct SConfigLayout
{
    int nHeight = 0; // the height the vertical measures are taken of
    int a = 0;       // a nineteenth of a column
    SGridRect groupA, groupB;
    SGridRect header[4][4]; // per column: IO, ID, ID1, ID2
    SGridRect number[64];
    SGridRect code[64][4]; // IO, ID, ID1, ID2
    SGridRect clear;
};

SConfigLayout ConfigLayout(int nWidth, int nHeight, bool bWideClear);
