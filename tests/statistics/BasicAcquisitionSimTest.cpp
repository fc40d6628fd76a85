// The basic acquisition (analysers of firmware level 0) against the simulated
// analyser and its bus, one step per tick as the statistics window's timer
// calls it. The clocks are the test's: ticks move with the bus cycles the
// test runs, and the waits are recorded, not slept.
#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "sim/AnalyserSim.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsTestSupport.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr uint8_t F0 = sim::op::READ_SLAVE_CONFIG;
constexpr uint8_t F1 = sim::op::READ_STATISTICS;
constexpr uint8_t F2 = sim::op::READ_DIGITAL_DATA;
constexpr uint8_t F5 = sim::op::GET_STATUS;
constexpr uint8_t F8 = sim::op::SET_MODE;
const std::vector<uint8_t> CYCLE = {F0, F2, F1};
const std::vector<uint32_t> THREE_TICKS = {STAT_STEP_NONE, STAT_STEP_NONE, STAT_STEP_NEW_DATA};

void PutU32(std::vector<uint8_t>& v, std::size_t nAt, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        v[nAt + i] = static_cast<uint8_t>(n >> (8 * i));
}

void PutU64(std::vector<uint8_t>& v, std::size_t nAt, uint64_t n)
{
    for (int i = 0; i < 8; ++i)
        v[nAt + i] = static_cast<uint8_t>(n >> (8 * i));
}

class BasicAcquisitionSim : public stats_test::AcquisitionSimFixture
{
  protected:
    BasicAcquisitionSim() : AcquisitionSimFixture(80000) {}

    void PrepareSim() override
    {
        sim::Identity basic;
        basic.version = "1.05";
        analyser.setIdentity(basic);
    }
    void PrepareData(CMainFrameData& data) override
    {
        data.m_nFirmwareLevel = 0;
        data.m_fCycleTime = -1.0f;
    }

    uint32_t Poll() { return acq->PollAnalyser(); }
    std::vector<uint32_t> RunCycle(int nMax = 12)
    {
        return StepUntilNewData([this] { return Poll(); }, nMax);
    }
};

TEST_F(BasicAcquisitionSim, ThreeTicksACycleAndTheBusInTheStatistics)
{
    Bus(
        [](sim::BusModel& b)
        {
            for (unsigned a = 1; a <= 6; ++a)
                b.AddSingle(a);
            b.slaves[4].faultEvery = 10;
            b.slaves[5].outputs = 0xA;
            b.slaves[5].inputs = 0x5;
            b.AddB(9).present = true;
            b.slaves[41].dataExchange = false; // detected, not in data exchange
            b.noCallEvery = 100;
        });
    // Driver reset, status (the mode runs: no start), then the cycle.
    EXPECT_EQ(RunCycle(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F5, F0, F2, F1}));
    for (int nCycle = 0; nCycle < 3; ++nCycle)
    {
        Advance(1000);
        EXPECT_EQ(RunCycle(), THREE_TICKS) << "cycle " << nCycle;
        EXPECT_EQ(Opcodes(), CYCLE) << "cycle " << nCycle;
    }
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(d->m_anOldMReq[1], 3000u);
    EXPECT_EQ(d->m_anGoodAnswers[1], 3000u);
    EXPECT_EQ(d->m_anOldMReq[4], 3300u);
    EXPECT_EQ(d->m_anError[4], 300u);
    EXPECT_DOUBLE_EQ(d->m_adErrorRate[4], 100.0 / 11.0);
    EXPECT_DOUBLE_EQ(d->m_adErrorRate[1], 0.0);
    EXPECT_EQ(d->m_nSnok, 30u);
    const uint64_t nExchange = 0x7Eu;
    EXPECT_EQ(d->m_nDataexchange, nExchange);
    EXPECT_EQ(d->m_nDatapresent, nExchange | uint64_t{1} << 41);
    EXPECT_EQ(d->m_nDataexchangeOnce, nExchange);
    EXPECT_NEAR(d->m_fUasi, 29.5f, 0.1f);
    // The data bits of place 5, outputs high.
    EXPECT_EQ(d->m_abSlaveDataReply[3 + 5], 0xA5);
    // Seven polls of 0.154 ms a cycle; measured once a second had passed.
    EXPECT_FLOAT_EQ(d->m_fCycleTime, 1.08f);
    // The display copies follow while not on hold; the basic machine keeps
    // no last-interval counts and reads no identity.
    EXPECT_EQ(d->m_anOldMReqDisp[4], 3300u);
    EXPECT_EQ(d->m_nDatapresentOnceDisp, d->m_nDatapresentOnce);
    EXPECT_EQ(d->m_anLastReq[1], 0u);
    EXPECT_EQ(d->m_strStatisticsAnalyser, "");

    // On hold the counting goes on behind frozen copies.
    d->m_bStatisticsHold = 1;
    Advance(1000);
    EXPECT_EQ(RunCycle(), THREE_TICKS);
    EXPECT_EQ(d->m_anOldMReq[1], 4000u);
    EXPECT_EQ(d->m_anOldMReqDisp[1], 3000u);
}

TEST_F(BasicAcquisitionSim, RatesAreFaultyTelegramsAgainstRequestsOfTheInterval)
{
    struct Case
    {
        uint32_t nReq, nAns;
        double dRate;
    } cases[] = {
        {10, 7, 30.0}, {0, 0, 0.0}, {4, 0, 100.0},
        {10, 10, 0.0}, {5, 8, 0.0}, // more good answers than requests: no faulty telegram
    };
    // Each case on its own slave; the counts as the analyser reports them.
    analyser.setAnswerHook(F1,
                           [&](const sim::Request&, sim::Model&)
                           {
                               std::vector<uint8_t> v(523);
                               uint64_t nList = 0;
                               for (unsigned i = 0; i < std::size(cases); ++i)
                               {
                                   const unsigned s = i < 2 ? 10 + i : 33 + i; // B slaves too
                                   PutU32(v, 8 + 8 * SlavePlace(s), cases[i].nReq);
                                   PutU32(v, 12 + 8 * SlavePlace(s), cases[i].nAns);
                                   nList |= uint64_t{1} << s;
                               }
                               PutU64(v, 0, nList);
                               PutU64(v, 512, nList);
                               v[522] = 200;
                               return std::optional<std::vector<uint8_t>>(v);
                           });
    d->m_adErrorRate[32] = 7.0;
    for (int nCycle = 1; nCycle <= 2; ++nCycle)
    {
        ASSERT_FALSE(RunCycle().empty());
        for (unsigned i = 0; i < std::size(cases); ++i)
        {
            const unsigned s = i < 2 ? 10 + i : 33 + i;
            SCOPED_TRACE(s);
            EXPECT_DOUBLE_EQ(d->m_adErrorRate[s], cases[i].dRate);
            EXPECT_EQ(d->m_anOldMReq[s], uint64_t{cases[i].nReq} * nCycle);
            const uint64_t nErrors =
                cases[i].nAns < cases[i].nReq ? uint64_t{cases[i].nReq - cases[i].nAns} * nCycle : 0;
            EXPECT_EQ(d->m_anError[s], nErrors) << "never a wrapped count";
        }
    }
    EXPECT_DOUBLE_EQ(d->m_adErrorRate[32], 7.0) << "entry 32 is no slave";
    EXPECT_EQ(d->m_bUasiOK, 1u);
}

TEST_F(BasicAcquisitionSim, AnABPairAtTheMetersSlaveHalvesTheCycleTime)
{
    // The pair shares its address and is asked in turn: its A slave sees a
    // request every second cycle. Both buses run seven polls a cycle.
    struct Case
    {
        bool bPair;
        float fCycleTime;
    } cases[] = {{false, 1.08f}, {true, 1.08f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bPair);
        SetUp();
        Bus(
            [&](sim::BusModel& b)
            {
                if (c.bPair)
                    b.AddPair(1);
                else
                    b.AddSingle(1);
                for (unsigned a = 2; a <= 6; ++a)
                    b.AddSingle(a);
            });
        ASSERT_FALSE(RunCycle().empty());
        EXPECT_FLOAT_EQ(d->m_fCycleTime, -1.0f) << "the meter takes its baseline";
        Advance(1000);
        ASSERT_FALSE(RunCycle().empty());
        EXPECT_EQ(d->m_nCycleRefSlave, 1);
        EXPECT_FLOAT_EQ(d->m_fCycleTime, c.fCycleTime);
        TearDown();
    }
}

TEST_F(BasicAcquisitionSim, StatisticsShownFromAFileAreClearedByTheFirstCycle)
{
    Bus([](sim::BusModel& b) { b.AddSingle(3); });
    d->m_bOfflineStatistics = 1;
    d->m_anOldMReq[3] = 777;
    d->m_anOldMReqDisp[3] = 777;
    d->m_StatisticRecordBackup.Dataexchange = 0x10; // what a restore would bring back
    Advance(200);
    // The cycle is evaluated in the sixth step, then thrown away with the
    // file's statistics: the acquisition starts over at the status request.
    EXPECT_EQ(RunCycle(8), std::vector<uint32_t>{}) << "no new data from that cycle";
    EXPECT_EQ(d->m_bOfflineStatistics, 0u);
    EXPECT_EQ(d->m_anOldMReq[3], 0u);
    EXPECT_EQ(d->m_anOldMReqDisp[3], 0u);
    EXPECT_EQ(d->m_nDataexchange, 0u) << "not restored";
    EXPECT_EQ(sleeps, std::vector<uint32_t>{900});
    EXPECT_EQ(d->m_nStartTime, nNow);
    Advance(200);
    ASSERT_FALSE(RunCycle().empty());
    EXPECT_EQ(d->m_anOldMReq[3], 200u) << "counted from the Clear on";
}

TEST_F(BasicAcquisitionSim, StartsTheModeWithoutWaitingAndEndsWhenRefused)
{
    analyser.withModel([](sim::Model& m) { m.statisticsRunning = false; });
    d->m_nMeasuringTime = 0;
    EXPECT_EQ(RunCycle(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F5, F8, F0, F2, F1}));
    EXPECT_TRUE(sleeps.empty()) << "a basic analyser needs no wait";
    EXPECT_EQ(acq->m_bStatModeOn, 1);
    EXPECT_EQ(d->m_nStartTime, nNow);

    analyser.withModel([](sim::Model& m) { m.statisticsRunning = false; });
    analyser.setRefused(F8);
    acq->m_nStatState = STAT_STATE_RESET;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Poll(), STAT_STEP_NONE);
    EXPECT_EQ(acq->m_nStatState, STAT_STATE_REFUSED);
    EXPECT_EQ(Poll(), STAT_STEP_ENDED);
    EXPECT_EQ(acq->m_bCloseRequest, 1);
    EXPECT_EQ(acq->m_nLastPollResult, STAT_STEP_ENDED);
}

TEST_F(BasicAcquisitionSim, AnAbandonedReadLeavesTheDriverReadyForTheNextCycle)
{
    Bus([](sim::BusModel& b) { b.AddSingle(2); });
    ASSERT_FALSE(RunCycle().empty());
    Opcodes();
    analyser.injectFault(sim::Fault::Silence, -1, F0);
    // Eleven pending results within the one step, then the status request.
    EXPECT_EQ(Poll(), STAT_STEP_NONE);
    EXPECT_EQ(acq->m_nStatState, STAT_STATE_STATUS);
    analyser.clearFaults();
    Opcodes();
    Advance(100);
    EXPECT_EQ(RunCycle(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F5, F0, F2, F1}));
    EXPECT_EQ(d->m_anOldMReq[2], 100u);
}

TEST_F(BasicAcquisitionSim, AFailedDataReadKeepsTheLastDataBitsAndTheCycleGoesOn)
{
    Bus(
        [](sim::BusModel& b)
        {
            b.AddSingle(6);
            b.slaves[6].inputs = 0x3;
        });
    ASSERT_FALSE(RunCycle().empty());
    ASSERT_EQ(d->m_abSlaveDataReply[3 + 6], 0x03);
    analyser.injectFault(sim::Fault::BadChecksum, -1, F2);
    Bus([](sim::BusModel& b) { b.slaves[6].inputs = 0xC; });
    Advance(100);
    Opcodes();
    EXPECT_EQ(RunCycle(), THREE_TICKS) << "the failed exchange is left behind";
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F0, F2, F2, F2, F2, F1})) << "sent again three times";
    EXPECT_EQ(d->m_abSlaveDataReply[3 + 6], 0x03);
    EXPECT_EQ(d->m_anOldMReq[6], 100u);
    analyser.clearFaults();
    EXPECT_EQ(RunCycle(), THREE_TICKS);
    EXPECT_EQ(d->m_abSlaveDataReply[3 + 6], 0x0C);
}

TEST_F(BasicAcquisitionSim, ExtendedAnalysersAndOfflineWindowsTakeTheirOwnWay)
{
    d->m_nFirmwareLevel = 1;
    std::vector<uint32_t> results = RunCycle(30);
    EXPECT_EQ(results.size(), 14u) << "the extended machine's steps";
    EXPECT_EQ(Opcodes(),
              (std::vector<uint8_t>{F5, F0, F2, sim::op::GET_IDENTITY, sim::op::READ_CONSECUTIVE_ERRORS,
                                    sim::op::READ_STATISTICS_EXT}));
    d->m_nFirmwareLevel = 0;
    acq->m_bOffline = 1;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Poll(), STAT_STEP_NEW_DATA);
    EXPECT_EQ(Opcodes(), std::vector<uint8_t>{});
}
} // namespace
