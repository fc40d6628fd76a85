#include "store/MainFrameData.h"
#include "app/MainTimer.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
constexpr unsigned kSlave = 5;
constexpr uint64_t kBit = uint64_t{1} << kSlave;

class ErrorLevels : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        d = std::make_unique<CMainFrameData>();
        d->m_nHoldTime = 2; // six ticks
    }
    std::unique_ptr<CMainFrameData> d;
};
} // namespace

TEST(HoldLimit, SecondsBecomeTicksInUnsigned32BitArithmetic)
{
    EXPECT_EQ(HoldLimitTicks(2), 6u);
    EXPECT_EQ(HoldLimitTicks(1), 3u);
    EXPECT_EQ(HoldLimitTicks(0), 0u);
    EXPECT_EQ(HoldLimitTicks(172800), 576000u);
    // "infinit" wraps: (0xFFFFFFFF x 1000) mod 2^32 / 300.
    EXPECT_EQ(HoldLimitTicks(0xFFFFFFFFu), 14316554u);
}

// One ordinary tick for a slave in data exchange (and present).
TEST_F(ErrorLevels, OneTickByPreviousLevelAndRate)
{
    struct Case
    {
        uint32_t nLevel;
        uint32_t nHold;
        double dRate;
        uint32_t nNewLevel;
        uint32_t nNewHold;
    } cases[] = {
        {0, 3, 0.5, 0, 0},                     // below 1 % a green slave stays green
        {1, 4, 0.5, 1, 0},                     // ... and a warning stays a warning, its hold restarts
        {2, 4, 0.5, 2, 4},                     // ... and an error stays an error, hold unchanged
        {0, 2, 1.0, 1, 0},                     // from 1 %: warning
        {0, 2, 5.0, 1, 0},                     // exactly 5 % is still a warning
        {0, 2, 5.01, 2, 0},                    // above 5 %: error
        {1, 2, 6.0, 2, 0},  {2, 3, 3.0, 2, 3}, // an error is not lowered by a warning rate
        {2, 0, 0.0, 2, 1},                     // rate 0: the hold counter runs
        {1, 5, 0.0, 1, 6},  {2, 6, 0.0, 0, 6}, // hold time reached: green
        {0, 0, 0.0, 0, 0},
    };
    for (const auto& c : cases)
    {
        d->m_nDataexchange = d->m_nDataexchangeSeen = d->m_nDatapresent = kBit;
        d->m_anDifFlag[kSlave] = c.nLevel;
        d->m_anDifFlagHold[kSlave] = c.nHold;
        d->m_adErrorRate[kSlave] = c.dRate;
        UpdateErrorLevels(*d);
        EXPECT_EQ(d->m_anDifFlag[kSlave], c.nNewLevel) << c.nLevel << " " << c.dRate;
        EXPECT_EQ(d->m_anDifFlagHold[kSlave], c.nNewHold) << c.nLevel << " " << c.dRate;
    }
}

TEST_F(ErrorLevels, AnErrorReturnsToGreenOnTheSeventhTickWithTwoSecondsHold)
{
    d->m_nDataexchange = d->m_nDataexchangeSeen = d->m_nDatapresent = kBit;
    d->m_anDifFlag[kSlave] = 2;
    for (int nTick = 1; nTick <= 6; ++nTick)
    {
        UpdateErrorLevels(*d);
        EXPECT_EQ(d->m_anDifFlag[kSlave], 2u) << nTick;
    }
    UpdateErrorLevels(*d);
    EXPECT_EQ(d->m_anDifFlag[kSlave], 0u);
}

TEST_F(ErrorLevels, WithInfiniteHoldALevelStaysForTheWholeLimit)
{
    d->m_nHoldTime = 0xFFFFFFFFu;
    d->m_nDataexchange = d->m_nDataexchangeSeen = d->m_nDatapresent = kBit;
    d->m_anDifFlag[kSlave] = 1;
    d->m_anDifFlagHold[kSlave] = 14316553; // one tick before the limit
    UpdateErrorLevels(*d);
    EXPECT_EQ(d->m_anDifFlag[kSlave], 1u);
    EXPECT_EQ(d->m_anDifFlagHold[kSlave], 14316554u);
    UpdateErrorLevels(*d);
    EXPECT_EQ(d->m_anDifFlag[kSlave], 0u);
}

TEST_F(ErrorLevels, ASlaveThatDroppedOutOfDataExchangeIsAnErrorWhateverItsRate)
{
    d->m_nDataexchangeSeen = kBit; // was in data exchange, is no longer
    d->m_nDatapresent = kBit;
    for (double dRate : {0.0, 0.5, 3.0})
    {
        d->m_anDifFlag[kSlave] = 0;
        d->m_anDifFlagHold[kSlave] = 4;
        d->m_adErrorRate[kSlave] = dRate;
        UpdateErrorLevels(*d);
        EXPECT_EQ(d->m_anDifFlag[kSlave], 2u) << dRate;
        EXPECT_EQ(d->m_anDifFlagHold[kSlave], 0u) << dRate;
    }
    // A slave never seen in data exchange is not "dropped out".
    d->m_nDataexchangeSeen = 0;
    d->m_anDifFlag[kSlave] = 0;
    d->m_adErrorRate[kSlave] = 0.0;
    UpdateErrorLevels(*d);
    EXPECT_EQ(d->m_anDifFlag[kSlave], 0u);
}

TEST_F(ErrorLevels, HeldListKeepsAVanishedSlaveForTheHoldTime)
{
    d->m_nDatapresent = kBit;
    UpdateErrorLevels(*d);
    EXPECT_EQ(d->m_nDatapresentHeld, kBit);

    // The slave vanishes without ever having been in data exchange: its hold
    // counter runs (twice a tick while it is raised) until the limit drops it.
    d->m_nDatapresent = 0;
    d->m_anDifFlag[kSlave] = 1;
    UpdateErrorLevels(*d);
    EXPECT_EQ(d->m_anDifFlagHold[kSlave], 2u);
    EXPECT_EQ(d->m_nDatapresentHeld, kBit);
    UpdateErrorLevels(*d);
    UpdateErrorLevels(*d);
    EXPECT_EQ(d->m_anDifFlagHold[kSlave], 6u);
    EXPECT_EQ(d->m_anDifFlag[kSlave], 1u);
    UpdateErrorLevels(*d); // limit reached: out of the held list, counter 0, counts again
    EXPECT_EQ(d->m_nDatapresentHeld, 0u);
    EXPECT_EQ(d->m_anDifFlagHold[kSlave], 1u);

    // A held slave still in data exchange but no longer present leaves at once.
    d->m_nDatapresentHeld = kBit;
    d->m_nDataexchange = d->m_nDataexchangeSeen = kBit;
    UpdateErrorLevels(*d);
    EXPECT_EQ(d->m_nDatapresentHeld, 0u);
}

TEST_F(ErrorLevels, EverySlaveIsHandledOnItsOwn)
{
    d->m_nDataexchange = d->m_nDataexchangeSeen = d->m_nDatapresent = ~uint64_t{0};
    for (unsigned i = 0; i < 64; ++i)
        d->m_adErrorRate[i] = i == 63 ? 9.0 : 0.0;
    d->m_nDataexchange &= ~uint64_t{1}; // entry 0 dropped out
    UpdateErrorLevels(*d);
    EXPECT_EQ(d->m_anDifFlag[0], 2u);
    EXPECT_EQ(d->m_anDifFlag[63], 2u);
    for (unsigned i = 1; i < 63; ++i)
        EXPECT_EQ(d->m_anDifFlag[i], 0u) << i;
}

TEST_F(ErrorLevels, HighestLevelSinceClearIsNeverLowered)
{
    struct Case
    {
        uint32_t nExt;
        double dRate;
        bool bInExchange;
        uint32_t nNewExt;
    } cases[] = {
        {0, 0.0, true, 0}, {1, 0.0, true, 1}, {2, 0.0, true, 2}, {0, 0.5, true, 0}, {1, 0.5, true, 1},
        {0, 1.0, true, 1}, {0, 5.0, true, 1}, {0, 5.5, true, 2}, {2, 3.0, true, 2}, {0, 0.0, false, 2},
    };
    for (const auto& c : cases)
    {
        d->m_nDataexchangeOnce = kBit;
        d->m_nDataexchange = c.bInExchange ? kBit : 0;
        d->m_anDifFlagExt[kSlave] = c.nExt;
        d->m_adErrorRate[kSlave] = c.dRate;
        d->UpdateSlaveErrorStates();
        EXPECT_EQ(d->m_anDifFlagExt[kSlave], c.nNewExt) << c.nExt << " " << c.dRate << " " << c.bInExchange;
    }
}

TEST(RoundTo2Decimals, RoundsHalfUpAndKeepsTheNoValueMark)
{
    EXPECT_FLOAT_EQ(CMainFrameData::RoundTo2Decimals(1.234f), 1.23f);
    EXPECT_FLOAT_EQ(CMainFrameData::RoundTo2Decimals(1.236f), 1.24f);
    EXPECT_FLOAT_EQ(CMainFrameData::RoundTo2Decimals(0.29f), 0.29f);
    EXPECT_FLOAT_EQ(CMainFrameData::RoundTo2Decimals(26.5f), 26.5f);
    EXPECT_FLOAT_EQ(CMainFrameData::RoundTo2Decimals(-1.0f), -1.0f);
    EXPECT_FLOAT_EQ(CMainFrameData::RoundTo2Decimals(0.0f), 0.0f);
}
