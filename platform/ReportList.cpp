#include "platform/ReportList.h"

#include "base/LittleEndian.h"
#include "platform/Clipboard.h"
#include "platform/Dialog.h"
#include "platform/Profile.h"
#include "platform/StrictWeakOrder.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <numeric>

namespace pf
{
namespace
{
const char* const kWidthSection = "ListCtrls";
// Stored widths above this are taken for a damaged value.
constexpr uint32_t kMaxStoredWidth = 0xFFFF;

void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    out.resize(out.size() + 4);
    le::PutU32(out.data() + out.size() - 4, v);
}

// Cells drawn as in every list; no dotted frame around the one cell that has
// the focus, since a whole row is selected.
class RowDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        DrawListCell(*p, *option.widget, option.rect, index.data(Qt::DisplayRole).toString(),
                     index.data(Qt::BackgroundRole).value<QColor>(), QColor(),
                     option.state & QStyle::State_Selected);
        p->restore();
    }
};
} // namespace

// ---------------------------------------------------------------- SortHeader

SortHeader::SortHeader(QWidget* pParent) : QHeaderView(Qt::Horizontal, pParent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(false);
}

void SortHeader::SetSortImage(int nColumn, bool bAscending)
{
    m_nSortCol = nColumn;
    m_bSortAsc = bAscending;
    viewport()->update();
}

std::vector<unsigned char> SortHeader::SaveWidths() const
{
    std::vector<unsigned char> out;
    PutU32(out, static_cast<uint32_t>(count()));
    for (int i = 0; i < count(); ++i)
        PutU32(out, static_cast<uint32_t>(sectionSize(i)));
    return out;
}

bool SortHeader::LoadWidths(const std::vector<unsigned char>& data)
{
    if (data.size() < 4)
        return false;
    const uint32_t nCount = le::GetU32(data.data());
    if (nCount != static_cast<uint32_t>(count()) || data.size() < 4 + 4 * std::size_t(nCount))
        return false;
    std::vector<int> widths;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        const uint32_t nWidth = le::GetU32(data.data() + 4 + 4 * std::size_t(i));
        if (nWidth > kMaxStoredWidth)
            return false;
        widths.push_back(static_cast<int>(nWidth));
    }
    for (int i = 0; i < count(); ++i)
        resizeSection(i, widths[i]);
    return true;
}

void SortHeader::paintSection(QPainter* p, const QRect& rect, int nSection) const
{
    if (!rect.isValid())
        return;
    p->save();
    p->setClipRect(rect);
    const QPalette& pal = palette();
    p->fillRect(rect, pal.button());
    p->setPen(pal.color(QPalette::Mid));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());

    QRect r = rect;
    if (nSection == m_nPressed)
        r.translate(1, 2);
    const int o = r.height() / 4;
    const bool bSortColumn = nSection == m_nSortCol;
    QRect textRect = r.adjusted(o, 0, -o - (bSortColumn ? 3 * o : 0), 0);

    Qt::Alignment align = defaultAlignment() & Qt::AlignHorizontal_Mask;
    const QVariant alignValue = model()->headerData(nSection, orientation(), Qt::TextAlignmentRole);
    if (alignValue.isValid())
        align = Qt::Alignment(alignValue.toInt()) & Qt::AlignHorizontal_Mask;
    const QString text = model()->headerData(nSection, orientation(), Qt::DisplayRole).toString();
    p->setPen(pal.color(QPalette::ButtonText));
    p->drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));

    if (bSortColumn)
    {
        // An engraved triangle in the space kept free right of the text.
        const int x0 = r.right() - 3 * o, x1 = r.right() - o, xm = (x0 + x1) / 2;
        const int yTop = r.top() + o + 1, yBottom = r.bottom() - o - 1;
        const QColor light = pal.color(QPalette::Light), shadow = pal.color(QPalette::Dark);
        if (m_bSortAsc)
        {
            p->setPen(shadow);
            p->drawLine(x0, yBottom, xm, yTop);
            p->setPen(light);
            p->drawLine(xm, yTop, x1, yBottom);
            p->drawLine(x1, yBottom, x0, yBottom);
        }
        else
        {
            p->setPen(shadow);
            p->drawLine(x1, yTop, x0, yTop);
            p->drawLine(x0, yTop, xm, yBottom);
            p->setPen(light);
            p->drawLine(xm, yBottom, x1, yTop);
        }
    }
    p->restore();
}

void SortHeader::mousePressEvent(QMouseEvent* e)
{
    QHeaderView::mousePressEvent(e);
    // A press on a divider resizes a column and presses no section.
    const int x = e->position().toPoint().x();
    const int nSection = logicalIndexAt(x);
    if (e->button() != Qt::LeftButton || nSection < 0)
        return;
    const int nGrip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int nInside = x - sectionViewportPosition(nSection);
    if (nInside >= sectionSize(nSection) - nGrip || (nInside < nGrip && visualIndex(nSection) > 0))
        return;
    m_nPressed = nSection;
    viewport()->update();
}

void SortHeader::mouseReleaseEvent(QMouseEvent* e)
{
    QHeaderView::mouseReleaseEvent(e);
    if (m_nPressed >= 0)
    {
        m_nPressed = -1;
        viewport()->update();
    }
}

// ---------------------------------------------------------------- the model

class ReportList::Model : public QAbstractTableModel
{
  public:
    std::vector<std::string> headers;
    std::vector<Row> rows;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(headers.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role)
        {
        case Qt::DisplayRole:
            return QString::fromStdString(rows[index.row()][index.column()]);
        case Qt::BackgroundRole:
            return ListRowColour(index.row());
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    QVariant headerData(int nSection, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || nSection < 0 || nSection >= int(headers.size()))
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(headers[nSection]);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    void AddColumn(const std::string& name)
    {
        const int n = static_cast<int>(headers.size());
        beginInsertColumns({}, n, n);
        headers.push_back(name);
        for (Row& row : rows)
            row.emplace_back();
        endInsertColumns();
    }
    int AddRow(Row texts)
    {
        texts.resize(headers.size());
        const int n = static_cast<int>(rows.size());
        beginInsertRows({}, n, n);
        rows.push_back(std::move(texts));
        endInsertRows();
        return n;
    }
    void Clear()
    {
        beginResetModel();
        rows.clear();
        endResetModel();
    }
    // Puts the rows into the order given (order[i]: the old index of the row
    // that comes to place i); selection and focus stay with their rows.
    void Reorder(const std::vector<std::size_t>& order)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<int> newIndex(order.size());
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        for (std::size_t i = 0; i < order.size(); ++i)
        {
            newIndex[order[i]] = static_cast<int>(i);
            sorted.push_back(std::move(rows[order[i]]));
        }
        rows = std::move(sorted);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex& index : from)
            to.push_back(index.isValid() ? createIndex(newIndex[index.row()], index.column())
                                         : QModelIndex());
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
};

// ---------------------------------------------------------------- ReportList

ReportList::ReportList(unsigned nId, QWidget* pParent)
    : QTableView(pParent), m_nId(nId), m_pModel(new Model), m_pHeader(new SortHeader(this))
{
    Dialog::SetControlId(this, nId);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setItemDelegate(new RowDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(ListRowHeight(*this));
    setHorizontalHeader(m_pHeader);
    m_pHeader->setHighlightSections(false);
    m_pHeader->setStretchLastSection(false);
    m_pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pModel->setParent(this);
    setModel(m_pModel);

    connect(m_pHeader, &QHeaderView::sectionClicked, this,
            [this](int nColumn) { Sort(nColumn, nColumn == GetSortColumn() ? !IsSortAscending() : true); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this]
            {
                if (m_onSelection)
                    m_onSelection(GetSelectedRow());
            });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index)
            {
                if (m_onDoubleClick && index.isValid())
                    m_onDoubleClick(index.row());
            });
}

ReportList::~ReportList() = default;

int ReportList::InsertColumn(const std::string& name, int nWidth)
{
    m_pModel->AddColumn(name);
    const int n = GetColumnCount() - 1;
    setColumnWidth(n, nWidth);
    return n;
}

bool ReportList::SetColumns(const std::string& spec)
{
    std::size_t nAt = 0;
    while (nAt < spec.size())
    {
        std::size_t nEnd = spec.find(';', nAt);
        if (nEnd == std::string::npos)
            nEnd = spec.size();
        const std::string entry = spec.substr(nAt, nEnd - nAt);
        const std::size_t nComma = entry.find(',');
        if (nComma == std::string::npos)
            return false;
        InsertColumn(entry.substr(0, nComma), std::atoi(entry.c_str() + nComma + 1));
        nAt = nEnd + 1;
    }
    return true;
}

int ReportList::GetColumnCount() const
{
    return m_pModel->columnCount();
}

int ReportList::AddRow(Row texts)
{
    return m_pModel->AddRow(std::move(texts));
}

void ReportList::DeleteAllItems()
{
    m_pModel->Clear();
}

int ReportList::GetItemCount() const
{
    return m_pModel->rowCount();
}

const std::string& ReportList::GetItemText(int nRow, int nColumn) const
{
    static const std::string empty;
    if (nRow < 0 || nRow >= GetItemCount() || nColumn < 0 || nColumn >= GetColumnCount())
        return empty;
    return m_pModel->rows[nRow][nColumn];
}

void ReportList::SetComparator(Less less)
{
    m_less = std::move(less);
}

void ReportList::Sort(int nColumn, bool bAscending)
{
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return;
    m_pHeader->SetSortImage(nColumn, bAscending);
    const std::vector<Row>& rows = m_pModel->rows;
    auto less = [&](std::size_t a, std::size_t b)
    {
        // Descending swaps the operands, so equal rows keep their order.
        const Row& first = bAscending ? rows[a] : rows[b];
        const Row& second = bAscending ? rows[b] : rows[a];
        return m_less ? m_less(first, second, nColumn) : first[nColumn] < second[nColumn];
    };
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), less);
    assert(IsStrictWeakOrder(order.begin(), order.end(), less, 256) &&
           "the report list's comparator is not a strict weak ordering");
    m_pModel->Reorder(order);
}

int ReportList::GetSortColumn() const
{
    return m_pHeader->GetSortColumn();
}

bool ReportList::IsSortAscending() const
{
    return m_pHeader->IsSortAscending();
}

int ReportList::GetSelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void ReportList::SetSelectedRow(int nRow)
{
    if (nRow < 0 || nRow >= GetItemCount())
        selectionModel()->clearSelection();
    else
        selectionModel()->setCurrentIndex(m_pModel->index(nRow, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ReportList::EnsureVisible(int nRow)
{
    if (nRow >= 0 && nRow < GetItemCount())
        scrollTo(m_pModel->index(nRow, 0), QAbstractItemView::EnsureVisible);
}

void ReportList::changeEvent(QEvent* e)
{
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(ListRowHeight(*this));
}

std::string ReportList::TabSeparatedText() const
{
    std::string text;
    for (const Row& row : m_pModel->rows)
    {
        for (std::size_t i = 0; i < row.size(); ++i)
        {
            if (i > 0)
                text += '\t';
            text += row[i];
        }
        text += "\r\n";
    }
    return text;
}

void ReportList::CopyToClipboard(const std::string& strHead) const
{
    SetClipboardText(strHead + TabSeparatedText());
}

bool ReportList::LoadColumnWidths()
{
    std::vector<unsigned char> data;
    if (!Profile::GetBinary(kWidthSection, std::to_string(m_nId), data) || data.empty())
        return false;
    const bool bApplied = m_pHeader->LoadWidths(data);
    viewport()->update();
    return bApplied;
}

bool ReportList::SaveColumnWidths() const
{
    return Profile::WriteBinary(kWidthSection, std::to_string(m_nId), m_pHeader->SaveWidths());
}
} // namespace pf
