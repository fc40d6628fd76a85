#include "platform/ScrollView.h"
#include "platform/QtDC.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace pf
{
ScrollView::ScrollView(QWidget* pParent)
    : View(pParent), m_pHorz(new QScrollBar(Qt::Horizontal, this)),
      m_pVert(new QScrollBar(Qt::Vertical, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (QScrollBar* bar : {m_pHorz, m_pVert})
    {
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this,
                [this]
                {
                    ScrollChildren();
                    update();
                });
    }
}

void ScrollView::SetScrollSizes(int /*nMapMode*/, QSize sizeTotal, QSize sizePage, QSize sizeLine)
{
    if (sizeTotal == m_sizeTotal && sizePage == m_sizePage && sizeLine == m_sizeLine)
        return; // painting sets the sizes on every paint
    m_sizeTotal = sizeTotal;
    m_sizePage = sizePage;
    m_sizeLine = sizeLine;
    UpdateBars();
}

void ScrollView::ScrollChildren()
{
    // Child windows (an in-place editor) move with the page under them.
    const QPoint pos = GetScrollPosition();
    const QPoint delta = m_ptScrolled - pos;
    m_ptScrolled = pos;
    if (delta.isNull())
        return;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != m_pHorz && w != m_pVert)
            w->move(w->pos() + delta);
}

QPoint ScrollView::GetScrollPosition() const
{
    return QPoint(m_pHorz->value(), m_pVert->value());
}

void ScrollView::ScrollToPosition(QPoint pt)
{
    m_pHorz->setValue(pt.x());
    m_pVert->setValue(pt.y());
}

Rect ScrollView::GetClientRect() const
{
    int w = width() - (m_bVert ? m_pVert->sizeHint().width() : 0);
    int h = height() - (m_bHorz ? m_pHorz->sizeHint().height() : 0);
    return Rect(0, 0, std::max(0, w), std::max(0, h));
}

void ScrollView::UpdateBars()
{
    // A bar is needed when the page is larger than the window less the
    // other bar; showing one can make the other needed.
    const int nBarW = m_pVert->sizeHint().width();
    const int nBarH = m_pHorz->sizeHint().height();
    bool& bHorz = m_bHorz;
    bool& bVert = m_bVert;
    bHorz = bVert = false;
    for (int pass = 0; pass < 2; ++pass)
    {
        bHorz = m_sizeTotal.width() > width() - (bVert ? nBarW : 0);
        bVert = m_sizeTotal.height() > height() - (bHorz ? nBarH : 0);
    }
    const int w = width() - (bVert ? nBarW : 0);
    const int h = height() - (bHorz ? nBarH : 0);
    m_pHorz->setGeometry(0, h, w, nBarH);
    m_pVert->setGeometry(w, 0, nBarW, h);
    m_pHorz->setRange(0, std::max(0, m_sizeTotal.width() - w));
    m_pVert->setRange(0, std::max(0, m_sizeTotal.height() - h));
    m_pHorz->setPageStep(m_sizePage.width() > 0 ? m_sizePage.width() : std::max(1, w));
    m_pVert->setPageStep(m_sizePage.height() > 0 ? m_sizePage.height() : std::max(1, h));
    m_pHorz->setSingleStep(m_sizeLine.width() > 0 ? m_sizeLine.width()
                                                  : std::max(1, m_pHorz->pageStep() / 10));
    m_pVert->setSingleStep(m_sizeLine.height() > 0 ? m_sizeLine.height()
                                                   : std::max(1, m_pVert->pageStep() / 10));
    m_pHorz->setVisible(bHorz);
    m_pVert->setVisible(bVert);
    update();
}

void ScrollView::OnPrepareDC(DC& dc, PrintInfo* pInfo)
{
    if (!pInfo)
    {
        QPoint pos = GetScrollPosition();
        dc.SetViewportOrg(-pos.x(), -pos.y());
    }
}

void ScrollView::paintEvent(QPaintEvent* /*e*/)
{
    QPainter painter(this);
    Rect rcClient = GetClientRect();
    painter.setClipRect(rcClient.ToQRect());
    painter.fillRect(rcClient.ToQRect(), Qt::white);
    QtDC dc(painter);
    OnPrepareDC(dc, nullptr);
    OnDraw(dc);
}

void ScrollView::resizeEvent(QResizeEvent* /*e*/)
{
    UpdateBars();
}

void ScrollView::keyPressEvent(QKeyEvent* e)
{
    if (QWidget* pFocus = focusWidget(); pFocus && pFocus != this && isAncestorOf(pFocus))
    {
        e->ignore();
        return;
    }
    QScrollBar* pBar = m_pVert;
    QAbstractSlider::SliderAction action;
    switch (e->key())
    {
    case Qt::Key_PageUp:
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_Up:
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case Qt::Key_Down:
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    case Qt::Key_Home:
        action = QAbstractSlider::SliderToMinimum;
        break;
    case Qt::Key_End:
        action = QAbstractSlider::SliderToMaximum;
        break;
    case Qt::Key_Left:
        pBar = m_pHorz;
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case Qt::Key_Right:
        pBar = m_pHorz;
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    default:
        View::keyPressEvent(e);
        return;
    }
    pBar->triggerAction(action); // as a click on the bar would
    e->accept();
}

void ScrollView::wheelEvent(QWheelEvent* e)
{
    const bool bHorizontal = (e->modifiers() & Qt::ShiftModifier) || !m_bVert;
    if (!(bHorizontal ? m_bHorz : m_bVert))
        return;
    QScrollBar* bar = bHorizontal ? m_pHorz : m_pVert;
    const int nSteps = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    bar->setValue(bar->value() - nSteps * bar->singleStep() * 3 / 120);
    e->accept();
}
} // namespace pf
