#pragma once
// The safety data page of the I/O data window: for every safety slave at
// addresses 1 to 31 the state of the contacts of its two safety inputs,
// from the safety data with the full firmware level, else from its input
// bits (both open or both closed only).
#include "platform/TimedPage.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <cstdint>
#include <string>

class CConnectionStore;
class CDataInOutSheet;

constexpr unsigned IDD_DATA_SAFETY = 253;

class CDataSafety : public pf::TimedPage
{
  public:
    // The firmware level is read from the store at each refresh.
    explicit CDataSafety(const CConnectionStore& store);

    void SetSheet(CDataInOutSheet* pSheet) { m_pSheet = pSheet; }
    // The state texts from the sheet's buffers; nothing while another page is active.
    void Refresh();

    bool OnInitDialog() override;

    // What the page shows, for tests.
    std::string StateText(unsigned nAddress) const;
    std::string AddressLabel(unsigned nAddress) const;
    std::string GroupText() const;

    QFont m_font;
    QGroupBox* m_wndGroup = nullptr;
    QLabel* m_awndStateHeader[2] = {};
    QLabel* m_awndAddress[32] = {};
    QLabel* m_awndState[32] = {};
    CDataInOutSheet* m_pSheet = nullptr;

  private:
    const CConnectionStore& m_store;
};
