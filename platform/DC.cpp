#include "platform/DC.h"

#include <QFile>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace pf
{
namespace
{
constexpr int kDefaultHeight = 16; // cell height of the context's own font and of height 0

QString ToQ(const std::string& s)
{
    return QString::fromStdString(s);
}

int Round(double d)
{
    return static_cast<int>(std::lround(d));
}

QFont BaseFont(const Font& font, int nPixelSize)
{
    QFont f;
    if (!font.Face().empty())
        f.setFamilies({ToQ(font.Face())});
    f.setStyleHint(QFont::SansSerif);
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.Weight() == 0 ? 400 : font.Weight(), 1, 1000)));
    f.setPixelSize(std::max(1, nPixelSize));
    return f;
}

int CellHeight(const QFont& f, const QPaintDevice* pDevice)
{
    return pDevice ? QFontMetrics(f, pDevice).height() : QFontMetrics(f).height();
}
} // namespace

Rect Rect::Intersected(const Rect& o) const
{
    Rect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom));
    if (r.IsEmpty())
        return {};
    return r;
}

Rect Rect::Normalized() const
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

Brush* Brush::White()
{
    static Brush brush(Qt::white);
    return &brush;
}

Brush* Brush::Hollow()
{
    static Brush brush;
    return &brush;
}

void Font::CreateFont(int nHeight, int nWeight, const std::string& strFace)
{
    m_bCreated = true;
    m_nHeight = nHeight;
    m_nWeight = nWeight;
    m_strFace = strFace;
}

QFont Font::ToQFont(int nScaledHeight, const QPaintDevice* pDevice) const
{
    if (nScaledHeight < 0)
        return BaseFont(*this, -nScaledHeight);
    int nCell = nScaledHeight == 0 ? kDefaultHeight : nScaledHeight;
    // A cell height: the largest font whose cell is not higher. Searching is
    // costly, so each answer is kept.
    static QHash<QString, int> s_sizes;
    QString key = ToQ(m_strFace) + '|' + QString::number(m_nWeight) + '|' + QString::number(nCell) + '|' +
                  QString::number(pDevice ? pDevice->logicalDpiY() : 0);
    auto it = s_sizes.constFind(key);
    if (it != s_sizes.constEnd())
        return BaseFont(*this, *it);
    QFont probe = BaseFont(*this, 1000);
    QFontMetricsF fm = pDevice ? QFontMetricsF(probe, pDevice) : QFontMetricsF(probe);
    int nSize = std::max(1, Round(nCell * 1000.0 / std::max(1.0, fm.height())));
    while (nSize > 1 && CellHeight(BaseFont(*this, nSize), pDevice) > nCell)
        --nSize;
    while (CellHeight(BaseFont(*this, nSize + 1), pDevice) <= nCell)
        ++nSize;
    s_sizes.insert(key, nSize);
    return BaseFont(*this, nSize);
}

Picture Picture::FromSvg(const QByteArray& svg, const std::string& strName)
{
    Picture p;
    auto renderer = std::make_shared<QSvgRenderer>(svg);
    if (!renderer->isValid())
        return p;
    p.m_pRenderer = std::move(renderer);
    p.m_strName = strName;
    return p;
}

void Picture::Render(QPainter& painter, const QRectF& rcDevice) const
{
    if (m_pRenderer)
        m_pRenderer->render(&painter, rcDevice);
}

Picture LoadPicture(unsigned nId)
{
    QFile file(QStringLiteral(":/own/pictures/%1.svg").arg(nId));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Picture::FromSvg(file.readAll(), std::to_string(nId));
}

DC::DC()
{
    m_fontDefault.CreateFont(kDefaultHeight, 400, "");
    m_brushDefault = Brush(Qt::white);
    m_state.font = m_fontDefault;
    m_state.pFont = &m_fontDefault;
    m_state.pen = m_penDefault;
    m_state.pPen = &m_penDefault;
    m_state.brush = m_brushDefault;
    m_state.pBrush = &m_brushDefault;
}

DC::~DC() = default;

Font* DC::SelectObject(Font* pFont)
{
    if (!pFont || pFont->IsNull())
        return nullptr;
    Font* pOld = m_state.pFont;
    m_state.font = *pFont;
    m_state.pFont = pFont;
    m_deviceFont.reset();
    return pOld;
}

Pen* DC::SelectObject(Pen* pPen)
{
    if (!pPen)
        return nullptr;
    Pen* pOld = m_state.pPen;
    m_state.pen = *pPen;
    m_state.pPen = pPen;
    return pOld;
}

Brush* DC::SelectObject(Brush* pBrush)
{
    if (!pBrush)
        return nullptr;
    Brush* pOld = m_state.pBrush;
    m_state.brush = *pBrush;
    m_state.pBrush = pBrush;
    return pOld;
}

QColor DC::SetTextColor(QColor color)
{
    return std::exchange(m_state.crText, color);
}

QColor DC::SetBkColor(QColor color)
{
    return std::exchange(m_state.crBack, color);
}

int DC::SetBkMode(int nMode)
{
    return std::exchange(m_state.nBkMode, nMode == TRANSPARENT ? TRANSPARENT : OPAQUE);
}

unsigned DC::SetTextAlign(unsigned nFlags)
{
    return std::exchange(m_state.nAlign, nFlags);
}

int DC::SetMapMode(int nMode)
{
    m_deviceFont.reset();
    return std::exchange(m_state.nMapMode, nMode == MM_ANISOTROPIC ? MM_ANISOTROPIC : MM_TEXT);
}

QPoint DC::SetViewportOrg(int x, int y)
{
    return std::exchange(m_state.ptViewportOrg, QPoint(x, y));
}

QPoint DC::OffsetViewportOrg(int dx, int dy)
{
    QPoint old = m_state.ptViewportOrg;
    SetViewportOrg(old.x() + dx, old.y() + dy);
    return old;
}

QSize DC::SetViewportExt(int cx, int cy)
{
    QSize old = m_state.sizeViewportExt;
    if (cx != 0 && cy != 0)
    {
        m_state.sizeViewportExt = QSize(cx, cy);
        m_deviceFont.reset();
    }
    return old;
}

QPoint DC::SetWindowOrg(int x, int y)
{
    return std::exchange(m_state.ptWindowOrg, QPoint(x, y));
}

QSize DC::SetWindowExt(int cx, int cy)
{
    QSize old = m_state.sizeWindowExt;
    if (cx != 0 && cy != 0)
    {
        m_state.sizeWindowExt = QSize(cx, cy);
        m_deviceFont.reset();
    }
    return old;
}

double DC::ScaleX() const
{
    if (m_state.nMapMode == MM_TEXT)
        return 1.0;
    return double(m_state.sizeViewportExt.width()) / m_state.sizeWindowExt.width();
}

double DC::ScaleY() const
{
    if (m_state.nMapMode == MM_TEXT)
        return 1.0;
    return double(m_state.sizeViewportExt.height()) / m_state.sizeWindowExt.height();
}

QPoint DC::LPtoDP(QPoint pt) const
{
    QPoint d = pt - m_state.ptWindowOrg;
    return QPoint(Round(d.x() * ScaleX()), Round(d.y() * ScaleY())) + m_state.ptViewportOrg;
}

Rect DC::LPtoDP(const Rect& rc) const
{
    QPoint a = LPtoDP(QPoint(rc.left, rc.top));
    QPoint b = LPtoDP(QPoint(rc.right, rc.bottom));
    return Rect(a.x(), a.y(), b.x(), b.y()).Normalized();
}

QPoint DC::DPtoLP(QPoint pt) const
{
    QPoint d = pt - m_state.ptViewportOrg;
    return QPoint(Round(d.x() / ScaleX()), Round(d.y() / ScaleY())) + m_state.ptWindowOrg;
}

int DC::SaveDC()
{
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

bool DC::RestoreDC(int nSavedDC)
{
    int nCount = static_cast<int>(m_saved.size());
    int nIndex = nSavedDC < 0 ? nCount + nSavedDC : nSavedDC - 1;
    if (nSavedDC == 0 || nIndex < 0 || nIndex >= nCount)
        return false;
    m_state = m_saved[static_cast<std::size_t>(nIndex)];
    m_saved.resize(static_cast<std::size_t>(nIndex));
    m_deviceFont.reset();
    return true;
}

void DC::IntersectClipRect(const Rect& rc)
{
    Rect d = LPtoDP(rc);
    m_state.clip = m_state.clip ? m_state.clip->Intersected(d) : d;
}

void DC::RemoveClip()
{
    m_state.clip.reset();
}

Rect DC::GetClipBox() const
{
    Rect d = m_state.clip ? *m_state.clip : Rect(0, 0, GetDeviceCaps(HORZRES), GetDeviceCaps(VERTRES));
    QPoint a = DPtoLP(QPoint(d.left, d.top));
    QPoint b = DPtoLP(QPoint(d.right, d.bottom));
    return Rect(a.x(), a.y(), b.x(), b.y()).Normalized();
}

const QFont& DC::DeviceFont() const
{
    if (!m_deviceFont)
    {
        int nHeight = m_state.font.Height() == 0 ? kDefaultHeight : m_state.font.Height();
        int nScaled = Round(nHeight * std::abs(ScaleY()));
        if (nScaled == 0)
            nScaled = nHeight < 0 ? -1 : 1;
        m_deviceFont = m_state.font.ToQFont(nScaled, MetricDevice());
        m_nDeviceAscent = QFontMetrics(*m_deviceFont, MetricDevice()).ascent();
    }
    return *m_deviceFont;
}

int DC::DeviceAscent() const
{
    DeviceFont();
    return m_nDeviceAscent;
}

int DC::DevicePenWidth() const
{
    if (m_state.pen.nWidth <= 0)
        return 1;
    return std::max(1, Round(m_state.pen.nWidth * std::abs(ScaleX())));
}

QSize DC::GetTextExtent(const std::string& strText) const
{
    QFontMetrics fm(DeviceFont(), MetricDevice());
    return QSize(Round(fm.horizontalAdvance(ToQ(strText)) / std::abs(ScaleX())),
                 Round(fm.height() / std::abs(ScaleY())));
}

TextMetrics DC::GetTextMetrics() const
{
    const QFont& f = DeviceFont();
    QFontMetrics fm(f, MetricDevice());
    double sx = std::abs(ScaleX());
    double sy = std::abs(ScaleY());
    TextMetrics tm;
    tm.tmHeight = Round(fm.height() / sy);
    tm.tmAscent = Round(fm.ascent() / sy);
    tm.tmDescent = Round(fm.descent() / sy);
    tm.tmInternalLeading = std::max(0, Round((fm.height() - f.pixelSize()) / sy));
    tm.tmExternalLeading = std::max(0, Round(fm.leading() / sy));
    tm.tmAveCharWidth = Round(fm.averageCharWidth() / sx);
    return tm;
}

QPoint DC::MoveTo(int x, int y)
{
    return std::exchange(m_state.ptCurrent, QPoint(x, y));
}

std::vector<TextRun> DC::LayoutTextOut(int x, int y, const std::string& strText) const
{
    QFontMetrics fm(DeviceFont(), MetricDevice());
    int w = fm.horizontalAdvance(ToQ(strText));
    QPoint p = LPtoDP(QPoint(x, y));
    int left = p.x();
    if (m_state.nAlign & TA_CENTER)
        left -= w / 2;
    else if (m_state.nAlign & TA_RIGHT)
        left -= w;
    return {{strText, Rect(left, p.y(), left + w, p.y() + fm.height())}};
}

std::vector<std::string> DC::WrapLine(const std::string& strLine, int nWidth) const
{
    // Breaks between words; a word wider than the line stays whole on a line
    // of its own. Blanks at a break are dropped.
    QFontMetrics fm(DeviceFont(), MetricDevice());
    auto width = [&](std::size_t a, std::size_t b)
    { return fm.horizontalAdvance(ToQ(strLine.substr(a, b - a))); };
    const std::size_t n = strLine.size();
    auto endOfWord = [&](std::size_t i)
    {
        while (i < n && strLine[i] == ' ')
            ++i;
        while (i < n && strLine[i] != ' ')
            ++i;
        return i;
    };
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (true)
    {
        std::size_t end = endOfWord(pos);
        while (end < n)
        {
            std::size_t next = endOfWord(end);
            if (width(pos, next) > nWidth)
                break;
            end = next;
        }
        lines.push_back(strLine.substr(pos, end - pos));
        pos = strLine.find_first_not_of(' ', end);
        if (pos == std::string::npos)
            break;
    }
    return lines;
}

std::vector<TextRun> DC::LayoutDrawText(const std::string& strText, Rect& rc, unsigned nFormat,
                                        Rect& rcDevice, int& nHeight) const
{
    rcDevice = LPtoDP(rc);
    std::vector<std::string> lines;
    if (nFormat & DT_SINGLELINE)
    {
        std::string s;
        for (char c : strText)
            if (c != '\r' && c != '\n')
                s += c;
        if (!strText.empty())
            lines.push_back(s);
    }
    else if (!strText.empty())
    {
        std::size_t start = 0;
        while (true)
        {
            std::size_t nl = strText.find_first_of("\r\n", start);
            std::string para =
                strText.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (nFormat & DT_WORDBREAK)
            {
                for (auto& l : WrapLine(para, rcDevice.Width()))
                    lines.push_back(std::move(l));
            }
            else
                lines.push_back(para);
            if (nl == std::string::npos)
                break;
            start = nl + (strText.compare(nl, 2, "\r\n") == 0 ? 2 : 1);
            if (start >= strText.size())
                break;
        }
    }

    QFontMetrics fm(DeviceFont(), MetricDevice());
    const int h = fm.height();
    std::vector<TextRun> runs;
    int nWidest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        int w = fm.horizontalAdvance(ToQ(lines[i]));
        nWidest = std::max(nWidest, w);
        int left = rcDevice.left;
        if (nFormat & DT_CENTER)
            left += (rcDevice.Width() - w) / 2;
        else if (nFormat & DT_RIGHT)
            left = rcDevice.right - w;
        int top = rcDevice.top + static_cast<int>(i) * h;
        if (nFormat & DT_SINGLELINE)
        {
            if (nFormat & DT_VCENTER)
                top = rcDevice.top + (rcDevice.Height() - h) / 2;
            else if (nFormat & DT_BOTTOM)
                top = rcDevice.bottom - h;
        }
        runs.push_back({lines[i], Rect(left, top, left + w, top + h)});
    }

    int nDeviceHeight = runs.empty() ? 0 : runs.back().cell.bottom - rcDevice.top;
    nHeight = Round(nDeviceHeight / std::abs(ScaleY()));
    if (nFormat & DT_CALCRECT)
    {
        rc.right = rc.left + Round(nWidest / std::abs(ScaleX()));
        rc.bottom = rc.top + Round(static_cast<int>(lines.size()) * h / std::abs(ScaleY()));
    }
    return runs;
}

std::pair<QPoint, QPoint> DC::DeviceLineTo(int x, int y)
{
    const QPoint a = LPtoDP(CurrentPosition());
    const QPoint b = LPtoDP(QPoint(x, y));
    SetCurrentPosition(QPoint(x, y));
    return {a, b};
}

Rect DC::LinePixels(QPoint a, QPoint b)
{
    Rect box(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()) + 1,
             std::max(a.y(), b.y()) + 1);
    if (a.x() == b.x())
    {
        if (a.y() < b.y())
            --box.bottom;
        else
            ++box.top;
    }
    else if (a.y() == b.y())
    {
        if (a.x() < b.x())
            --box.right;
        else
            ++box.left;
    }
    return box;
}

int DC::DeviceCaps(int nIndex, QSize size, int nDpiX, int nDpiY)
{
    switch (nIndex)
    {
    case HORZRES:
        return size.width();
    case VERTRES:
        return size.height();
    case LOGPIXELSX:
        return nDpiX;
    case LOGPIXELSY:
        return nDpiY;
    default:
        return 0;
    }
}
} // namespace pf
