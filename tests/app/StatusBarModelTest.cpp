#include "app/StatusBarModel.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace
{
class StatusBarModel : public ::testing::Test
{
  protected:
    void SetUp() override { ResetStatusBarForTests(); }
    void TearDown() override { ResetStatusBarForTests(); }

    // Pane 3 whose left edge leaves nLeftRoom pixels beyond nine times twice its width.
    static SBarRect Pane3(int nLeftRoom, int nWidth = 20)
    {
        int left = nLeftRoom + 9 * 2 * nWidth;
        return {left, 3, left + nWidth, 20};
    }
};

const SBarText* FindText(const SStatusBarDraw& draw, const std::string& start)
{
    for (const auto& t : draw.texts)
        if (t.text.rfind(start, 0) == 0)
            return &t;
    return nullptr;
}
} // namespace

TEST_F(StatusBarModel, ComPortTexts)
{
    for (uint32_t n = 1; n <= 8; ++n)
        EXPECT_EQ(StatusComPortText(n), "COM" + std::to_string(n));
    EXPECT_EQ(StatusComPortText(0), "    ");
    EXPECT_EQ(StatusComPortText(9), "    ");
    EXPECT_EQ(StatusComPortText(0xFFFFFFFFu), "    ");
}

TEST_F(StatusBarModel, DeltaTimeTexts)
{
    EXPECT_EQ(StatusDeltaTimeText(1.5), "dT = 1.500 ms             ");
    EXPECT_EQ(StatusDeltaTimeText(-0.25), "dT = -0.250 ms             ");
    EXPECT_EQ(StatusDeltaTimeText(STATUS_NO_DELTA_TIME), std::string(32, ' '));
}

TEST_F(StatusBarModel, ComPortIsDrawnOnPane3EveryFifthTick)
{
    SStatusBarTick in;
    in.nComPort = 3;
    in.rcPane3 = {400, 2, 430, 20};
    std::vector<int> drawnAt;
    for (int nTick = 0; nTick < 11; ++nTick)
    {
        SStatusBarDraw draw = StatusBarTick(in);
        if (const SBarText* t = FindText(draw, "COM3"))
        {
            EXPECT_EQ(t->x, 401);
            EXPECT_EQ(t->y, 3);
            drawnAt.push_back(nTick);
        }
    }
    EXPECT_EQ(drawnAt, (std::vector<int>{0, 5, 10}));

    // A pane without width draws nothing.
    ResetStatusBarForTests();
    in.rcPane3 = {400, 2, 400, 20};
    EXPECT_TRUE(StatusBarTick(in).texts.empty());
}

TEST_F(StatusBarModel, DeltaTimeNeedsRoomLeftOfPane3)
{
    SStatusBarTick in;
    in.bTraceListActive = true;
    in.dDeltaTime = 1.5;
    for (int nRoom : {89, 90})
    {
        ResetStatusBarForTests();
        in.rcPane3 = Pane3(nRoom);
        SStatusBarDraw draw = StatusBarTick(in);
        const SBarText* t = FindText(draw, "dT = ");
        if (nRoom < 90)
            EXPECT_EQ(t, nullptr);
        else
        {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->text, "dT = 1.500 ms             ");
            EXPECT_EQ(t->x, in.rcPane3.left - 140); // 3.5 x 40
            EXPECT_EQ(t->y, in.rcPane3.top + 1);
        }
        EXPECT_EQ(StatusDisplayMode(), STATUS_SHOWS_DELTA_TIME);
    }
}

TEST_F(StatusBarModel, LeavingTheTraceListErasesTheBarAtTheNextTick)
{
    SStatusBarTick in;
    in.rcPane3 = Pane3(200);
    in.bTraceListActive = true;
    in.dDeltaTime = 2.0;
    SStatusBarDraw first = StatusBarTick(in); // the mode becomes 2
    EXPECT_FALSE(first.bInvalidate);
    EXPECT_NE(FindText(first, "dT = 2.000 ms"), nullptr);
    EXPECT_TRUE(StatusBarTick(in).bInvalidate); // the change from 0 to 2 is seen now
    EXPECT_FALSE(StatusBarTick(in).bInvalidate);

    in.bTraceListActive = false;
    EXPECT_FALSE(StatusBarTick(in).bInvalidate);
    EXPECT_EQ(StatusDisplayMode(), STATUS_SHOWS_NOTHING);
    EXPECT_TRUE(StatusBarTick(in).bInvalidate);
}

TEST_F(StatusBarModel, WithoutSelectionDeltaTimeIsBlank)
{
    SStatusBarTick in;
    in.rcPane3 = Pane3(100);
    in.bTraceListActive = true;
    SStatusBarDraw draw = StatusBarTick(in);
    ASSERT_EQ(draw.texts.size(), 2u); // COM text and the blank dT
    EXPECT_EQ(draw.texts[1].text, std::string(32, ' '));
}

TEST_F(StatusBarModel, TimedRunShowsStartMeasuringTimeAndStop)
{
    setenv("TZ", "UTC", 1);
    tzset();
    SStatusBarTick in;
    in.rcPane3 = Pane3(90, 10); // w = 20
    in.bTimedRun = true;
    in.bTraceListActive = true; // the run wins
    in.nStartTime = 1089886830; // 15/07/2004 10:20:30 UTC
    in.nRunSeconds = 3600 + 60;
    in.strLabelStart = "Start of measuring";
    in.strLabelMeasuringTime = "Measuring Time";
    in.strLabelStop = "Stop of measuring";
    in.strMeasuringTime = "  0000:00:05";
    in.nComPort = 1;

    SStatusBarDraw draw = StatusBarTick(in);
    EXPECT_EQ(StatusDisplayMode(), STATUS_SHOWS_RUN_TIMES);
    ASSERT_EQ(draw.texts.size(), 4u);
    EXPECT_EQ(draw.texts[1], (SBarText{1, in.rcPane3.top, "Start of measuring:   15/07/2004  10:20:30   "}));
    EXPECT_EQ(draw.texts[2], (SBarText{91, in.rcPane3.top, "Measuring Time:   0000:00:05   "}));
    EXPECT_EQ(draw.texts[3],
              (SBarText{161, in.rcPane3.top, "Stop of measuring:   15/07/2004  11:21:30      "}));

    // Between the blinks only the measuring time is drawn again.
    in.strMeasuringTime = "  0000:00:06";
    draw = StatusBarTick(in);
    ASSERT_EQ(draw.texts.size(), 1u);
    EXPECT_EQ(draw.texts[0].text, "Measuring Time:   0000:00:06   ");

    // Too narrow: no run texts, but the mode is still the run's.
    ResetStatusBarForTests();
    in.rcPane3 = Pane3(89, 10);
    draw = StatusBarTick(in);
    ASSERT_EQ(draw.texts.size(), 1u);
    EXPECT_EQ(draw.texts[0].text, "COM1");
    EXPECT_EQ(StatusDisplayMode(), STATUS_SHOWS_RUN_TIMES);
}

TEST_F(StatusBarModel, SpinnerMovesOnlyWhenStepped)
{
    SBarText init = StatusBarInit({100, 2, 130, 20});
    EXPECT_EQ(init, (SBarText{100, 2, " "}));
    EXPECT_STREQ(StatusSpinnerFrame(), "   ");
    EXPECT_STREQ(StatusBlankFrame(), "   ");

    // Ticks alone never move it.
    SStatusBarTick in;
    for (int i = 0; i < 7; ++i)
        StatusBarTick(in);
    EXPECT_STREQ(StatusSpinnerFrame(), "   ");

    std::vector<std::string> frames;
    for (int i = 0; i < 11; ++i)
    {
        SBarText t = StatusBarSpin({500, 2, 540, 20});
        EXPECT_EQ(t.x, 501);
        EXPECT_EQ(t.y, 3);
        frames.push_back(t.text);
    }
    EXPECT_EQ(frames, (std::vector<std::string>{" | ", " / ", " - ", " | ", " / ", " - ", " \\ ", " | ",
                                                " / ", " - ", " \\ "}));
}

TEST_F(StatusBarModel, BlinkCounterRunsThroughFiveTicks)
{
    SStatusBarTick in;
    std::vector<int> counters;
    for (int i = 0; i < 7; ++i)
    {
        counters.push_back(StatusBlinkCounter());
        StatusBarTick(in);
    }
    EXPECT_EQ(counters, (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));
}
