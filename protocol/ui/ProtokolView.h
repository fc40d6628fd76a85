#pragma once
// The test-protocol window's view: the whole protocol as one long scrolling
// page on screen, and eight portrait pages on paper, in the print preview
// and in PDF files, all drawn by the protocol renderer from the
// test-protocol object. The view keeps no protocol data of its own; closing
// it with unsaved statistics asks first, and Cancel keeps it open.
//
// On the screen page the user types the protocol's own texts in place: a
// click on a field opens the editor over it with its text selected, a click
// anywhere else stores the text, Escape drops it; a click on the signature
// clears it. An edit still open when the protocol is saved, printed,
// exported or closed is stored first, never lost.
#include "platform/ScrollView.h"
#include "protocol/ui/ProtocolRenderer.h"
#include "protocol/ui/ProtokolEdit.h"

#include <cstdint>
#include <memory>
#include <string>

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
constexpr unsigned ID_PROTOKOL_CANCEL_EDIT = 234; // the Escape accelerator

// The id of the field that the last click hit, program-wide (0 at start).
extern int g_nLastClickedField;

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

    // Field editing. A click (point in client coordinates): stores an open
    // edit and opens the field under the point, if any.
    void OnLButtonDown(unsigned nFlags, QPoint point);
    // The id of the field under the client point, or 0.
    int HitTestField(QPoint point) const;
    // Opens the editor of field nField (or clears the signature).
    void BeginFieldEdit(int nField);
    // Makes the editor's window over rc (client coordinates); nKind 2 is the
    // description's editor. Nothing when an editor is open already.
    void ShowFieldEditor(pf::Rect rc, int nLimit, int nKind, std::string strText);
    // Stores the open edit's text, closes the editor and repaints.
    void CommitFieldEdit();
    // Escape: closes the editor without storing.
    void OnCancelFieldEdit();
    int EditField() const { return m_nEditField; }
    CProtokolEdit& Editor() const { return *m_pEdit; }
    bool IsPrinting() const { return m_bPrinting; }

  protected:
    void mousePressEvent(QMouseEvent* e) override;

  private:
    // Stores the editor's text into the field being edited.
    void StoreEditedField();
    // Tab: stores the edit and opens the next (or previous) field, scrolled
    // into view.
    void MoveToNextField(bool bBackwards);
    QSize ClientSize() const override;
    void SetTotalSize(QSize sizeTotal) override;
    pf::MdiChildFrame* Frame() const;

    CMainFrameData& m_data;
    IProtocolHost& m_host;
    CProtocolRenderer m_renderer;
    bool m_bPrinting = false; // between the begin and the end of printing: the screen is not drawn
    std::unique_ptr<CProtokolEdit> m_pEdit;
    uint8_t m_nEditField = 0; // the field being edited, 0 when none
};
