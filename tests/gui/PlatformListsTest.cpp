// The report list and the owner-data list on real (offscreen) windows.
#include "common/Screenshot.h"
#include "platform/OwnerDataList.h"
#include "platform/Profile.h"
#include "platform/ReportList.h"
#include "platform/StrictWeakOrder.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{
using Row = pf::ReportList::Row;

void SendMouse(QWidget* pTarget, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, QPointF(at), pTarget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &e);
}

void Click(QWidget* pTarget, QPoint at)
{
    SendMouse(pTarget, QEvent::MouseButtonPress, at);
    SendMouse(pTarget, QEvent::MouseButtonRelease, at);
}

void DoubleClick(QWidget* pTarget, QPoint at)
{
    Click(pTarget, at);
    SendMouse(pTarget, QEvent::MouseButtonDblClick, at);
    SendMouse(pTarget, QEvent::MouseButtonRelease, at);
}

// Comparators of the kinds a report sorts by, one per column.
bool NumberLess(const std::string& a, const std::string& b)
{
    return std::atoi(a.c_str()) < std::atoi(b.c_str());
}
int DateKey(const std::string& s) // dd/mm/yyyy
{
    return std::atoi(s.substr(6, 4).c_str()) * 10000 + std::atoi(s.substr(3, 2).c_str()) * 100 +
           std::atoi(s.substr(0, 2).c_str());
}
bool DateLess(const std::string& a, const std::string& b)
{
    return DateKey(a) < DateKey(b);
}
bool IsDigits(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool TextLess(const std::string& a, const std::string& b)
{
    return a < b;
}
bool (*const kColumnLess[])(const std::string&, const std::string&) = {NumberLess, TextLess, DateLess,
                                                                       TextLess};

// The last column names the row, so an order reads as a word.
const std::vector<Row> kRows = {
    {"10", "beta", "02/01/2020", "A"},   {"9", "alpha", "31/12/2019", "B"}, {"", "gamma", "01/01/2020", "C"},
    {"100", "alpha", "15/06/2021", "D"}, {"9", "delta", "01/01/2020", "E"},
};

std::string Order(const pf::ReportList& list)
{
    std::string s;
    for (int i = 0; i < list.GetItemCount(); ++i)
        s += list.GetItemText(i, 3);
    return s;
}

class PlatformLists : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toUtf8());
        pf::Profile::SetRegistryKey("Korvane", "ListsTest");
    }
    void TearDown() override { pf::Profile::SetRegistryKey("Korvane", "Korvane"); }

    // A report list of four columns holding kRows in their given order.
    void Fill(pf::ReportList& list)
    {
        ASSERT_TRUE(list.SetColumns("Pos.,60;Name,80;Date,100;Row,40"));
        for (const Row& row : kRows)
            list.AddRow(row);
        list.SetComparator([](const Row& a, const Row& b, int nColumn)
                           { return kColumnLess[nColumn](a[nColumn], b[nColumn]); });
    }

    QTemporaryDir m_dir;
};

TEST_F(PlatformLists, ReportListSortsEachColumnBothWaysAndKeepsEqualRowsInOrder)
{
    struct Case
    {
        int nColumn;
        bool bAscending;
        const char* order;
    };
    const Case cases[] = {
        {0, true, "CBEAD"}, {0, false, "DABEC"}, // 9 before 10, the empty one as 0; B and E equal
        {1, true, "BDAEC"}, {1, false, "CEABD"}, // the two "alpha" rows keep their order
        {2, true, "BCEAD"}, {2, false, "DACEB"}, // by year, month, day
        {3, true, "ABCDE"}, {3, false, "EDCBA"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "column " << c.nColumn << (c.bAscending ? " up" : " down"));
        pf::ReportList list(1106);
        Fill(list);
        list.Sort(c.nColumn, c.bAscending);
        EXPECT_EQ(Order(list), c.order);
        EXPECT_EQ(list.GetSortColumn(), c.nColumn);
        EXPECT_EQ(list.IsSortAscending(), c.bAscending);
    }
}

TEST_F(PlatformLists, HeaderClicksSortAndTurnTheDirectionAndSelectionStaysWithItsRow)
{
    pf::ReportList list(1106);
    Fill(list);
    list.resize(400, 200);
    list.show();
    int nSelected = -2;
    list.OnSelectionChanged([&](int nRow) { nSelected = nRow; });

    list.SetSelectedRow(0); // row "A"
    EXPECT_EQ(nSelected, 0);
    QHeaderView* pHeader = list.GetHeaderCtrl();
    auto clickColumn = [&](int nColumn)
    {
        Click(pHeader->viewport(),
              QPoint(pHeader->sectionViewportPosition(nColumn) + 10, pHeader->height() / 2));
    };

    clickColumn(0);
    EXPECT_EQ(Order(list), "CBEAD");
    EXPECT_TRUE(list.IsSortAscending());
    EXPECT_EQ(list.GetItemText(list.GetSelectedRow(), 3), "A");
    clickColumn(0);
    EXPECT_EQ(Order(list), "DABEC");
    EXPECT_FALSE(list.IsSortAscending());
    EXPECT_EQ(list.GetSelectedRow(), 1);
    clickColumn(1); // another column starts ascending; the "alpha" rows keep the order they had
    EXPECT_EQ(Order(list), "DBAEC");
    EXPECT_TRUE(list.IsSortAscending());
    EXPECT_EQ(list.GetSortColumn(), 1);
    EXPECT_EQ(list.GetItemText(list.GetSelectedRow(), 3), "A");

    list.SetSelectedRow(-1);
    EXPECT_EQ(nSelected, -1);
    EXPECT_EQ(list.GetSelectedRow(), -1);
}

TEST_F(PlatformLists, ReportListTellsWhichRowWasDoubleClicked)
{
    pf::ReportList list(1106);
    Fill(list);
    list.resize(400, 200);
    list.show();
    std::vector<int> clicked;
    list.OnDoubleClick([&](int nRow) { clicked.push_back(nRow); });

    DoubleClick(list.viewport(), QPoint(20, list.GetItemY(2) + 3));
    EXPECT_EQ(clicked, std::vector<int>{2});
    EXPECT_EQ(list.GetSelectedRow(), 2);
    DoubleClick(list.viewport(), QPoint(20, list.viewport()->height() - 2)); // below the rows
    EXPECT_EQ(clicked, std::vector<int>{2});
}

// Comparators over a mix of numbers, words and blanks; the unsound ones are
// the mistakes a report's comparator is apt to make.
TEST(StrictWeakOrder, UnsoundComparatorsAreCaught)
{
    using Less = bool (*)(const std::string&, const std::string&);
    struct Case
    {
        const char* name;
        Less less;
        bool bSound;
    };
    const Case cases[] = {
        {"by number", [](const std::string& a, const std::string& b) { return NumberLess(a, b); }, true},
        {"by text", [](const std::string& a, const std::string& b) { return a < b; }, true},
        {"by length", [](const std::string& a, const std::string& b) { return a.size() < b.size(); }, true},
        {"numbers before words",
         [](const std::string& a, const std::string& b)
         {
             const bool da = IsDigits(a), db = IsDigits(b);
             return da != db ? da : (da ? NumberLess(a, b) : a < b);
         },
         true},
        {"less or equal", [](const std::string& a, const std::string& b) { return !(b < a); }, false},
        {"kind chosen by the first text alone",
         [](const std::string& a, const std::string& b) { return IsDigits(a) ? NumberLess(a, b) : a < b; },
         false},
        {"always less", [](const std::string&, const std::string&) { return true; }, false},
        {"first letters in a circle",
         [](const std::string& a, const std::string& b)
         {
             auto rank = [](const std::string& s) { return s.empty() ? 0 : s[0] % 3; };
             return (rank(a) + 1) % 3 == rank(b);
         },
         false},
    };
    const std::vector<std::string> texts = {"10", "abc", "9", "", "5", "xyz", "100", "b", "5"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> v = texts;
        std::stable_sort(v.begin(), v.end(), c.less);
        EXPECT_EQ(pf::IsStrictWeakOrder(v.begin(), v.end(), c.less), c.bSound);
    }
}

TEST_F(PlatformLists, ReportListAssertsOnAnUnsoundComparatorInDebugBuilds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    pf::ReportList list(1106);
    Fill(list);
    list.SetComparator([](const Row& a, const Row& b, int nColumn) { return !(b[nColumn] < a[nColumn]); });
    // Release builds sort without the check and must survive it.
    EXPECT_DEBUG_DEATH(list.Sort(1, true), "strict weak ordering");
}

TEST_F(PlatformLists, ColumnWidthsAreKeptInTheProfileAndReadBack)
{
    {
        pf::ReportList list(1106);
        Fill(list);
        list.setColumnWidth(0, 70);
        list.setColumnWidth(1, 300);
        list.setColumnWidth(2, 0x1234);
        ASSERT_TRUE(list.SaveColumnWidths());
    }
    std::vector<unsigned char> stored;
    ASSERT_TRUE(pf::Profile::GetBinary("ListCtrls", "1106", stored));
    const std::vector<unsigned char> expected = {4, 0, 0,    0,    70, 0, 0,  0, 0x2C, 1,
                                                 0, 0, 0x34, 0x12, 0,  0, 40, 0, 0,    0};
    EXPECT_EQ(stored, expected);

    // Through the file: a new profile object reads what the first wrote.
    ASSERT_TRUE(pf::Profile::Sync());
    pf::Profile::SetRegistryKey("Korvane", "ListsTest");
    pf::ReportList list(1106);
    Fill(list);
    EXPECT_TRUE(list.LoadColumnWidths());
    EXPECT_EQ(list.columnWidth(0), 70);
    EXPECT_EQ(list.columnWidth(1), 300);
    EXPECT_EQ(list.columnWidth(2), 0x1234);
    EXPECT_EQ(list.columnWidth(3), 40);

    pf::ReportList other(1107); // nothing stored for it
    Fill(other);
    EXPECT_FALSE(other.LoadColumnWidths());
    EXPECT_EQ(other.columnWidth(1), 80);
}

TEST_F(PlatformLists, StoredWidthsThatDoNotFitLeaveTheColumnsAlone)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> value;
    };
    const Case cases[] = {
        {"empty", {}},
        {"three columns", {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
        {"five columns", {5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}},
        {"cut short", {4, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0}},
        {"count cut short", {4, 0}},
        {"a width out of reach", {4, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pf::Profile::WriteBinary("ListCtrls", "1106", c.value));
        pf::ReportList list(1106);
        Fill(list);
        EXPECT_FALSE(list.LoadColumnWidths());
        EXPECT_EQ(list.columnWidth(0), 60);
        EXPECT_EQ(list.columnWidth(3), 40);
    }
}

TEST_F(PlatformLists, CopyPutsTheRowsInTheOrderShownOnTheClipboard)
{
    pf::ReportList list(1106);
    Fill(list);
    list.Sort(0, false);
    const std::string rows = "100\talpha\t15/06/2021\tD\r\n"
                             "10\tbeta\t02/01/2020\tA\r\n"
                             "9\talpha\t31/12/2019\tB\r\n"
                             "9\tdelta\t01/01/2020\tE\r\n"
                             "\tgamma\t01/01/2020\tC\r\n";
    EXPECT_EQ(list.TabSeparatedText(), rows);
    list.CopyToClipboard("Pos.\tName\tDate\tRow\r\n");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Pos.\tName\tDate\tRow\r\n" + rows);

    list.DeleteAllItems();
    EXPECT_EQ(list.TabSeparatedText(), "");
}

TEST_F(PlatformLists, ReportListScreenshot)
{
    pf::ReportList list(1106);
    ASSERT_TRUE(list.SetColumns("Pos.,60;Slave,50;D3 D2 D1 D0 (Response),150;Analysis,300"));
    list.AddRow({"", "6A", "", "Safety slave, code sequence"});
    for (int i = 0; i < 12; ++i)
        list.AddRow(
            {std::to_string(1000 + 37 * i), "6A", "1 0 1 0", "Code sequence broken & resynchronised"});
    list.resize(580, 300);
    list.show();
    list.Sort(0, false);
    list.SetSelectedRow(3);
    SaveScreenshot(list, "report_list.png");
}

// ---------------------------------------------------------------- owner data

class CountingOwner : public pf::OwnerDataSource
{
  public:
    std::string GetCellText(int nRow, int nColumn) override
    {
        rowsAsked.insert(nRow);
        ++nCellsAsked;
        return nColumn == 0 ? std::to_string(nRow)
                            : "cell " + std::to_string(nRow) + "/" + std::to_string(nColumn);
    }
    void GetRowColours(int nRow, QColor& back, QColor&) override
    {
        rowsAsked.insert(nRow);
        back = nRow == nTriggerRow ? QColor(255, 30, 30) : pf::ListRowColour(nRow);
    }
    int FindItem(const std::string& prefix, int) override
    {
        searched += prefix;
        return -1;
    }
    void OnCacheHint(int nFrom, int nTo) override
    {
        nHintFrom = std::min(nHintFrom, nFrom);
        nHintTo = std::max(nHintTo, nTo);
    }
    void Forget()
    {
        rowsAsked.clear();
        nCellsAsked = 0;
        nHintFrom = 1 << 30;
        nHintTo = -1;
    }

    std::set<int> rowsAsked;
    long nCellsAsked = 0;
    int nHintFrom = 1 << 30, nHintTo = -1;
    int nTriggerRow = -1;
    std::string searched;
};

constexpr int kLongList = 256000;

void AddTraceColumns(pf::OwnerDataList& list)
{
    const char* names[] = {"Pos.   ", "Time (\xC2\xB5s)", "Slave", "Master Requests", "Analysis"};
    for (const char* name : names)
        list.InsertColumn(name, 120);
}

TEST_F(PlatformLists, OwnerDataListAsksOnlyForTheRowsItShows)
{
    CountingOwner owner;
    pf::OwnerDataList list(owner);
    AddTraceColumns(list);
    list.resize(700, 400);
    list.SetItemCount(kLongList);
    EXPECT_EQ(owner.nCellsAsked, 0); // a count costs no texts
    list.show();
    list.grab();

    const int nPage = list.GetCountPerPage();
    ASSERT_GT(nPage, 5);
    EXPECT_EQ(list.GetTopIndex(), 0);
    ASSERT_FALSE(owner.rowsAsked.empty());
    EXPECT_GE(*owner.rowsAsked.begin(), 0);
    EXPECT_LE(*owner.rowsAsked.rbegin(), nPage + 1);
    EXPECT_LE(owner.nHintFrom, *owner.rowsAsked.begin());
    EXPECT_GE(owner.nHintTo, *owner.rowsAsked.rbegin());

    owner.Forget();
    list.SetSelectedRow(kLongList - 1);
    list.EnsureVisible(kLongList - 1);
    list.grab();
    EXPECT_EQ(list.GetSelectedRow(), kLongList - 1);
    EXPECT_GE(list.GetTopIndex(), kLongList - nPage - 1);
    ASSERT_FALSE(owner.rowsAsked.empty());
    EXPECT_GE(*owner.rowsAsked.begin(), kLongList - nPage - 2);
    EXPECT_EQ(*owner.rowsAsked.rbegin(), kLongList - 1);
    EXPECT_LE(owner.nCellsAsked, long(nPage + 2) * 5 * 2); // each cell at most twice

    // Typing searches through the owner, never through the rows.
    owner.Forget();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(&list, &key);
    EXPECT_EQ(owner.searched, "7");
    EXPECT_TRUE(owner.rowsAsked.empty());
}

TEST_F(PlatformLists, OwnerDataListScrollsByPixelsToARow)
{
    CountingOwner owner;
    pf::OwnerDataList list(owner);
    AddTraceColumns(list);
    list.resize(700, 400);
    list.SetItemCount(kLongList);
    list.show();
    const int nRowHeight = list.GetItemY(1) - list.GetItemY(0);
    ASSERT_GT(nRowHeight, 0);

    // The way a view brings a row near the top: scroll by its position less
    // a margin.
    list.ScrollBy(list.GetItemY(200000) - 3 * nRowHeight);
    EXPECT_EQ(list.GetItemY(200000), 3 * nRowHeight);
    EXPECT_EQ(list.GetTopIndex(), 200000 - 3);
    list.ScrollBy(-nRowHeight / 2);
    EXPECT_EQ(list.GetItemY(200000), 3 * nRowHeight + nRowHeight / 2);
    list.ScrollBy(-kLongList * nRowHeight); // stops at the top
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(list.GetItemY(0), 0);

    list.EnsureVisible(1000);
    const int y = list.GetItemY(1000);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + nRowHeight, list.viewport()->height());
}

TEST_F(PlatformLists, OwnerDataListKeepsSelectionWhenTheCountChanges)
{
    CountingOwner owner;
    pf::OwnerDataList list(owner);
    AddTraceColumns(list);
    list.SetItemCount(1000);
    std::vector<int> selected;
    list.OnSelectionChanged([&](int nRow) { selected.push_back(nRow); });
    list.SetSelectedRow(500);
    EXPECT_EQ(list.GetSelectedRow(), 500);
    EXPECT_EQ(list.GetFocusRow(), 500);
    list.SetItemCount(kLongList);
    EXPECT_EQ(list.GetSelectedRow(), 500);
    list.SetItemCount(400); // the selected row is gone
    EXPECT_EQ(list.GetSelectedRow(), -1);
    EXPECT_EQ(list.GetItemCount(), 400);
    EXPECT_EQ(list.GetFocusRow(), -1);
    EXPECT_EQ(selected, (std::vector<int>{500, -1}));
}

TEST_F(PlatformLists, OwnerDataListFollowsMouseAndKeys)
{
    CountingOwner owner;
    pf::OwnerDataList list(owner);
    AddTraceColumns(list);
    list.resize(700, 400);
    list.SetItemCount(kLongList);
    list.show();
    std::vector<int> clicked;
    list.OnDoubleClick([&](int nRow) { clicked.push_back(nRow); });
    const int h = list.GetRowHeight();

    Click(list.viewport(), QPoint(10, 3 * h + 2));
    EXPECT_EQ(list.GetSelectedRow(), 3);
    DoubleClick(list.viewport(), QPoint(10, 5 * h + 2));
    EXPECT_EQ(clicked, std::vector<int>{5});
    EXPECT_EQ(list.GetSelectedRow(), 5);
    Click(list.viewport(), QPoint(list.viewport()->width() - 5, 2 * h)); // right of the columns
    EXPECT_EQ(list.GetSelectedRow(), -1);
    EXPECT_EQ(list.GetFocusRow(), 5);

    auto press = [&](Qt::Key k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&list, &e);
    };
    press(Qt::Key_Down);
    EXPECT_EQ(list.GetSelectedRow(), 6);
    press(Qt::Key_End);
    EXPECT_EQ(list.GetSelectedRow(), kLongList - 1);
    EXPECT_EQ(list.GetItemY(kLongList - 1) + h, list.viewport()->height());
    press(Qt::Key_PageUp);
    EXPECT_EQ(list.GetSelectedRow(), kLongList - list.GetCountPerPage());
    press(Qt::Key_Home);
    EXPECT_EQ(list.GetSelectedRow(), 0);
    EXPECT_EQ(list.GetTopIndex(), 0);
    press(Qt::Key_Up);
    EXPECT_EQ(list.GetSelectedRow(), 0);
}

TEST_F(PlatformLists, OwnerDataHeaderFitsItsTexts)
{
    CountingOwner owner;
    pf::OwnerDataList list(owner);
    list.InsertColumn("Pos.", 300);
    list.InsertColumn("D3D2D1D0 (Response)", 10);
    list.AutoSizeColumnToHeader(0);
    list.AutoSizeColumnToHeader(1);
    const QFontMetrics fm = list.GetHeaderCtrl()->fontMetrics();
    EXPECT_GE(list.GetColumnWidth(0), fm.horizontalAdvance("Pos."));
    EXPECT_LT(list.GetColumnWidth(0), 300);
    EXPECT_GE(list.GetColumnWidth(1), fm.horizontalAdvance("D3D2D1D0 (Response)"));
    EXPECT_LT(list.GetColumnWidth(1), list.GetColumnWidth(0) + fm.horizontalAdvance("D3D2D1D0 (Response)"));
}

TEST_F(PlatformLists, OwnerDataListScreenshot)
{
    CountingOwner owner;
    owner.nTriggerRow = 255990;
    pf::OwnerDataList list(owner);
    AddTraceColumns(list);
    for (int i = 0; i < 4; ++i)
        list.AutoSizeColumnToHeader(i);
    list.resize(700, 300);
    list.SetItemCount(kLongList);
    list.show();
    list.SetSelectedRow(255985);
    list.EnsureVisible(kLongList - 1);
    SaveScreenshot(list, "owner_data_list.png");
}
} // namespace
