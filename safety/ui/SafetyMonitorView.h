#pragma once
// The safety monitor window's view. When it is created it evaluates the
// trace that is loaded (the window-free CSafetyMonitor does the work) and
// shows the report in a sortable list of four columns. The user sorts the
// list by clicking a column header, copies it to the clipboard, and double
// clicks a row to have the trace window go to that frame. The report keeps
// the order shown, which the trace export uses too.
#include "platform/DocView.h"
#include "safety/SafetyMonitor.h"

#include <cstdint>

class CMainFrameData;
class ITraceHost;
namespace pf
{
class ReportList;
class MdiChildFrame;
} // namespace pf

constexpr unsigned IDC_SAFETY_REPORT = 1106;
constexpr unsigned ID_EDIT_COPY_TO_CLIPBOARD = 32796;
constexpr unsigned ID_FILE_CLOSE = 57602;

class CSafetyMonitorView : public pf::View
{
  public:
    // host: the application's go-to position and trace window.
    CSafetyMonitorView(CMainFrameData& data, ITraceHost& host);
    ~CSafetyMonitorView() override;

    // Places the window at the bottom right of the main window, as high as
    // its rows need, and shows it.
    void OnInitialUpdate() override;
    // The first activation shows the trace window beside the monitor.
    void OnActivateView(bool bActivate) override;

    // Edit > Copy to Clipboard: the head line and every row as shown.
    void OnEditCopy();

    const CSafetyMonitor& Monitor() const { return m_monitor; }
    pf::ReportList& List() const { return *m_pList; }
    // The frame position of the selected row, -1 when none (or a header row).
    int64_t GetGotoPosition() const { return m_nGotoPosition; }

  private:
    void OnSorted();
    void OnRowSelected(int nRow);
    void OnRowDoubleClicked(int nRow);
    pf::MdiChildFrame* Frame() const;
    void PlaceFrame();

    CMainFrameData& m_data;
    ITraceHost& m_host;
    CSafetyMonitor m_monitor;
    pf::ReportList* m_pList = nullptr;
    int64_t m_nGotoPosition = -1;
    bool m_bActivated = false; // activated before
};
