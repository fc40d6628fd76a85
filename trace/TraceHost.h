#pragma once
// What the trace logic asks of the windows and the application: the windows
// a newly loaded trace closes, the go-to position, the recent-file list and
// the wait cursor. The application registers one host for the life of its
// main window; with none registered every call does nothing, so the logic
// runs and is tested without any window.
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
    // To the front of the program's own recent-file list / dropped from it.
    virtual void AddRecentTrace(const std::string& /*strPath*/) {}
    virtual void RemoveRecentTrace(const std::string& /*strPath*/) {}
    // The recent-file list to the profile at once.
    virtual void WriteRecentTraceList() {}
    // On while a file is read or written.
    virtual void WaitCursor(bool /*bOn*/) {}
};

// The registered host, or one that does nothing.
ITraceHost& TraceHost();
// Registers pHost (nullptr unregisters); a host unregisters before it goes.
void SetTraceHost(ITraceHost* pHost);
