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
// The last three characters of a path in lower case: what file dispatches decide on.
std::string LowerExtension(const std::string& path);
// Statistics and test-protocol files (.stx, .ptx, .ptc) go to their loaders.
void OpenProtocolFileByExtension(CMainFrameData& data, const std::string& path, const std::string& ext);
