// What the statistics window and its overview and data pages show, without
// the windows: the grids' layout arithmetic, the status of each slave with
// its text and colours, the data bits, the titles and the window's timer
// driven tick by tick with a fake window.
#include "base/StringTable.h"
#include "statistics/SlaveGridLayout.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsPageModels.h"
#include "statistics/StatisticsSheetModel.h"
#include "statistics/StatisticsStrings.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
class StatisticsPages : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt")); }
};

bool Inside(const SGridRect& r, int W, int H)
{
    return r.left >= 0 && r.top >= 0 && r.right <= W && r.bottom <= H && r.left < r.right && r.top < r.bottom;
}

bool Overlap(const SGridRect& a, const SGridRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// ------------------------------------------------------------ layout

TEST_F(StatisticsPages, OverviewGridFromThePageSizeInIntegerArithmetic)
{
    struct Case
    {
        int W, H;
        int nHeight; // the height the 384ths are taken of
        int u, pitch, colW, s;
        int x[4];
        SGridRect groupA, groupB, status0, status63, number33, legend3, clear, clearWide;
    } cases[] = {
        // The width the 558ths are made for: one unit each.
        {558,
         384,
         383,
         1,
         16,
         107,
         5,
         {19, 144, 297, 422},
         {5, 20, 275, 314},
         {283, 20, 553, 314},
         {39, 58, 114, 72},
         {442, 298, 517, 312},
         {297, 74, 312, 88},
         {164, 360, 239, 374},
         {14, 332, 90, 355},
         {14, 332, 181, 355}},
        {1200,
         700,
         665,
         2,
         30,
         236,
         12,
         {36, 318, 632, 918},
         {8, 35, 592, 588},
         {608, 35, 1192, 588},
         {84, 104, 264, 129},
         {966, 554, 1146, 579},
         {632, 134, 668, 159},
         {366, 667, 546, 692},
         {28, 617, 180, 659},
         {28, 617, 362, 659}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.W);
        const SOverviewLayout l = OverviewLayout(c.W, c.H, false);
        EXPECT_EQ(l.m.nHeight, c.nHeight);
        EXPECT_EQ(l.m.u, c.u);
        EXPECT_EQ(l.m.pitch, c.pitch);
        EXPECT_EQ(l.m.colW, c.colW);
        EXPECT_EQ(l.s, c.s);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(l.m.x[k], c.x[k]) << k;
        EXPECT_EQ(l.groupA, c.groupA);
        EXPECT_EQ(l.groupB, c.groupB);
        EXPECT_EQ(l.status[0], c.status0);
        EXPECT_EQ(l.status[63], c.status63);
        EXPECT_EQ(l.number[33], c.number33);
        EXPECT_EQ(l.legendSample[3], c.legend3);
        EXPECT_EQ(l.clear, c.clear);
        EXPECT_EQ(OverviewLayout(c.W, c.H, true).clear, c.clearWide);

        // Every control inside the page; nothing of the grid overlaps.
        std::vector<SGridRect> all = {l.groupA, l.groupB, l.clear};
        for (int e = 0; e < 64; ++e)
        {
            all.push_back(l.number[e]);
            all.push_back(l.status[e]);
            EXPECT_FALSE(Overlap(l.number[e], l.status[e])) << e;
            if (e % 16 != 15)
            {
                EXPECT_LE(l.status[e].bottom, l.status[e + 1].top) << e;
            }
        }
        for (int j = 0; j < 4; ++j)
        {
            all.push_back(l.header[j]);
            all.push_back(l.legendSample[j]);
            all.push_back(l.legendText[j]);
            EXPECT_LE(l.header[j].bottom, l.status[16 * j].top);
            EXPECT_GE(l.legendSample[j].top, l.status[31].bottom) << "below the grid";
            EXPECT_FALSE(Overlap(l.legendSample[j], l.clear));
            EXPECT_FALSE(Overlap(l.legendText[j], l.clear));
        }
        for (const SGridRect& r : all)
            EXPECT_TRUE(Inside(r, c.W, c.H)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        // The group boxes hold their columns.
        EXPECT_LE(l.groupA.left, l.number[0].left);
        EXPECT_GE(l.groupA.right, l.status[31].right);
        EXPECT_LE(l.groupB.left, l.number[32].left);
        EXPECT_GE(l.groupB.right, l.status[63].right);

        // Taken of the page's full height, the legend's last rows and the
        // Clear button would end below the page.
        const SSlaveGridMetrics full = SlaveGridMetrics(c.W, c.H);
        EXPECT_GT(full.V(40) + full.V(15) + full.V(6) + full.V(5) + 16 * full.pitch - 3 + 4 * full.V(15) + 3,
                  c.H);
    }
}

TEST_F(StatisticsPages, DataPageGridInThirteenthsOfAColumn)
{
    struct Case
    {
        int W, H, nHeight, t;
        SGridRect number0, output0, input0, outputHeading2, inputBitOrder3, number47, outputLabel, outputMode,
            groupA;
    } cases[] = {
        {558,
         384,
         383,
         8,
         {19, 74, 35, 88},
         {39, 74, 79, 88},
         {83, 74, 123, 88},
         {317, 39, 357, 53},
         {486, 52, 526, 66},
         {297, 314, 313, 328},
         {29, 352, 294, 366},
         {331, 352, 538, 366},
         {5, 20, 275, 334}},
        {1200,
         700,
         691,
         18,
         {36, 138, 72, 164},
         {81, 138, 171, 164},
         {180, 138, 270, 164},
         {677, 71, 767, 97},
         {1062, 101, 1152, 127},
         {632, 603, 668, 629},
         {146, 657, 676, 683},
         {750, 657, 1164, 683},
         {8, 36, 592, 642}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.W);
        const SDataPageLayout l = DataPageLayout(c.W, c.H);
        EXPECT_EQ(l.m.nHeight, c.nHeight);
        EXPECT_EQ(l.t, c.t);
        EXPECT_EQ(l.number[0], c.number0);
        EXPECT_EQ(l.output[0], c.output0);
        EXPECT_EQ(l.input[0], c.input0);
        EXPECT_EQ(l.outputHeading[2], c.outputHeading2);
        EXPECT_EQ(l.inputBitOrder[3], c.inputBitOrder3);
        EXPECT_EQ(l.number[47], c.number47);
        EXPECT_EQ(l.outputLabel, c.outputLabel);
        EXPECT_EQ(l.outputMode, c.outputMode);
        EXPECT_EQ(l.groupA, c.groupA);
        // The grid's first row lies below the bit-order headings, the output
        // line below the group boxes, all inside the page's height.
        EXPECT_GE(l.number[0].top, l.outputBitOrder[0].top + l.m.pitch);
        EXPECT_GT(l.outputLabel.top, l.groupA.bottom);
        EXPECT_LE(l.outputMode.bottom, c.H);
        EXPECT_LE(l.groupB.bottom, c.H);
    }
}

TEST_F(StatisticsPages, ClearButtonCaptionByLanguage)
{
    EXPECT_FALSE(ClearButtonWide("&Clear", "en"));
    EXPECT_TRUE(ClearButtonWide("&Clear", "de"));
    EXPECT_TRUE(ClearButtonWide("&Clear", "jp"));
    EXPECT_FALSE(ClearButtonWide("", "jp")) << "no short caption: the long one on the normal button";
}

// ------------------------------------------------------------ status per slave

TEST_F(StatisticsPages, OverviewStatusByListsAndLevels)
{
    const uint64_t bit = uint64_t{1} << 5;
    struct Case
    {
        bool bPresentOnce, bExchange, bExchangeOnce;
        uint32_t nWorst;
        bool bHeld, bPresent;
        uint32_t nLevel;
        EOverviewState worst, held;
    } cases[] = {
        // In data exchange: by the level.
        {true, true, true, 0, true, true, 0, EOverviewState::Green, EOverviewState::Green},
        {true, true, true, 1, true, true, 1, EOverviewState::Warning, EOverviewState::Warning},
        {true, true, true, 2, true, true, 3, EOverviewState::Error, EOverviewState::Error},
        // Dropped out of data exchange: an error whatever its last level;
        // the held page shows it inactive while still detected.
        {true, false, true, 0, true, true, 0, EOverviewState::Error, EOverviewState::Inactive},
        {true, false, true, 0, true, false, 0, EOverviewState::Error, EOverviewState::Error},
        // Detected, never in data exchange.
        {true, false, false, 0, false, true, 0, EOverviewState::Inactive, EOverviewState::Empty},
        // Never detected, or never held, whatever the level.
        {false, true, true, 2, false, true, 2, EOverviewState::Empty, EOverviewState::Empty},
    };
    for (const Case& c : cases)
    {
        CStatisticsStore d;
        d.m_nDatapresentOnceDisp = c.bPresentOnce ? bit : 0;
        d.m_nDataexchangeDisp = c.bExchange ? bit : 0;
        d.m_nDataexchangeOnceDisp = c.bExchangeOnce ? bit : 0;
        d.m_nDatapresentHeldDisp = c.bHeld ? bit : 0;
        d.m_nDatapresentDisp = c.bPresent ? bit : 0;
        d.m_anDifFlagExtDisp[5] = c.nWorst;
        d.m_anDifFlagDisp[5] = c.nLevel;
        EXPECT_EQ(OverviewWorstState(d, 5), c.worst) << &c - cases;
        EXPECT_EQ(OverviewHeldState(d, 5), c.held) << &c - cases;
    }
    // Entry 32 is no slave: nothing, whatever the lists say.
    CStatisticsStore d;
    d.m_nDatapresentOnceDisp = d.m_nDataexchangeDisp = d.m_nDatapresentHeldDisp = ~uint64_t{0};
    EXPECT_EQ(OverviewWorstState(d, 32), EOverviewState::Empty);
    EXPECT_EQ(OverviewHeldState(d, 32), EOverviewState::Empty);
    EXPECT_EQ(OverviewWorstState(d, 33), EOverviewState::Green);
}

TEST_F(StatisticsPages, StatusTextsAndColours)
{
    struct Case
    {
        EOverviewState state;
        const char* pszText;
        SCellColours colours;
    } cases[] = {
        {EOverviewState::Green, "    Green   ", {false, false, 0x00FF00, 0}},
        {EOverviewState::Warning, "  Warning ", {false, false, 0xFFFF00, 0}},
        {EOverviewState::Error, "     Error    ", {false, false, 0xFF0000, 0}},
        {EOverviewState::Inactive, "  Inactive  ", {false, true, 0x646464, 0xFFFFFF}},
        {EOverviewState::Empty, "", {true, false, 0, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(OverviewStateText(c.state), c.pszText);
        EXPECT_EQ(OverviewStateColours(c.state), c.colours) << c.pszText;
    }
    // The legend shows the four states in that order with their explanations.
    const unsigned explanations[] = {40306, 40201, 40307, 40202};
    for (unsigned j = 0; j < 4; ++j)
    {
        EXPECT_EQ(OverviewLegendRow(j).state, cases[j].state);
        EXPECT_EQ(OverviewLegendRow(j).nSampleId, OverviewStateStringId(cases[j].state));
        EXPECT_EQ(OverviewLegendRow(j).nExplanationId, explanations[j]);
    }
}

TEST_F(StatisticsPages, AddressLabels)
{
    EXPECT_EQ(SlaveNumberLabel(0), "0:");
    EXPECT_EQ(SlaveNumberLabel(31), "31:");
    EXPECT_EQ(SlaveNumberLabel(32), "");
    EXPECT_EQ(SlaveNumberLabel(33), "1:");
    EXPECT_EQ(SlaveNumberLabel(63), "31:");
}

TEST_F(StatisticsPages, DataBitsOfDetectedSlaves)
{
    CStatisticsStore d;
    d.m_nDatapresent = (uint64_t{1} << 7) | (uint64_t{1} << 40);
    d.m_nDatapresentDisp = ~uint64_t{0}; // the display copies do not decide
    d.m_abSlaveDataReply[3 + 7] = 0xA5;
    d.m_abSlaveDataReply[3 + 39] = 0x3C; // entry 40 at place 39
    d.m_abSlaveDataReply[3 + 8] = 0xFF;
    struct Case
    {
        unsigned nEntry;
        bool bProcessImage;
        SDataBitsText texts;
    } cases[] = {
        {7, false, {"1 0 1 0", "0 1 0 1"}},
        {7, true, {"0 1 0 1", "0 1 0 1"}}, // only the outputs inverted
        {40, false, {"0 0 1 1", "1 1 0 0"}},
        {8, false, {"", ""}}, // not in the live detected list
        {32, false, {"", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataPageBits(d, c.nEntry, c.bProcessImage), c.texts) << c.nEntry << c.bProcessImage;
}

// ------------------------------------------------------------ the window's texts and books

TEST_F(StatisticsPages, TabAndButtonTexts)
{
    EXPECT_EQ(OverviewTabTitle(), "Overview");
    EXPECT_EQ(HoldTimeTabTitle(false, 3, 5), "Overview   Hold Time: 5 s");
    EXPECT_EQ(HoldTimeTabTitle(false, 0, 5), "Overview   Hold Time: infinit");
    EXPECT_EQ(HoldTimeTabTitle(true, 3, 5), "Overview   Hold Time: ");
    EXPECT_EQ(OfflineTitleText(""), "Offline Statistics ");
    EXPECT_EQ(OfflineTitleText("/data/line 3.stx"), "Offline Statistics  - /data/line 3.stx");
    EXPECT_EQ(OkButtonText("OK"), "&OK");
    EXPECT_EQ(CancelButtonText(), "C&ancel");
    EXPECT_EQ(HelpButtonText(), "&Help");
}

TEST_F(StatisticsPages, StartOfTheWindowTakesItsDisplayCopies)
{
    for (bool bOffline : {false, true})
    {
        SCOPED_TRACE(bOffline);
        CMainFrameData d;
        CStatisticsAcquisition acq(d);
        acq.m_bClearing = 1;
        acq.m_bTimedRun = 1;
        acq.m_Evaluation.m_nPrevDataexchange = 0xFF;
        acq.m_RateMeter.m_dwLast = 99;
        d.m_fCycleTime = 2.5f;
        d.m_nDatapresent = 0x6;
        d.m_nDatapresentOnce = 0xE;
        d.m_nDatapresentDisp = 0x30; // what a statistics file put there
        d.m_anOldMReq[3] = 40;
        d.m_anInheritedError6x[3] = 2;
        StartStatisticsSheet(d, acq, bOffline, 1234);
        EXPECT_EQ(d.m_nStatOpenTime, 1234);
        EXPECT_EQ(acq.m_bClearing, 0);
        EXPECT_EQ(acq.m_bTimedRun, 0);
        EXPECT_EQ(acq.m_Evaluation.m_nPrevDataexchange, 0u);
        EXPECT_EQ(acq.m_RateMeter.m_dwLast, 0u);
        EXPECT_FLOAT_EQ(d.m_fCycleTime, -1.0f);
        EXPECT_FLOAT_EQ(d.m_fCycleTimeDisp, -1.0f);
        EXPECT_EQ(d.m_nDatapresentOnceDisp, 0xEu);
        EXPECT_EQ(d.m_nDatapresentDisp, bOffline ? 0x30u : 0x6u);
        EXPECT_EQ(d.m_anOldMReqDisp[3], 40u);
        EXPECT_EQ(d.m_anInheritedError6xDisp[3], 2u);
    }
}

TEST_F(StatisticsPages, MeasuringTimeBooks)
{
    struct Open
    {
        int32_t nStart, nRunStart, nLastStop, nOpen;
        uint32_t bInterrupted;
        int32_t nRunStartAfter;
    } opens[] = {
        {0, 500, 0, 900, 1, 0},       // no measurement: no run
        {400, 0, 0, 900, 0, 400},     // the run starts with the measurement
        {400, 450, 600, 900, 1, 750}, // the 300 s closed for a trace do not count
        {400, 450, 600, 900, 0, 450}, // closed without other work: they do
        {400, 450, 0, 900, 1, 450},
    };
    for (const Open& o : opens)
    {
        CStatisticsStore d;
        d.m_nStartTime = o.nStart;
        d.m_nRunStartTime = o.nRunStart;
        d.m_nLastStopTime = o.nLastStop;
        d.m_nStatOpenTime = o.nOpen;
        d.m_bStatInterrupted = o.bInterrupted;
        OpenMeasuringTimeBooks(d, d.m_nStartTime);
        EXPECT_EQ(d.m_nRunStartTime, o.nRunStartAfter) << &o - opens;
        EXPECT_EQ(d.m_bStatInterrupted, 0u);
    }

    struct Close
    {
        bool bOffline;
        uint8_t bHold;
        int32_t nRunStart;
        int32_t nStop, nMeasuring; // after
    } closes[] = {
        {false, 0, 1000, 1600, 600}, {false, 0, 0, 1600, 0},
        {false, 0, 1700, 1600, 0},   {false, 1, 1000, 77, 88}, // on hold: what Hold recorded stays
        {true, 0, 1000, 77, 88},
    };
    for (const Close& c : closes)
    {
        CStatisticsStore d;
        d.m_bStatisticsHold = c.bHold;
        d.m_nRunStartTime = c.nRunStart;
        d.m_nStopTime = 77;
        d.m_nMeasuringTime = 88;
        CloseMeasuringTimeBooks(d, c.bOffline, 1600);
        EXPECT_EQ(d.m_nStopTime, c.nStop) << &c - closes;
        EXPECT_EQ(d.m_nMeasuringTime, c.nMeasuring) << &c - closes;
        if (c.nStop == 1600)
        {
            EXPECT_EQ(d.m_nLastStopTime, 1600);
        }
    }
}

// ------------------------------------------------------------ the window's timer

struct SFakeSheet : IStatisticsSheetHost
{
    std::vector<std::string> events;
    std::function<uint32_t()> fnPoll = [] { return STAT_STEP_NONE; };
    void ShowHoldState(bool bHold, const std::string& strTip) override
    {
        events.push_back(std::string(bHold ? "hold" : "run") + ":" + strTip);
    }
    void SetMessageLine(const std::string& s) override { events.push_back("message:" + s); }
    void ShowOkButton(bool bShow) override { nOkShown += bShow ? 1 : 0, nOkHidden += bShow ? 0 : 1; }
    void EndSheet(int n) override { events.push_back("end:" + std::to_string(n)); }
    uint32_t PollAnalyser() override
    {
        events.push_back("poll");
        return fnPoll();
    }
    void RefreshPages() override { events.push_back("refresh"); }
    uint32_t UnansweredRestarts() override { return nRestarts; }
    void ShowFiguresHeld(bool bHeld) override { events.push_back(bHeld ? "held" : "live"); }
    void ReportNoAnswer() override { events.push_back("no answer"); }
    int nOkShown = 0, nOkHidden = 0;
    uint32_t nRestarts = 0;
};

class SheetTimer : public StatisticsPages
{
  protected:
    void SetUp() override
    {
        StatisticsPages::SetUp();
        ResetStatisticsSheetTickCountForTests();
    }
    SStatisticsClock Clock()
    {
        SStatisticsClock c;
        c.fnTimeNow = [this] { return nNow; };
        return c;
    }
    CStatisticsStore d;
    SFakeSheet host;
    int32_t nNow = 1'000'000;
};

TEST_F(SheetTimer, HoldIconOnlyWhenTheStateChangesAndNewDataRefreshesThePages)
{
    CStatisticsSheetTimer timer(d, host, Clock());
    std::vector<uint32_t> results = {STAT_STEP_NONE, STAT_STEP_NEW_DATA, STAT_STEP_ENDED,
                                     STAT_STEP_NO_ANSWER};
    std::size_t n = 0;
    host.fnPoll = [&] { return results[n++ % results.size()]; };
    timer.Tick();
    timer.Tick();
    d.m_bStatisticsHold = 1;
    timer.Tick();
    timer.Tick();
    EXPECT_EQ(host.events, (std::vector<std::string>{"run:Statistics running", "poll", "poll", "refresh",
                                                     "hold:Statistics on hold", "poll", "message:", "poll"}));
    EXPECT_EQ(host.nOkShown, 4);
    EXPECT_EQ(timer.m_nHoldIconState, 1);

    // Offline: the OK button is hidden on every tick.
    timer.m_bOffline = true;
    timer.Tick();
    EXPECT_EQ(host.nOkHidden, 1);
}

TEST_F(SheetTimer, ATimedRunShowsItsMessageAndEndsWithFourWhenItsTimeHasPassed)
{
    struct Case
    {
        uint32_t nSeconds;
        int32_t nElapsed;
        bool bEnds;
    } cases[] = {{0, 0, true}, {60, 59, false}, {60, 60, true}, {60, 61, true}, {60, -5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nSeconds * 1000 + c.nElapsed);
        host.events.clear();
        CStatisticsSheetTimer timer(d, host, Clock());
        timer.m_bTimedRun = true;
        timer.m_nTimedRunSeconds = c.nSeconds;
        d.m_nStartTime = nNow - c.nElapsed;
        timer.Tick();
        const bool bEnded = std::find(host.events.begin(), host.events.end(), "end:4") != host.events.end();
        EXPECT_EQ(bEnded, c.bEnds);
        // The step still runs in the tick that ends the window.
        EXPECT_EQ(host.events.back(), "poll");
    }
    // Before a measurement has started nothing ends.
    host.events.clear();
    CStatisticsSheetTimer timer(d, host, Clock());
    timer.m_bTimedRun = true;
    d.m_nStartTime = 0;
    timer.Tick();
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "end:4"), 0);

    // Every eighth tick (the program's count modulo 8 is 4) writes the line.
    ResetStatisticsSheetTickCountForTests();
    host.events.clear();
    d.m_nStartTime = nNow;
    timer.m_nTimedRunSeconds = 3600;
    for (int i = 0; i < 12; ++i)
        timer.Tick();
    const std::string strLine = "message:" + LoadResString(IDS_TIMED_RUN_MESSAGE);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), strLine), 2);
    EXPECT_EQ(host.nOkShown + host.nOkHidden, 0) << "the OK button is left alone";
}

TEST_F(SheetTimer, ATickDuringAStepReturnsAtOnce)
{
    CStatisticsSheetTimer timer(d, host, Clock());
    int nInner = 0;
    host.fnPoll = [&]
    {
        // A message box of the step runs the event loop: the next tick comes.
        if (nInner++ == 0)
            timer.Tick();
        return STAT_STEP_NEW_DATA;
    };
    timer.Tick();
    EXPECT_EQ(nInner, 1);
    EXPECT_EQ(StatisticsSheetTickCount(), 2u);
    EXPECT_TRUE(timer.m_bTimerReady);
    timer.Tick();
    EXPECT_EQ(nInner, 2);
}
// The acquisition starting over for want of an answer holds the figures
// (said once to the pages, every time to the status bar) until a cycle is
// evaluated again; an offline window never holds.
TEST_F(SheetTimer, ARestartForWantOfAnAnswerHoldsTheFiguresUntilNewData)
{
    for (const bool bOffline : {false, true})
    {
        host.events.clear();
        host.nRestarts = 0;
        CStatisticsSheetTimer timer(d, host, Clock());
        timer.m_bOffline = bOffline;
        timer.Tick();
        host.fnPoll = [this]
        {
            ++host.nRestarts;
            return STAT_STEP_NONE;
        };
        timer.Tick();
        timer.Tick();
        host.fnPoll = [] { return STAT_STEP_NONE; };
        timer.Tick();
        EXPECT_EQ(timer.m_bFiguresHeld, !bOffline);
        host.fnPoll = [] { return STAT_STEP_NEW_DATA; };
        timer.Tick();
        EXPECT_FALSE(timer.m_bFiguresHeld);
        std::vector<std::string> shown;
        for (const std::string& e : host.events)
            if (e == "held" || e == "live" || e == "no answer")
                shown.push_back(e);
        EXPECT_EQ(shown, bOffline ? std::vector<std::string>{}
                                  : (std::vector<std::string>{"no answer", "held", "no answer", "live"}))
            << (bOffline ? "offline" : "online");
    }
}
} // namespace
