#pragma once
// Options > Statistics: the hold time of the per-slave error levels and the
// output data mode of the data pages.
#include "platform/Dialog.h"

#include <cstdint>
#include <string>

class CMainFrameData;
class QComboBox;

constexpr unsigned IDD_OPT_STATISTICS = 139;
constexpr unsigned IDC_HOLD_TIME = 1100;
constexpr unsigned IDC_PROCESS_IMAGE_OUTPUT = 1103;
constexpr unsigned IDC_ASI_LEVEL_OUTPUT = 1104;

// The hold-time list: entry 0 is "infinit", every other entry shows its
// seconds. The item data of an entry is its number of seconds.
constexpr uint32_t HOLD_TIME_INFINITE = 0xFFFFFFFFu;
constexpr uint32_t g_anHoldTimeSeconds[] = {HOLD_TIME_INFINITE,
                                            172800,
                                            86400,
                                            43200,
                                            21600,
                                            18000,
                                            14400,
                                            10800,
                                            7200,
                                            3600,
                                            1800,
                                            900,
                                            600,
                                            300,
                                            240,
                                            180,
                                            120,
                                            60,
                                            50,
                                            40,
                                            30,
                                            20,
                                            10,
                                            5,
                                            4,
                                            3,
                                            2,
                                            1};
constexpr uint32_t HOLD_TIME_ENTRIES = sizeof g_anHoldTimeSeconds / sizeof g_anHoldTimeSeconds[0];
std::string HoldTimeText(uint32_t nEntry);

class COptStatisticsDlg : public pf::Dialog
{
  public:
    explicit COptStatisticsDlg(CMainFrameData& data, QWidget* pParent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;

    QComboBox* HoldTimeList() const { return m_pHoldTime; }

  private:
    // The entry shown for m_nHoldTimeIndex: the first one when the stored
    // index lies outside the list.
    int StoredEntry() const;

    CMainFrameData& m_data;
    QComboBox* m_pHoldTime = nullptr;
};
