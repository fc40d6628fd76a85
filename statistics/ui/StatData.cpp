#include "statistics/ui/StatData.h"

#include "base/StringTable.h"
#include "statistics/SlaveGridLayout.h"
#include "statistics/StatisticsPageModels.h"
#include "statistics/StatisticsSheetModel.h"
#include "statistics/StatisticsStrings.h"
#include "statistics/ui/OverviewGrid.h"
#include "statistics/ui/StatCell.h"
#include "statistics/ui/StatisticsSheet.h"
#include "store/MainFrameData.h"

CStatData::CStatData(CStatisticsSheet& sheet)
    : pf::TimedPage(IDD_STAT_DATA, IDT_PAGE_REFRESH, DATA_PAGE_TICK_MS), m_sheet(sheet)
{
}

bool CStatData::OnInitDialog()
{
    const CMainFrameData& d = m_sheet.Data();
    m_strOutputMode =
        LoadResString(d.m_bProcessImageOutput ? IDS_PROCESS_IMAGE_OUTPUT : IDS_ASI_LEVEL_OUTPUT);
    const QFont font = StatisticsPageFont();
    const SDataPageLayout l = DataPageLayout(width(), height());

    MakeSlaveGroups(this, l.groupA, l.groupB, font, m_apGroup);
    const std::string strOutput = LoadResString(IDS_OUTPUT);
    const std::string strInput = LoadResString(IDS_INPUT);
    for (int k = 0; k < 4; ++k)
    {
        MakeStatCell(this, l.outputHeading[k], strOutput, font, true);
        MakeStatCell(this, l.inputHeading[k], strInput, font, true);
        MakeStatCell(this, l.outputBitOrder[k], "3 2 1 0", font, true);
        MakeStatCell(this, l.inputBitOrder[k], "3 2 1 0", font, true);
    }
    for (unsigned e = 0; e < 64; ++e)
    {
        m_apNumber[e] = MakeStatCell(this, l.number[e], SlaveNumberLabel(e), font);
        m_apOutput[e] = MakeStatCell(this, l.output[e], {}, font, true);
        m_apInput[e] = MakeStatCell(this, l.input[e], {}, font, true);
    }
    MakeStatCell(this, l.outputLabel, strOutput + " :", font, true);
    MakeStatCell(this, l.outputMode, m_strOutputMode, font);
    return true;
}

void CStatData::OnTimer(unsigned)
{
    update();
}

void CStatData::Refresh()
{
    if (!TimerRunning())
        return;
    const CMainFrameData& d = m_sheet.Data();
    for (unsigned e = 0; e < 64; ++e)
    {
        const SDataBitsText texts = DataPageBits(d, e, d.m_bProcessImageOutput != 0);
        m_apOutput[e]->SetText(texts.strOutput);
        m_apInput[e]->SetText(texts.strInput);
    }
}
