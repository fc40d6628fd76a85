#include "trace/ui/OptTraceSheets.h"

#include "platform/Resources.h"
#include "store/MainFrameData.h"

#include <QPushButton>

namespace
{
constexpr unsigned IDS_CANCEL = 105;
constexpr unsigned IDS_HELP = 106;
// Room at the right end of a tab for its check box.
constexpr const char* TAB_BOX_ROOM = "      ";
} // namespace

// --- CConditionSheet ---------------------------------------------------------

CConditionSheet::CConditionSheet(CMainFrameData& data, unsigned nCaptionId, QWidget* pParent, int nSelectPage)
    : pf::PropertySheet(nCaptionId, pParent, nSelectPage), m_data(data)
{
}

CConditionSheet::CConditionSheet(CMainFrameData& data, const std::string& caption, QWidget* pParent,
                                 int nSelectPage)
    : pf::PropertySheet(caption, pParent, nSelectPage), m_data(data)
{
}

void CConditionSheet::AddLevelPage(COptTraceTriggerBase& page, std::string& strTitle, unsigned nTitleId,
                                   bool bTabCheckBox, int nKind, int nLevel, bool bShowOptions)
{
    strTitle = pf::LoadString(nTitleId);
    if (bTabCheckBox)
        strTitle += TAB_BOX_ROOM;
    page.SetTitle(strTitle);
    page.m_pSheet = this;
    page.m_nKind = nKind;
    page.m_nLevel = nLevel;
    page.m_bShowCount = bShowOptions;
    page.m_bShowExtInput = bShowOptions;
    AddPage(&page);
}

void CConditionSheet::SetButtonTexts()
{
    SetDlgItemText(pf::IDCANCEL, pf::LoadString(IDS_CANCEL));
    SetDlgItemText(pf::IDHELP, pf::LoadString(IDS_HELP));
}

COptTraceTriggerBase* CConditionSheet::ActiveConditionPage() const
{
    return dynamic_cast<COptTraceTriggerBase*>(GetActivePage());
}

// --- CLevelOptionSheet -------------------------------------------------------

void CLevelOptionSheet::AddPages()
{
    const bool bTrigger = m_nSheetKind == COND_TRIGGER;
    const unsigned anTitles[3] = {bTrigger ? 40005u : 40022u, bTrigger ? 40006u : 40008u,
                                  bTrigger ? 40007u : 40009u};
    std::string* apTitles[3] = {&m_strTitle1, &m_strTitle2, &m_strTitle3};
    for (int i = 0; i < 3; ++i)
        AddLevelPage(LevelPage(i), *apTitles[i], anTitles[i], true, m_nSheetKind, i, true);
    // In place before the run, so that the sheet is sized with it.
    m_wndCheckTab.SubclassTab(pf::IDC_SHEET_TAB, this);
}

bool CLevelOptionSheet::OnInitDialog()
{
    const bool bResult = CConditionSheet::OnInitDialog();
    SetTimer(IDT_OPTION_SHEET, 100);
    if (m_wndCheckTab.AttachToSheet(this))
    {
        // Every page once: each is created and reports its state for its tab.
        for (int i = 0; i < 3; ++i)
        {
            SetActivePage(i);
            m_wndCheckTab.SetTabState(i, LevelState(i));
            m_wndCheckTab.RedrawTabs();
        }
        SetActivePage(0);
    }
    SetButtonTexts();
    return bResult;
}

COptTraceTriggerBase& CLevelOptionSheet::LevelPage(int nLevel)
{
    CConditionLevelPage* apPages[3] = {&m_page1, &m_page2, &m_page3};
    return *apPages[nLevel];
}

int CLevelOptionSheet::LevelState(int nLevel)
{
    return LevelPage(nLevel).GetConditionState(true);
}

void CLevelOptionSheet::UpdateTabState()
{
    if (!m_wndCheckTab.AttachToSheet(this))
        return;
    const int nPage = GetActiveIndex();
    if (nPage < 0 || nPage > 2)
        return;
    const int nState = LevelState(nPage);
    // While the condition shown can match nothing, neither OK nor another
    // level; the tabs refuse the change so that their boxes stay usable.
    const bool bCanMatch = (nState & 1) != 0;
    if (auto* pOk = Item<QPushButton>(pf::IDOK))
        pOk->setEnabled(bCanMatch);
    m_wndCheckTab.SetSwitchingBlocked(!bCanMatch);
    m_wndCheckTab.SetCurrentTabState(nState);
}

void CLevelOptionSheet::OnTimer(unsigned)
{
    const int k = m_nSheetKind;
    UpdateTabState();
    if (m_bFirstTick)
    {
        m_bFirstTick = 0;
        m_wndCheckTab.SetCheckBoxMode(m_nCheckBoxMode);
        for (int i = 0; i < 3; ++i)
        {
            SetActivePage(i);
            UpdateTabState();
        }
        SetActivePage(0);
        for (int i = 0; i < 3; ++i)
        {
            m_data.m_anCondEnabledEdit[k][i] = m_data.m_anCondEnabled[k][i];
            m_anLastEnable[i] = m_data.m_anCondEnabled[k][i];
            m_wndCheckTab.SetChecked(i, m_data.m_anCondEnabled[k][i] != 0);
        }
        return;
    }
    for (int i = 0; i < 3; ++i)
        m_data.m_anCondEnabledEdit[k][i] = m_wndCheckTab.IsChecked(i) ? 1 : 0;
    // One changed level per tick: its page is visited for its tab's state.
    for (int i = 0; i < 3; ++i)
    {
        const std::uint32_t nEnable = m_data.m_anCondEnabledEdit[k][i];
        if (nEnable != m_anLastEnable[i])
        {
            const int nRemembered = GetActiveIndex();
            SetActivePage(i);
            UpdateTabState();
            SetActivePage(nRemembered);
            m_anLastEnable[i] = nEnable;
            return;
        }
        m_anLastEnable[i] = nEnable;
    }
    if (COptTraceTriggerBase* pPage = ActiveConditionPage(); pPage && pPage->UpdateControls())
        m_wndCheckTab.RedrawTabs();
}

// --- COptTraceRecFilter ------------------------------------------------------

COptTraceRecFilter::COptTraceRecFilter(CMainFrameData& data, ITraceHost& host, unsigned nCaptionId,
                                       QWidget* pParent, int nSelectPage)
    : CConditionSheet(data, nCaptionId, pParent, nSelectPage), m_page1(data, host)
{
    AddPages();
}

COptTraceRecFilter::COptTraceRecFilter(CMainFrameData& data, ITraceHost& host, const std::string& caption,
                                       QWidget* pParent, int nSelectPage)
    : CConditionSheet(data, caption, pParent, nSelectPage), m_page1(data, host)
{
    AddPages();
}

void COptTraceRecFilter::AddPages()
{
    AddLevelPage(m_page1, m_strTitle1, IDS_OPTIONS_TRACE_REC_FILTER, false, COND_RECORD_FILTER, 0, false);
    m_wndCheckTab.SubclassTab(pf::IDC_SHEET_TAB, this);
}

bool COptTraceRecFilter::OnInitDialog()
{
    const bool bResult = CConditionSheet::OnInitDialog();
    SetTimer(IDT_OPTION_SHEET, 100);
    if (m_wndCheckTab.AttachToSheet(this))
    {
        SetActivePage(0);
        m_wndCheckTab.SetTabState(0, m_page1.GetConditionState(false));
        m_wndCheckTab.RedrawTabs();
    }
    SetButtonTexts();
    return bResult;
}

void COptTraceRecFilter::UpdateTabState()
{
    if (!m_wndCheckTab.AttachToSheet(this) || GetActiveIndex() != 0)
        return;
    const int nState = m_page1.GetConditionState(false);
    const bool bCanMatch = (nState & 1) != 0;
    if (auto* pOk = Item<QPushButton>(pf::IDOK))
        pOk->setEnabled(bCanMatch);
    m_wndCheckTab.SetSwitchingBlocked(!bCanMatch);
    m_wndCheckTab.SetCurrentTabState(nState);
}

void COptTraceRecFilter::OnTimer(unsigned)
{
    UpdateTabState();
    if (m_page1.UpdateControls())
        m_wndCheckTab.RedrawTabs();
}

// --- COptTraceViewFilter -----------------------------------------------------

COptTraceViewFilter::COptTraceViewFilter(CMainFrameData& data, ITraceHost& host, unsigned nCaptionId,
                                         QWidget* pParent, int nSelectPage)
    : CConditionSheet(data, nCaptionId, pParent, nSelectPage), m_page1(data, host)
{
    AddPages();
}

COptTraceViewFilter::COptTraceViewFilter(CMainFrameData& data, ITraceHost& host, const std::string& caption,
                                         QWidget* pParent, int nSelectPage)
    : CConditionSheet(data, caption, pParent, nSelectPage), m_page1(data, host)
{
    AddPages();
}

void COptTraceViewFilter::AddPages()
{
    AddLevelPage(m_page1, m_strTitle1, IDS_OPTIONS_TRACE_VIEW_FILTER, false, COND_VIEW_FILTER, 0, false);
}

bool COptTraceViewFilter::OnInitDialog()
{
    const bool bResult = CConditionSheet::OnInitDialog();
    SetButtonTexts();
    SetTimer(IDT_OPTION_SHEET, 100);
    return bResult;
}

void COptTraceViewFilter::OnTimer(unsigned)
{
    // The view filter never holds OK back.
    m_page1.UpdateControls();
}
