#pragma once
// The level pages: the condition editor page bound to one condition kind
// and level, with the writer that turns its controls into the pending
// condition every time the page is left (another tab, or OK). The trace
// trigger's three pages also answer the sheet's question for their tab state.
#include "trace/ui/OptTraceTriggerBase.h"

class CConditionLevelPage : public COptTraceTriggerBase
{
  public:
    CConditionLevelPage(CMainFrameData& data, ITraceHost& host, int nKind, int nLevel);

    bool OnInitDialog() override;
    bool OnKillActive() override;
    // The pending fields of the page's kind and level from its controls, but
    // the level enable and the count (the sheet and the count field write those).
    void WriteCondition();

  private:
    void Bind();
    const int m_nPageKind;
    const int m_nPageLevel;
};

// The trace trigger's pages ask their own state for the sheet's tabs.
class CTraceTriggerLevelPage : public CConditionLevelPage
{
  public:
    using CConditionLevelPage::CConditionLevelPage;
    virtual int GetLevelState(bool bWithLevelEnable);
};

// The pages by kind and level (level index 0 is level 1).
class COptTraceTrigger1 : public CTraceTriggerLevelPage
{
  public:
    COptTraceTrigger1(CMainFrameData& data, ITraceHost& host)
        : CTraceTriggerLevelPage(data, host, COND_TRIGGER, 0)
    {
    }
};

class COptTraceTrigger2 : public CTraceTriggerLevelPage
{
  public:
    COptTraceTrigger2(CMainFrameData& data, ITraceHost& host)
        : CTraceTriggerLevelPage(data, host, COND_TRIGGER, 1)
    {
    }
};

class COptTraceTrigger3 : public CTraceTriggerLevelPage
{
  public:
    COptTraceTrigger3(CMainFrameData& data, ITraceHost& host)
        : CTraceTriggerLevelPage(data, host, COND_TRIGGER, 2)
    {
    }
};

class COptTriggerOutput1 : public CConditionLevelPage
{
  public:
    COptTriggerOutput1(CMainFrameData& data, ITraceHost& host)
        : CConditionLevelPage(data, host, COND_TRIGGER_OUTPUT, 0)
    {
    }
};

class COptTriggerOutput2 : public CConditionLevelPage
{
  public:
    COptTriggerOutput2(CMainFrameData& data, ITraceHost& host)
        : CConditionLevelPage(data, host, COND_TRIGGER_OUTPUT, 1)
    {
    }
};

class COptTriggerOutput3 : public CConditionLevelPage
{
  public:
    COptTriggerOutput3(CMainFrameData& data, ITraceHost& host)
        : CConditionLevelPage(data, host, COND_TRIGGER_OUTPUT, 2)
    {
    }
};

class COptTraceRecFilter1 : public CConditionLevelPage
{
  public:
    COptTraceRecFilter1(CMainFrameData& data, ITraceHost& host)
        : CConditionLevelPage(data, host, COND_RECORD_FILTER, 0)
    {
    }
};

class COptTraceViewFilter1 : public CConditionLevelPage
{
  public:
    COptTraceViewFilter1(CMainFrameData& data, ITraceHost& host)
        : CConditionLevelPage(data, host, COND_VIEW_FILTER, 0)
    {
    }
};
