#include "platform/RecordingDC.h"

#include <algorithm>
#include <climits>

namespace pf
{
namespace
{
int Rgb(const QColor& c)
{
    return static_cast<int>(c.rgb() & 0xFFFFFF);
}

int Rgb(const Brush& b)
{
    return b.color ? Rgb(*b.color) : -1;
}
} // namespace

RecordingDC::RecordingDC(QSize size, int nDpi)
    : m_size(size), m_nDpi(nDpi), m_measure(1, 1, QImage::Format_RGB32)
{
    const int nDotsPerMeter = static_cast<int>(nDpi / 0.0254 + 0.5);
    m_measure.setDotsPerMeterX(nDotsPerMeter);
    m_measure.setDotsPerMeterY(nDotsPerMeter);
}

DrawCall& RecordingDC::Record(std::string op, std::vector<int> args, std::string text, Rect device)
{
    DrawCall c;
    c.op = std::move(op);
    c.args = std::move(args);
    c.text = std::move(text);
    c.device = device;
    c.pen = CurrentPen();
    c.brush = CurrentBrush();
    c.font = CurrentFont();
    c.textColor = GetTextColor();
    c.bkColor = GetBkColor();
    c.nBkMode = GetBkMode();
    c.clip = DeviceClip();
    m_calls.push_back(std::move(c));
    return m_calls.back();
}

std::vector<DrawCall> RecordingDC::Find(const std::string& op) const
{
    std::vector<DrawCall> found;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(found),
                 [&](const DrawCall& c) { return c.op == op; });
    return found;
}

std::vector<std::string> RecordingDC::Texts() const
{
    std::vector<std::string> texts;
    for (const DrawCall& c : m_calls)
        for (const TextRun& r : c.runs)
            texts.push_back(r.text);
    return texts;
}

Font* RecordingDC::SelectObject(Font* pFont)
{
    Font* pOld = DC::SelectObject(pFont);
    if (pFont)
        Record("SelectFont", {pFont->Height(), pFont->Weight()}, pFont->Face());
    return pOld;
}

Pen* RecordingDC::SelectObject(Pen* pPen)
{
    Pen* pOld = DC::SelectObject(pPen);
    if (pPen)
        Record("SelectPen", {pPen->nStyle, pPen->nWidth, Rgb(pPen->color)});
    return pOld;
}

Brush* RecordingDC::SelectObject(Brush* pBrush)
{
    Brush* pOld = DC::SelectObject(pBrush);
    if (pBrush)
        Record("SelectBrush", {Rgb(*pBrush)});
    return pOld;
}

QColor RecordingDC::SetTextColor(QColor color)
{
    QColor old = DC::SetTextColor(color);
    Record("SetTextColor", {Rgb(color)});
    return old;
}

QColor RecordingDC::SetBkColor(QColor color)
{
    QColor old = DC::SetBkColor(color);
    Record("SetBkColor", {Rgb(color)});
    return old;
}

int RecordingDC::SetBkMode(int nMode)
{
    int old = DC::SetBkMode(nMode);
    Record("SetBkMode", {nMode});
    return old;
}

unsigned RecordingDC::SetTextAlign(unsigned nFlags)
{
    unsigned old = DC::SetTextAlign(nFlags);
    Record("SetTextAlign", {static_cast<int>(nFlags)});
    return old;
}

int RecordingDC::SetMapMode(int nMode)
{
    int old = DC::SetMapMode(nMode);
    Record("SetMapMode", {nMode});
    return old;
}

QPoint RecordingDC::SetViewportOrg(int x, int y)
{
    QPoint old = DC::SetViewportOrg(x, y);
    Record("SetViewportOrg", {x, y});
    return old;
}

QSize RecordingDC::SetViewportExt(int cx, int cy)
{
    QSize old = DC::SetViewportExt(cx, cy);
    Record("SetViewportExt", {cx, cy});
    return old;
}

QPoint RecordingDC::SetWindowOrg(int x, int y)
{
    QPoint old = DC::SetWindowOrg(x, y);
    Record("SetWindowOrg", {x, y});
    return old;
}

QSize RecordingDC::SetWindowExt(int cx, int cy)
{
    QSize old = DC::SetWindowExt(cx, cy);
    Record("SetWindowExt", {cx, cy});
    return old;
}

int RecordingDC::SaveDC()
{
    int n = DC::SaveDC();
    Record("SaveDC", {n});
    return n;
}

bool RecordingDC::RestoreDC(int nSavedDC)
{
    bool b = DC::RestoreDC(nSavedDC);
    Record("RestoreDC", {nSavedDC});
    return b;
}

void RecordingDC::IntersectClipRect(const Rect& rc)
{
    DC::IntersectClipRect(rc);
    Record("IntersectClipRect", {rc.left, rc.top, rc.right, rc.bottom}, {}, DeviceClip().value_or(Rect()));
}

void RecordingDC::RemoveClip()
{
    DC::RemoveClip();
    Record("RemoveClip", {});
}

int RecordingDC::GetDeviceCaps(int nIndex) const
{
    return DeviceCaps(nIndex, m_size, m_nDpi, m_nDpi);
}

void RecordingDC::TextOut(int x, int y, const std::string& strText)
{
    auto runs = LayoutTextOut(x, y, strText);
    Record("TextOut", {x, y}, strText, runs.front().cell).runs = std::move(runs);
}

int RecordingDC::DrawText(const std::string& strText, Rect& rc, unsigned nFormat)
{
    std::vector<int> args{rc.left, rc.top, rc.right, rc.bottom, static_cast<int>(nFormat)};
    Rect rcDevice;
    int nHeight = 0;
    auto runs = LayoutDrawText(strText, rc, nFormat, rcDevice, nHeight);
    DrawCall& c = Record("DrawText", std::move(args), strText, rcDevice);
    if (nFormat & DT_CALCRECT)
        c.device = LPtoDP(rc);
    else
        c.runs = std::move(runs);
    return nHeight;
}

void RecordingDC::FillSolidRect(const Rect& rc, QColor color)
{
    Record("FillSolidRect", {rc.left, rc.top, rc.right, rc.bottom, Rgb(color)}, {}, LPtoDP(rc));
}

void RecordingDC::FillRect(const Rect& rc, const Brush& brush)
{
    Record("FillRect", {rc.left, rc.top, rc.right, rc.bottom, Rgb(brush)}, {}, LPtoDP(rc));
}

void RecordingDC::FrameRect(const Rect& rc, const Brush& brush)
{
    Record("FrameRect", {rc.left, rc.top, rc.right, rc.bottom, Rgb(brush)}, {}, LPtoDP(rc));
}

void RecordingDC::Rectangle(const Rect& rc)
{
    Record("Rectangle", {rc.left, rc.top, rc.right, rc.bottom}, {}, LPtoDP(rc));
}

void RecordingDC::Polygon(const std::vector<QPoint>& points)
{
    std::vector<int> args;
    Rect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (const QPoint& p : points)
    {
        args.push_back(p.x());
        args.push_back(p.y());
        QPoint d = LPtoDP(p);
        box = Rect(std::min(box.left, d.x()), std::min(box.top, d.y()), std::max(box.right, d.x() + 1),
                   std::max(box.bottom, d.y() + 1));
    }
    Record("Polygon", std::move(args), {}, points.empty() ? Rect() : box);
}

QPoint RecordingDC::MoveTo(int x, int y)
{
    QPoint old = DC::MoveTo(x, y);
    Record("MoveTo", {x, y});
    return old;
}

void RecordingDC::LineTo(int x, int y)
{
    const auto [a, b] = DeviceLineTo(x, y);
    Record("LineTo", {x, y}, {}, LinePixels(a, b));
}

void RecordingDC::PlayPicture(const Picture& picture, const Rect& rc)
{
    Record("PlayPicture", {rc.left, rc.top, rc.right, rc.bottom}, picture.Name(), LPtoDP(rc));
}
} // namespace pf
