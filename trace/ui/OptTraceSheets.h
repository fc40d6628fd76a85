#pragma once
// The four trace option sheets: the trace trigger and the trigger output
// with a page and a switchable tab per level, the recording filter and the
// view filter with one page. A 100 ms timer runs the active page's control
// pass and keeps OK and the tabs in step with what the condition shown can
// match: while it can match nothing, OK is disabled and the tabs refuse to
// switch (their check boxes stay clickable).
#include "trace/ui/CheckTabCtrl.h"
#include "trace/ui/OptLevelPages.h"

#include <cstdint>
#include <string>

class CMainFrameData;
class ITraceHost;

constexpr unsigned IDT_OPTION_SHEET = 1;

constexpr unsigned IDS_OPTIONS_TRACE_TRIGGER = 40001;
constexpr unsigned IDS_OPTIONS_TRACE_VIEW_FILTER = 40002;
constexpr unsigned IDS_OPTIONS_TRIGGER_OUTPUT = 40003;
constexpr unsigned IDS_OPTIONS_TRACE_REC_FILTER = 40004;

// What the four sheets share: the store, the host and the setting up of a
// page before it is added.
class CConditionSheet : public pf::PropertySheet
{
  protected:
    CConditionSheet(CMainFrameData& data, unsigned nCaptionId, QWidget* pParent, int nSelectPage);
    CConditionSheet(CMainFrameData& data, const std::string& caption, QWidget* pParent, int nSelectPage);

    // The title (with six blanks for a tab's check box), the sheet, the kind,
    // the level and the display options, then the page is added.
    void AddLevelPage(COptTraceTriggerBase& page, std::string& strTitle, unsigned nTitleId, bool bTabCheckBox,
                      int nKind, int nLevel, bool bShowOptions);
    // Cancel and Help with the program's texts.
    void SetButtonTexts();
    COptTraceTriggerBase* ActiveConditionPage() const;

    CMainFrameData& m_data;
};

// The trace trigger and the trigger output: three levels, each switched on
// and off by the check box on its tab. The two differ only in their kind,
// their tab titles and their check-box mode.
class CLevelOptionSheet : public CConditionSheet
{
  public:
    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;

    std::string m_strTitle1, m_strTitle2, m_strTitle3;
    CConditionLevelPage m_page1;
    CConditionLevelPage m_page2;
    CConditionLevelPage m_page3;

  protected:
    // The caption by its string id or as text.
    template <typename TCaption>
    CLevelOptionSheet(CMainFrameData& data, ITraceHost& host, int nKind, int nCheckBoxMode,
                      const TCaption& caption, QWidget* pParent, int nSelectPage)
        : CConditionSheet(data, caption, pParent, nSelectPage), m_page1(data, host), m_page2(data, host),
          m_page3(data, host), m_nSheetKind(nKind), m_nCheckBoxMode(nCheckBoxMode)
    {
        AddPages();
    }
    COptTraceTriggerBase& LevelPage(int nLevel);
    // The tab state of a level, asked with the level enable.
    int LevelState(int nLevel);
    void UpdateTabState();

    const int m_nSheetKind;
    const int m_nCheckBoxMode;

  public:
    CCheckTabCtrl m_wndCheckTab;
    std::uint32_t m_anLastEnable[3] = {0, 0, 0};
    std::uint8_t m_bFirstTick = 1;

  private:
    void AddPages();
};

class COptTraceTrigger : public CLevelOptionSheet
{
  public:
    // The caption by its string id or as text.
    template <typename TCaption = unsigned>
    COptTraceTrigger(CMainFrameData& data, ITraceHost& host,
                     const TCaption& caption = IDS_OPTIONS_TRACE_TRIGGER, QWidget* pParent = nullptr,
                     int nSelectPage = 0)
        : CLevelOptionSheet(data, host, COND_TRIGGER, 0, caption, pParent, nSelectPage)
    {
    }
};

class COptTriggerOutput : public CLevelOptionSheet
{
  public:
    template <typename TCaption = unsigned>
    COptTriggerOutput(CMainFrameData& data, ITraceHost& host,
                      const TCaption& caption = IDS_OPTIONS_TRIGGER_OUTPUT, QWidget* pParent = nullptr,
                      int nSelectPage = 0)
        : CLevelOptionSheet(data, host, COND_TRIGGER_OUTPUT, 2, caption, pParent, nSelectPage)
    {
    }
};

class COptTraceRecFilter : public CConditionSheet
{
  public:
    COptTraceRecFilter(CMainFrameData& data, ITraceHost& host,
                       unsigned nCaptionId = IDS_OPTIONS_TRACE_REC_FILTER, QWidget* pParent = nullptr,
                       int nSelectPage = 0);
    COptTraceRecFilter(CMainFrameData& data, ITraceHost& host, const std::string& caption,
                       QWidget* pParent = nullptr, int nSelectPage = 0);
    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;

    std::string m_strTitle1;
    CConditionLevelPage m_page1;
    CCheckTabCtrl m_wndCheckTab;

  private:
    void AddPages();
    void UpdateTabState();
};

class COptTraceViewFilter : public CConditionSheet
{
  public:
    COptTraceViewFilter(CMainFrameData& data, ITraceHost& host,
                        unsigned nCaptionId = IDS_OPTIONS_TRACE_VIEW_FILTER, QWidget* pParent = nullptr,
                        int nSelectPage = 0);
    COptTraceViewFilter(CMainFrameData& data, ITraceHost& host, const std::string& caption,
                        QWidget* pParent = nullptr, int nSelectPage = 0);
    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;

    std::string m_strTitle1;
    CConditionLevelPage m_page1;

  private:
    void AddPages();
};
