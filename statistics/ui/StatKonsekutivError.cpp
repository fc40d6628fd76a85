#include "statistics/ui/StatKonsekutivError.h"

#include "base/StringTable.h"
#include "statistics/ConsecutiveErrorsModel.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsPageModels.h"
#include "statistics/StatisticsSheetModel.h"
#include "statistics/StatisticsStrings.h"
#include "statistics/ui/OverviewGrid.h"
#include "statistics/ui/SlaveButton.h"
#include "statistics/ui/StatCell.h"
#include "statistics/ui/StatisticsSheet.h"
#include "store/MainFrameData.h"

#include <QPushButton>

CStatKonsekutivError::CStatKonsekutivError(CStatisticsSheet& sheet)
    : pf::TimedPage(IDD_STAT_KONSEKUTIV, IDT_PAGE_REFRESH, CONSECUTIVE_PAGE_TICK_MS), m_sheet(sheet)
{
}

int CStatKonsekutivError::SlaveFromControlId(unsigned nId)
{
    return ::SlaveFromControlId(nId);
}

bool CStatKonsekutivError::OnInitDialog()
{
    const CMainFrameData& d = m_sheet.Data();
    const QFont font = StatisticsPageFont();
    const std::string strClear = LoadResString(IDS_CLEAR);
    const bool bWide = ClearButtonWide(strClear.c_str(), LoadResString(IDS_LANGUAGE_CODE).c_str());
    const SConsecutiveLayout l = ConsecutiveLayout(width(), height(), bWide);

    MakeSlaveGroups(this, l.groupA, l.groupB, font, m_apGroup);
    const std::string strStatus = LoadResString(IDS_STATUS);
    for (int k = 0; k < 4; ++k)
        m_apHeader[k] = MakeStatCell(this, l.header[k], strStatus, font);
    for (unsigned e = 0; e < 64; ++e)
    {
        if (!ConsecutiveHasButton(e))
            continue;
        m_apSlaveNo[e] = MakeStatCell(this, l.number[e], SlaveNumberLabel(e), font);
        // Drawn only once its slave has been detected.
        auto* pButton = new CSlaveButton(d, this);
        const SGridRect& r = l.button[e];
        pButton->Create(r.left, r.top, r.right, r.bottom, this, SlaveButtonControlId(e));
        pButton->setFont(font);
        pButton->SetSlave(static_cast<uint8_t>(e));
        m_apSlaveButton[e] = pButton;
    }

    m_tooltip.SetDelays(5000, 500, 100);
    m_tooltip.SetMaxTipWidth(CONSECUTIVE_TIP_MAX_WIDTH);
    m_tooltip.Activate(true);

    m_pClear = MakeStatButton(this, l.clear, bWide ? strClear : LoadResString(IDS_CLEAR_ALL),
                              IDC_CLEAR_STATISTICS, m_sheet.ButtonFont());
    QObject::connect(m_pClear, &QPushButton::clicked, this, [this] { OnClearStatistics(); });

    for (unsigned j = 0; j < 7; ++j)
    {
        auto* pBar = new CSlaveButton(d, this);
        const SGridRect& r = l.legendBar[j];
        // 'A' to 'D' and 'E' to 'G' count their ids from the same start.
        pBar->Create(r.left, r.top, r.right, r.bottom, this, IDC_LEGEND_BAR_FIRST + (j < 4 ? j : j - 4));
        pBar->SetSlave(static_cast<uint8_t>('A' + j));
        pBar->SetVisible(1);
        if (j == 0)
            pBar->SetPresent(1);
        m_apLegendBar[j] = pBar;
        m_apLegendText[j] =
            MakeStatCell(this, l.legendText[j], LoadResString(ConsecutiveLegendStringId(j)), font);
    }

    if (m_sheet.IsOffline())
        m_pClear->setEnabled(false);
    return true;
}

void CStatKonsekutivError::OnTimer(unsigned)
{
    UpdateSlaveButtons();
}

void CStatKonsekutivError::UpdateSlaveButtons()
{
    const CMainFrameData& d = m_sheet.Data();
    for (unsigned e = 0; e < 64; ++e)
    {
        CSlaveButton* pButton = m_apSlaveButton[e];
        if (!pButton)
            continue;
        const SSlaveButtonFlags flags = ConsecutiveButtonFlags(d, e);
        pButton->SetVisible(flags.bVisible ? 1 : 0);
        pButton->SetPresent(flags.bPresent ? 1 : 0);
        pButton->SetHeld(m_sheet.FiguresHeld());
        // The counters may have changed when the flags did not.
        pButton->Redraw();
        if (pButton->IsVisible())
            m_tooltip.SetToolText(pButton, pButton->BuildTipText());
        else
            // A button that draws nothing has no counts to tell: after a
            // Clear its tip would show the counts of before.
            m_tooltip.RemoveTool(pButton);
    }
}

void CStatKonsekutivError::OnClearStatistics()
{
    m_sheet.Acquisition().OnClearStatistics();
    repaint();
}
