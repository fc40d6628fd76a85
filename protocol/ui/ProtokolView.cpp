#include "protocol/ui/ProtokolView.h"

#include "base/MessageBox.h"
#include "platform/DocView.h"
#include "platform/PrintJob.h"
#include "platform/Printing.h"
#include "protocol/ProtocolFields.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ProtocolStrings.h"
#include "store/MainFrameData.h"

#include <QMouseEvent>
#include <QPrinter>
#include <algorithm>

int g_nLastClickedField = 0;

CProtokolView::CProtokolView(CMainFrameData& data, IProtocolHost& host, QWidget* pParent)
    : pf::ScrollView(pParent), m_data(data), m_host(host), m_renderer(data.m_TestProtocol, *this),
      m_pEdit(std::make_unique<CProtokolEdit>())
{
    setObjectName("protocolView");
    // The view has the keys that scroll it, and takes the focus back from
    // the editor when an edit ends.
    setFocusPolicy(Qt::StrongFocus);
    m_pEdit->onCancel = [this] { OnCancelFieldEdit(); };
    m_pEdit->onReturn = [this] { CommitFieldEdit(); };
    m_pEdit->onTab = [this](bool bBackwards) { MoveToNextField(bBackwards); };
    OnCommand(ID_PROTOKOL_CANCEL_EDIT, [this] { OnCancelFieldEdit(); });
    OnCommand(ID_PROTOCOL_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommand(ID_PROTOCOL_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    OnCommand(ID_PROTOCOL_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    OnCommand(ID_PROTOCOL_FILE_CLOSE, [this] { OnFileClose(); });
}

CProtokolView::~CProtokolView()
{
    // However the window goes, what was typed stays in the protocol.
    if (m_pEdit->HasWindow() && m_nEditField != 0)
        StoreEditedField();
    m_data.m_nActiveViews &= static_cast<uint8_t>(~ACTIVE_PROTOCOL_VIEW);
    // The remembered window goes with its view, however it was closed, so
    // the next ShowProtocolWindow makes a new one.
    if (pf::MdiChildFrame* f = Frame(); f && m_data.m_pProtocolFrame == f)
        m_data.m_pProtocolFrame = nullptr;
}

pf::MdiChildFrame* CProtokolView::Frame() const
{
    QWidget* w = parentWidget();
    while (w && !dynamic_cast<pf::MdiChildFrame*>(w))
        w = w->parentWidget();
    return dynamic_cast<pf::MdiChildFrame*>(w);
}

QSize CProtokolView::ClientSize() const
{
    const pf::Rect rc = GetClientRect();
    return QSize(rc.Width(), rc.Height());
}

void CProtokolView::SetTotalSize(QSize sizeTotal)
{
    SetScrollSizes(pf::MM_TEXT, sizeTotal);
}

void CProtokolView::OnInitialUpdate()
{
    pf::ScrollView::OnInitialUpdate();
    const QSize client = ClientSize();
    SetScrollSizes(pf::MM_TEXT, QSize(std::max(client.width(), 1000), std::max(client.height(), 1500)));
    // Shown again after the protocol changed: paint it as it stands now.
    update();
}

void CProtokolView::OnActivateView(bool bActivate)
{
    if (bActivate)
        m_data.m_nActiveViews |= ACTIVE_PROTOCOL_VIEW;
    else
        m_data.m_nActiveViews &= static_cast<uint8_t>(~ACTIVE_PROTOCOL_VIEW);
}

void CProtokolView::OnDraw(pf::DC& dc)
{
    // The printed pages are drawn by OnPrint; meanwhile the screen waits.
    if (m_bPrinting)
        return;
    DrawProtocol(dc, false, 1, 1, 0);
    if (pf::MdiChildFrame* f = m_data.m_pProtocolFrame; f && f->windowTitle().isEmpty())
        f->setWindowTitle(QString::fromStdString(LoadResString(IDS_TESTPROTOCOL)));
}

void CProtokolView::DrawProtocol(pf::DC& dc, bool bPrinting, int W, int H, unsigned nPage)
{
    m_renderer.DrawProtocol(dc, bPrinting, W, H, nPage);
}

void CProtokolView::SettleFields()
{
    CommitFieldEdit();
    // Last: the slave descriptions wrapped as the screen page at the view's
    // width wraps them, so what is saved, printed or exported never waits
    // for the next paint.
    CProtocolRenderer::WrapSlaveDescriptions(m_data.m_TestProtocol, ClientSize().width());
}

void CProtokolView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(0, e->position().toPoint());
    pf::ScrollView::mousePressEvent(e);
}

int CProtokolView::HitTestField(QPoint point) const
{
    const QPoint page = point + GetScrollPosition();
    return HitTestFieldRects(FieldRects(), page.x(), page.y());
}

void CProtokolView::OnLButtonDown(unsigned /*nFlags*/, QPoint point)
{
    const int nField = HitTestField(point);
    if (nField == PROTOCOL_FIELD_NONE)
    {
        if (m_nEditField != 0)
            CommitFieldEdit();
        m_nEditField = 0;
    }
    else
    {
        if (nField != g_nLastClickedField && m_nEditField != 0)
            StoreEditedField();
        // A click on the field being edited, beside its editor, stores the
        // text and opens the field again with its text selected.
        CommitFieldEdit();
        BeginFieldEdit(nField);
        g_nLastClickedField = nField;
    }
    update();
}

void CProtokolView::BeginFieldEdit(int nField)
{
    m_nEditField = 0;
    CTestProtocol& protocol = m_data.m_TestProtocol;
    if (nField == PROTOCOL_FIELD_SIGNATURE)
    {
        // Cleared at once; that alone does not count as unsaved.
        ClearSignature(protocol);
        return;
    }
    if (FieldEditorKind(nField) == EFieldEditor::None)
        return;
    const SProtocolRect rc = FieldEditorRect(FieldRects(), nField);
    const QPoint scroll = GetScrollPosition();
    ShowFieldEditor(
        pf::Rect(rc.left - scroll.x(), rc.top - scroll.y(), rc.right - scroll.x(), rc.bottom - scroll.y()),
        FieldTextLimit(nField), nField, FieldEditText(protocol, nField));
    // Only an editor that opened edits the field.
    if (m_pEdit->HasWindow())
        m_nEditField = static_cast<uint8_t>(nField);
}

void CProtokolView::ShowFieldEditor(pf::Rect rc, int nLimit, int nKind, std::string strText)
{
    if (!m_pEdit || m_pEdit->HasWindow())
        return;
    CommitFieldEdit();
    // Opening an editor counts as a change, typed or not.
    m_data.m_TestProtocol.m_bStatisticsSaved = 0;
    const bool bDescription = nKind == PROTOCOL_FIELD_DESCRIPTION;
    if (!m_pEdit->Create(bDescription ? PROTOKOL_EDIT_STYLE_DESCRIPTION : PROTOKOL_EDIT_STYLE_SINGLE, rc,
                         this, bDescription ? -1 : 1, nKind))
        return;
    m_pEdit->LimitText(nLimit);
    m_pEdit->SetWindowText(strText);
    m_pEdit->SetSel(0, -1);
    m_pEdit->SetFocus();
}

void CProtokolView::StoreEditedField()
{
    m_pEdit->SettleReflow();
    StoreFieldText(m_data.m_TestProtocol, m_nEditField, m_pEdit->GetWindowText());
}

void CProtokolView::CommitFieldEdit()
{
    if (m_pEdit->HasWindow())
    {
        if (m_nEditField != 0)
            StoreEditedField();
        m_pEdit->DestroyWindow();
        m_nEditField = 0;
        setFocus(Qt::OtherFocusReason);
    }
    update();
}

void CProtokolView::OnCancelFieldEdit()
{
    if (!m_pEdit->HasWindow())
        return;
    m_pEdit->DestroyWindow();
    m_nEditField = 0;
    setFocus(Qt::OtherFocusReason);
}

void CProtokolView::MoveToNextField(bool bBackwards)
{
    if (m_nEditField == 0)
        return;
    // The fields in the page's order, top to bottom.
    std::vector<int> anOrder = {PROTOCOL_FIELD_FACILITY, PROTOCOL_FIELD_DESCRIPTION};
    for (int n = 0; n < 64; ++n)
        if (n != 32)
            anOrder.push_back(PROTOCOL_FIELD_SLAVE + n);
    anOrder.insert(anOrder.end(), {PROTOCOL_FIELD_PLACE, PROTOCOL_FIELD_COMPANY, PROTOCOL_FIELD_NAME});
    const auto it = std::find(anOrder.begin(), anOrder.end(), m_nEditField);
    if (it == anOrder.end())
        return;
    const int nCount = static_cast<int>(anOrder.size());
    const int nNext =
        anOrder[static_cast<std::size_t>(((it - anOrder.begin()) + (bBackwards ? -1 : 1) + nCount) % nCount)];
    CommitFieldEdit();

    // The next field into view before its editor is placed.
    const SProtocolRect rc = FieldEditorRect(FieldRects(), nNext);
    const pf::Rect client = GetClientRect();
    QPoint scroll = GetScrollPosition();
    if (rc.top < scroll.y() || rc.bottom > scroll.y() + client.Height())
        scroll.setY(std::max(0, rc.top - client.Height() / 3));
    if (rc.left < scroll.x() || rc.right > scroll.x() + client.Width())
        scroll.setX(std::max(0, rc.left - 10));
    ScrollToPosition(scroll);
    BeginFieldEdit(nNext);
    g_nLastClickedField = nNext;
}

bool CProtokolView::OnQueryClose()
{
    SettleFields();
    CTestProtocol& protocol = m_data.m_TestProtocol;
    if (protocol.m_bStatisticsSaved != 0)
        return true;
    switch (pf::MessageBox(LoadResString(IDS_STATISTICS_NOT_SAVED), "", pf::MbButtons::YesNoCancel,
                           pf::MbIcon::Exclamation))
    {
    case pf::IDYES:
        // Only a save that wrote its file marks the data saved; a cancelled
        // or failed save keeps the window and the question for later.
        if (!m_host.SaveDataAs())
            return false;
        protocol.m_bStatisticsSaved = 1;
        return true;
    case pf::IDNO:
        protocol.m_bStatisticsSaved = 1;
        return true;
    default:
        return false;
    }
}

void CProtokolView::OnFileClose()
{
    if (OnQueryClose())
        m_host.CloseProtocolWindow();
}

bool CProtokolView::OnPreparePrinting(pf::PrintInfo& info)
{
    SettleFields();
    info.SetMinPage(1);
    info.SetMaxPage(PROTOCOL_PAGES);
    return DoPreparePrinting(info);
}

void CProtokolView::OnBeginPrinting(pf::DC& /*dc*/, pf::PrintInfo& info)
{
    m_bPrinting = true;
    // Portrait, for this run and for the program's printer from now on.
    pf::AppPrinter().setPageOrientation(QPageLayout::Portrait);
    if (info.m_pPrinter)
        info.m_pPrinter->setPageOrientation(QPageLayout::Portrait);
}

void CProtokolView::OnPrint(pf::DC& dc, pf::PrintInfo& info)
{
    const int nHorzRes = dc.GetDeviceCaps(pf::HORZRES);
    const int nVertRes = dc.GetDeviceCaps(pf::VERTRES);
    m_renderer.SetPrintHorzRes(nHorzRes);
    DrawProtocol(dc, true, static_cast<int>(nHorzRes * 1.2), static_cast<int>(nVertRes * 1.3),
                 info.m_nCurPage);
    pf::ScrollView::OnPrint(dc, info);
}

void CProtokolView::OnEndPrinting(pf::DC& /*dc*/, pf::PrintInfo& /*info*/)
{
    m_bPrinting = false;
    update();
}
