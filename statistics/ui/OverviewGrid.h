#pragma once
// The slave grid that both overview pages of the statistics window build:
// two group boxes, the four "Status" headings, an address label and a
// status field per slave entry, the colour legend and the Clear button,
// placed from the page's client size; and the fonts the statistics pages use.
#include "statistics/SlaveGridLayout.h"
#include "statistics/StatisticsPageModels.h"

#include <QFont>
#include <functional>

class CStatCell;
class QGroupBox;
class QPushButton;
class QWidget;

// The control id of the Clear buttons.
constexpr unsigned IDC_CLEAR_STATISTICS = 1076;

// The font of the pages' statics and group boxes: the face asked for at
// 8 points (a face that is not installed falls back to the system's).
QFont StatisticsPageFont();
// The two shown group boxes of a slave grid, "single/A slaves" at rA and
// "B slaves" at rB.
void MakeSlaveGroups(QWidget* pPage, const SGridRect& rA, const SGridRect& rB, const QFont& font,
                     QGroupBox* (&apGroup)[2]);

struct SOverviewGrid
{
    QGroupBox* apGroup[2] = {};
    CStatCell* apHeader[4] = {};
    CStatCell* apNumber[64] = {};
    CStatCell* apStatus[64] = {};
    CStatCell* apLegendSample[4] = {};
    CStatCell* apLegendText[4] = {};
    QPushButton* pClear = nullptr;

    // Creates the controls on pPage from its size; fnClear runs on Clear.
    void Build(QWidget* pPage, const QFont& fontButton, std::function<void()> fnClear);
    // Every status field (entry 32 stays empty) by the state of its entry;
    // held figures keep their texts without their colours.
    void Show(const std::function<EOverviewState(unsigned)>& fnState, bool bHeld);
    // Empties the status fields.
    void Blank();
};
