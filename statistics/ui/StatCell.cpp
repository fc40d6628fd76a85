#include "statistics/ui/StatCell.h"

#include "platform/ControlIds.h"

#include <QPainter>
#include <QPushButton>

QColor CellColour(uint32_t nRgb)
{
    return QColor((nRgb >> 16) & 0xFF, (nRgb >> 8) & 0xFF, nRgb & 0xFF);
}

CStatCell::CStatCell(QWidget* pParent, const std::string& strText, bool bRight)
    : QWidget(pParent), m_strText(strText), m_bRight(bRight)
{
}

void CStatCell::SetText(const std::string& strText)
{
    if (strText == m_strText)
        return;
    m_strText = strText;
    update();
}

void CStatCell::SetColours(const SCellColours& colours)
{
    if (colours == m_colours)
        return;
    m_colours = colours;
    update();
}

void CStatCell::paintEvent(QPaintEvent*)
{
    if (m_strText.empty())
        return;
    QPainter p(this);
    p.setFont(font());
    const QString text = QString::fromStdString(m_strText);
    // The cell of the text: its advance (trailing blanks too) by the line height.
    const QFontMetrics fm(font());
    const int nWidth = std::min(fm.horizontalAdvance(text), width());
    const int nLeft = m_bRight ? width() - nWidth : 0;
    const QRect cell(nLeft, 0, nWidth, std::min(fm.height(), height()));
    if (!m_colours.bDefault)
        p.fillRect(cell, CellColour(m_colours.nBack));
    p.setPen(m_colours.bTextColour ? CellColour(m_colours.nText) : palette().color(QPalette::WindowText));
    p.setClipRect(rect());
    p.drawText(QRect(nLeft, 0, width() - nLeft, height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               text);
}

QRect GridQRect(const SGridRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

CStatCell* MakeStatCell(QWidget* pPage, const SGridRect& r, const std::string& strText, const QFont& font,
                        bool bRight)
{
    auto* c = new CStatCell(pPage, strText, bRight);
    c->setGeometry(GridQRect(r));
    c->setFont(font);
    c->show();
    return c;
}

QPushButton* MakeStatButton(QWidget* pPage, const SGridRect& r, const std::string& strText, unsigned nId,
                            const QFont& font)
{
    auto* b = new QPushButton(QString::fromStdString(strText), pPage);
    pf::SetControlId(b, nId);
    b->setGeometry(GridQRect(r));
    b->setFont(font);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    b->show();
    return b;
}
