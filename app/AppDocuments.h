#pragma once
// The documents and views of the three document templates.
#include "platform/DocView.h"

pf::Document* CreateSafetyDoc();
pf::View* CreateTraceListView();
pf::View* CreateSafetyMonitorView();
pf::View* CreateProtocolView();
void ShowAboutDialog();

// The trace document of the trace and test-protocol templates.
pf::Document* CreateTraceDocument();
