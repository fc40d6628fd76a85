#pragma once
// The statistics window: a modal sheet of statistics pages, online while the
// analyser is polled or offline for statistics loaded from a file. It holds
// the acquisition's buffers and state (CStatisticsAcquisition), runs its
// 115 ms timer that steps the acquisition and refreshes the pages after new
// data, shows the hold state as an icon with a tooltip in its lower left
// corner and a message line during a timed run, and ends itself with 4 when
// a timed run is over. The window-free half is statistics/StatisticsSheetModel.h.
#include "platform/PropertySheet.h"
#include "platform/ToolTips.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsSheetModel.h"
#include "statistics/ui/StatAdvPage.h"
#include "statistics/ui/StatConf.h"
#include "statistics/ui/StatData.h"
#include "statistics/ui/StatKonsekutivError.h"
#include "statistics/ui/StatOver.h"
#include "statistics/ui/StatOverExt.h"

#include <QFont>
#include <QIcon>
#include <string>

class CMainFrameData;
class QLabel;

// The invisible window under the hold icon that carries its tooltip.
constexpr unsigned IDC_HOLD_INDICATOR = 19999;

class CStatisticsSheet : public pf::PropertySheet, private IStatisticsSheetHost
{
  public:
    // bOffline: caption 40024 and the stored statistics, no analyser;
    // else caption 40000. The clock is the system's unless a test gives one.
    CStatisticsSheet(CMainFrameData& data, bool bOffline, QWidget* pParent, SStatisticsClock clock = {});
    ~CStatisticsSheet() override;

    void SetFileName(const std::string& strFileName);
    // A timed run of nSeconds: cleared once more before the first
    // configuration read, ended with 4 when the time is up.
    void SetTimedRun(uint32_t nSeconds);
    // The tab's text; true when there is such a tab.
    bool SetTabText(int nTab, const std::string& strText);

    CMainFrameData& Data() const { return m_data; }
    CStatisticsAcquisition& Acquisition() { return m_acq; }
    bool IsOffline() const { return m_acq.m_bOffline != 0; }
    const QFont& ButtonFont() const { return m_fontButton; }
    // The analyser has stopped answering: the pages show held figures.
    bool FiguresHeld() const { return m_timer.m_bFiguresHeld; }

    CStatOverExt& OverviewExtPage() { return m_pageOverviewExt; }
    CStatOver& OverviewPage() { return m_pageOverview; }
    CStatData& DataPage() { return m_pageData; }
    CStatConf& ConfPage() { return m_pageConf; }
    CStatAdvPage& AdvPage() { return m_pageAdv; }
    CStatKonsekutivError& ConsecutivePage() { return m_pageConsecutive; }
    QLabel* MessageLine() const { return m_pMessage; }
    QLabel* HoldIcon() const { return m_pHoldIcon; }
    QWidget* HoldTip() const { return m_pHoldTip; }
    pf::ToolTips& ToolTips() { return m_tooltip; }
    CStatisticsSheetTimer& Timer() { return m_timer; }

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;

  private:
    void AddPages();
    // IStatisticsSheetHost
    void ShowHoldState(bool bHold, const std::string& strTip) override;
    void SetMessageLine(const std::string& strText) override;
    void ShowOkButton(bool bShow) override;
    void EndSheet(int nResult) override;
    uint32_t PollAnalyser() override;
    void RefreshPages() override;
    uint32_t UnansweredRestarts() override;
    void ShowFiguresHeld(bool bHeld) override;
    void ReportNoAnswer() override;

    CMainFrameData& m_data;
    SStatisticsClock m_clock;
    CStatisticsAcquisition m_acq;
    CStatisticsSheetTimer m_timer;
    QFont m_fontButton;
    QFont m_fontMessage;
    CStatOverExt m_pageOverviewExt;
    CStatOver m_pageOverview;
    CStatData m_pageData;
    CStatConf m_pageConf;
    CStatAdvPage m_pageAdv;
    CStatKonsekutivError m_pageConsecutive;
    std::string m_strFileName;
    QIcon m_iconHold;
    QIcon m_iconRun;
    pf::ToolTips m_tooltip;
    QLabel* m_pMessage = nullptr;
    QLabel* m_pHoldIcon = nullptr;
    QWidget* m_pHoldTip = nullptr;
};
