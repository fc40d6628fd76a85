#pragma once
// Options > Korvane Hardware: COM port and baud rate of the analyser link,
// and the analyser's identity read on Get Properties.
#include "app/IdentityPoll.h"
#include "platform/Dialog.h"

#include <cstdint>

class CMainFrameData;
class CKorvaneApp;
class QComboBox;

constexpr unsigned IDD_OPT_HARDWARE = 137;
constexpr unsigned IDC_PORT = 1070;
constexpr unsigned IDC_BAUD_RATE = 1071;
constexpr unsigned IDC_GET_PROPERTIES = 1102;
constexpr unsigned IDC_HARDWARE_HELP = 57670;

// The link settings the dialog changes; the application's in the program.
struct SLinkSettings
{
    uint32_t nPortIndex = 0;
    uint32_t nPort = 1;
    uint32_t nBaudIndex = 0;
    uint32_t nBaudRate = 115200;
};

class COptHardwareDlg : public pf::Dialog
{
  public:
    COptHardwareDlg(CMainFrameData& data, CKorvaneApp* pApp, QWidget* pParent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(unsigned nId) override;
    void done(int nResult) override;
    void OnGetProperties();

    unsigned PollIdentity();

    QComboBox* PortList() const { return m_pPort; }
    QComboBox* BaudList() const { return m_pBaud; }

    SIdentityTexts m_shown;
    SIdentityTexts m_copies;
    bool m_bTimerStarted = false;
    CIdentityPoll m_poll;
    // The application's link settings when the dialog opened.
    SLinkSettings m_before;

  private:
    void ApplySelection();
    void Apply(const SLinkSettings& s);
    SLinkSettings Current() const;

    CMainFrameData& m_data;
    CKorvaneApp* m_pApp;
    QComboBox* m_pPort = nullptr;
    QComboBox* m_pBaud = nullptr;
};
