#pragma once
// Measure > Trace: the modal dialog through which a trace is recorded. It
// only shows what its recorder (trace/TraceRecorder.h) says and hands it the
// timer's ticks, the buttons and the edits; the recorder does the work.
#include "platform/Dialog.h"
#include "trace/TraceRecorder.h"

#include <functional>

class CMainFrameData;

constexpr unsigned IDD_TRACE = 157;
constexpr unsigned IDC_TRACE_TRIGGER_OPTIONS = 3;
constexpr unsigned IDC_TRACE_HELP = 57670;
constexpr unsigned IDC_TRACE_STATUS = 1086;
constexpr unsigned IDC_TRACE_PROGRESS = 1085;
constexpr unsigned IDC_TRACE_FRAMES = 1087;
constexpr unsigned IDC_TRACE_FRAMES_LABEL = 1092;
constexpr unsigned IDC_MAX_FRAMES = 1114;
constexpr unsigned IDC_FRAMES_BEFORE_TRIGGER = 1099;

class CTraceDlg : public pf::Dialog, private ITraceDlgWindow
{
  public:
    // fnHelp: the program's help, for the Help button.
    CTraceDlg(CMainFrameData& data, QWidget* pParent = nullptr, std::function<void()> fnHelp = {});
    ~CTraceDlg() override;

    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;
    void OnOK() override;     // button 1
    void OnCancel() override; // Cancel, Esc, the close box

    CTraceRecorder& Recorder() { return m_recorder; }

  protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

  private:
    void CloseDialog(int nResult) override;
    void ShowTexts() override;
    // The edits into the recorder, and everything it holds back to the controls.
    void ReadControls();
    void WriteControls();

    CTraceRecorder m_recorder;
    std::function<void()> m_fnHelp;
    unsigned m_nTimerMs = 0; // interval the timer runs with, 0 none
    bool m_bInTick = false;
};
