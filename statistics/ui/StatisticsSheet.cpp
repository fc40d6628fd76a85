#include "statistics/ui/StatisticsSheet.h"

#include "platform/Resources.h"
#include "statistics/StatisticsStrings.h"
#include "statistics/ui/SlaveButton.h"
#include "store/MainFrameData.h"

#include <QLabel>
#include <QPushButton>

namespace
{
// Offline: the background of the window and its controls.
const QColor kOfflineBack(235, 235, 235);
constexpr int kHoldIconSize = 32;
} // namespace

CStatisticsSheet::CStatisticsSheet(CMainFrameData& data, bool bOffline, QWidget* pParent,
                                   SStatisticsClock clock)
    : pf::PropertySheet(bOffline ? IDS_OFFLINE_STATISTICS : IDS_ONLINE_STATISTICS, pParent), m_data(data),
      m_clock(clock), m_acq(data, clock), m_timer(data, *this, clock), m_pageOverviewExt(*this),
      m_pageOverview(*this), m_pageData(*this), m_pageConf(*this), m_pageAdv(*this), m_pageConsecutive(*this)
{
    m_fontButton = QFont(QStringLiteral("MS Sans Sherif"));
    m_fontButton.setPixelSize(15);
    m_fontButton.setWeight(QFont::Normal);
    m_fontMessage = QFont(QStringLiteral("MS Sans Sherif"));
    m_fontMessage.setPixelSize(16);
    m_fontMessage.setWeight(QFont::Bold);

    StartStatisticsSheet(data, m_acq, bOffline, m_clock.TimeNow());
    AddPages();
    m_acq.m_bOffline = bOffline ? 1 : 0;
    m_timer.m_bOffline = bOffline;
    m_iconHold = pf::LoadIconResource("stathold.svg");
    m_iconRun = pf::LoadIconResource("statrun.svg");
}

CStatisticsSheet::~CStatisticsSheet()
{
    KillTimer(IDT_STATISTICS);
    CloseMeasuringTimeBooks(m_data, IsOffline(), m_clock.TimeNow());
}

void CStatisticsSheet::AddPages()
{
    // In tab order. The analyser's own data window shows the data of
    // extended analysers; the data page is for the basic ones.
    AddPage(&m_pageOverviewExt);
    AddPage(&m_pageOverview);
    if (m_data.m_nFirmwareLevel == 0)
        AddPage(&m_pageData);
    AddPage(&m_pageConf);
    AddPage(&m_pageAdv);
    if (m_data.m_nFirmwareLevel >= 1)
        AddPage(&m_pageConsecutive);
}

void CStatisticsSheet::SetFileName(const std::string& strFileName)
{
    m_strFileName = strFileName;
}

void CStatisticsSheet::SetTimedRun(uint32_t nSeconds)
{
    m_acq.m_bTimedRun = 1;
    m_acq.m_bClearOnFirstConfig = 1;
    m_timer.m_bTimedRun = true;
    m_timer.m_nTimedRunSeconds = nSeconds;
}

bool CStatisticsSheet::SetTabText(int nTab, const std::string& strText)
{
    pf::SheetTabBar* pBar = GetTabControl();
    if (!pBar || nTab < 0 || nTab >= pBar->count())
        return false;
    pBar->setTabText(nTab, QString::fromStdString(strText));
    return true;
}

bool CStatisticsSheet::OnInitDialog()
{
    m_tooltip.SetDelays(5000, 500, 100);
    m_tooltip.Activate(true);

    const QRect rc = rect();
    const int w3 = rc.width() / 3;
    m_pMessage = new QLabel(this);
    m_pMessage->setGeometry(w3, rc.height() - 35, rc.width() - 2 * w3, 30);
    m_pMessage->setFont(m_fontMessage);
    m_pMessage->show();
    m_pMessage->raise();

    SetTabText(1, HoldTimeTabTitle(IsOffline(), m_data.m_nHoldTimeIndex, m_data.m_nHoldTime));
    SetTabText(0, OverviewTabTitle());

    if (QWidget* pOk = GetDlgItem(pf::IDOK))
        pf::SetControlText(pOk, OkButtonText(pf::ControlText(pOk)));
    if (QWidget* pCancel = GetDlgItem(pf::IDCANCEL))
        pf::SetControlText(pCancel, CancelButtonText());
    if (QWidget* pHelp = GetDlgItem(pf::IDHELP))
        pf::SetControlText(pHelp, HelpButtonText());

    SetTimer(IDT_STATISTICS, STATISTICS_TICK_MS);

    if (IsOffline())
    {
        // The title says whose statistics are shown; everything stands on
        // the light grey of stored statistics.
        SetTitle(OfflineTitleText(m_strFileName));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, kOfflineBack);
        pal.setColor(QPalette::Button, kOfflineBack);
        setPalette(pal);
        setAutoFillBackground(true);
    }

    // The icon of the hold state, and above it the window that carries its tooltip.
    const QRect rcIcon(5, rc.height() - 35, kHoldIconSize, kHoldIconSize);
    m_pHoldIcon = new QLabel(this);
    m_pHoldIcon->setGeometry(rcIcon);
    m_pHoldIcon->show();
    // A slave button never drawn: present, not visible.
    auto* pTip = new CSlaveButton(m_data, this);
    pTip->Create(rcIcon.left(), rcIcon.top(), rcIcon.left() + kHoldIconSize, rcIcon.top() + kHoldIconSize,
                 this, IDC_HOLD_INDICATOR);
    pTip->SetVisible(0);
    pTip->SetPresent(1);
    pTip->show();
    pTip->raise();
    m_pHoldTip = pTip;
    return true;
}

void CStatisticsSheet::OnTimer(unsigned)
{
    m_timer.Tick();
}

void CStatisticsSheet::ShowHoldState(bool bHold, const std::string& strTip)
{
    if (m_pHoldIcon)
        m_pHoldIcon->setPixmap((bHold ? m_iconHold : m_iconRun).pixmap(kHoldIconSize, kHoldIconSize));
    if (!strTip.empty() && m_pHoldTip)
    {
        m_tooltip.SetMaxTipWidth(512);
        m_tooltip.SetToolText(m_pHoldTip, strTip);
    }
}

void CStatisticsSheet::SetMessageLine(const std::string& strText)
{
    if (m_pMessage)
        m_pMessage->setText(QString::fromStdString(strText));
}

void CStatisticsSheet::ShowOkButton(bool bShow)
{
    if (QWidget* pOk = GetDlgItem(pf::IDOK))
        pOk->setVisible(bShow);
}

void CStatisticsSheet::EndSheet(int nResult)
{
    EndDialog(nResult);
}

uint32_t CStatisticsSheet::PollAnalyser()
{
    return m_pageOverviewExt.PollAnalyser();
}

uint32_t CStatisticsSheet::UnansweredRestarts()
{
    return m_acq.m_nUnansweredRestarts;
}

void CStatisticsSheet::ShowFiguresHeld(bool)
{
    // Every page draws what it shows afresh, in the colours of the new state.
    m_pageOverviewExt.UpdateSlaveStatus();
    m_pageOverview.UpdateSlaveStatus();
    m_pageConsecutive.UpdateSlaveButtons();
}

void CStatisticsSheet::ReportNoAnswer()
{
    m_data.m_bAnswerMissed = 1;
}

void CStatisticsSheet::RefreshPages()
{
    m_pageOverview.UpdateSlaveStatus();
    m_pageAdv.Refresh();
    m_pageConf.Refresh();
    if (m_data.m_nFirmwareLevel == 0)
        m_pageData.Refresh();
}
