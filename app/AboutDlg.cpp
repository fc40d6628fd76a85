#include "app/AboutDlg.h"
#include "app/Connect.h"
#include "store/MainFrameData.h"
#include "link/DevExecute.h"

void ShowIdentityTexts(pf::Dialog& dlg, const SIdentityTexts& texts)
{
    dlg.SetDlgItemText(IDC_IDENT_NAME, texts.strName);
    dlg.SetDlgItemText(IDC_IDENT_VERSION, texts.strVersion);
    dlg.SetDlgItemText(IDC_IDENT_DATECODE, texts.strDatecode);
    dlg.SetDlgItemText(IDC_IDENT_FEATURES, texts.strFeatures);
}

void FinishIdentityStep(pf::Dialog& dlg, CIdentityPoll& poll, unsigned nResult, bool& bTimerStarted,
                        SIdentityTexts& copies, SIdentityTexts& shown)
{
    const bool bFailed = nResult == IDENT_POLL_FAILED && poll.m_bFailed;
    if (!bFailed && nResult != IDENT_POLL_DONE)
        return;
    if (nResult == IDENT_POLL_DONE)
    {
        copies = poll.Decode();
        shown = copies;
    }
    dlg.KillTimer(IDT_IDENTITY);
    bTimerStarted = false;
    poll.m_nStep = 0;
    if (nResult == IDENT_POLL_DONE)
        ShowIdentityTexts(dlg, shown);
}

CAboutDlg::CAboutDlg(CMainFrameData& data, QWidget* pParent)
    : pf::Dialog(IDD_ABOUTBOX, pParent), m_poll(data, true), m_data(data)
{
}

bool CAboutDlg::OnInitDialog()
{
    m_shown = m_copies;
    ShowIdentityTexts(*this, m_shown);
    m_poll.m_bFailed = 0;
    m_poll.m_nStep = 0;
    PollIdentity();
    return true;
}

unsigned CAboutDlg::PollIdentity()
{
    // Without a connected analyser the box only shows what it has.
    if (m_data.m_bConnected == 0)
        return IDENT_POLL_BUSY;
    if (!m_bTimerStarted)
    {
        SetTimer(IDT_IDENTITY, IDENTITY_POLL_MS);
        m_bTimerStarted = true;
    }
    return m_poll.Poll();
}

void CAboutDlg::OnTimer(unsigned nId)
{
    if (nId != IDT_IDENTITY || m_data.m_bConnected == 0)
        return;
    FinishIdentityStep(*this, m_poll, PollIdentity(), m_bTimerStarted, m_copies, m_shown);
}

void CAboutDlg::done(int nResult)
{
    KillTimer(IDT_IDENTITY);
    m_bTimerStarted = false;
    m_poll.m_nStep = 0;
    // Whatever exchange is left is abandoned (unless the connect worker owns the driver).
    if (!DriverBusyForCaller())
        DevResetAndPurge();
    pf::Dialog::done(nResult);
}
