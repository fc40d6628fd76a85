#pragma once
// The device search dialog: shown modally while the connect worker looks for
// the analyser after start-up. It starts the worker when it opens, closes
// itself once the worker has ended, and its Cancel stops the worker.
#include "platform/Dialog.h"

#include <atomic>

class CMainFrameData;

constexpr unsigned IDD_DEVICE_SEARCH = 205;
constexpr unsigned IDT_SEARCH = 50;

class CDeviceSearchDlg : public pf::Dialog
{
  public:
    // pData: the store the worker connects for; null takes the current one.
    explicit CDeviceSearchDlg(QWidget* pParent = nullptr, CMainFrameData* pData = nullptr);

    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;
    // Every way the dialog ends (its own close, Cancel, Esc) comes here.
    void done(int nResult) override;

    // The dialog shows (from its initialisation to its end); polled by the
    // main window's destruction from the user-interface thread.
    std::atomic<bool> m_bRunning{false};

    CMainFrameData* Data() const;

  private:
    CMainFrameData* m_pData;
};

// Runs the dialog modally when there is a store to connect; returns 0.
unsigned SearchThreadProc(CDeviceSearchDlg* pDlg);

// The start-up connect: sets m_bConnectBusy and m_bSearchActive, then shows
// the dialog modally on the user-interface thread as soon as the current
// event (the main timer's tick) has been handled.
void StartAnalyserSearch(CMainFrameData& data, CDeviceSearchDlg& dlg);

// Binds the connect's hooks of a store to the application object and the
// platform: baud rate, link configured, error counter and the event
// processing while waiting for the worker.
void InstallConnectHooks(CMainFrameData& data);
