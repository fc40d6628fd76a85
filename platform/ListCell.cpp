#include "platform/ListCell.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QWidget>

namespace pf
{
namespace
{
// Shaping a text is most of what painting a screen of cells costs. A text
// whose characters are all in the list's own font needs none: its glyphs
// are looked up and placed one after the other (with the font's kerning).
// Anything else goes the general way. Fills glyphs and positions and gives
// the width, or returns false.
bool SimpleGlyphs(const QFont& font, const QString& text, QGlyphRun& run, qreal& width)
{
    static QFont s_font;
    static QRawFont s_raw;
    if (!s_raw.isValid() || font != s_font)
    {
        s_font = font;
        s_raw = QRawFont::fromFont(font);
    }
    if (!s_raw.isValid())
        return false;
    for (QChar c : text)
        if (c.unicode() >= 0x250)
            return false;
    const QList<quint32> glyphs = s_raw.glyphIndexesForString(text);
    if (glyphs.size() != text.size() || glyphs.contains(0u))
        return false;
    const QList<QPointF> advances =
        s_raw.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::KernedAdvances);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    width = 0;
    for (const QPointF& a : advances)
    {
        positions.push_back(QPointF(width, 0));
        width += a.x();
    }
    run.setRawFont(s_raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return true;
}
} // namespace

QColor ListRowColour(int nRow)
{
    return nRow % 2 == 0 ? QColor(230, 230, 230) : QColor(255, 255, 255);
}

int ListRowHeight(const QWidget& list)
{
    return list.fontMetrics().height() + 2;
}

void DrawListCell(QPainter& p, const QWidget& list, const QRect& rect, QString text, const QColor& back,
                  const QColor& fore, bool bSelected)
{
    const QPalette& pal = list.palette();
    const QPalette::ColorGroup group = list.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    if (bSelected)
        p.fillRect(rect, pal.brush(group, QPalette::Highlight));
    else if (back.isValid())
        p.fillRect(rect, back);
    const int nMargin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    const QRect r = rect.adjusted(nMargin, 0, -nMargin, 0);
    if (text.isEmpty() || r.width() <= 0)
        return;
    const QFontMetrics fm = list.fontMetrics();
    const QPoint baseline(r.left(), r.top() + (r.height() - fm.height()) / 2 + fm.ascent());
    p.setFont(list.font());
    p.setPen(bSelected        ? pal.color(group, QPalette::HighlightedText)
             : fore.isValid() ? fore
                              : pal.color(group, QPalette::Text));
    QGlyphRun run;
    qreal width = 0;
    if (SimpleGlyphs(list.font(), text, run, width) && width <= r.width())
    {
        p.drawGlyphRun(baseline, run);
        return;
    }
    // What is drawn fits once cut, so no clipping is needed.
    if (fm.horizontalAdvance(text) > r.width())
        text = fm.elidedText(text, Qt::ElideRight, r.width());
    p.drawText(baseline, text);
}
} // namespace pf
