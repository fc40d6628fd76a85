#pragma once
// The test assistant: a one-page wizard that asks for the measuring time of
// a timed statistics run, preset with the time used last, and whose Finish
// button is captioned "Start".
#include "platform/PropertySheet.h"

class CStatisticsStore;
class CStatisticWizard;
class QLineEdit;

constexpr unsigned IDS_TEST_ASSISTANT = 40026;
constexpr unsigned IDS_START = 40056;
constexpr unsigned IDD_WIZARD_TIME = 195;
constexpr unsigned IDC_WIZARD_HOURS = 1117;
constexpr unsigned IDC_WIZARD_MINUTES = 1118;

class CStatisticWizardTime : public pf::PropertyPage
{
  public:
    CStatisticWizardTime(CStatisticWizard& sheet, const CStatisticsStore& store);
    bool OnInitDialog() override;
    void OnSetActive() override;

    long m_nHours = 0;
    long m_nMinutes = 0;

  private:
    void OnChange(QLineEdit* pEdit, long& nValue, long nMax);

    CStatisticWizard& m_sheet;
    const CStatisticsStore& m_store;
    QLineEdit* m_pHours = nullptr;
    QLineEdit* m_pMinutes = nullptr;
    bool m_bWriting = false;
};

class CStatisticWizard : public pf::PropertySheet
{
  public:
    CStatisticWizard(const CStatisticsStore& store, QWidget* pParent = nullptr);

    CStatisticWizardTime m_pageTime;
    uint32_t m_nHours = 0;
    uint32_t m_nMinutes = 0;
};
