#pragma once
// The safety monitor's report table: rows of four texts (position, slave,
// response bits, finding), the order they are shown in after sorting, and the
// text forms of the table for the clipboard and for the trace export. The
// monitor window shows these rows; whatever order the user sorts them into is
// the order the clipboard and the export get.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int SAFETY_REPORT_COLUMNS = 4;
using SSafetyReportRow = std::array<std::string, SAFETY_REPORT_COLUMNS>;

// The head line of the clipboard text and of the export table.
inline constexpr const char* SAFETY_TABLE_HEAD = "Pos.\tSlave\tD3 D2 D1 D0 (Response)\tRemark\r\n";

// Compares two cell texts for sorting: negative, 0 or positive. Texts of
// digits only (the empty text among them, as 0) compare as numbers, dates
// dd/mm/yyyy by year, month and day, other texts alphabetically without
// regard to case. Texts of different kinds order numbers first, then dates,
// then other texts, so the comparison is a strict weak ordering whatever the
// texts are.
int CompareReportTexts(const std::string& a, const std::string& b);

// The frame position a row stands for: the number in its Pos. column, -1
// when that column holds none (the header rows).
int64_t ReportRowPosition(const SSafetyReportRow& row);

class CSafetyReport
{
  public:
    // Appends a row; returns its index.
    int AddRow(SSafetyReportRow row);
    void Clear();
    std::size_t GetRowCount() const { return m_rows.size(); }
    const SSafetyReportRow& GetRow(std::size_t nRow) const { return m_rows[nRow]; }
    const std::vector<SSafetyReportRow>& Rows() const { return m_rows; }

    // Sorts by a column; rows that compare equal keep their order.
    void Sort(int nColumn, bool bAscending);
    // A click on a column header: ascending for another column than the
    // current one, else the other way round.
    void SortByHeaderClick(int nColumn);
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortAscending() const { return m_bSortAscending; }
    // Whether row a sorts before row b by the column, in the direction.
    static bool RowLess(const SSafetyReportRow& a, const SSafetyReportRow& b, int nColumn, bool bAscending);

    // The head line, then every row in the order shown, cells joined by tabs,
    // each line ended by "\r\n".
    std::string TableText() const;

  private:
    std::vector<SSafetyReportRow> m_rows;
    int m_nSortColumn = -1; // -1 = not sorted
    bool m_bSortAscending = true;
};

// Height of the monitor window for a number of rows: 14 pixels a row and 70
// for the frame, kept between 84 and 550.
int SafetyWindowHeight(std::size_t nRows);
