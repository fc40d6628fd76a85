#pragma once
// The trace document: every path the program opens comes through it (menus,
// recent list, command line, dropped files) and is dispatched by its
// extension before any window is made; only a trace file goes on to become
// a document with a trace window. It holds no data of its own: the trace is
// the data store's.
#include "platform/DocView.h"

#include <string>

class CMainFrameData;
class ITraceHost;

constexpr unsigned IDS_CANT_OPEN_FILE = 40025;
constexpr unsigned IDS_TRACE = 40027;
constexpr unsigned IDS_TESTPROTOCOL = 191;
constexpr unsigned IDS_STATISTICS = 40206;

class CTraceDoc : public pf::Document
{
public:
    CTraceDoc(CMainFrameData& data, ITraceHost& host) : m_data(data), m_host(host) {}
    ~CTraceDoc() override;

    bool OnOpenDocument(const std::string& path) override;
    void OnCloseDocument() override;

private:
    CMainFrameData& m_data;
    ITraceHost& m_host;
};

// The question about an unsaved trace before it is closed or replaced: Yes
// saves it, No lets it go. False when the caller must stop: cancelled, or a
// save that was cancelled or failed, which keeps the trace.
bool AskSaveTrace(CMainFrameData& data, ITraceHost& host);
