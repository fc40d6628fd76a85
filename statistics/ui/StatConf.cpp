#include "statistics/ui/StatConf.h"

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

namespace
{
const char* const kCodeHeaders[4] = {"IO", "ID", "ID1", "ID2"};
} // namespace

CStatConf::CStatConf(CStatisticsSheet& sheet)
    : pf::TimedPage(IDD_STAT_CONF, IDT_CONF_PAGE, CONF_PAGE_TICK_MS), m_sheet(sheet)
{
}

bool CStatConf::OnInitDialog()
{
    const QFont font = StatisticsPageFont();
    const std::string strClear = LoadResString(IDS_CLEAR);
    const bool bWide = ClearButtonWide(strClear.c_str(), LoadResString(IDS_LANGUAGE_CODE).c_str());
    const SConfigLayout& l = m_layout = ConfigLayout(width(), height(), bWide);

    MakeSlaveGroups(this, l.groupA, l.groupB, font, m_awndGroup);
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            m_awndCodeHeader[4 * k + j] = MakeStatCell(this, l.header[k][j], kCodeHeaders[j], font, true);
    for (unsigned e = 0; e < 64; ++e)
    {
        m_awndAddress[e] = MakeStatCell(this, l.number[e], SlaveNumberLabel(e), font, false);
        for (unsigned j = 0; j < 4; ++j)
            m_apCode[j][e] = MakeStatCell(this, l.code[e][j], {}, font, true);
    }

    m_btnClear = MakeStatButton(this, l.clear, bWide ? strClear : LoadResString(IDS_CLEAR_ALL),
                                IDC_CLEAR_STATISTICS, m_sheet.ButtonFont());
    connect(m_btnClear, &QPushButton::clicked, this, [this] { OnClearStatistics(); });
    if (m_sheet.IsOffline())
        m_btnClear->setEnabled(false);
    return true;
}

void CStatConf::OnTimer(unsigned)
{
    update();
}

void CStatConf::Refresh()
{
    const std::optional<SConfigPageView> view =
        RefreshConfigPage(m_sheet.Data(), m_sheet.Acquisition().m_abSlaveConfigReply, m_sheet.IsOffline(),
                          TimerRunning() && IsCreated());
    if (!view)
        return;
    for (unsigned e = 0; e < 64; ++e)
        for (unsigned j = 0; j < 4; ++j)
            m_apCode[j][e]->SetText(view->aCodes[e][j]);
}

void CStatConf::OnClearStatistics()
{
    m_sheet.Acquisition().OnClearStatistics();
}
