#pragma once
// The level pages: the condition editor page bound to one condition kind
// and level, with the writer that turns its controls into the pending
// condition every time the page is left (another tab, or OK). The sheet
// that adds a page gives it its kind and level (CConditionSheet::AddLevelPage).
#include "trace/ui/OptTraceTriggerBase.h"

class CConditionLevelPage : public COptTraceTriggerBase
{
  public:
    CConditionLevelPage(CMainFrameData& data, ITraceHost& host);

    bool OnKillActive() override;
    // The pending fields of the page's kind and level from its controls, but
    // the level enable and the count (the sheet and the count field write those).
    void WriteCondition();
};

