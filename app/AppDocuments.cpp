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

// The trace window's view until the trace list exists: its frame is the
// trace frame of the store, and it offers the safety monitor while none is
// open.
class CTracePlainView : public CPlainView
{
public:
    explicit CTracePlainView(const QString& text) : CPlainView(text)
    {
        OnUpdateCommand(ID_MEASURE_SAFETY_MONITOR,
                        [](pf::CmdUI& ui)
                        {
                            CMainFrameData* data = GetMainData();
                            ui.Enable(data && !data->m_bSafetyMonitorOpen);
                        });
    }
    ~CTracePlainView() override
    {
        if (CMainFrameData* data = GetMainData(); data && data->m_pTraceFrame == m_pFrame)
            data->m_pTraceFrame = nullptr;
    }
    void OnInitialUpdate() override
    {
        m_pFrame = dynamic_cast<pf::MdiChildFrame*>(parentWidget());
        if (CMainFrameData* data = GetMainData())
            data->m_pTraceFrame = m_pFrame;
    }

private:
    pf::MdiChildFrame* m_pFrame = nullptr;
};
} // namespace

CTraceDoc::~CTraceDoc()
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->CloseSafetyMonitor();
}

bool CTraceDoc::OnOpenDocument(const std::string& path)
{
    CMainFrameData* data = GetMainData();
    struct stat st{};
    if (!data || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        pf::MessageBox(path + "\n" + pf::LoadString(40025), "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
        return false;
    }
    data->m_strFileFolder = path;
    std::string ext = LowerExtension(path);
    if (ext == "trc")
    {
        if (!data->LoadTraceFile(path))
        {
            // The reader reports damaged files itself; one it could not open
            // at all is reported here.
            if (CMainFrameData::GetTraceFileVersion(path) < 0)
                pf::MessageBox(path + "\n" + pf::LoadString(40025), "", pf::MbButtons::Ok,
                               pf::MbIcon::Exclamation);
            return false;
        }
        return true;
    }
    if (ext == "stx" || ext == "ptx" || ext == "ptc")
        OpenProtocolFileByExtension(*data, path, ext);
    return false;
}

pf::Document* CreateSafetyDoc()
{
    CMainFrameData* data = GetMainData();
    return data ? new CSafetyDoc(*data) : nullptr;
}

pf::View* CreateTraceListView()
{
    return new CTracePlainView(QString::fromStdString(pf::LoadString(40027)));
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

void OpenProtocolFileByExtension(CMainFrameData& data, const std::string& path, const std::string& ext)
{
    if (ext == "stx")
    {
        data.LoadStatisticsFile(path);
        return;
    }
    // A loaded protocol file ends the offline state of the live statistics;
    // a cancelled or failed load leaves it as it was.
    const bool bLoaded = ext == "ptx" ? data.LoadProtocolFile(path) : data.LoadTextProtocolFile(path);
    if (!bLoaded)
        return;
    if (data.m_bOfflineStatistics)
        data.ClearStatistics();
    data.m_bOfflineStatistics = 0;
}
