#pragma once
// The level pages: the condition editor page bound to one condition kind
// and level, with the writer that turns its controls into the pending
// condition every time the page is left (another tab, or OK).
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

// The pages by kind and level (level index 0 is level 1).
template <int nKind, int nLevel> class TLevelPage : public CConditionLevelPage
{
  public:
    TLevelPage(CMainFrameData& data, ITraceHost& host) : CConditionLevelPage(data, host, nKind, nLevel) {}
};

using COptTraceTrigger1 = TLevelPage<COND_TRIGGER, 0>;
using COptTraceTrigger2 = TLevelPage<COND_TRIGGER, 1>;
using COptTraceTrigger3 = TLevelPage<COND_TRIGGER, 2>;
using COptTriggerOutput1 = TLevelPage<COND_TRIGGER_OUTPUT, 0>;
using COptTriggerOutput2 = TLevelPage<COND_TRIGGER_OUTPUT, 1>;
using COptTriggerOutput3 = TLevelPage<COND_TRIGGER_OUTPUT, 2>;
using COptTraceRecFilter1 = TLevelPage<COND_RECORD_FILTER, 0>;
using COptTraceViewFilter1 = TLevelPage<COND_VIEW_FILTER, 0>;
