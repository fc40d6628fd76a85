#include "app/AppDocuments.h"
#include "base/FileName.h"
#include "app/AboutDlg.h"
#include "trace/TraceHost.h"
#include "trace/ui/ListTraceView.h"
#include "trace/ui/TraceDoc.h"
#include "store/MainFrameData.h"
#include "platform/Application.h"
#include "platform/MdiFrame.h"
#include "base/MessageBox.h"
#include "platform/Resources.h"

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

// The same for the safety monitor: a dead remembered frame would make the
// next CloseSafetyMonitor destroy whatever other window is active.
class CSafetyPlainView : public CPlainView
{
public:
    explicit CSafetyPlainView(const QString& text) : CPlainView(text) {}
    ~CSafetyPlainView() override
    {
        if (CMainFrameData* data = GetMainData())
            data->m_pSafetyFrame = nullptr;
    }
};
} // namespace

pf::Document* CreateTraceDocument()
{
    return new CTraceDoc(*GetMainData(), TraceHost());
}

pf::View* CreateTraceListView()
{
    return new CListTraceView(*GetMainData(), TraceHost());
}

pf::View* CreateSafetyMonitorView()
{
    return new CSafetyPlainView(QString::fromStdString(pf::LoadString(40102)));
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
