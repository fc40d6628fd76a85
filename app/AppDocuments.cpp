#include "app/AppDocuments.h"
#include "app/AboutDlg.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "base/FileName.h"
#include "base/MessageBox.h"
#include "platform/Application.h"
#include "platform/MdiFrame.h"
#include "platform/Resources.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ui/ProtokolView.h"
#include "safety/ui/SafetyDoc.h"
#include "safety/ui/SafetyMonitorView.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"
#include "trace/ui/ListTraceView.h"
#include "trace/ui/TraceDoc.h"

#include <cctype>
#include <sys/stat.h>

pf::Document* CreateTraceDocument()
{
    return new CTraceDoc(*GetMainData(), TraceHost());
}

pf::Document* CreateSafetyDoc()
{
    CMainFrameData* data = GetMainData();
    return data ? new CSafetyDoc(*data) : nullptr;
}

pf::View* CreateTraceListView()
{
    return new CListTraceView(*GetMainData(), TraceHost());
}

pf::View* CreateSafetyMonitorView()
{
    CMainFrameData* data = GetMainData();
    return data ? new CSafetyMonitorView(*data, TraceHost()) : nullptr;
}

pf::View* CreateProtocolView()
{
    CMainFrameData* data = GetMainData();
    return data ? new CProtokolView(*data, ProtocolHost()) : nullptr;
}

void ShowAboutDialog()
{
    CMainFrameData* data = GetMainData();
    if (!data)
        return;
    pf::Application* app = pf::Application::Instance();
    CAboutDlg dlg(*data, app ? app->GetMainWnd() : nullptr);
    dlg.DoModal();
}
