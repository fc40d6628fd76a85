#include "app/AppDocuments.h"
#include "base/FileName.h"
#include "app/AboutDlg.h"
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

pf::View* CreateTraceListView()
{
    return new CPlainView(QString::fromStdString(pf::LoadString(40027)));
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
