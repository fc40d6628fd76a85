#pragma once
// How the report list and the owner-data list draw a row's cell, and how high
// their rows are, so that both kinds of list look alike.
#include <QColor>
#include <QString>

class QPainter;
class QRect;
class QWidget;

namespace pf
{
// The background of row nRow: light grey for even rows, white for odd ones.
QColor ListRowColour(int nRow);
// The row height for the list's current font.
int ListRowHeight(const QWidget& list);
// One cell of a row: its background (or the selection's), then the text on
// one line, cut with an ellipsis where it does not fit. An invalid colour
// keeps the list's own. Leaves the painter's pen and font changed.
void DrawListCell(QPainter& p, const QWidget& list, const QRect& rect, QString text, const QColor& back,
                  const QColor& fore, bool bSelected);
} // namespace pf
