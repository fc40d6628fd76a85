#include "statistics/ui/StatAdvPage.h"

#include "base/StringTable.h"
#include "statistics/AdvConfPageModels.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsPageModels.h"
#include "statistics/StatisticsStrings.h"
#include "statistics/ui/OverviewGrid.h"
#include "statistics/ui/StatCell.h"
#include "statistics/ui/StatisticsSheet.h"
#include "store/MainFrameData.h"

#include <QPushButton>

CStatAdvPage::CStatAdvPage(CStatisticsSheet& sheet)
    : pf::TimedPage(IDD_STAT_ADV, IDT_ADV_PAGE, ADV_PAGE_TICK_MS), m_sheet(sheet)
{
}

bool CStatAdvPage::OnInitDialog()
{
    const QFont font = StatisticsPageFont();
    const std::string strClear = LoadResString(IDS_CLEAR);
    const bool bWide = ClearButtonWide(strClear.c_str(), LoadResString(IDS_LANGUAGE_CODE).c_str());
    const SAdvancedLayout& l = m_layout = AdvancedLayout(width(), height(), bWide);

    const std::string strNoValue = LoadResString(IDS_NO_VALUE);
    m_stcSnokLabel = MakeStatCell(this, l.snokLabel, LoadResString(IDS_SLAVE_TEL_WITHOUT_MASTER), font, true);
    m_stcSnok = MakeStatCell(this, l.snok, strNoValue, font, false);
    m_stcTimeLabel = MakeStatCell(this, l.timeLabel, LoadResString(IDS_MEASURING_TIME) + ":", font, true);
    m_stcTime = MakeStatCell(this, l.time, strNoValue, font, true);
    m_stcCycleLabel = MakeStatCell(this, l.cycleLabel, LoadResString(IDS_CYCLE_TIME), font, true);
    m_stcCycle = MakeStatCell(this, l.cycle, strNoValue, font, true);
    m_stcUasiLabel = MakeStatCell(this, l.uasiLabel, "U AS-Interface:", font, true);
    m_stcUasi = MakeStatCell(this, l.uasi, strNoValue, font, false);

    MakeSlaveGroups(this, l.groupA, l.groupB, font, m_abtnGroup);
    const std::string strCount = LoadResString(IDS_MASTER_TELEGRAMS);
    const std::string strMissing = LoadResString(IDS_MISSING);
    for (int k = 0; k < 4; ++k)
    {
        m_astcCountHeader[k] = MakeStatCell(this, l.countHeader[k], strCount, font, true);
        m_astcMissingHeader[k] = MakeStatCell(this, l.missingHeader[k], strMissing, font, true);
    }
    for (unsigned e = 0; e < 64; ++e)
    {
        m_astcSlaveNo[e] = MakeStatCell(this, l.number[e], SlaveNumberLabel(e), font, false);
        m_astcCount[e] = MakeStatCell(this, l.count[e], {}, font, true);
        m_astcMissing[e] = MakeStatCell(this, l.missing[e], {}, font, true);
    }

    // The buttons last, so that they stay above the labels of their row.
    const QFont& fontButton = m_sheet.ButtonFont();
    m_btnClear = MakeStatButton(this, l.clear, bWide ? strClear : LoadResString(IDS_CLEAR_ALL),
                                IDC_CLEAR_STATISTICS, fontButton);
    m_btnHold = MakeStatButton(this, l.hold, LoadResString(HoldButtonStringId(m_sheet.Data())), IDC_HOLD_GO,
                               fontButton);
    connect(m_btnClear, &QPushButton::clicked, this, [this] { OnClearStatistics(); });
    connect(m_btnHold, &QPushButton::clicked, this, [this] { OnHoldGo(); });
    if (m_sheet.IsOffline())
    {
        m_btnClear->setEnabled(false);
        m_btnHold->setEnabled(false);
    }
    return true;
}

void CStatAdvPage::Refresh()
{
    CStatisticsAcquisition& acq = m_sheet.Acquisition();
    const std::optional<SAdvancedPageView> view =
        RefreshAdvancedPage(m_sheet.Data(), m_sheet.IsOffline(), TimerRunning() && IsCreated(),
                            m_sheet.FiguresHeld(), acq.m_Clock.TimeNow());
    if (!view)
        return;
    for (unsigned e = 0; e < 64; ++e)
    {
        m_astcCount[e]->SetText(view->astrCount[e]);
        m_astcMissing[e]->SetText(view->astrMissing[e]);
    }
    m_stcSnok->SetText(view->strSnok);
    m_stcCycle->SetText(view->strCycle);
    m_stcUasi->SetText(view->strUasi);
    m_stcTime->SetText(view->strTime);
}

void CStatAdvPage::OnHoldGo()
{
    const unsigned nText = ToggleStatisticsHold(m_sheet.Data(), m_sheet.Acquisition().m_Clock.TimeNow());
    if (m_btnHold)
        m_btnHold->setText(QString::fromStdString(LoadResString(nText)));
}

void CStatAdvPage::OnClearStatistics()
{
    m_sheet.Acquisition().OnClearStatistics();
}
