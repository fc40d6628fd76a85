#include "safety/SafetyReport.h"

#include <algorithm>
#include <string_view>

namespace
{
enum ETextKind
{
    KIND_NUMBER = 0,
    KIND_DATE = 1,
    KIND_TEXT = 2,
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

ETextKind KindOf(std::string_view s)
{
    if (std::all_of(s.begin(), s.end(), IsDigit))
        return KIND_NUMBER;
    if (s.size() == 10 && s[2] == '/' && s[5] == '/')
    {
        bool bDigits = true;
        for (size_t i = 0; i < s.size(); ++i)
            if (i != 2 && i != 5 && !IsDigit(s[i]))
                bDigits = false;
        if (bDigits)
            return KIND_DATE;
    }
    return KIND_TEXT;
}

int Sign(int n)
{
    return (n > 0) - (n < 0);
}

// Two texts of digits by their value, however long they are.
int CompareNumbers(std::string_view a, std::string_view b)
{
    auto strip = [](std::string_view s)
    {
        size_t n = 0;
        while (n < s.size() && s[n] == '0')
            ++n;
        return s.substr(n);
    };
    a = strip(a);
    b = strip(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return Sign(a.compare(b));
}

// dd/mm/yyyy: year, then month, then day; each field has a fixed width, so
// comparing its digits compares its value.
int CompareDates(std::string_view a, std::string_view b)
{
    if (int n = a.substr(6, 4).compare(b.substr(6, 4)))
        return Sign(n);
    if (int n = a.substr(3, 2).compare(b.substr(3, 2)))
        return Sign(n);
    return Sign(a.substr(0, 2).compare(b.substr(0, 2)));
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Alphabetical without regard to case; texts that differ only in case
// follow their bytes, so that no two different texts are equal.
int CompareTexts(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char ca = static_cast<unsigned char>(Lower(a[i]));
        const unsigned char cb = static_cast<unsigned char>(Lower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return Sign(a.compare(b));
}
} // namespace

int CompareReportTexts(const std::string& a, const std::string& b)
{
    const ETextKind ka = KindOf(a);
    const ETextKind kb = KindOf(b);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    switch (ka)
    {
    case KIND_NUMBER:
        return CompareNumbers(a, b);
    case KIND_DATE:
        return CompareDates(a, b);
    default:
        return CompareTexts(a, b);
    }
}

int64_t ReportRowPosition(const SSafetyReportRow& row)
{
    const std::string& s = row[0];
    if (s.empty() || !std::all_of(s.begin(), s.end(), IsDigit) || s.size() > 18)
        return -1;
    return std::stoll(s);
}

int CSafetyReport::AddRow(SSafetyReportRow row)
{
    m_rows.push_back(std::move(row));
    return static_cast<int>(m_rows.size() - 1);
}

void CSafetyReport::Clear()
{
    m_rows.clear();
    m_nSortColumn = -1;
    m_bSortAscending = true;
}

bool CSafetyReport::RowLess(const SSafetyReportRow& a, const SSafetyReportRow& b, int nColumn,
                            bool bAscending)
{
    if (nColumn < 0 || nColumn >= SAFETY_REPORT_COLUMNS)
        return false;
    const int n = CompareReportTexts(a[nColumn], b[nColumn]);
    return bAscending ? n < 0 : n > 0;
}

void CSafetyReport::Sort(int nColumn, bool bAscending)
{
    m_nSortColumn = nColumn;
    m_bSortAscending = bAscending;
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [nColumn, bAscending](const auto& a, const auto& b)
                     { return RowLess(a, b, nColumn, bAscending); });
}

void CSafetyReport::SortByHeaderClick(int nColumn)
{
    Sort(nColumn, nColumn == m_nSortColumn ? !m_bSortAscending : true);
}

std::string CSafetyReport::TableText() const
{
    std::string s = SAFETY_TABLE_HEAD;
    for (const SSafetyReportRow& row : m_rows)
    {
        for (int c = 0; c < SAFETY_REPORT_COLUMNS; ++c)
        {
            if (c)
                s += '\t';
            s += row[c];
        }
        s += "\r\n";
    }
    return s;
}

int SafetyWindowHeight(std::size_t nRows)
{
    const std::size_t n = std::min<std::size_t>(nRows, 1000);
    return std::clamp(static_cast<int>(14 * n + 70), 84, 550);
}
