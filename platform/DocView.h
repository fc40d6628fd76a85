#pragma once
// Documents, views, child frames and document templates of a
// multiple-document program.
#include "platform/CommandTarget.h"

#include <QMdiSubWindow>
#include <QWidget>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace pf
{
class DC;
struct PrintInfo;
class Document;
class DocTemplate;
class MdiFrame;

class View : public QWidget, public CommandTarget
{
public:
    explicit View(QWidget* pParent = nullptr) : QWidget(pParent) {}
    ~View() override;
    Document* GetDocument() const { return m_pDocument; }
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
    virtual void OnUpdate(View* /*pSender*/, long /*lHint*/) {}
    virtual void OnActivateView(bool /*bActivate*/) {}
    // The user closes the view's window (its close box); false keeps it.
    // Windows the program closes itself are not asked.
    virtual bool OnQueryClose() { return true; }
    // Draws the view through a drawing context (the scroll view's paint, the
    // printed pages).
    virtual void OnDraw(DC& /*dc*/) {}

    // Printing (PrintJob.*): OnPreparePrinting sets the pages and shows the
    // print dialog, OnBeginPrinting runs once, OnPrepareDC and OnPrint for
    // each page with its number in the print information, OnEndPrinting last.
    virtual bool OnPreparePrinting(PrintInfo& info) { return DoPreparePrinting(info); }
    virtual void OnBeginPrinting(DC& /*dc*/, PrintInfo& /*info*/) {}
    virtual void OnPrepareDC(DC& /*dc*/, PrintInfo* /*pInfo*/) {}
    virtual void OnPrint(DC& dc, PrintInfo& /*info*/) { OnDraw(dc); }
    virtual void OnEndPrinting(DC& /*dc*/, PrintInfo& /*info*/) {}
    // The print dialog for the pages of info (none for preview or direct
    // printing); false when cancelled.
    bool DoPreparePrinting(PrintInfo& info);
    // File Print, direct print and Print Preview on the program's printer,
    // for a view that prints to route its commands to.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

private:
    friend class Document;
    Document* m_pDocument = nullptr;
};

// The window around one view inside the main window.
class MdiChildFrame : public QMdiSubWindow
{
public:
    MdiChildFrame(DocTemplate* pTemplate, Document* pDocument, View* pView);
    ~MdiChildFrame() override;
    View* GetActiveView() const { return m_pView; }
    Document* GetActiveDocument() const { return m_pDocument; }
    DocTemplate* GetTemplate() const { return m_pTemplate; }
    // Closes and deletes the frame; the document closes with its last view.
    void DestroyWindow();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    DocTemplate* m_pTemplate;
    Document* m_pDocument;
    View* m_pView;
    bool m_bDestroying = false;
};

class Document : public CommandTarget
{
public:
    Document() = default;
    virtual ~Document();

    virtual bool OnNewDocument() { return true; }
    virtual bool OnOpenDocument(const std::string& /*path*/) { return true; }
    // Closes every frame of the document and deletes it.
    virtual void OnCloseDocument();

    void UpdateAllViews(View* pSender, long lHint = 0);
    void AddView(View* pView);
    void RemoveView(View* pView);
    const std::vector<View*>& GetViews() const { return m_views; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    const std::string& GetTitle() const { return m_strTitle; }
    void SetPathName(const std::string& path) { m_strPathName = path; }
    const std::string& GetPathName() const { return m_strPathName; }
    void SetModifiedFlag(bool b = true) { m_bModified = b; }
    bool IsModified() const { return m_bModified; }
    DocTemplate* GetDocTemplate() const { return m_pTemplate; }

private:
    friend class DocTemplate;
    DocTemplate* m_pTemplate = nullptr;
    std::vector<View*> m_views;
    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    bool m_bClosing = false;
};

class DocTemplate
{
public:
    using DocFactory = std::function<Document*()>;
    using ViewFactory = std::function<View*()>;
    // nResourceId names the template's string (the document strings, "\n"
    // separated), its menu and its icon.
    DocTemplate(unsigned nResourceId, DocFactory makeDoc, ViewFactory makeView);
    ~DocTemplate();

    unsigned GetResourceId() const { return m_nId; }
    // Part n of the document string: 0 window title, 1 document name,
    // 2 file-new name, 3 filter name, 4 filter extension, 5 file type id, 6 type name.
    std::string GetDocString(int nIndex) const;

    Document* CreateNewDocument();
    // A frame with a new view, for a document or (pDocument null) without one.
    MdiChildFrame* CreateNewFrame(Document* pDocument);
    void InitialUpdateFrame(MdiChildFrame* pFrame, Document* pDocument, bool bMakeVisible = true);
    // path empty: a new document. Null when opening failed (the frame is gone).
    Document* OpenDocumentFile(const std::string& path, bool bMakeVisible = true);
    void RemoveDocument(Document* pDocument);
    const std::list<Document*>& GetDocuments() const { return m_docs; }
    void CloseAllDocuments(bool bEndSession);

    static void SetFrameHost(MdiFrame* pFrame) { s_pHost = pFrame; }

private:
    unsigned m_nId;
    DocFactory m_makeDoc;
    ViewFactory m_makeView;
    std::list<Document*> m_docs;
    static MdiFrame* s_pHost;
};
} // namespace pf
