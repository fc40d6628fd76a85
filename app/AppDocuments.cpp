#include "app/AppDocuments.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <QLabel>
#include <QVBoxLayout>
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
} // namespace

bool CTraceDoc::OnOpenDocument(const std::string& path)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        pf::MessageBox(path + "\n" + pf::LoadString(40025), "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
        return false;
    }
    return true;
}

pf::View* CreateTraceListView()
{
    return new CPlainView(QString::fromStdString(pf::LoadString(40027)));
}

pf::View* CreateSafetyMonitorView()
{
    return new CPlainView(QString::fromStdString(pf::LoadString(40102)));
}

pf::View* CreateProtocolView()
{
    return new CPlainView(QString());
}

void ShowAboutDialog()
{
    pf::MessageBox(pf::LoadString(128), "", pf::MbButtons::Ok, pf::MbIcon::Information);
}
