#pragma once
// The drawing context the program's painting code is written against: one
// interface for a window, a printer page, an image and a recording in tests.
//
// Its rules are those the drawing code counts on:
// - rectangles are (left, top, right, bottom) with right and bottom
//   exclusive: Rect(10, 10, 20, 20) covers the pixels 10 to 19 each way;
// - TextOut anchors the text's cell (its extent by the font's cell height)
//   at the point by the text alignment: left, centre or right, and top;
// - text is drawn on a cell of the background colour unless the background
//   mode is transparent;
// - a font's height is the cell height when positive and the character
//   height (cell height less internal leading) when negative;
// - SelectObject returns the object selected before, to be selected back;
// - positions are logical units mapped to device units by the mapping mode
//   (text mode: one to one, moved by the origins; anisotropic: scaled by the
//   viewport and window extents); the clip is kept in device units.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QPaintDevice;
class QSvgRenderer;

namespace pf
{
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    static Rect FromQRect(const QRect& r)
    {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    void Offset(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    Rect Intersected(const Rect& o) const;
    Rect Normalized() const;
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const Rect&) const = default;
};

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 1;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text alignment of TextOut (the vertical anchor is always the cell's top).
constexpr unsigned TA_LEFT = 0x0;
constexpr unsigned TA_TOP = 0x0;
constexpr unsigned TA_CENTER = 0x1;
constexpr unsigned TA_RIGHT = 0x2;

// DrawText formats.
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4; // with DT_SINGLELINE only
constexpr unsigned DT_BOTTOM = 0x8;  // with DT_SINGLELINE only
constexpr unsigned DT_SINGLELINE = 0x10;
constexpr unsigned DT_WORDBREAK = 0x20;
constexpr unsigned DT_CALCRECT = 0x40;

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 2;

// GetDeviceCaps.
constexpr int HORZRES = 1;    // width of the page or drawing surface in pixels
constexpr int VERTRES = 2;    // its height in pixels
constexpr int LOGPIXELSX = 3; // pixels per inch
constexpr int LOGPIXELSY = 4;

struct Pen
{
    int nStyle = PS_SOLID;
    int nWidth = 0; // 0: one device pixel whatever the mapping
    QColor color = Qt::black;

    Pen() = default;
    Pen(int style, int width, QColor c) : nStyle(style), nWidth(width), color(c) {}
};

struct Brush
{
    std::optional<QColor> color; // none: a hollow brush that fills nothing

    Brush() = default;
    explicit Brush(QColor c) : color(c) {}
    bool IsNull() const { return !color; }

    // The stock brushes, one for the program.
    static Brush* White();
    static Brush* Hollow();
};

class Font
{
public:
    Font() = default;
    Font(int nHeight, int nWeight, const std::string& strFace) { CreateFont(nHeight, nWeight, strFace); }

    // nHeight > 0 the cell height, < 0 the character height, 0 a default
    // size; nWeight 100 to 900 (400 normal, 700 bold). A face that is not
    // installed falls back to the system's sans-serif face.
    void CreateFont(int nHeight, int nWeight, const std::string& strFace);
    void DeleteObject() { m_bCreated = false; }
    bool IsNull() const { return !m_bCreated; }

    int Height() const { return m_nHeight; }
    int Weight() const { return m_nWeight; }
    const std::string& Face() const { return m_strFace; }

    // The font as Qt draws it on pDevice (null: the screen), nScaledHeight
    // the height in device pixels.
    QFont ToQFont(int nScaledHeight, const QPaintDevice* pDevice = nullptr) const;
    QFont ToQFont(const QPaintDevice* pDevice = nullptr) const { return ToQFont(m_nHeight, pDevice); }

private:
    bool m_bCreated = false;
    int m_nHeight = 0;
    int m_nWeight = 400;
    std::string m_strFace;
};

struct TextMetrics
{
    int tmHeight = 0; // cell height: ascent + descent
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
};

// A picture played into a rectangle: an SVG drawing, stretched to fill it.
class Picture
{
public:
    Picture() = default;
    static Picture FromSvg(const QByteArray& svg, const std::string& strName = {});
    bool IsNull() const { return !m_pRenderer; }
    const std::string& Name() const { return m_strName; }
    void Render(QPainter& painter, const QRectF& rcDevice) const;

private:
    std::shared_ptr<QSvgRenderer> m_pRenderer;
    std::string m_strName;
};

// The picture nId of the program's own resources (pictures/<nId>.svg, never
// the language library's); null when there is none.
Picture LoadPicture(unsigned nId);

// One line of text as drawn: its cell in device units.
struct TextRun
{
    std::string text;
    Rect cell;
    bool operator==(const TextRun&) const = default;
};

class DC
{
public:
    DC();
    virtual ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    // Selection returns the object selected before (the context's own
    // default at first); a null or deleted font is not selected and gives
    // null. The context keeps a copy, so deleting a selected object is safe.
    virtual Font* SelectObject(Font* pFont);
    virtual Pen* SelectObject(Pen* pPen);
    virtual Brush* SelectObject(Brush* pBrush);

    virtual QColor SetTextColor(QColor color);
    QColor GetTextColor() const { return m_state.crText; }
    virtual QColor SetBkColor(QColor color);
    QColor GetBkColor() const { return m_state.crBack; }
    virtual int SetBkMode(int nMode);
    int GetBkMode() const { return m_state.nBkMode; }
    virtual unsigned SetTextAlign(unsigned nFlags);
    unsigned GetTextAlign() const { return m_state.nAlign; }

    // Mapping. The extents count in MM_ANISOTROPIC only.
    virtual int SetMapMode(int nMode);
    int GetMapMode() const { return m_state.nMapMode; }
    virtual QPoint SetViewportOrg(int x, int y);
    QPoint OffsetViewportOrg(int dx, int dy);
    QPoint GetViewportOrg() const { return m_state.ptViewportOrg; }
    virtual QSize SetViewportExt(int cx, int cy);
    virtual QPoint SetWindowOrg(int x, int y);
    virtual QSize SetWindowExt(int cx, int cy);
    QPoint LPtoDP(QPoint pt) const;
    Rect LPtoDP(const Rect& rc) const; // normalised, edges stay exclusive
    QPoint DPtoLP(QPoint pt) const;

    // State: SaveDC returns the saved state's number; RestoreDC takes it, or
    // a negative count back from the last one (-1 the last).
    virtual int SaveDC();
    virtual bool RestoreDC(int nSavedDC);

    virtual void IntersectClipRect(const Rect& rc);
    virtual void RemoveClip();
    // The clip (or the whole surface) in logical units.
    Rect GetClipBox() const;

    // Measuring with the selected font, in logical units.
    QSize GetTextExtent(const std::string& strText) const;
    TextMetrics GetTextMetrics() const;
    virtual int GetDeviceCaps(int nIndex) const = 0;

    // Drawing.
    virtual void TextOut(int x, int y, const std::string& strText) = 0;
    // Draws the text into rc by the DT_ format; the text is clipped to rc.
    // With DT_CALCRECT nothing is drawn and rc gets the size of the text:
    // right at left + the widest line, bottom at top + the lines' height.
    // Returns the height of the text.
    virtual int DrawText(const std::string& strText, Rect& rc, unsigned nFormat) = 0;
    // Fills with the colour; the background colour is left alone.
    virtual void FillSolidRect(const Rect& rc, QColor color) = 0;
    virtual void FillRect(const Rect& rc, const Brush& brush) = 0;
    // A border one pixel wide inside rc.
    virtual void FrameRect(const Rect& rc, const Brush& brush) = 0;
    // Filled with the brush, outlined with the pen along the inside pixels.
    virtual void Rectangle(const Rect& rc) = 0;
    // Filled with the brush (alternate rule), outlined with the pen through the points.
    virtual void Polygon(const std::vector<QPoint>& points) = 0;
    virtual QPoint MoveTo(int x, int y);
    // A line from the current position to (x, y), without the end point.
    virtual void LineTo(int x, int y) = 0;
    virtual void PlayPicture(const Picture& picture, const Rect& rc) = 0;

protected:
    // The device whose font metrics measure text.
    virtual const QPaintDevice* MetricDevice() const = 0;

    std::vector<TextRun> LayoutTextOut(int x, int y, const std::string& strText) const;
    // Lines and cells of DrawText; rcDevice gets rc in device units. With
    // DT_CALCRECT rc is updated and the runs are still returned.
    std::vector<TextRun> LayoutDrawText(const std::string& strText, Rect& rc, unsigned nFormat,
                                        Rect& rcDevice, int& nHeight) const;
    // The selected font as drawn in device pixels, and its ascent there.
    const QFont& DeviceFont() const;
    int DeviceAscent() const;
    int DevicePenWidth() const;
    const Pen& CurrentPen() const { return m_state.pen; }
    const Brush& CurrentBrush() const { return m_state.brush; }
    const Font& CurrentFont() const { return m_state.font; }
    QPoint CurrentPosition() const { return m_state.ptCurrent; }
    void SetCurrentPosition(QPoint pt) { m_state.ptCurrent = pt; }
    // LineTo's ends in device units, from the current position, which moves
    // to (x, y).
    std::pair<QPoint, QPoint> DeviceLineTo(int x, int y);
    // The device pixels of a line from a to b without its end point: a
    // straight line's exactly, a slanted line's bounding box.
    static Rect LinePixels(QPoint a, QPoint b);
    // What GetDeviceCaps answers for a device of that size and resolution.
    static int DeviceCaps(int nIndex, QSize size, int nDpiX, int nDpiY);
    const std::optional<Rect>& DeviceClip() const { return m_state.clip; }

private:
    struct State
    {
        Font font;
        Font* pFont = nullptr;
        Pen pen;
        Pen* pPen = nullptr;
        Brush brush;
        Brush* pBrush = nullptr;
        QColor crText = Qt::black;
        QColor crBack = Qt::white;
        int nBkMode = OPAQUE;
        unsigned nAlign = TA_LEFT | TA_TOP;
        int nMapMode = MM_TEXT;
        QPoint ptViewportOrg;
        QSize sizeViewportExt{1, 1};
        QPoint ptWindowOrg;
        QSize sizeWindowExt{1, 1};
        QPoint ptCurrent;
        std::optional<Rect> clip;
    };
    double ScaleX() const;
    double ScaleY() const;
    std::vector<std::string> WrapLine(const std::string& strLine, int nWidth) const;

    State m_state;
    std::vector<State> m_saved;
    Font m_fontDefault;
    Pen m_penDefault;
    Brush m_brushDefault;
    mutable std::optional<QFont> m_deviceFont; // cache of DeviceFont(), reset when font or scale change
    mutable int m_nDeviceAscent = 0;
};
} // namespace pf
