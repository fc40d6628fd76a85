#include "app/AppDocuments.h"
#include "app/AboutDlg.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "base/FileName.h"
#include "base/MessageBox.h"
#include "platform/Application.h"
#include "platform/MdiFrame.h"
#include "platform/Resources.h"
#include "safety/ui/SafetyDoc.h"
#include "safety/ui/SafetyMonitorView.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"
#include "trace/ui/ListTraceView.h"
#include "trace/ui/TraceDoc.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cctype>
#include <sys/stat.h>

namespace
{
// A view that shows its window's title until its own content exists.
class CPlainView : public pf::View
{
public:
    explicit CPlainView(const QString& text)
    {
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
};

// The test-protocol window's view. Its frame can go by its close box, not only
// through CloseProtocolWindow: the remembered frame must go with it, so that
// the next ShowProtocolWindow makes a new window instead of using a dead one.
class CProtocolPlainView : public CPlainView
{
public:
    CProtocolPlainView() : CPlainView(QString()) {}
    ~CProtocolPlainView() override
    {
        if (CMainFrameData* data = GetMainData())
            data->m_pProtocolFrame = nullptr;
    }
};

} // namespace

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
    return new CProtocolPlainView;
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
