#pragma once
// A list for very long tables whose rows live with their owner. The list
// keeps only a row count; while it paints it asks the owner for the texts and
// colours of the cells it shows, so a row that is never shown costs nothing
// and the time to show a screen does not depend on the row count. Rows are
// all one height, so every position is a multiplication, and the list keeps
// no state per row beyond the one selected and the one with the focus.
#include "platform/ListCell.h"

#include <QAbstractScrollArea>
#include <functional>
#include <string>

class QHeaderView;
class QStandardItemModel;

namespace pf
{
// What the list asks of its owner: the rows' model.
class OwnerDataSource
{
  public:
    virtual ~OwnerDataSource() = default;
    virtual std::string GetCellText(int nRow, int nColumn) = 0;
    // Colours of row nRow; a colour left invalid keeps the list's own.
    virtual void GetRowColours(int /*nRow*/, QColor& /*back*/, QColor& /*text*/) {}
    // Rows nFrom to nTo (inclusive) are about to be asked for.
    virtual void OnCacheHint(int /*nFrom*/, int /*nTo*/) {}
    // The row whose text starts with what the user typed, from nStart on;
    // -1: none (the list does not search the rows itself).
    virtual int FindItem(const std::string& /*prefix*/, int /*nStart*/) { return -1; }
};

class OwnerDataList : public QAbstractScrollArea
{
  public:
    explicit OwnerDataList(OwnerDataSource& owner, QWidget* pParent = nullptr);
    ~OwnerDataList() override;

    // Appends a left-aligned column; returns its index.
    int InsertColumn(const std::string& name, int nWidth);
    int GetColumnCount() const;
    int GetColumnWidth(int nColumn) const;
    void SetColumnWidth(int nColumn, int nWidth);
    // Makes column nColumn just wide enough for its header text.
    void AutoSizeColumnToHeader(int nColumn);
    QHeaderView* GetHeaderCtrl() const { return m_pHeader; }

    // Sets the row count. A selected row that stays stays selected; what is
    // shown is asked for again on the next paint.
    void SetItemCount(int nRows);
    int GetItemCount() const { return m_nRows; }

    // The selected row, -1 when none is.
    int GetSelectedRow() const { return m_nSelected; }
    // Selects row nRow and gives it the focus; -1 clears the selection.
    void SetSelectedRow(int nRow);
    int GetFocusRow() const { return m_nFocus; }
    void EnsureVisible(int nRow);
    // The top of row nRow in pixels from the top of the rows' area; negative
    // when the row lies above what is shown.
    int GetItemY(int nRow) const;
    int GetRowHeight() const { return m_nRowHeight; }
    // The row at y pixels from the top of the rows' area, -1 below the rows.
    int RowAt(int y) const;
    void ScrollBy(int nPixels);
    // The first row shown at the top, and how many rows fit completely.
    int GetTopIndex() const;
    int GetCountPerPage() const;
    // Repaints every row shown.
    void Invalidate();

    // nRow: the row now selected, or -1.
    void OnSelectionChanged(std::function<void(int nRow)> handler) { m_onSelection = std::move(handler); }
    void OnDoubleClick(std::function<void(int nRow)> handler) { m_onDoubleClick = std::move(handler); }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    void UpdateGeometries();
    void Select(int nRow);
    void RedrawRow(int nRow);
    void Find(const QString& text);

    OwnerDataSource& m_owner;
    QStandardItemModel* m_pColumns;
    QHeaderView* m_pHeader;
    int m_nRows = 0;
    int m_nRowHeight;
    int m_nSelected = -1;
    int m_nFocus = -1;
    std::function<void(int)> m_onSelection;
    std::function<void(int)> m_onDoubleClick;
};
} // namespace pf
