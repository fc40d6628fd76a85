#pragma once
// What the trace logic and the trace windows ask of the application: the
// windows a newly loaded trace closes, the go-to position and the trace
// window, the recent-file list, the wait cursor, the trace's Save As, File
// New, the program's own Yes/No question and the update of every view. The
// application registers one host for the life of its main window; with none
// registered every call does nothing, so the logic runs and is tested
// without any window.
#include <cstdint>
#include <string>

class ITraceHost
{
  public:
    virtual ~ITraceHost() = default;
    virtual void CloseSafetyMonitor() {}
    virtual void CloseProtocolWindow() {}
    // The application's go-to position (-1 none).
    virtual void SetGotoPosition(int64_t /*nPosition*/) {}
    // Shows the trace window in its normal size, when there is one; with
    // bActivate it also becomes the active window, which lets the trace list
    // rebuild and go to the go-to position.
    virtual void ShowTraceWindow(bool /*bActivate*/) {}
    // To the front of the program's own recent-file list / dropped from it.
    virtual void AddRecentTrace(const std::string& /*strPath*/) {}
    virtual void RemoveRecentTrace(const std::string& /*strPath*/) {}
    // The recent-file list to the profile at once.
    virtual void WriteRecentTraceList() {}
    // On while a file is read or written.
    virtual void WaitCursor(bool /*bOn*/) {}
    // The application's File New: the windows of the old trace close and the
    // trace window opens on the store's words.
    virtual void FileNew() {}
    // The application's go-to position as the trace list reads it.
    virtual int64_t GetGotoPosition() { return -1; }
    // File > Trace save as (the trace list's close question).
    virtual void SaveTraceAs() {}
    // The program's own Yes/No question box; true for Yes. Unwired it counts
    // as No.
    virtual bool AskQuestion(const std::string& /*strText*/) { return false; }
    // Every view of every open document updates (the trace list rebuilds).
    virtual void UpdateAllViews() {}
};

// The registered host, or one that does nothing.
ITraceHost& TraceHost();
// Registers pHost (nullptr unregisters); a host unregisters before it goes.
void SetTraceHost(ITraceHost* pHost);
