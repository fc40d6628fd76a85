#pragma once
// The test-protocol window's view: the whole protocol as one long scrolling
// page on screen, and eight portrait pages on paper, in the print preview
// and in PDF files, all drawn by the protocol renderer from the
// test-protocol object. The view keeps no protocol data of its own; closing
// it with unsaved statistics asks first, and Cancel keeps it open.
#include "platform/ScrollView.h"
#include "protocol/ui/ProtocolRenderer.h"

#include <cstdint>

class CMainFrameData;
class IProtocolHost;
namespace pf
{
class MdiChildFrame;
}

constexpr uint8_t ACTIVE_PROTOCOL_VIEW = 2; // bit of m_nActiveViews
constexpr unsigned ID_PROTOCOL_FILE_CLOSE = 57602;
constexpr unsigned ID_PROTOCOL_FILE_PRINT = 57607;
constexpr unsigned ID_PROTOCOL_FILE_PRINT_DIRECT = 57608;
constexpr unsigned ID_PROTOCOL_FILE_PRINT_PREVIEW = 57609;

class CProtokolView : public pf::ScrollView, private IProtocolCanvas
{
  public:
    // data: the store with the test-protocol object; host: the combined
    // Save As of the close question and the closing of the window.
    CProtokolView(CMainFrameData& data, IProtocolHost& host, QWidget* pParent = nullptr);
    ~CProtokolView() override;

    // Scroll sizes of the client area, at least 1000 by 1500; repaints with
    // the protocol as it stands.
    void OnInitialUpdate() override;
    void OnActivateView(bool bActivate) override;
    void OnDraw(pf::DC& dc) override;
    // The unsaved-data question (Yes, No, Cancel); false keeps the window.
    bool OnQueryClose() override;

    // Printing: pages 1 to 8, portrait.
    bool OnPreparePrinting(pf::PrintInfo& info) override;
    void OnBeginPrinting(pf::DC& dc, pf::PrintInfo& info) override;
    void OnPrint(pf::DC& dc, pf::PrintInfo& info) override;
    void OnEndPrinting(pf::DC& dc, pf::PrintInfo& info) override;

    // One page of the protocol (0 the screen page) into dc.
    void DrawProtocol(pf::DC& dc, bool bPrinting, int W, int H, unsigned nPage);
    // File > Close: asks, then closes the window.
    void OnFileClose();
    // Before the protocol is saved, printed, exported or closed: stores an
    // open field edit, then wraps the slave descriptions as the screen page
    // does, whether or not the page has been painted since.
    void SettleFields();

    // The field rectangles of the last screen paint, in page coordinates,
    // for the hit test.
    const ProtocolFieldRects& FieldRects() const { return m_renderer.FieldRects(); }
    bool IsPrinting() const { return m_bPrinting; }

  private:
    QSize ClientSize() const override;
    void SetTotalSize(QSize sizeTotal) override;
    pf::MdiChildFrame* Frame() const;

    CMainFrameData& m_data;
    IProtocolHost& m_host;
    CProtocolRenderer m_renderer;
    bool m_bPrinting = false; // between the begin and the end of printing: the screen is not drawn
};
