// The rate meter and the cycle-time meter on a store set up by hand.
#include "statistics/StatisticsMeters.h"
#include "statistics/StatisticsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr uint64_t Bit(unsigned s)
{
    return uint64_t{1} << s;
}

TEST(RateMeter, CallSequences)
{
    struct Call
    {
        uint32_t nCount;
        uint8_t bValid;
        uint32_t nNow;
        float fRate;
    };
    struct Case
    {
        const char* what;
        std::vector<Call> calls;
    } cases[] = {
        {"the first call only starts", {{100, 1, 5000, -1.0f}, {100, 1, 5500, 5.0f}}},
        {"no time passed", {{10, 1, 5000, -1.0f}, {10, 1, 5000, -1.0f}, {10, 1, 5030, 3.0f}}},
        {"a count of 0 still moves the start",
         {{10, 1, 1000, -1.0f}, {0, 1, 2000, -1.0f}, {10, 1, 2015, 1.5f}}},
        {"not valid", {{10, 1, 1000, -1.0f}, {10, 0, 2000, -1.0f}, {4, 1, 2010, 2.5f}}},
        {"not a whole number", {{3, 1, 1000, -1.0f}, {3, 1, 1010, 10.0f / 3}}},
        {"the tick count wraps between two calls", {{1, 1, 0xFFFFFF00u, -1.0f}, {4, 1, 0x000000F0u, 124.0f}}},
    };
    for (const Case& c : cases)
    {
        CRateMeter meter;
        for (std::size_t i = 0; i < c.calls.size(); ++i)
        {
            const Call& k = c.calls[i];
            EXPECT_FLOAT_EQ(meter.GetRate(k.nCount, k.bValid, k.nNow), k.fRate) << c.what << ", call " << i;
            EXPECT_EQ(meter.m_dwLast, k.nNow) << c.what << ", call " << i;
        }
    }
    CRateMeter meter;
    meter.GetRate(1, 1, 1000);
    meter.Reset();
    EXPECT_EQ(meter.GetRate(10, 1, 2000), -1.0f) << "a reset starts over";
}

class CycleTimeMeterTest : public ::testing::Test
{
  protected:
    // nSlaves single slaves 1.. in data exchange, without errors.
    void Bus(unsigned nSlaves)
    {
        s->m_nDataexchange = 0;
        for (unsigned i = 1; i <= nSlaves; ++i)
            s->m_nDataexchange |= Bit(i);
    }
    // One basic evaluation: every slave in exchange got nRequests in nMs.
    float Evaluate(uint32_t nRequests, uint32_t nMs)
    {
        for (unsigned i = 1; i < 64; ++i)
            if (s->m_nDataexchange & Bit(i))
                s->m_anOldMReq[i] += nRequests;
        s->m_nLastPollTick += nMs;
        return meter.Measure();
    }

    std::unique_ptr<CStatisticsStore> s = std::make_unique<CStatisticsStore>();
    uint32_t nRestartTick = 777;
    CCycleTimeMeter meter{*s, [this] { return nRestartTick; }};
};

TEST_F(CycleTimeMeterTest, ChoosesTheSlaveWithTheFewestErrors)
{
    s->m_nDataexchange = Bit(4) | Bit(9) | Bit(20) | Bit(32) | Bit(40);
    s->m_anError[4] = 30;
    s->m_anError[9] = 12;
    s->m_anError[20] = 12;
    s->m_anError[32] = 0; // no slave, whatever the list says
    s->m_anError[40] = 5000;
    s->m_anError[2] = 0; // not in data exchange
    s->m_anOldMReq[9] = 0x1'2345'6789ull;
    EXPECT_EQ(meter.ChooseSlave(), 9) << "the lower of a tie";
    EXPECT_EQ(meter.m_nErrBase, 12u);
    EXPECT_EQ(meter.m_nBaseCount, 0x2345'6789u) << "the low 32 bits of the sum";
    s->m_anError[4] = 1024;
    s->m_anError[9] = s->m_anError[20] = 1024;
    EXPECT_EQ(meter.ChooseSlave(), -1) << "no error sum below 1024";
}

TEST_F(CycleTimeMeterTest, BaselineThenAMeasurementEverySecond)
{
    Bus(10);
    EXPECT_EQ(Evaluate(100, 200), -1.0f) << "the first call takes the baseline";
    EXPECT_EQ(meter.GetSlave(), 1);
    EXPECT_EQ(s->m_bCycleTimeBase, 1);
    EXPECT_EQ(Evaluate(100, 200), -1.0f) << "under a second: the previous value";
    EXPECT_EQ(Evaluate(300, 600), -1.0f);
    EXPECT_FLOAT_EQ(Evaluate(100, 200), 1000.0f / 500) << "at one second it measures";
    EXPECT_EQ(s->m_bCycleTimeOK, 1u) << "2.00 ms lies within 1.62 and 2.45 for 10 slaves";
    EXPECT_FLOAT_EQ(Evaluate(100, 200), 2.0f) << "the baseline moved: the last value again";
    EXPECT_FLOAT_EQ(Evaluate(300, 1000), 1200.0f / 400);
    EXPECT_EQ(s->m_bCycleTimeOK, 0u) << "3.00 ms lies above the bound for 10 slaves";
    EXPECT_FLOAT_EQ(Evaluate(500, 1000), 2.0f);
    EXPECT_EQ(s->m_bCycleTimeOK, 0u) << "the flag stays down until a Clear";
}

TEST_F(CycleTimeMeterTest, RequestsThatDidNotMoveGiveNoValue)
{
    Bus(10);
    Evaluate(100, 0);
    EXPECT_EQ(Evaluate(0, 2000), -1.0f);
    EXPECT_EQ(s->m_bCycleTimeOK, 1u);
    EXPECT_FLOAT_EQ(Evaluate(1000, 0), 2.0f) << "the baseline stayed where it was";
}

TEST_F(CycleTimeMeterTest, SumsAndTicksThatWrapAt32Bits)
{
    Bus(10);
    s->m_anOldMReq[1] = 0xFFFF'FF00u;
    s->m_nLastPollTick = 0xFFFF'FC00u;
    Evaluate(0, 0);
    EXPECT_FLOAT_EQ(Evaluate(0x200, 0x800), 0x800 / float(0x200));
    EXPECT_EQ(s->m_anOldMReq[1], 0x1'0000'0100u);
}

TEST_F(CycleTimeMeterTest, AnErrorOfTheSlaveRestartsWithAnother)
{
    Bus(3);
    s->m_anError[1] = 1;
    s->m_anError[2] = 2;
    s->m_anError[3] = 3;
    Evaluate(100, 0);
    EXPECT_EQ(meter.GetSlave(), 1);
    s->m_anError[1] = 5;
    EXPECT_EQ(Evaluate(100, 1500), -1.0f);
    EXPECT_EQ(meter.GetSlave(), 2);
    EXPECT_EQ(s->m_nLastPollTick, nRestartTick) << "a restart takes the tick of now";
    EXPECT_EQ(meter.m_bStarted, 0);
    EXPECT_EQ(Evaluate(100, 0), -1.0f) << "a new baseline";
    EXPECT_FLOAT_EQ(Evaluate(500, 1000), 2.0f);
}

TEST_F(CycleTimeMeterTest, NoSlaveChoosesAgainOnEveryCall)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Evaluate(100, 1000), -1.0f) << i;
    Bus(2);
    Evaluate(100, 1000);
    Evaluate(100, 1000);
    EXPECT_EQ(meter.GetSlave(), 1) << "a slave that came is taken";
}

TEST_F(CycleTimeMeterTest, AClearForcesANewBaseline)
{
    Bus(10);
    Evaluate(100, 0);
    s->m_bCycleTimeBase = 0;
    EXPECT_EQ(Evaluate(500, 1000), -1.0f);
    EXPECT_EQ(s->m_bCycleTimeBase, 1);
    EXPECT_FLOAT_EQ(Evaluate(500, 1000), 2.0f);
}

TEST(CycleTimeBounds, EveryNumberOfSlaves)
{
    // Lower (n + 1) x 24.5 x 0.006, upper (n + 2) x 34 x 0.006, each held as
    // a single-precision value and rounded to two places by truncating to
    // hundredths and adding 0.01 from 0.005 on. Rows like 24 (3.675 held as
    // 3.6749999), 34 (5.145) and 44 (6.615 held as 6.6149998) round down.
    const float afLow[64] = {0.15f, 0.29f, 0.44f, 0.59f, 0.74f, 0.88f, 1.03f, 1.18f, 1.32f, 1.47f, 1.62f,
                             1.76f, 1.91f, 2.06f, 2.20f, 2.35f, 2.50f, 2.65f, 2.79f, 2.94f, 3.09f, 3.23f,
                             3.38f, 3.53f, 3.67f, 3.82f, 3.97f, 4.12f, 4.26f, 4.41f, 4.56f, 4.70f, 4.85f,
                             5.00f, 5.14f, 5.29f, 5.44f, 5.59f, 5.73f, 5.88f, 6.03f, 6.17f, 6.32f, 6.47f,
                             6.61f, 6.76f, 6.91f, 7.06f, 7.20f, 7.35f, 7.50f, 7.64f, 7.79f, 7.94f, 8.09f,
                             8.23f, 8.38f, 8.53f, 8.67f, 8.82f, 8.97f, 9.11f, 9.26f, 9.41f};
    const float afHigh[64] = {0.41f,  0.61f,  0.82f,  1.02f,  1.22f,  1.43f,  1.63f,  1.84f,  2.04f,  2.24f,
                              2.45f,  2.65f,  2.86f,  3.06f,  3.26f,  3.47f,  3.67f,  3.88f,  4.08f,  4.28f,
                              4.49f,  4.69f,  4.90f,  5.10f,  5.30f,  5.51f,  5.71f,  5.92f,  6.12f,  6.32f,
                              6.53f,  6.73f,  6.94f,  7.14f,  7.34f,  7.55f,  7.75f,  7.96f,  8.16f,  8.36f,
                              8.57f,  8.77f,  8.98f,  9.18f,  9.38f,  9.59f,  9.79f,  10.00f, 10.20f, 10.40f,
                              10.61f, 10.81f, 11.02f, 11.22f, 11.42f, 11.63f, 11.83f, 12.04f, 12.24f, 12.44f,
                              12.65f, 12.85f, 13.06f, 13.26f};
    for (unsigned n = 0; n < 64; ++n)
    {
        EXPECT_FLOAT_EQ(CycleTimeLowerBound(n), afLow[n]) << n << " slaves";
        EXPECT_FLOAT_EQ(CycleTimeUpperBound(n), afHigh[n]) << n << " slaves";
    }
}

TEST_F(CycleTimeMeterTest, AMeasurementJustAboveTheRoundedLowerBoundPasses)
{
    // 44 slaves (entries 1..31 and 33..45): the lower bound is 6.61, so
    // 6.615 ms passes; a bound rounded up to 6.62 would fail it.
    s->m_nDataexchange = 0;
    for (unsigned i = 1; i <= 45; ++i)
        if (i != 32)
            s->m_nDataexchange |= Bit(i);
    Evaluate(0, 0);
    EXPECT_FLOAT_EQ(Evaluate(1000, 6615), 6.615f);
    EXPECT_EQ(s->m_bCycleTimeOK, 1u);
    EXPECT_FLOAT_EQ(Evaluate(1000, 6605), 6.605f);
    EXPECT_EQ(s->m_bCycleTimeOK, 0u) << "below 6.61";
}
} // namespace
