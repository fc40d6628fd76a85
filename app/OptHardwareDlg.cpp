#include "app/OptHardwareDlg.h"
#include "app/AboutDlg.h"
#include "app/Connect.h"
#include "app/KorvaneApp.h"
#include "store/MainFrameData.h"
#include "link/DevExecute.h"

#include <QComboBox>
#include <QPushButton>

namespace
{
constexpr uint32_t kPorts = 8;
constexpr uint32_t kBaudRates[] = {115200};

// A stored index outside its list selects the first entry.
int EntryFor(const QComboBox* pList, uint32_t nIndex)
{
    return nIndex < static_cast<uint32_t>(pList->count()) ? static_cast<int>(nIndex) : 0;
}
} // namespace

COptHardwareDlg::COptHardwareDlg(CMainFrameData& data, CKorvaneApp* pApp, QWidget* pParent)
    : pf::Dialog(IDD_OPT_HARDWARE, pParent), m_poll(data, false), m_data(data), m_pApp(pApp)
{
    m_pPort = Item<QComboBox>(IDC_PORT);
    m_pBaud = Item<QComboBox>(IDC_BAUD_RATE);
    if (auto* b = Item<QPushButton>(IDC_GET_PROPERTIES))
        connect(b, &QPushButton::clicked, this, [this] { OnGetProperties(); });
    if (auto* b = Item<QPushButton>(IDC_HARDWARE_HELP))
        connect(b, &QPushButton::clicked, this,
                [this]
                {
                    if (m_pApp)
                        m_pApp->OpenHelp();
                });
}

SLinkSettings COptHardwareDlg::Current() const
{
    SLinkSettings s;
    s.nPortIndex = m_data.GetComPortIndex();
    s.nPort = m_data.GetComPort();
    if (m_pApp)
    {
        s.nBaudIndex = m_pApp->GetBaudIndex();
        s.nBaudRate = m_pApp->GetBaudRate();
    }
    return s;
}

bool COptHardwareDlg::OnInitDialog()
{
    m_shown = m_copies;
    ShowIdentityTexts(*this, m_shown);
    m_poll.m_bFailed = 0;
    if (m_pPort && m_pBaud)
    {
        m_pPort->clear();
        for (uint32_t n = 1; n <= kPorts; ++n)
            m_pPort->addItem(QString("COM%1").arg(n), QVariant::fromValue(n));
        m_pBaud->clear();
        for (uint32_t nBaud : kBaudRates)
            m_pBaud->addItem(QString::number(nBaud), QVariant::fromValue(nBaud));
        m_before = Current();
        m_pPort->setCurrentIndex(EntryFor(m_pPort, m_before.nPortIndex));
        m_pBaud->setCurrentIndex(EntryFor(m_pBaud, m_before.nBaudIndex));
    }
    m_bTimerStarted = false;
    m_poll.m_nStep = 0;
    return true;
}

void COptHardwareDlg::Apply(const SLinkSettings& s)
{
    if (m_pApp)
    {
        m_pApp->SetComPortIndex(s.nPortIndex);
        m_pApp->SetComPort(s.nPort);
        m_pApp->SetBaudIndex(s.nBaudIndex);
        m_pApp->SetBaudRate(s.nBaudRate);
    }
    else
    {
        m_data.SetComPortIndex(s.nPortIndex);
        m_data.SetComPort(s.nPort);
    }
}

void COptHardwareDlg::ApplySelection()
{
    if (!m_pPort || !m_pBaud || m_pPort->currentIndex() < 0 || m_pBaud->currentIndex() < 0)
        return;
    SLinkSettings s;
    s.nPortIndex = static_cast<uint32_t>(m_pPort->currentIndex());
    s.nPort = m_pPort->currentData().toUInt();
    s.nBaudIndex = static_cast<uint32_t>(m_pBaud->currentIndex());
    s.nBaudRate = m_pBaud->currentData().toUInt();
    Apply(s);
}

void COptHardwareDlg::OnGetProperties()
{
    // The driver changes port or baud rate at its next exchange.
    ApplySelection();
    m_poll.m_nStep = 0;
    PollIdentity();
}

unsigned COptHardwareDlg::PollIdentity()
{
    if (!m_bTimerStarted)
    {
        SetTimer(IDT_IDENTITY, IDENTITY_POLL_MS);
        m_bTimerStarted = true;
    }
    return m_poll.Poll();
}

void COptHardwareDlg::OnTimer(unsigned nId)
{
    if (nId != IDT_IDENTITY)
        return;
    FinishIdentityStep(*this, m_poll, PollIdentity(), m_bTimerStarted, m_copies, m_shown);
}

void COptHardwareDlg::OnOK()
{
    EndDialog(1);
    ApplySelection();
    m_before = Current();
}

void COptHardwareDlg::OnCancel()
{
    EndDialog(2);
    // Undo what Get Properties applied: the settings from before the dialog.
    Apply(m_before);
}

void COptHardwareDlg::done(int nResult)
{
    KillTimer(IDT_IDENTITY);
    m_bTimerStarted = false;
    if (!DriverBusyForCaller())
        DevResetAndPurge();
    pf::Dialog::done(nResult);
}
