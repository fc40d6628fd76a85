#pragma once
// Help > About: the product and version line and, while an analyser is
// connected, its identity read from a 300 ms timer.
#include "app/IdentityPoll.h"
#include "platform/Dialog.h"

class CMainFrameData;

constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDC_IDENT_NAME = 1093;
constexpr unsigned IDC_IDENT_VERSION = 1094;
constexpr unsigned IDC_IDENT_DATECODE = 1095;
constexpr unsigned IDC_IDENT_FEATURES = 1096;

// The four identity statics of a dialog show these texts.
void ShowIdentityTexts(pf::Dialog& dlg, const SIdentityTexts& texts);
// After one step of a dialog's identity poll on timer IDT_IDENTITY: a poll
// that failed or completed stops the timer; a completed one keeps and shows
// the new texts. Shared by the About and hardware options dialogs.
void FinishIdentityStep(pf::Dialog& dlg, CIdentityPoll& poll, unsigned nResult, bool& bTimerStarted,
                        SIdentityTexts& copies, SIdentityTexts& shown);

class CAboutDlg : public pf::Dialog
{
  public:
    explicit CAboutDlg(CMainFrameData& data, QWidget* pParent = nullptr);

    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;
    void done(int nResult) override;

    // One identity step; starts the timer when it does not run yet.
    unsigned PollIdentity();

    SIdentityTexts m_shown;  // what the statics show
    SIdentityTexts m_copies; // the last decoded texts
    bool m_bTimerStarted = false;
    CIdentityPoll m_poll;

  private:
    CMainFrameData& m_data;
};
