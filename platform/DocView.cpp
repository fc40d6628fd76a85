#include "platform/DocView.h"
#include "platform/MdiFrame.h"
#include "platform/Resources.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <algorithm>

namespace pf
{
MdiFrame* DocTemplate::s_pHost = nullptr;

View::~View()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

MdiChildFrame::MdiChildFrame(DocTemplate* pTemplate, Document* pDocument, View* pView)
    : m_pTemplate(pTemplate), m_pDocument(pDocument), m_pView(pView)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(pView);
    if (pDocument)
        pDocument->AddView(pView);
}

MdiChildFrame::~MdiChildFrame() = default;

void MdiChildFrame::DestroyWindow()
{
    if (m_bDestroying)
        return;
    m_bDestroying = true;
    Document* pDoc = m_pDocument;
    View* pView = m_pView;
    m_pView = nullptr;
    if (pDoc && pView)
        pDoc->RemoveView(pView);
    delete pView;
    if (pDoc && pDoc->GetViews().empty())
        pDoc->OnCloseDocument();
    if (QMdiArea* area = mdiArea())
        area->removeSubWindow(this);
    deleteLater();
}

void MdiChildFrame::closeEvent(QCloseEvent* e)
{
    e->ignore();
    if (m_pView && !m_pView->OnQueryClose())
        return;
    DestroyWindow();
}

Document::~Document() = default;

void Document::OnCloseDocument()
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    // Destroy every frame that shows this document.
    for (View* v : std::vector<View*>(m_views))
    {
        QWidget* w = v->parentWidget();
        while (w && !dynamic_cast<MdiChildFrame*>(w))
            w = w->parentWidget();
        if (auto* f = dynamic_cast<MdiChildFrame*>(w))
            f->DestroyWindow();
    }
    if (m_pTemplate)
        m_pTemplate->RemoveDocument(this);
    delete this;
}

void Document::UpdateAllViews(View* pSender, long lHint)
{
    for (View* v : std::vector<View*>(m_views))
        if (v != pSender)
            v->OnUpdate(pSender, lHint);
}

void Document::AddView(View* pView)
{
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void Document::RemoveView(View* pView)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
    pView->m_pDocument = nullptr;
}

DocTemplate::DocTemplate(unsigned nResourceId, DocFactory makeDoc, ViewFactory makeView)
    : m_nId(nResourceId), m_makeDoc(std::move(makeDoc)), m_makeView(std::move(makeView))
{
}

DocTemplate::~DocTemplate()
{
    CloseAllDocuments(true);
}

std::string DocTemplate::GetDocString(int nIndex) const
{
    std::string s = LoadString(m_nId);
    int n = 0;
    std::size_t start = 0;
    while (true)
    {
        auto nl = s.find('\n', start);
        if (n == nIndex)
            return s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (nl == std::string::npos)
            return {};
        start = nl + 1;
        ++n;
    }
}

Document* DocTemplate::CreateNewDocument()
{
    Document* pDoc = m_makeDoc ? m_makeDoc() : nullptr;
    if (pDoc)
    {
        pDoc->m_pTemplate = this;
        m_docs.push_back(pDoc);
    }
    return pDoc;
}

MdiChildFrame* DocTemplate::CreateNewFrame(Document* pDocument)
{
    if (!s_pHost || !m_makeView)
        return nullptr;
    View* pView = m_makeView();
    if (!pView)
        return nullptr;
    auto* pFrame = new MdiChildFrame(this, pDocument, pView);
    std::string title = pDocument ? pDocument->GetTitle() : GetDocString(1);
    pFrame->setWindowTitle(QString::fromStdString(title));
    QMdiArea* pArea = s_pHost->MdiArea();
    // Until its view places it: cascaded below the windows there are, over
    // three quarters of the main window's client area.
    const int nOthers = static_cast<int>(pArea->subWindowList().size());
    pArea->addSubWindow(pFrame);
    const QSize client = pArea->viewport()->size();
    const int nStep = 24 * (nOthers % 8);
    pFrame->setGeometry(nStep, nStep, std::max(400, client.width() * 3 / 4),
                        std::max(300, client.height() * 3 / 4));
    return pFrame;
}

void DocTemplate::InitialUpdateFrame(MdiChildFrame* pFrame, Document* /*pDocument*/, bool bMakeVisible)
{
    if (!pFrame)
        return;
    if (View* v = pFrame->GetActiveView())
        v->OnInitialUpdate();
    if (bMakeVisible)
    {
        // A new window opens in the place its view gave it, maximised only
        // when the active window is; one already shown keeps its state.
        QMdiSubWindow* pActive = s_pHost ? s_pHost->MdiArea()->activeSubWindow() : nullptr;
        if (pFrame->isMinimized())
            pFrame->showNormal();
        else if (!pFrame->isVisible())
        {
            if (pActive && pActive != pFrame && pActive->isMaximized())
                pFrame->showMaximized();
            else
                pFrame->show();
        }
        if (s_pHost)
            s_pHost->MdiArea()->setActiveSubWindow(pFrame);
    }
}

Document* DocTemplate::OpenDocumentFile(const std::string& path, bool bMakeVisible)
{
    Document* pDoc = CreateNewDocument();
    if (!pDoc)
        return nullptr;
    if (path.empty())
    {
        pDoc->SetTitle(GetDocString(2).empty() ? GetDocString(1) : GetDocString(2));
        if (!pDoc->OnNewDocument())
        {
            pDoc->OnCloseDocument();
            return nullptr;
        }
    }
    else
    {
        if (!pDoc->OnOpenDocument(path))
        {
            pDoc->OnCloseDocument();
            return nullptr;
        }
        pDoc->SetPathName(path);
        auto nSlash = path.find_last_of("/\\");
        pDoc->SetTitle(nSlash == std::string::npos ? path : path.substr(nSlash + 1));
    }
    MdiChildFrame* pFrame = CreateNewFrame(pDoc);
    if (!pFrame)
    {
        pDoc->OnCloseDocument();
        return nullptr;
    }
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}

void DocTemplate::RemoveDocument(Document* pDocument)
{
    m_docs.remove(pDocument);
}

void DocTemplate::CloseAllDocuments(bool /*bEndSession*/)
{
    for (Document* d : std::list<Document*>(m_docs))
        d->OnCloseDocument();
}
} // namespace pf
