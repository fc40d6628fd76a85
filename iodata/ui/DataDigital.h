#pragma once
// The digital data page of the I/O data window: the four output and four
// input bits of every present slave in a grid of 64 entries, single and A
// slaves on the left, B slaves on the right, and the output data mode in
// use below it (output bits are shown inverted in the process-image mode).
#include "platform/TimedPage.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <cstdint>
#include <string>

class CDataInOutSheet;
class CIoDataStore;

constexpr unsigned IDD_DATA_DIGITAL = 251;

class CDataDigital : public pf::TimedPage
{
  public:
    explicit CDataDigital(const CIoDataStore& store);

    void SetSheet(CDataInOutSheet* pSheet) { m_pSheet = pSheet; }
    // The bit texts from the sheet's buffers; nothing while another page is active.
    void Refresh();

    bool OnInitDialog() override;

    // What the page shows, for tests.
    std::string OutputBits(unsigned nEntry) const;
    std::string InputBits(unsigned nEntry) const;
    std::string AddressLabel(unsigned nEntry) const;
    std::string OutputModeText() const;

    std::string m_strOutputMode;
    QLabel* m_wndModeLabel = nullptr;
    QLabel* m_wndModeText = nullptr;
    QLabel* m_awndAddress[64] = {};
    QLabel* m_awndOutputBits[64] = {};
    QLabel* m_awndInputBits[64] = {};
    QLabel* m_awndOutputHeader[4] = {};
    QLabel* m_awndInputHeader[4] = {};
    QLabel* m_awndBitHeader[8] = {};
    QGroupBox* m_awndGroup[2] = {};
    QFont m_font;
    CDataInOutSheet* m_pSheet = nullptr;

  private:
    const CIoDataStore& m_store;
};
