#include "platform/QtDC.h"

#include <QPaintDevice>
#include <QPolygonF>
#include <algorithm>

namespace pf
{
QtDC::QtDC(QPainter& painter) : QtDC(painter, *painter.device()) {}

QtDC::QtDC(QPainter& painter, QPaintDevice& device) : m_painter(painter), m_pDevice(&device)
{
    if (m_painter.isActive())
    {
        m_painter.save();
        m_bSaved = true;
        m_bInitialClipping = m_painter.hasClipping();
        if (m_bInitialClipping)
            m_initialClip = m_painter.clipRegion();
    }
}

QtDC::~QtDC()
{
    if (m_bSaved && m_painter.isActive())
        m_painter.restore();
}

int QtDC::GetDeviceCaps(int nIndex) const
{
    return DeviceCaps(nIndex, QSize(m_pDevice->width(), m_pDevice->height()), m_pDevice->logicalDpiX(),
                      m_pDevice->logicalDpiY());
}

bool QtDC::Ready()
{
    if (!m_painter.isActive())
        return false;
    // Shapes land on whole pixels; text keeps its smoothing.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    if (DeviceClip() != m_appliedClip)
    {
        if (m_bInitialClipping)
            m_painter.setClipRegion(m_initialClip);
        else
            m_painter.setClipping(false);
        if (DeviceClip())
            m_painter.setClipRect(DeviceClip()->ToQRect(),
                                  m_bInitialClipping ? Qt::IntersectClip : Qt::ReplaceClip);
        m_appliedClip = DeviceClip();
    }
    return true;
}

void QtDC::Fill(const Rect& rcDevice, const QColor& color)
{
    if (!rcDevice.IsEmpty())
        m_painter.fillRect(rcDevice.ToQRect(), color);
}

void QtDC::PaintRuns(const std::vector<TextRun>& runs)
{
    m_painter.setFont(DeviceFont());
    m_painter.setPen(GetTextColor());
    const int nAscent = DeviceAscent();
    for (const TextRun& run : runs)
    {
        if (GetBkMode() == OPAQUE)
            Fill(run.cell, GetBkColor());
        m_painter.drawText(QPoint(run.cell.left, run.cell.top + nAscent), QString::fromStdString(run.text));
    }
}

void QtDC::TextOut(int x, int y, const std::string& strText)
{
    if (Ready())
        PaintRuns(LayoutTextOut(x, y, strText));
}

int QtDC::DrawText(const std::string& strText, Rect& rc, unsigned nFormat)
{
    Rect rcDevice;
    int nHeight = 0;
    auto runs = LayoutDrawText(strText, rc, nFormat, rcDevice, nHeight);
    if ((nFormat & DT_CALCRECT) || !Ready())
        return nHeight;
    m_painter.save();
    m_painter.setClipRect(rcDevice.ToQRect(), m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    PaintRuns(runs);
    m_painter.restore();
    return nHeight;
}

void QtDC::FillSolidRect(const Rect& rc, QColor color)
{
    if (Ready())
        Fill(LPtoDP(rc), color);
}

void QtDC::FillRect(const Rect& rc, const Brush& brush)
{
    if (Ready() && brush.color)
        Fill(LPtoDP(rc), *brush.color);
}

void QtDC::FrameRect(const Rect& rc, const Brush& brush)
{
    Rect d = LPtoDP(rc);
    if (!Ready() || !brush.color || d.IsEmpty())
        return;
    const QColor c = *brush.color;
    Fill(Rect(d.left, d.top, d.right, d.top + 1), c);
    Fill(Rect(d.left, d.bottom - 1, d.right, d.bottom), c);
    Fill(Rect(d.left, d.top, d.left + 1, d.bottom), c);
    Fill(Rect(d.right - 1, d.top, d.right, d.bottom), c);
}

void QtDC::Rectangle(const Rect& rc)
{
    Rect d = LPtoDP(rc);
    if (!Ready() || d.IsEmpty())
        return;
    if (CurrentBrush().color)
        Fill(d, *CurrentBrush().color);
    const Pen& pen = CurrentPen();
    if (pen.nStyle == PS_NULL)
        return;
    const int w = DevicePenWidth();
    if (w == 1 && m_bThinPensScaled)
    {
        m_painter.setPen(QPen(pen.color, 0)); // cosmetic: one pixel wherever it is shown
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRectF(d.left + 0.5, d.top + 0.5, d.Width() - 1, d.Height() - 1));
        return;
    }
    if (w == 1)
    {
        // The outline is the rectangle's own outer pixels.
        Fill(Rect(d.left, d.top, d.right, d.top + 1), pen.color);
        Fill(Rect(d.left, d.bottom - 1, d.right, d.bottom), pen.color);
        Fill(Rect(d.left, d.top, d.left + 1, d.bottom), pen.color);
        Fill(Rect(d.right - 1, d.top, d.right, d.bottom), pen.color);
        return;
    }
    // A wide pen is centred on that outline.
    QPen qpen(pen.color, w);
    qpen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(qpen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRectF(d.left + 0.5, d.top + 0.5, d.Width() - 1, d.Height() - 1));
}

void QtDC::Polygon(const std::vector<QPoint>& points)
{
    if (!Ready() || points.size() < 2)
        return;
    QPolygonF poly;
    for (const QPoint& p : points)
        poly << QPointF(LPtoDP(p)) + QPointF(0.5, 0.5);
    const Pen& pen = CurrentPen();
    if (pen.nStyle == PS_NULL)
        m_painter.setPen(Qt::NoPen);
    else
        m_painter.setPen(QPen(pen.color, DevicePenWidth() == 1 ? 0 : DevicePenWidth()));
    if (CurrentBrush().color)
        m_painter.setBrush(*CurrentBrush().color);
    else
        m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPolygon(poly, Qt::OddEvenFill);
}

void QtDC::LineTo(int x, int y)
{
    const auto [a, b] = DeviceLineTo(x, y);
    const Pen& pen = CurrentPen();
    if (!Ready() || pen.nStyle == PS_NULL || a == b)
        return;
    const int w = DevicePenWidth();
    if (w == 1 && !m_bThinPensScaled && (a.x() == b.x() || a.y() == b.y()))
    {
        // Straight lines exactly: from the start up to, not including, the end.
        Fill(LinePixels(a, b), pen.color);
        return;
    }
    QPen qpen(pen.color, w == 1 ? 0 : w);
    qpen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(qpen);
    m_painter.drawLine(QPointF(a) + QPointF(0.5, 0.5), QPointF(b) + QPointF(0.5, 0.5));
}

void QtDC::PlayPicture(const Picture& picture, const Rect& rc)
{
    Rect d = LPtoDP(rc);
    if (!Ready() || picture.IsNull() || d.IsEmpty())
        return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    picture.Render(m_painter, QRectF(d.ToQRect()));
    m_painter.restore();
}
} // namespace pf
