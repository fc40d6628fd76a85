#pragma once
// The tab bar of the trace option sheets: each tab coloured by the state of
// its condition level (grey: cannot match, green: can match, red: switched
// off, or everything passes), and on the trigger and trigger-output sheets
// one check box per tab that switches its level on or off.
#include "platform/CheckTabBar.h"

class CCheckTabCtrl : public pf::CheckTabBar
{
  public:
    CCheckTabCtrl();

    // Takes the place of the sheet's tab bar with the id nId; false when the
    // sheet has no such bar. Every tab starts with state 0.
    bool SubclassTab(unsigned nId, pf::PropertySheet* pSheet);
    // Remembers the sheet; true when it has this bar as its tab control.
    bool AttachToSheet(pf::PropertySheet* pSheet);
    // 0 or 2: a check box on every tab; anything else none.
    void SetCheckBoxMode(int nMode);
    int CheckBoxMode() const { return m_nCheckBoxMode; }

    static QColor GetStateColor(int nState);
    TabLook GetTabLook(int nState) const override;

  private:
    int m_nCheckBoxMode = 4;
    pf::PropertySheet* m_pSheet = nullptr;
    bool m_bAttached = false;
};
