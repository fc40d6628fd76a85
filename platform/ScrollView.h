#pragma once
// A view on a page larger than its window: scroll bars over a total size in
// device units, and painting through a drawing context whose origin follows
// the scroll position, so OnDraw draws in page coordinates. Child windows
// scroll with the page.
#include "platform/DC.h"
#include "platform/DocView.h"

class QScrollBar;

namespace pf
{
class ScrollView : public View
{
public:
    explicit ScrollView(QWidget* pParent = nullptr);

    // The page's size; the mapping mode is MM_TEXT. An empty page or line
    // size scrolls by the window's extent and by a tenth of it.
    void SetScrollSizes(int nMapMode, QSize sizeTotal, QSize sizePage = {}, QSize sizeLine = {});
    QSize GetTotalSize() const { return m_sizeTotal; }
    QPoint GetScrollPosition() const;
    void ScrollToPosition(QPoint pt);
    // The area inside the scroll bars, in window coordinates.
    Rect GetClientRect() const;

    // On screen: the origin moves by the scroll position. Printing: unchanged.
    void OnPrepareDC(DC& dc, PrintInfo* pInfo) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // Page Up and Down, the arrows, Home and End scroll, as the scroll bars'
    // page and line steps do; keys of a child window with the focus (a field
    // editor) stay its own.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void UpdateBars();
    void ScrollChildren();

    QScrollBar* m_pHorz;
    QScrollBar* m_pVert;
    QSize m_sizeTotal;
    QSize m_sizePage;
    QSize m_sizeLine;
    QPoint m_ptScrolled; // the scroll position the children were last placed for
    bool m_bHorz = false; // the bars are needed
    bool m_bVert = false;
};
} // namespace pf
