#pragma once
// The "Advanced Statistics" page of the statistics window: per slave the
// master telegrams sent to it and those that went missing, and below the
// grid the slave telegrams without a master call, the cycle time, the
// supply voltage and the measuring time. Its Hold/Go button freezes and
// releases the displayed statistics for the whole program; Clear clears
// them. Every refresh also renews the per-slave texts the statistics record
// keeps; the fields follow only while the page is shown. The window-free
// half is statistics/AdvConfPageModels.h.
#include "platform/TimedPage.h"
#include "statistics/AdvConfLayout.h"

class CStatisticsSheet;
class CStatCell;
class QGroupBox;
class QPushButton;

constexpr unsigned IDD_STAT_ADV = 136;
constexpr unsigned IDC_HOLD_GO = 1077;

class CStatAdvPage : public pf::TimedPage
{
  public:
    explicit CStatAdvPage(CStatisticsSheet& sheet);

    // After every acquisition step with new data, shown or not.
    void Refresh();
    void OnHoldGo();
    void OnClearStatistics();

    const CStatCell* CountField(unsigned nEntry) const { return m_astcCount[nEntry]; }
    const CStatCell* MissingField(unsigned nEntry) const { return m_astcMissing[nEntry]; }
    const CStatCell* NumberLabel(unsigned nEntry) const { return m_astcSlaveNo[nEntry]; }
    const CStatCell* SnokField() const { return m_stcSnok; }
    const CStatCell* CycleField() const { return m_stcCycle; }
    const CStatCell* UasiField() const { return m_stcUasi; }
    const CStatCell* TimeField() const { return m_stcTime; }
    QPushButton* ClearButton() const { return m_btnClear; }
    QPushButton* HoldButton() const { return m_btnHold; }
    const SAdvancedLayout& Layout() const { return m_layout; }

  protected:
    bool OnInitDialog() override;

  private:
    CStatisticsSheet& m_sheet;
    SAdvancedLayout m_layout;
    QPushButton* m_btnClear = nullptr;
    QPushButton* m_btnHold = nullptr;
    CStatCell* m_astcSlaveNo[64] = {};
    CStatCell* m_astcMissing[64] = {};
    CStatCell* m_astcCount[64] = {};
    CStatCell* m_astcCountHeader[4] = {};
    CStatCell* m_astcMissingHeader[4] = {};
    CStatCell* m_stcSnokLabel = nullptr;
    CStatCell* m_stcSnok = nullptr;
    CStatCell* m_stcCycleLabel = nullptr;
    CStatCell* m_stcCycle = nullptr;
    CStatCell* m_stcUasiLabel = nullptr;
    CStatCell* m_stcUasi = nullptr;
    CStatCell* m_stcTimeLabel = nullptr;
    CStatCell* m_stcTime = nullptr;
    QGroupBox* m_abtnGroup[2] = {};
};
