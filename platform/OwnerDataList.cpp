#include "platform/OwnerDataList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <climits>

namespace pf
{
OwnerDataList::OwnerDataList(OwnerDataSource& owner, QWidget* pParent)
    : QAbstractScrollArea(pParent), m_owner(owner), m_pColumns(new QStandardItemModel(0, 0, this)),
      m_pHeader(new QHeaderView(Qt::Horizontal, this)), m_nRowHeight(ListRowHeight(*this))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    m_pHeader->setModel(m_pColumns);
    m_pHeader->setSectionsClickable(false);
    m_pHeader->setHighlightSections(false);
    m_pHeader->setStretchLastSection(false);
    m_pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pHeader->setFocusPolicy(Qt::NoFocus);
    connect(m_pHeader, &QHeaderView::sectionResized, this,
            [this]
            {
                UpdateGeometries();
                viewport()->update();
            });
    UpdateGeometries();
}

OwnerDataList::~OwnerDataList() = default;

int OwnerDataList::InsertColumn(const std::string& name, int nWidth)
{
    const int n = m_pColumns->columnCount();
    m_pColumns->insertColumn(n);
    m_pColumns->setHeaderData(n, Qt::Horizontal, QString::fromStdString(name));
    m_pHeader->resizeSection(n, nWidth);
    UpdateGeometries();
    return n;
}

int OwnerDataList::GetColumnCount() const
{
    return m_pColumns->columnCount();
}

int OwnerDataList::GetColumnWidth(int nColumn) const
{
    return m_pHeader->sectionSize(nColumn);
}

void OwnerDataList::SetColumnWidth(int nColumn, int nWidth)
{
    if (nColumn >= 0 && nColumn < GetColumnCount())
        m_pHeader->resizeSection(nColumn, std::max(nWidth, 0));
}

void OwnerDataList::AutoSizeColumnToHeader(int nColumn)
{
    if (nColumn >= 0 && nColumn < GetColumnCount())
        m_pHeader->resizeSection(nColumn, m_pHeader->sectionSizeHint(nColumn));
}

void OwnerDataList::SetItemCount(int nRows)
{
    m_nRows = std::max(nRows, 0);
    if (m_nFocus >= m_nRows)
        m_nFocus = -1;
    if (m_nSelected >= m_nRows)
        Select(-1);
    UpdateGeometries();
    viewport()->update();
}

void OwnerDataList::SetSelectedRow(int nRow)
{
    if (nRow >= 0 && nRow < m_nRows)
    {
        RedrawRow(m_nFocus);
        m_nFocus = nRow;
    }
    Select(nRow);
}

void OwnerDataList::Select(int nRow)
{
    if (nRow < 0 || nRow >= m_nRows)
        nRow = -1;
    if (nRow == m_nSelected)
        return;
    RedrawRow(m_nSelected);
    m_nSelected = nRow;
    RedrawRow(m_nSelected);
    if (m_onSelection)
        m_onSelection(m_nSelected);
}

void OwnerDataList::EnsureVisible(int nRow)
{
    if (nRow < 0 || nRow >= m_nRows)
        return;
    const qint64 nTop = qint64(nRow) * m_nRowHeight;
    const int nOffset = verticalScrollBar()->value();
    if (nTop < nOffset)
        verticalScrollBar()->setValue(int(nTop));
    else if (nTop + m_nRowHeight > nOffset + viewport()->height())
        verticalScrollBar()->setValue(
            int(std::min<qint64>(nTop + m_nRowHeight - viewport()->height(), INT_MAX)));
}

int OwnerDataList::GetItemY(int nRow) const
{
    return int(
        std::clamp<qint64>(qint64(nRow) * m_nRowHeight - verticalScrollBar()->value(), INT_MIN, INT_MAX));
}

int OwnerDataList::RowAt(int y) const
{
    const qint64 nPos = qint64(y) + verticalScrollBar()->value();
    if (nPos < 0 || m_nRowHeight <= 0)
        return -1;
    const qint64 nRow = nPos / m_nRowHeight;
    return nRow < m_nRows ? int(nRow) : -1;
}

void OwnerDataList::ScrollBy(int nPixels)
{
    verticalScrollBar()->setValue(
        int(std::clamp<qint64>(qint64(verticalScrollBar()->value()) + nPixels, 0, INT_MAX)));
}

int OwnerDataList::GetTopIndex() const
{
    return m_nRows > 0 ? RowAt(0) : -1;
}

int OwnerDataList::GetCountPerPage() const
{
    return m_nRowHeight > 0 ? viewport()->height() / m_nRowHeight : 0;
}

void OwnerDataList::Invalidate()
{
    viewport()->update();
}

void OwnerDataList::RedrawRow(int nRow)
{
    if (nRow >= 0)
        viewport()->update(QRect(0, GetItemY(nRow), viewport()->width(), m_nRowHeight));
}

void OwnerDataList::UpdateGeometries()
{
    const int nHeaderHeight = m_pHeader->sizeHint().height();
    setViewportMargins(0, nHeaderHeight, 0, 0);
    const QRect area = viewport()->geometry();
    m_pHeader->setGeometry(area.left(), area.top() - nHeaderHeight, area.width(), nHeaderHeight);

    const qint64 nLength = qint64(m_nRows) * m_nRowHeight;
    QScrollBar* pV = verticalScrollBar();
    pV->setRange(0, int(std::clamp<qint64>(nLength - area.height(), 0, INT_MAX)));
    pV->setPageStep(std::max(area.height(), 1));
    pV->setSingleStep(std::max(m_nRowHeight, 1));
    QScrollBar* pH = horizontalScrollBar();
    pH->setRange(0, std::max(0, m_pHeader->length() - area.width()));
    pH->setPageStep(std::max(area.width(), 1));
    pH->setSingleStep(20);
    m_pHeader->setOffset(pH->value());
}

void OwnerDataList::paintEvent(QPaintEvent* e)
{
    const QRect area = e->rect();
    const int nColumns = GetColumnCount();
    const int nFirst = RowAt(area.top());
    if (nFirst < 0 || nColumns == 0)
        return;
    int nLast = RowAt(area.bottom());
    if (nLast < 0)
        nLast = m_nRows - 1;
    m_owner.OnCacheHint(nFirst, nLast);

    QPainter p(viewport());
    const int xEnd = m_pHeader->length() - m_pHeader->offset();
    for (int nRow = nFirst; nRow <= nLast; ++nRow)
    {
        QColor back, text;
        m_owner.GetRowColours(nRow, back, text);
        const int y = GetItemY(nRow);
        for (int nVisual = 0; nVisual < nColumns; ++nVisual)
        {
            const int nColumn = m_pHeader->logicalIndex(nVisual);
            const int x = m_pHeader->sectionViewportPosition(nColumn), w = m_pHeader->sectionSize(nColumn);
            if (w <= 0 || x + w <= area.left() || x > area.right())
                continue;
            DrawListCell(p, *this, QRect(x, y, w, m_nRowHeight),
                         QString::fromStdString(m_owner.GetCellText(nRow, nColumn)), back, text,
                         nRow == m_nSelected);
        }
        if (nRow == m_nFocus && hasFocus())
        {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = QRect(-m_pHeader->offset(), y, xEnd + m_pHeader->offset(), m_nRowHeight);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
        }
    }
}

void OwnerDataList::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateGeometries();
}

void OwnerDataList::scrollContentsBy(int dx, int dy)
{
    if (dx != 0)
        m_pHeader->setOffset(horizontalScrollBar()->value());
    viewport()->scroll(dx, dy);
}

void OwnerDataList::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    const bool bInColumns = at.x() < m_pHeader->length() - m_pHeader->offset();
    const int nRow = bInColumns ? RowAt(at.y()) : -1;
    // A click beside the rows takes the selection away, as in any list.
    if (nRow >= 0)
        SetSelectedRow(nRow);
    else
        Select(-1);
}

void OwnerDataList::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    const int nRow = at.x() < m_pHeader->length() - m_pHeader->offset() ? RowAt(at.y()) : -1;
    if (nRow < 0)
        return;
    SetSelectedRow(nRow);
    if (m_onDoubleClick)
        m_onDoubleClick(nRow);
}

void OwnerDataList::keyPressEvent(QKeyEvent* e)
{
    if (m_nRows == 0)
    {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    const int nFrom = m_nFocus >= 0 ? m_nFocus : 0;
    const int nPage = std::max(GetCountPerPage() - 1, 1);
    int nTo = -1;
    switch (e->key())
    {
    case Qt::Key_Up:
        nTo = nFrom - 1;
        break;
    case Qt::Key_Down:
        nTo = m_nFocus >= 0 ? nFrom + 1 : 0;
        break;
    case Qt::Key_PageUp:
        nTo = nFrom - nPage;
        break;
    case Qt::Key_PageDown:
        nTo = nFrom + nPage;
        break;
    case Qt::Key_Home:
        nTo = 0;
        break;
    case Qt::Key_End:
        nTo = m_nRows - 1;
        break;
    default:
        if (!e->text().isEmpty() && e->text().at(0).isPrint() && !(e->modifiers() & Qt::ControlModifier))
            Find(e->text());
        else
            QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    nTo = std::clamp(nTo, 0, m_nRows - 1);
    SetSelectedRow(nTo);
    EnsureVisible(nTo);
}

// What was typed goes to the owner; the list never reads rows to search.
void OwnerDataList::Find(const QString& text)
{
    const int nRow = m_owner.FindItem(text.toStdString(), std::max(m_nFocus, 0));
    if (nRow >= 0 && nRow < m_nRows)
    {
        SetSelectedRow(nRow);
        EnsureVisible(nRow);
    }
}

void OwnerDataList::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    RedrawRow(m_nFocus);
}

void OwnerDataList::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    RedrawRow(m_nFocus);
}

void OwnerDataList::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange)
    {
        m_nRowHeight = ListRowHeight(*this);
        UpdateGeometries();
        viewport()->update();
    }
    else if (e->type() == QEvent::ActivationChange)
        viewport()->update();
}
} // namespace pf
