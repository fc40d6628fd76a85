#pragma once
// The documents and views of the three document templates.
#include "platform/DocView.h"

// The trace document: every path the program opens goes through it and is
// dispatched by its extension; it holds no data of its own.
class CTraceDoc : public pf::Document
{
public:
    bool OnOpenDocument(const std::string& path) override;
};

class CSafetyDoc : public pf::Document
{
};

pf::View* CreateTraceListView();
pf::View* CreateSafetyMonitorView();
pf::View* CreateProtocolView();
void ShowAboutDialog();

class CMainFrameData;
// Statistics and test-protocol files (.stx, .ptx, .ptc) go to their loaders.
void OpenProtocolFileByExtension(CMainFrameData& data, const std::string& path, const std::string& ext);
