#pragma once
// The data page of the statistics window for analysers of firmware level 0:
// the four output and four input bits of every detected slave from the last
// digital-data answer, in the overview's grid. The window refreshes it after
// every evaluated cycle; its own timer only repaints.
#include "platform/TimedPage.h"

#include <string>

class CStatisticsSheet;
class CStatCell;
class QGroupBox;

constexpr unsigned IDD_STAT_DATA = 134;

class CStatData : public pf::TimedPage
{
  public:
    explicit CStatData(CStatisticsSheet& sheet);

    void Refresh();

    const CStatCell* OutputField(unsigned nEntry) const { return m_apOutput[nEntry]; }
    const CStatCell* InputField(unsigned nEntry) const { return m_apInput[nEntry]; }
    const std::string& OutputMode() const { return m_strOutputMode; }

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;

  private:
    CStatisticsSheet& m_sheet;
    CStatCell* m_apNumber[64] = {};
    CStatCell* m_apOutput[64] = {};
    CStatCell* m_apInput[64] = {};
    QGroupBox* m_apGroup[2] = {};
    std::string m_strOutputMode;
};
