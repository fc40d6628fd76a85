#pragma once
// The last page of the statistics window ("Consecutive Errors", analysers of
// firmware level 1 and above): a slave button for every slave detected since
// the last Clear, with a white box while the slave is present and coloured
// boxes up to its longest run of faulty telegrams, the legend of the boxes
// and the Clear button. Hovering over a button shows its run counts. The page
// refreshes itself on its own timer while it is the active tab; the window's
// refresh after new data leaves it alone. The window-free half is
// statistics/ConsecutiveErrorsModel.h.
#include "platform/TimedPage.h"
#include "platform/ToolTips.h"

class CStatisticsSheet;
class CSlaveButton;
class CStatCell;
class QGroupBox;
class QPushButton;

constexpr unsigned IDD_STAT_KONSEKUTIV = 197;

class CStatKonsekutivError : public pf::TimedPage
{
  public:
    explicit CStatKonsekutivError(CStatisticsSheet& sheet);

    // The buttons' flags, pictures and tooltips from the display lists.
    void UpdateSlaveButtons();
    // The Clear of the statistics; the page is repainted at once.
    void OnClearStatistics();
    // The entry (1 to 63, not 32) whose button has that control id, or -1.
    static int SlaveFromControlId(unsigned nId);

    // Null for entries 0 and 32, and before the page was first shown.
    CSlaveButton* SlaveButton(unsigned nEntry) const
    {
        return nEntry < 64 ? m_apSlaveButton[nEntry] : nullptr;
    }
    const CSlaveButton* LegendBar(unsigned nBar) const { return nBar < 7 ? m_apLegendBar[nBar] : nullptr; }
    const CStatCell* SlaveNumber(unsigned nEntry) const
    {
        return nEntry < 64 ? m_apSlaveNo[nEntry] : nullptr;
    }
    QPushButton* ClearButton() const { return m_pClear; }
    const pf::ToolTips& ToolTips() const { return m_tooltip; }

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;

  private:
    CStatisticsSheet& m_sheet;
    QPushButton* m_pClear = nullptr;
    CStatCell* m_apLegendText[7] = {};
    CSlaveButton* m_apLegendBar[7] = {};
    CSlaveButton* m_apSlaveButton[64] = {};
    CStatCell* m_apSlaveNo[64] = {};
    CStatCell* m_apHeader[4] = {};
    QGroupBox* m_apGroup[2] = {};
    pf::ToolTips m_tooltip;
};
