#pragma once
// The configuration page of the statistics window: the IO, ID, ID1 and ID2
// codes of every slave as one hexadecimal digit each ("-" where the analyser
// marks a code not valid), from the configuration answer the acquisition
// reads every cycle, or offline from the loaded statistics. Every refresh
// renews the per-slave configuration texts the statistics record keeps;
// the fields follow only while the page is shown, and stand still on hold.
// The window-free half is statistics/AdvConfPageModels.h.
#include "platform/TimedPage.h"
#include "statistics/AdvConfLayout.h"

class CStatisticsSheet;
class CStatCell;
class QGroupBox;
class QPushButton;

constexpr unsigned IDD_STAT_CONF = 135;

class CStatConf : public pf::TimedPage
{
  public:
    explicit CStatConf(CStatisticsSheet& sheet);

    // After every acquisition step with new data, shown or not.
    void Refresh();
    void OnClearStatistics();

    // nCode: 0 IO, 1 ID, 2 ID1, 3 ID2.
    const CStatCell* CodeField(unsigned nEntry, unsigned nCode) const { return m_apCode[nCode][nEntry]; }
    const CStatCell* AddressLabel(unsigned nEntry) const { return m_awndAddress[nEntry]; }
    QPushButton* ClearButton() const { return m_btnClear; }
    const SConfigLayout& Layout() const { return m_layout; }

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;

  private:
    CStatisticsSheet& m_sheet;
    SConfigLayout m_layout;
    CStatCell* m_awndAddress[64] = {};
    CStatCell* m_apCode[4][64] = {}; // IO, ID, ID1, ID2
    CStatCell* m_awndCodeHeader[16] = {};
    QGroupBox* m_awndGroup[2] = {};
    QPushButton* m_btnClear = nullptr;
};
