#pragma once
// The one adapter through which each subsystem's window-free logic reaches
// the windows and the application: it implements every subsystem's host
// interface on the main frame, registers them when the frame is built and
// unregisters them before the frame goes, so no call outlives the frame.
#include "iodata/IoDataHost.h"
#include "protocol/ProtocolHost.h"
#include "statistics/StatisticsHost.h"
#include "trace/TraceHost.h"

class CMainFrame;

class CMainFrameHosts : public ITraceHost, public IProtocolHost, public IStatisticsHost, public IIoDataHost
{
  public:
    explicit CMainFrameHosts(CMainFrame& frame);
    ~CMainFrameHosts() override;
    CMainFrameHosts(const CMainFrameHosts&) = delete;
    CMainFrameHosts& operator=(const CMainFrameHosts&) = delete;

    // Trace.
    void CloseSafetyMonitor() override;
    void CloseProtocolWindow() override;
    void SetGotoPosition(int64_t nPosition) override;
    void ShowTraceWindow(bool bActivate) override;
    void AddRecentTrace(const std::string& strPath) override;
    void RemoveRecentTrace(const std::string& strPath) override;
    void WriteRecentTraceList() override;
    void FileNew() override;
    int64_t GetGotoPosition() override;
    void SaveTraceAs() override;
    bool AskQuestion(const std::string& strText) override;
    void UpdateAllViews() override;
    // Trace and test protocol.
    void WaitCursor(bool bOn) override;
    // Test protocol (SaveDataAs for the statistics too).
    bool FileDialog(const SFileDialogRequest& request, std::string& strPath) override;
    void ShowProtocolWindow() override;
    void OnOfflineStatistics() override;
    bool SaveDataAs() override;
    void OpenDocument(const std::string& strPath) override;
    bool ReadIdentity(SDeviceIdentity& identity) override;
    void SettleProtocolFields() override;

  private:
    CMainFrame& m_frame;
};
