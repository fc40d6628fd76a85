#pragma once
// A report list: rows of column texts under a header that sorts. A click on a
// column's header sorts by it (ascending for a new column, the other way for
// the current one) with the comparator the owner gives; the sort is stable,
// so rows that compare equal keep their order. Rows alternate a light grey
// and white background, starting with grey. The column widths can be kept in
// the profile, section "ListCtrls", entry the list's control id in decimal.
#include "platform/ListCell.h"

#include <QHeaderView>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

namespace pf
{
// A header that draws its sections itself: the text single-line with an
// ellipsis where it does not fit, and on the sort column a triangle pointing
// up for ascending and down for descending order.
class SortHeader : public QHeaderView
{
  public:
    explicit SortHeader(QWidget* pParent = nullptr);

    void SetSortImage(int nColumn, bool bAscending);
    int GetSortColumn() const { return m_nSortCol; }
    bool IsSortAscending() const { return m_bSortAsc; }

    // The widths as kept: a 32-bit count, then one 32-bit width in pixels per
    // column, all little-endian.
    std::vector<unsigned char> SaveWidths() const;
    // Applies stored widths only when their count is the header's column
    // count and the value is whole; false (and nothing changed) otherwise.
    bool LoadWidths(const std::vector<unsigned char>& data);

  protected:
    void paintSection(QPainter* pPainter, const QRect& rect, int nSection) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    int m_nSortCol = -1;
    bool m_bSortAsc = true;
    int m_nPressed = -1;
};

// Whole rows are selected, one at a time; no grid and no row header.
class ReportList : public QTableView
{
  public:
    using Row = std::vector<std::string>;
    // True when row a sorts before row b by column nColumn. It must be a
    // strict weak ordering (debug builds assert it after every sort).
    using Less = std::function<bool(const Row& a, const Row& b, int nColumn)>;

    // nId: the control id, which also names the profile entry of the widths.
    explicit ReportList(unsigned nId, QWidget* pParent = nullptr);
    ~ReportList() override;

    unsigned GetDlgCtrlID() const { return m_nId; }

    // Appends a left-aligned column; returns its index.
    int InsertColumn(const std::string& name, int nWidth);
    // Columns from "name,width;name,width;...". False at the first entry
    // without a comma (the columns before it stay).
    bool SetColumns(const std::string& spec);
    int GetColumnCount() const;

    // Appends a row (missing texts are empty, surplus ones dropped); returns
    // its index.
    int AddRow(Row texts);
    void DeleteAllItems();
    int GetItemCount() const;
    const std::string& GetItemText(int nRow, int nColumn) const;

    // Without a comparator of its own the list compares the texts bytewise.
    void SetComparator(Less less);
    void Sort(int nColumn, bool bAscending);
    int GetSortColumn() const;
    bool IsSortAscending() const;

    // The selected row, -1 when none is.
    int GetSelectedRow() const;
    // Selects row nRow and gives it the focus; -1 clears the selection.
    void SetSelectedRow(int nRow);
    void EnsureVisible(int nRow);
    // The top of row nRow in pixels from the top of the rows' area.
    int GetItemY(int nRow) const { return rowViewportPosition(nRow); }

    // nRow: the row now selected, or -1.
    void OnSelectionChanged(std::function<void(int nRow)> handler) { m_onSelection = std::move(handler); }
    void OnDoubleClick(std::function<void(int nRow)> handler) { m_onDoubleClick = std::move(handler); }

    // Every row in the order shown: its texts joined by tabs, ended by "\r\n".
    std::string TabSeparatedText() const;
    // Puts strHead followed by TabSeparatedText on the clipboard.
    void CopyToClipboard(const std::string& strHead) const;

    // Reads the widths from the profile; false when there are none or they
    // do not fit this list's columns (the widths stay as they were).
    bool LoadColumnWidths();
    bool SaveColumnWidths() const;

    SortHeader* GetHeaderCtrl() const { return m_pHeader; }

  protected:
    void changeEvent(QEvent* e) override;

  private:
    class Model;
    unsigned m_nId;
    Model* m_pModel;
    SortHeader* m_pHeader;
    Less m_less;
    std::function<void(int)> m_onSelection;
    std::function<void(int)> m_onDoubleClick;
};
} // namespace pf
