// The protocol's tables on the recording context: the status overview, the
// configuration codes, the advanced statistics and the consecutive errors,
// on the screen page (at its least size, 1000 by 1500) and on their printed
// pages at a 600 dpi printer's resolution: where each text stands, how it
// is aligned, in which font and colour, and which cells stay empty.
#include "FullProtocol.h"
#include "base/StringTable.h"
#include "platform/RecordingDC.h"
#include "protocol/ProtocolLayout.h"
#include "protocol/ui/ProtocolRenderer.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace
{
struct FakeCanvas : IProtocolCanvas
{
    QSize ClientSize() const override { return QSize(800, 600); }
    void SetTotalSize(QSize) override {}
};

struct Expected
{
    std::string text;
    int x, y;
    bool bRight;     // right-aligned: the text ends at x
    int nFontHeight; // 0: not checked
};

class ProtocolTables : public FullProtocolTest
{
  protected:
    void DrawScreen()
    {
        CProtocolRenderer renderer(Protocol(), m_canvas);
        renderer.DrawProtocol(m_screen, false, 1, 1, 0);
    }
    void DrawPaper(unsigned nPage)
    {
        CProtocolRenderer renderer(Protocol(), m_canvas);
        renderer.SetPrintHorzRes(4960);
        m_paper.Clear();
        renderer.DrawProtocol(m_paper, true, 5952, 9120, nPage);
    }

    // Every text drawn at (x, y).
    static std::vector<const pf::DrawCall*> At(const pf::RecordingDC& dc, int x, int y)
    {
        std::vector<const pf::DrawCall*> found;
        for (const pf::DrawCall& c : dc.Calls())
            if (c.op == "TextOut" && c.args == std::vector<int>{x, y})
                found.push_back(&c);
        return found;
    }
    static void Check(const pf::RecordingDC& dc, const std::vector<Expected>& cases)
    {
        for (const Expected& e : cases)
        {
            const pf::DrawCall* pCall = nullptr;
            for (const pf::DrawCall* c : At(dc, e.x, e.y))
                if (c->text == e.text)
                    pCall = c;
            ASSERT_NE(pCall, nullptr) << "\"" << e.text << "\" at " << e.x << ", " << e.y;
            const int xEdge = e.bRight ? pCall->device.right : pCall->device.left;
            EXPECT_EQ(xEdge, e.x) << "\"" << e.text << "\" " << (e.bRight ? "ends" : "starts")
                                  << " at its column";
            if (e.nFontHeight)
            {
                EXPECT_EQ(pCall->font.Height(), e.nFontHeight) << "\"" << e.text << "\"";
            }
            EXPECT_EQ(pCall->textColor, QColor(Qt::black)) << "no colour marks a state";
        }
    }
    static int Count(const pf::RecordingDC& dc, const std::string& text)
    {
        int n = 0;
        for (const pf::DrawCall& c : dc.Calls())
            n += c.op == "TextOut" && c.text == text;
        return n;
    }

    FakeCanvas m_canvas;
    pf::RecordingDC m_screen{QSize(1000, 1500), 96};
    pf::RecordingDC m_paper{QSize(4960, 7016), 600};
};

const int F4 = ScreenFontSpec(4).nHeight;
const int F5 = ScreenFontSpec(5).nHeight;
} // namespace

TEST(SlaveGrid, RowsAndGroupsGiveTheEntriesAndLabels)
{
    const std::vector<std::tuple<int, int, int, std::string>> cases = {
        {0, 0, 0, "0 :"}, {0, 1, 1, "1A:"},  {0, 15, 15, "15A:"}, {1, 0, 16, "16A:"}, {1, 15, 31, "31A:"},
        {2, 0, -1, ""},   {2, 1, 33, "1B:"}, {2, 15, 47, "15B:"}, {3, 0, 48, "16B:"}, {3, 15, 63, "31B:"},
    };
    for (const auto& [g, r, n, label] : cases)
    {
        const SSlaveGridCell c = SlaveGridCell(g, r);
        EXPECT_EQ(c.nEntry, n) << g << "/" << r;
        EXPECT_EQ(c.strLabel, label) << g << "/" << r;
    }
    EXPECT_EQ(ConsecutiveRowLabel(31, true), "31B:");
    EXPECT_EQ(ConsecutiveRowLabel(1, false), "1A:");
}

TEST_F(ProtocolTables, StatusOverviewOnScreenAndOnPageTwoWithItsLegend)
{
    // Entry 7 left data exchange: Error although its level is 1.
    DrawScreen();
    Check(m_screen, {
                        {"Overview:", 18, 968, false, 0},
                        {"Slave-", 18, 1003, false, F5},
                        {"Slave-", 584, 1003, false, F5},
                        {"address:", 398, 1030, false, F5},
                        {"Status", 71, 1003, false, F5},
                        {"Status", 257, 1003, false, F5},
                        {"0 :", 18, 1057, false, F4},
                        {"    Green   ", 58, 1057, false, F4},
                        {"1A:", 18, 1084, false, F4},
                        {"  Warning ", 58, 1084, false, F4},
                        {"7A:", 18, 1057 + 190, false, F4},
                        {"     Error    ", 58, 1057 + 190, false, F4},
                        {"16B:", 584, 1057, false, F4},
                        {"15B:", 398, 1057 + 409, false, F4},
                        {"31A:", 204, 1057 + 409, false, F4},
                    });
    EXPECT_TRUE(At(m_screen, 398, 1057).empty()) << "entry 32 is no slave";
    EXPECT_EQ(Count(m_screen, Protocol().m_strLegendGreen), 0) << "no legend on screen";

    DrawPaper(2);
    Check(m_paper, {
                       {"2 of 8", 4544, 6417, false, 0},
                       {"Overview:", 476, 2367, false, 0},
                       {"Slave-", 3807, 2582, false, 0},
                       {"address:", 2737, 2747, false, 0},
                       {"Status", 904, 2582, false, 0},
                       {"0 :", 476, 2912, false, 0},
                       {"    Green   ", 1190, 2912, true, 0},
                       {"  Warning ", 1190, 2912 + 165, true, 0},
                       {"31B:", 3807, 2912 + 2487, false, 0},
                       {Protocol().m_strLegendGreen, 476, 5565, false, 0},
                       {Protocol().m_strLegendWarning, 2737, 5565, false, 0},
                   });
    EXPECT_TRUE(At(m_paper, 2737, 2912).empty());
    // The second legend line lies one printer text height below the first.
    const pf::DrawCall* pFirst = At(m_paper, 476, 5565).front();
    int yError = -1;
    for (const pf::DrawCall& c : m_paper.Calls())
        if (c.op == "TextOut" && c.text == Protocol().m_strLegendError)
            yError = c.args[1];
    EXPECT_EQ(yError - 5565, pFirst->runs.front().cell.bottom - pFirst->runs.front().cell.top);
    EXPECT_EQ(Count(m_paper, "15A:"), 1);
}

TEST_F(ProtocolTables, ConfigurationCodesShowTheStoredTextsAndNothingAfterAReset)
{
    SetRecordText(Protocol().m_Record.Cdi[5], "3A1-");
    SetRecordText(Protocol().m_Record.Cdi[6], "No Slave");
    DrawScreen();
    Check(m_screen, {
                        {"Configuration:", 18, 1548, false, 0},
                        {"address:", 18, 1610, false, F5},
                        {"IO.ID.ID1.ID2", 56, 1583, false, F5},
                        {"IO.ID.ID1.ID2", 622, 1583, false, F5},
                        {"0 :", 18, 1642, false, F4},
                        {"7F00", 58, 1642, false, F4},
                        {"3A1-", 58, 1642 + 136, false, F4},
                    });
    DrawPaper(3);
    Check(m_paper, {
                       {"3 of 8", 4544, 6417, false, 0},
                       {"Configuration:", 476, 2367, false, 0},
                       {"IO.ID.ID1.ID2", 796, 2582, false, 0},
                       {"7F00", 1190, 2912, true, 0},
                       {"No Slave", 1190, 2912 + 6 * 10 * 9120 / 550, true, 0},
                   });
    EXPECT_EQ(Count(m_paper, "Overview:"), 0) << "page 3 carries only its own table";

    Protocol().Reset();
    DrawPaper(3);
    EXPECT_EQ(Count(m_paper, "7F00"), 0);
    EXPECT_EQ(Count(m_paper, "16B:"), 1) << "labels stay";
}

TEST_F(ProtocolTables, AdvancedStatisticsCountsOnScreenAndOnPageFourWithTheSnokLine)
{
    Protocol().m_Record.Error[1] = 99999999999ull;
    SetRecordText(Protocol().m_Record.Adv[2], "");
    DrawScreen();
    Check(m_screen, {
                        {"Advanced statistic:", 18, 2133, false, 0},
                        {"Master.Tel.", 64, 2168, false, F5},
                        {"Master.Tel.", 250, 2168, false, F5},
                        {"Missing:", 138, 2168, false, F5},
                        {"Missing:", 324, 2168, false, F5},
                        {"address:", 204, 2195, false, F5},
                        {"0 :", 18, 2227, false, F4},
                        {"1234567", 58, 2227, false, F4},
                        {"0", 138, 2227, false, F4},
                        {"99999999999", 138, 2227 + 27, false, F4},
                        {"0", 138, 2227 + 54, false, F4},
                    });
    EXPECT_TRUE(At(m_screen, 58, 2227 + 54).empty()) << "an empty text leaves its cell blank";
    EXPECT_EQ(Count(m_screen, Protocol().m_strSnokLine), 0);

    DrawPaper(4);
    Check(m_paper, {
                       {"4 of 8", 4544, 6417, false, 0},
                       {"Advanced statistic:", 476, 2367, false, 0},
                       {"Master.Tel.", 1086, 2582, true, 0},
                       {"Missing:", 1457, 2582, true, 0},
                       {"address:", 476, 2747, false, 0},
                       {"0 :", 476, 2912, false, 0},
                       {"1234567", 1065, 2912, true, 0},
                       {"99999999999", 1457, 2912 + 165, true, 0},
                       {Protocol().m_strSnokLine, 4723, 5730, true, 0},
                   });
    // The third group starts at the half, without an inset.
    EXPECT_EQ(At(m_paper, 2618, 2912 + 165).size(), 1u);
    EXPECT_EQ(At(m_paper, 2618, 2912 + 165).front()->text, "1B:");
}

TEST_F(ProtocolTables, ConsecutiveErrorsHaveThirtyOneRowsPerTableOnScreenAndOnPagesFiveAndSix)
{
    Protocol().m_Record.DatapresentOnce &= ~(1ull << 40);
    Protocol().BuildTexts(true);
    DrawScreen();
    const int yA = 2812, yB = 2812 + 585;
    Check(m_screen, {
                        {"Consecutive Errors:", 18, 2718, false, 0},
                        {"Consecutive Errors:", 18, 2718 + 585, false, 0},
                        {"Slave-", 18, 2753, false, F5},
                        {"address:", 18, 2780, false, F5},
                        {"1x:", 98, 2753, false, F4},
                        {"6x:", 658, 2753, false, F4},
                        {"1A:", 18, yA, false, F4},
                        {"12345     ", 98, yA, false, F4},
                        {"31A:", 18, yA + 450, false, F4},
                        {"1B:", 18, yB, false, F4},
                        {"8B:", 18, yB + 7 * 15, false, F4},
                        {"No Slave", 98, yB + 7 * 15, false, F4},
                        {"31B:", 18, yB + 450, false, F4},
                    });
    EXPECT_EQ(Count(m_screen, "0 :"), 4)
        << "address 0 only in the three grids and the first description table";
    for (int x : {210, 322, 434, 546, 658})
        EXPECT_TRUE(At(m_screen, x, yB + 7 * 15).empty()) << "no counts for a slave never present";

    DrawPaper(5);
    Check(m_paper, {
                       {"5 of 8", 4544, 6417, false, 0},
                       {"Consecutive Errors:", 476, 2367, false, 0},
                       {"Slave-", 476, 2582, false, 0},
                       {"address:", 476, 2747, false, 0},
                       {"1x:", 952, 2582, false, 0},
                       {"6x:", 4282, 2582, false, 0},
                       {"1A:", 476, 2912, false, 0},
                       {"12345     ", 952, 2912, false, 0},
                       {"31A:", 476, 5648, false, 0},
                   });
    EXPECT_EQ(Count(m_paper, "1B:"), 0);
    DrawPaper(6);
    Check(m_paper, {
                       {"6 of 8", 4544, 6417, false, 0},
                       {"31B:", 476, 5648, false, 0},
                       {"No Slave", 952, 2912 + static_cast<int>(7 * 5.5 * 9120 / 550), false, 0},
                   });
    int nRows = 0;
    for (const pf::DrawCall& c : m_paper.Calls())
        nRows += c.op == "TextOut" && c.args[0] == 476 && c.text.size() >= 3 && c.text.back() == ':' &&
                 c.text[c.text.size() - 2] == 'B';
    EXPECT_EQ(nRows, 31);
    EXPECT_EQ(Count(m_paper, "1A:"), 0);
}
