#include "protocol/ui/ProtokolView.h"

#include "base/MessageBox.h"
#include "platform/DocView.h"
#include "platform/PrintJob.h"
#include "platform/Printing.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ProtocolStrings.h"
#include "store/MainFrameData.h"

#include <QPrinter>
#include <algorithm>

CProtokolView::CProtokolView(CMainFrameData& data, IProtocolHost& host, QWidget* pParent)
    : pf::ScrollView(pParent), m_data(data), m_host(host), m_renderer(data.m_TestProtocol, *this)
{
    setObjectName("protocolView");
    OnCommand(ID_PROTOCOL_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommand(ID_PROTOCOL_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    OnCommand(ID_PROTOCOL_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    OnCommand(ID_PROTOCOL_FILE_CLOSE, [this] { OnFileClose(); });
}

CProtokolView::~CProtokolView()
{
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
    // Last: the slave descriptions wrapped as the screen page at the view's
    // width wraps them, so what is saved, printed or exported never waits
    // for the next paint.
    CProtocolRenderer::WrapSlaveDescriptions(m_data.m_TestProtocol, ClientSize().width());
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
