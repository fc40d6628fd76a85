// The report table: the sort comparison, sorting every column both ways,
// the table text for the clipboard and the export, and the window height.
#include "SafetyTestTrace.h"

#include "base/StringTable.h"
#include "safety/SafetyMonitor.h"
#include "safety/SafetyReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Texts of every kind the comparison tells apart, and the mixtures that a
// comparison chosen from one side only would order both ways.
const std::vector<std::string> kTexts = {
    "",
    "0",
    "007",
    "7",
    "9",
    "10",
    "123456789012345678901",
    "01/02/2003",
    "31/12/2002",
    "15/06/2003",
    "a",
    "B",
    "b",
    "code sequence : error",
    " ",
    "0    1    1    0",
    "1    0    0    1",
    "10 x",
    "5",
    "x5",
};

int Cmp(const std::string& a, const std::string& b)
{
    return CompareReportTexts(a, b);
}

TEST(SafetyReportCompare, IsAStrictWeakOrdering)
{
    for (const auto& a : kTexts)
    {
        EXPECT_EQ(Cmp(a, a), 0) << a;
        for (const auto& b : kTexts)
        {
            EXPECT_EQ(Cmp(a, b), -Cmp(b, a)) << '"' << a << "\" \"" << b << '"';
            for (const auto& c : kTexts)
            {
                if (Cmp(a, b) < 0 && Cmp(b, c) < 0)
                {
                    EXPECT_LT(Cmp(a, c), 0) << a << " | " << b << " | " << c;
                }
                if (Cmp(a, b) == 0 && Cmp(b, c) == 0)
                {
                    EXPECT_EQ(Cmp(a, c), 0) << a << " | " << b << " | " << c;
                }
            }
        }
    }
}

TEST(SafetyReportCompare, KeepsTheOrderOfEachKind)
{
    struct Case
    {
        const char* a;
        const char* b;
        int n;
    };
    const Case aCases[] = {
        {"9", "10", -1},                   // numbers by value
        {"", "0", 0},                      // the empty text is 0
        {"007", "7", 0},                   // leading zeros
        {"123456789012345678901", "9", 1}, // longer than any integer type
        {"31/12/2002", "01/02/2003", -1},  // dates by year first
        {"01/02/2003", "15/01/2003", 1},   // then month
        {"15/06/2003", "01/06/2003", 1},   // then day
        {"a", "B", -1},                    // text without regard to case
        {"b", "B", 1},                     // and only then by case
        {"5", "10 x", -1},                 // a number before any other text
        {"01/02/2003", "a", -1},           // a date before any other text
        {"", " ", -1},                     // a header row's empty cell before a blank
    };
    for (const Case& c : aCases)
        EXPECT_EQ(Cmp(c.a, c.b), c.n) << '"' << c.a << "\" \"" << c.b << '"';
}

class SafetyReportTable : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt")); }

    std::unique_ptr<CMainFrameData> m_pData = std::make_unique<CMainFrameData>();
    std::unique_ptr<CSafetyMonitor> m_pMonitor;

    // Two taught slaves and one untaught, with findings at positions of one
    // and of two digits.
    CSafetyReport& Evaluated()
    {
        safetytest::CTrace t;
        t.ReadId(12).ReadId(3).ReadId(20);
        t.Codes(12, 0, 12).Codes(3, 2, 12).Values(20, {5, 10, 15}).Data(12, 15).Data(3, 0).Data(3, 0);
        t.LoadInto(*m_pData);
        m_pMonitor = std::make_unique<CSafetyMonitor>(*m_pData);
        m_pMonitor->Evaluate();
        return m_pMonitor->Report();
    }
    static std::vector<std::string> Column(const CSafetyReport& r, int c)
    {
        std::vector<std::string> v;
        for (const auto& row : r.Rows())
            v.push_back(row[c]);
        return v;
    }
};

TEST_F(SafetyReportTable, SortsEveryColumnBothWays)
{
    CSafetyReport& r = Evaluated();
    ASSERT_EQ(r.GetRowCount(), 8u);
    EXPECT_EQ(Column(r, 0), (std::vector<std::string>{"", "", "", "3", "15", "29", "30", "31"}));

    // Position: numbers, "9" before "10"; the header rows (empty) first.
    r.SortByHeaderClick(0);
    EXPECT_EQ(Column(r, 0), (std::vector<std::string>{"", "", "", "3", "15", "29", "30", "31"}));
    r.SortByHeaderClick(0);
    EXPECT_FALSE(r.IsSortAscending());
    EXPECT_EQ(Column(r, 0), (std::vector<std::string>{"31", "30", "29", "15", "3", "", "", ""}));

    r.SortByHeaderClick(1);
    EXPECT_TRUE(r.IsSortAscending());
    EXPECT_EQ(Column(r, 1), (std::vector<std::string>{"3", "3", "3", "12", "12", "12", "20", "20"}));
    // Equal slaves keep the order they had: descending positions.
    EXPECT_EQ(Column(r, 0), (std::vector<std::string>{"31", "15", "", "30", "3", "", "29", ""}));
    r.SortByHeaderClick(1);
    EXPECT_EQ(Column(r, 1), (std::vector<std::string>{"20", "20", "12", "12", "12", "3", "3", "3"}));

    for (int c : {2, 3})
        for (bool bAscending : {true, false})
        {
            r.Sort(c, bAscending);
            std::vector<std::string> v = Column(r, c);
            std::vector<std::string> sorted = v;
            std::stable_sort(sorted.begin(), sorted.end(),
                             [bAscending](const auto& a, const auto& b)
                             { return bAscending ? Cmp(a, b) < 0 : Cmp(b, a) < 0; });
            EXPECT_EQ(v, sorted) << c << bAscending;
            EXPECT_TRUE(v.front().empty() == bAscending || c == 3) << c;
        }
}

TEST_F(SafetyReportTable, TableTextFollowsTheOrderShown)
{
    CSafetyReport& r = Evaluated();
    r.Sort(0, false);
    const std::string s = r.TableText();
    EXPECT_EQ(s.substr(0, s.find("\r\n") + 2), "Pos.\tSlave\tD3 D2 D1 D0 (Response)\tRemark\r\n");
    std::string strExpected = SAFETY_TABLE_HEAD;
    for (const auto& row : r.Rows())
        strExpected += row[0] + "\t" + row[1] + "\t" + row[2] + "\t" + row[3] + "\r\n";
    EXPECT_EQ(s, strExpected);
    EXPECT_EQ(s.substr(strExpected.find("\r\n") + 2, 3), "31\t");

    std::string strTable;
    m_pMonitor->WriteTable(strTable);
    EXPECT_EQ(strTable, "\r\n\r\nSafety Monitor\r\n" + strExpected);
}

TEST(SafetyReportRows, PositionOfARow)
{
    EXPECT_EQ(ReportRowPosition({"17", "3", "", "x"}), 17);
    EXPECT_EQ(ReportRowPosition({"", "3", "", "x"}), -1);
    EXPECT_EQ(ReportRowPosition({"1x", "3", "", "x"}), -1);
}

TEST(SafetyReportRows, WindowHeight)
{
    EXPECT_EQ(SafetyWindowHeight(0), 84);
    EXPECT_EQ(SafetyWindowHeight(1), 84);
    EXPECT_EQ(SafetyWindowHeight(2), 98);
    EXPECT_EQ(SafetyWindowHeight(34), 546);
    EXPECT_EQ(SafetyWindowHeight(35), 550);
    EXPECT_EQ(SafetyWindowHeight(100000), 550);
}
} // namespace
