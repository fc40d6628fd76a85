#include "statistics/ui/OverviewGrid.h"

#include "base/StringTable.h"
#include "statistics/StatisticsStrings.h"
#include "statistics/ui/StatCell.h"

#include <QGroupBox>
#include <QPushButton>

QFont StatisticsPageFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    return f;
}

void MakeSlaveGroups(QWidget* pPage, const SGridRect& rA, const SGridRect& rB, const QFont& font,
                     QGroupBox* (&apGroup)[2])
{
    const SGridRect groups[2] = {rA, rB};
    const unsigned groupTexts[2] = {IDS_SINGLE_A_SLAVES, IDS_B_SLAVES};
    for (int i = 0; i < 2; ++i)
    {
        apGroup[i] = new QGroupBox(QString::fromStdString(LoadResString(groupTexts[i])), pPage);
        apGroup[i]->setGeometry(GridQRect(groups[i]));
        apGroup[i]->setFont(font);
        apGroup[i]->show();
    }
}

void SOverviewGrid::Build(QWidget* pPage, const QFont& fontButton, std::function<void()> fnClear)
{
    const QFont font = StatisticsPageFont();
    const std::string strClear = LoadResString(IDS_CLEAR);
    const bool bWide = ClearButtonWide(strClear.c_str(), LoadResString(IDS_LANGUAGE_CODE).c_str());
    const SOverviewLayout l = OverviewLayout(pPage->width(), pPage->height(), bWide);

    MakeSlaveGroups(pPage, l.groupA, l.groupB, font, apGroup);
    const std::string strStatus = LoadResString(IDS_STATUS);
    for (int k = 0; k < 4; ++k)
        apHeader[k] = MakeStatCell(pPage, l.header[k], strStatus, font);
    for (unsigned e = 0; e < 64; ++e)
    {
        apNumber[e] = MakeStatCell(pPage, l.number[e], SlaveNumberLabel(e), font);
        apStatus[e] = MakeStatCell(pPage, l.status[e], e == 32 ? std::string() : std::string(16, ' '), font);
    }
    for (unsigned j = 0; j < 4; ++j)
    {
        const SLegendRow& row = OverviewLegendRow(j);
        apLegendSample[j] = MakeStatCell(pPage, l.legendSample[j], LoadResString(row.nSampleId), font);
        apLegendSample[j]->SetColours(OverviewStateColours(row.state));
        apLegendText[j] = MakeStatCell(pPage, l.legendText[j], LoadResString(row.nExplanationId), font);
    }
    pClear = MakeStatButton(pPage, l.clear, bWide ? strClear : LoadResString(IDS_CLEAR_ALL),
                            IDC_CLEAR_STATISTICS, fontButton);
    QObject::connect(pClear, &QPushButton::clicked, pPage, std::move(fnClear));
}

void SOverviewGrid::Show(const std::function<EOverviewState(unsigned)>& fnState, bool bHeld)
{
    for (unsigned e = 0; e < 64; ++e)
    {
        if (e == 32 || !apStatus[e])
            continue;
        const EOverviewState state = fnState(e);
        apStatus[e]->SetText(OverviewStateText(state));
        apStatus[e]->SetColours(OverviewCellColours(state, bHeld));
    }
}

void SOverviewGrid::Blank()
{
    for (CStatCell* p : apStatus)
        if (p)
            p->SetText({});
}
