// The extended acquisition and the Clear against the simulated analyser and
// its bus, through the real serial layer and driver, one step per tick as the
// statistics window's timer calls them. The clocks are the test's: ticks move
// with the bus cycles the test runs, and the waits are recorded, not slept.
#include "app/MainTimer.h"
#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "sim/AnalyserSim.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsHost.h"
#include "statistics/StatisticsTestSupport.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint8_t F0 = sim::op::READ_SLAVE_CONFIG;
constexpr uint8_t F2 = sim::op::READ_DIGITAL_DATA;
constexpr uint8_t F5 = sim::op::GET_STATUS;
constexpr uint8_t F6 = sim::op::GET_IDENTITY;
constexpr uint8_t F8 = sim::op::SET_MODE;
constexpr uint8_t C0 = sim::op::READ_STATISTICS_EXT;
constexpr uint8_t C1 = sim::op::READ_CONSECUTIVE_ERRORS;
const std::vector<uint8_t> CYCLE = {F0, F2, F6, C1, C0};

int g_nPortBoxes = 0;
int CountPortBox(const char*, const char*, unsigned)
{
    ++g_nPortBoxes;
    return 1;
}

struct SSaveHost : IStatisticsHost
{
    int nSaves = 0;
    bool SaveDataAs() override
    {
        ++nSaves;
        return true;
    }
};

class AcquisitionSim : public stats_test::AcquisitionSimFixture
{
  protected:
    AcquisitionSim() : AcquisitionSimFixture(50000) {}

    void PrepareSim() override
    {
        DevSetMessageHandler(&CountPortBox);
        g_nPortBoxes = 0;
        CMainFrameData::CountRetry(false, 10);
    }
    void PrepareData(CMainFrameData& data) override { data.m_nFirmwareLevel = 2; }
    void TearDown() override
    {
        SetStatisticsHost(nullptr);
        AcquisitionSimFixture::TearDown();
    }

    uint32_t Step() { return acq->StepStatisticsExt(); }
    std::vector<uint32_t> RunCycle(int nMax = 30)
    {
        return StepUntilNewData([this] { return Step(); }, nMax);
    }
};

std::vector<uint32_t> NewDataOnTenth()
{
    std::vector<uint32_t> v(10, STAT_STEP_NONE);
    v.back() = STAT_STEP_NEW_DATA;
    return v;
}

// ------------------------------------------------------------ a running bus

TEST_F(AcquisitionSim, TenStepsPerCycleInTheirOrderAndTheBusInTheStatistics)
{
    Bus(
        [](sim::BusModel& b)
        {
            for (unsigned a = 1; a <= 12; ++a)
                b.AddSingle(a);
            b.slaves[11].faultEvery = 10; // a faulty telegram in every tenth poll
            b.slaves[12].faultEvery = 100;
            b.slaves[12].runLength = 4;
        });
    Advance(1000);
    // Driver reset, status (the mode runs: no start, no wait), then the cycle.
    EXPECT_EQ(Step(), STAT_STEP_NONE);
    EXPECT_EQ(Opcodes(), std::vector<uint8_t>{});
    std::vector<uint32_t> results = RunCycle();
    EXPECT_EQ(results.size(), 3u + 10u);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F5, F0, F2, F6, C1, C0}));
    EXPECT_TRUE(sleeps.empty());
    for (int nCycle = 0; nCycle < 3; ++nCycle)
    {
        Advance(1000);
        EXPECT_EQ(RunCycle(), NewDataOnTenth()) << "cycle " << nCycle;
        EXPECT_EQ(Opcodes(), CYCLE) << "cycle " << nCycle;
    }
    for (const sim::Request& r : analyser.requests())
        if (r.opcode == C0 || r.opcode == C1)
        {
            EXPECT_EQ(r.payload, std::vector<uint8_t>{1});
        }

    // 4000 bus cycles; slave 11 repeats one telegram in ten, slave 12 four in
    // a hundred, in runs of four.
    EXPECT_EQ(d->m_anOldMReq[1], 4000u);
    EXPECT_EQ(d->m_anGoodAnswers[1], 4000u);
    EXPECT_EQ(d->m_anOldMReq[11], 4400u);
    EXPECT_EQ(d->m_anError[11], 400u);
    EXPECT_EQ(d->m_anInheritedError1x[11], 400u);
    EXPECT_EQ(d->m_anInheritedError4x[12], 40u);
    EXPECT_EQ(d->m_anInheritedError1x[12], 0u);
    EXPECT_EQ(d->m_nCycleRefCount, 1000u);
    EXPECT_FLOAT_EQ(d->m_adErrorRate[1], 0.0f);
    EXPECT_FLOAT_EQ(d->m_adErrorRate[11], 10.0f);
    EXPECT_FLOAT_EQ(d->m_adErrorRate[12], 4.0f);
    // 13 polls of 0.154 ms make a cycle.
    EXPECT_FLOAT_EQ(d->m_fCycleTime, 2.0f);
    uint64_t nList = 0;
    for (unsigned a = 1; a <= 12; ++a)
        nList |= uint64_t{1} << a;
    EXPECT_EQ(d->m_nDataexchange, nList);
    EXPECT_EQ(d->m_nDatapresentOnce, nList);
    EXPECT_NEAR(d->m_fUasi, 29.5f, 0.1f);
    EXPECT_EQ(d->m_bUasiOK, 1u);
    EXPECT_EQ(d->m_strStatisticsAnalyser, "2.20 1001");
    // The pages' copies follow every cycle while not on hold.
    EXPECT_EQ(d->m_anOldMReqDisp[11], 4400u);
    EXPECT_EQ(d->m_nDataexchangeDisp, nList);
    EXPECT_FLOAT_EQ(d->m_fCycleTimeDisp, 2.0f);
}

TEST_F(AcquisitionSim, CountersThatWrapBetweenTwoReadsGiveTheirInterval)
{
    Bus(
        [](sim::BusModel& b)
        {
            for (unsigned a = 1; a <= 6; ++a)
                b.AddSingle(a);
            b.PresetCounters(0xFFFF'FE00u);
        });
    Advance(400);
    ASSERT_FALSE(RunCycle().empty());
    Advance(400); // the analyser's request counters pass 2^32 here
    ASSERT_FALSE(RunCycle().empty());
    Advance(400);
    ASSERT_FALSE(RunCycle().empty());
    EXPECT_EQ(d->m_anOldMReq[3], 1200u);
    EXPECT_EQ(d->m_anGoodAnswers[3], 1200u);
    EXPECT_EQ(d->m_anError[3], 0u);
    EXPECT_EQ(d->m_adErrorRate[3], 0.0);
}

// ------------------------------------------------------------ start-up

TEST_F(AcquisitionSim, StartsTheStatisticsModeAndWaitsForIt)
{
    struct Case
    {
        int32_t nMeasuringTime;
        int32_t nStartTime; // expected
    } cases[] = {{0, 1'700'000'000}, {120, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nMeasuringTime);
        analyser.withModel([](sim::Model& m) { m.statisticsRunning = false; });
        sleeps.clear();
        d->m_nMeasuringTime = c.nMeasuringTime;
        d->m_nStartTime = 5;
        acq->m_nStatState = STAT_STATE_RESET;
        Opcodes();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Step(), STAT_STEP_NONE);
        EXPECT_EQ(acq->m_nStatState, STAT_STATE_CONFIG);
        const std::vector<sim::Request> requests = analyser.requests();
        ASSERT_EQ(Opcodes(), (std::vector<uint8_t>{F5, F8}));
        EXPECT_EQ(requests[1].payload[0], sim::MODE_STATISTICS);
        EXPECT_EQ(sleeps, std::vector<uint32_t>{2000});
        EXPECT_EQ(acq->m_bStatModeOn, 1);
        EXPECT_EQ(d->m_nStartTime, c.nStartTime);
        EXPECT_TRUE(analyser.model().statisticsRunning);
        EXPECT_EQ(RunCycle(), NewDataOnTenth());
    }
}

TEST_F(AcquisitionSim, WhileAFileIsShownTheRunsStartIsTakenForTheKeptStatistics)
{
    // The live statistics hold a file's (its start and measuring time); the
    // run's own wait in the backup until the first cycle brings them back.
    struct Case
    {
        const char* what;
        int32_t nKeptStart, nKeptMeasuring;
        bool bStamped; // the start is the status answer's time
    } cases[] = {
        {"nothing measured before the file", 0, 0, true},
        {"a run measured before the file", 5, 120, false},
    };
    Bus([](sim::BusModel& b) { b.AddSingle(7); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        analyser.withModel([](sim::Model& m) { m.statisticsRunning = false; });
        d->m_nStartTime = 1000;
        d->m_nStopTime = 1100;
        d->m_nMeasuringTime = 100;
        ZeroRecord(d->m_StatisticRecordBackup);
        d->m_StatisticRecordBackup.StartSeconds = c.nKeptStart;
        d->m_StatisticRecordBackup.MeasuringTime = c.nKeptMeasuring;
        d->m_bOfflineStatistics = 1;
        acq->m_nStatState = STAT_STATE_RESET;
        nNow += 1000;
        Advance(100);
        ASSERT_FALSE(RunCycle().empty());
        EXPECT_EQ(d->m_bOfflineStatistics, 0u);
        EXPECT_EQ(d->m_nStartTime, c.bStamped ? nNow : c.nKeptStart);
        EXPECT_EQ(d->m_nMeasuringTime, c.nKeptMeasuring);
    }
}

TEST_F(AcquisitionSim, AClearWhileAFileIsShownIsNotUndoneByTheFirstCycle)
{
    Bus([](sim::BusModel& b) { b.AddSingle(7); });
    for (const bool bTimedRun : {false, true})
    {
        SCOPED_TRACE(bTimedRun ? "a timed run's Clear" : "Clear");
        ZeroRecord(d->m_StatisticRecordBackup);
        d->m_StatisticRecordBackup.MReqCount[7] = 5000;
        d->m_StatisticRecordBackup.StartSeconds = 5;
        d->m_StatisticRecordBackup.MeasuringTime = 120;
        d->m_bOfflineStatistics = 1;
        acq->m_nStatState = STAT_STATE_RESET;
        nNow += 1000;
        if (bTimedRun)
        {
            acq->m_bTimedRun = 1;
            acq->m_bClearOnFirstConfig = 1;
        }
        else
        {
            acq->OnClearStatistics();
        }
        Advance(100);
        ASSERT_FALSE(RunCycle().empty());
        EXPECT_EQ(d->m_bOfflineStatistics, 0u);
        // A timed run clears before its first configuration read, which
        // reads the bus cycles of before away.
        EXPECT_EQ(d->m_anOldMReq[7], bTimedRun ? 0u : 100u) << "counted from the Clear on";
        EXPECT_EQ(d->m_nStartTime, nNow);
        EXPECT_EQ(d->m_nMeasuringTime, 0);
    }
}

TEST_F(AcquisitionSim, ARefusedStartEndsTheAcquisition)
{
    analyser.withModel([](sim::Model& m) { m.statisticsRunning = false; });
    analyser.setRefused(F8);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Step(), STAT_STEP_NONE);
    EXPECT_EQ(acq->m_nStatState, STAT_STATE_REFUSED);
    EXPECT_EQ(Step(), STAT_STEP_ENDED);
    EXPECT_EQ(Step(), STAT_STEP_ENDED);
    EXPECT_EQ(acq->m_bCloseRequest, 1);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F5, F8}));
}

TEST_F(AcquisitionSim, APortThatCannotBeOpenedEndsTheAcquisition)
{
    setenv("KORVANE_COM1", "/dev/korvane-no-such-port", 1);
    EXPECT_EQ(Step(), STAT_STEP_NONE);
    EXPECT_EQ(Step(), STAT_STEP_NONE);
    EXPECT_EQ(acq->m_nStatState, STAT_STATE_LINK_FAILED);
    EXPECT_EQ(Step(), STAT_STEP_ENDED);
    EXPECT_EQ(acq->m_bCloseRequest, 1);
    EXPECT_EQ(g_nPortBoxes, 1) << "the driver's own message";
}

TEST_F(AcquisitionSim, NothingIsSentWhileTheLinkIsNotConfigured)
{
    bool bConfigured = false;
    d->m_fnIsLinkConfigured = [&] { return bConfigured; };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Step(), STAT_STEP_NONE);
    EXPECT_EQ(acq->m_nStatState, STAT_STATE_STATUS);
    EXPECT_EQ(d->m_bPortReady, 0u);
    EXPECT_EQ(Opcodes(), std::vector<uint8_t>{});
    bConfigured = true;
    EXPECT_EQ(RunCycle().size(), 13u);
    EXPECT_EQ(d->m_bPortReady, 1u);
}

// ------------------------------------------------------------ silence

TEST_F(AcquisitionSim, ASilentAnalyserRestartsFromTheDriverReset)
{
    analyser.injectFault(sim::Fault::Silence);
    Step(); // the driver reset
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ(acq->m_nStatState, STAT_STATE_STATUS) << "pending result " << i;
        EXPECT_EQ(Step(), STAT_STEP_NONE);
    }
    EXPECT_EQ(acq->m_nStatState, STAT_STATE_RESET) << "eleven pending results in a row";
    for (uint8_t op : Opcodes())
        EXPECT_EQ(op, F5);
    // The analyser comes back: the abandoned exchange leaves nothing behind.
    analyser.clearFaults();
    EXPECT_EQ(RunCycle(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F5, F0, F2, F6, C1, C0}));
}

TEST_F(AcquisitionSim, AReadWithoutAnswerRestartsTheCycleAtTheStatusRequest)
{
    ASSERT_FALSE(RunCycle().empty());
    Opcodes();
    analyser.injectFault(sim::Fault::Silence, -1, F0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Step(), STAT_STEP_NONE);
    EXPECT_EQ(acq->m_nStatState, STAT_STATE_STATUS) << "four pending results in a row";
    analyser.clearFaults();
    EXPECT_EQ(RunCycle().size(), 13u);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F0, F5, F0, F2, F6, C1, C0}));
}

TEST_F(AcquisitionSim, AFailedIdentityReadKeepsTheAnalyser)
{
    ASSERT_FALSE(RunCycle().empty());
    EXPECT_EQ(d->m_strStatisticsAnalyser, "2.20 1001");
    analyser.injectFault(sim::Fault::Silence, -1, F6);
    EXPECT_EQ(RunCycle(), NewDataOnTenth()) << "the cycle goes on without the identity";
    EXPECT_EQ(d->m_strStatisticsAnalyser, "2.20 1001");
    analyser.clearFaults();
    EXPECT_EQ(RunCycle(), NewDataOnTenth());
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

TEST_F(AcquisitionSim, TheDigitalDataReadKeepsTheLastGoodBits)
{
    // The analyser's bits change while its digital-data answers fail: what
    // arrived of a failed answer never reaches the pages. Pending results
    // restart at the status request as every read's do; a final result goes
    // on to the identity and yields the cycle's statistics.
    struct Case
    {
        const char* what;
        sim::Fault fault;
        bool bDriverGivesUp; // the pending results are left to the driver's own limit
        std::vector<uint8_t> opcodes;
        uint32_t nStateAfter;
    } cases[] = {
        {"pending", sim::Fault::Silence, false, {F0, F2}, STAT_STATE_STATUS},
        {"answering short", sim::Fault::ShortByOne, false, {F0, F2}, STAT_STATE_STATUS},
        {"a bad checksum", sim::Fault::BadChecksum, false, {F0, F2, F2, F2}, STAT_STATE_STATUS},
        {"failing", sim::Fault::BadChecksum, true, {F0, F2, F2, F2, F2, F6}, STAT_STATE_CONSECUTIVE},
    };
    Bus([](sim::BusModel& b) { b.AddSingle(6); });
    uint8_t nBits = 0x3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bus([&](sim::BusModel& b) { b.slaves[6].inputs = nBits; });
        acq->m_nStatState = STAT_STATE_RESET;
        ASSERT_FALSE(RunCycle().empty());
        ASSERT_EQ(d->m_abSlaveDataReply[3 + 6], nBits);
        Opcodes();

        const uint8_t nNewBits = nBits ^ 0xF;
        Bus([&](sim::BusModel& b) { b.slaves[6].inputs = nNewBits; });
        analyser.injectFault(c.fault, -1, F2);
        if (c.bDriverGivesUp)
            d->m_fnCountError = [](bool, unsigned) { return true; };
        Step();
        Step();
        ASSERT_EQ(acq->m_nStatState, STAT_STATE_DATA);
        for (int i = 0; i < 8 && acq->m_nStatState == STAT_STATE_DATA; ++i)
            EXPECT_EQ(Step(), STAT_STEP_NONE);
        d->m_fnCountError = nullptr;
        EXPECT_EQ(acq->m_nStatState, c.nStateAfter);
        EXPECT_EQ(Opcodes(), c.opcodes);
        EXPECT_EQ(d->m_abSlaveDataReply[3 + 6], nBits) << "the last good bits";
        if (c.nStateAfter == STAT_STATE_CONSECUTIVE)
        {
            EXPECT_EQ(RunCycle().size(), 6u) << "the cycle goes on to its statistics";
            EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{C1, C0}));
        }

        analyser.clearFaults();
        ASSERT_FALSE(RunCycle().empty());
        EXPECT_EQ(d->m_abSlaveDataReply[3 + 6], nNewBits) << "the next good answer is shown";
        nBits = nNewBits;
    }
}

// ------------------------------------------------------------ another analyser

TEST_F(AcquisitionSim, AnExchangedAnalyserAsksOnceClearsAndIsTakenNextCycle)
{
    for (int nAnswer : {pf::IDYES, pf::IDNO})
    {
        SCOPED_TRACE(nAnswer);
        SSaveHost host;
        SetStatisticsHost(&host);
        pf::MessageBoxScript::End();
        pf::MessageBoxScript::Begin({nAnswer});
        Bus([](sim::BusModel& b) { b.AddSingle(4); });
        acq->m_nStatState = STAT_STATE_RESET;
        d->m_strStatisticsAnalyser.clear();
        analyser.setIdentity(sim::Identity{});
        Advance(500);
        ASSERT_FALSE(RunCycle().empty());
        Advance(500);
        ASSERT_FALSE(RunCycle().empty());
        EXPECT_GT(d->m_anOldMReq[4], 0u);
        EXPECT_EQ(d->m_strStatisticsAnalyser, "2.20 1001");
        Opcodes();

        // Another analyser in the middle of the run.
        sim::Identity other;
        other.version = "2.31";
        analyser.setIdentity(other);
        nNow += 60;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Step(), STAT_STEP_NONE);
        const auto asked = pf::MessageBoxScript::Asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, LoadResString(IDS_ANALYSER_EXCHANGED));
        EXPECT_EQ(asked[0].buttons, pf::MbButtons::YesNo);
        EXPECT_EQ(asked[0].icon, pf::MbIcon::Question);
        EXPECT_EQ(host.nSaves, nAnswer == pf::IDYES ? 1 : 0);
        // Cleared: a new measurement from now, at the status request.
        EXPECT_EQ(d->m_strStatisticsAnalyser, "");
        EXPECT_EQ(d->m_anOldMReq[4], 0u);
        EXPECT_EQ(d->m_nStartTime, nNow);
        EXPECT_EQ(acq->m_nStatState, STAT_STATE_STATUS);
        EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F0, F2, F6, C0, C1})) << "the Clear reads the counts away";

        Advance(500);
        ASSERT_EQ(RunCycle().size(), 13u);
        EXPECT_EQ(d->m_strStatisticsAnalyser, "2.31 1001");
        EXPECT_EQ(pf::MessageBoxScript::Asked().size(), 1u) << "asked only once";
        EXPECT_EQ(d->m_anOldMReq[4], 500u) << "only the new analyser's counts";
        SetStatisticsHost(nullptr);
    }
}

// ------------------------------------------------------------ the Clear

TEST_F(AcquisitionSim, ATimedRunClearsOnceBeforeItsFirstConfigurationRead)
{
    Bus([](sim::BusModel& b) { b.AddSingle(7); });
    acq->m_bTimedRun = 1;
    acq->m_bClearOnFirstConfig = 1;
    d->m_anOldMReq[3] = 55;
    d->m_nMeasuringTime = 77;
    Advance(100);
    ASSERT_EQ(RunCycle().size(), 14u) << "the Clear takes no step of its own";
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F5, C0, C1, F0, F2, F6, C1, C0}));
    EXPECT_EQ(sleeps, std::vector<uint32_t>{900});
    EXPECT_EQ(d->m_nStartTime, nNow);
    EXPECT_EQ(d->m_nMeasuringTime, 0);
    EXPECT_EQ(d->m_anOldMReq[3], 0u);
    EXPECT_EQ(acq->m_bClearOnFirstConfig, 0);
    const int32_t nStarted = nNow;
    for (int i = 0; i < 3; ++i)
    {
        nNow += 10;
        Advance(100);
        EXPECT_EQ(RunCycle(), NewDataOnTenth());
        EXPECT_EQ(Opcodes(), CYCLE);
    }
    EXPECT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(d->m_nStartTime, nStarted);
    EXPECT_EQ(d->m_anOldMReq[7], 300u) << "counted from the Clear on";
}

TEST_F(AcquisitionSim, ClearStartsANewMeasurementAtTheStatusRequest)
{
    Bus(
        [](sim::BusModel& b)
        {
            b.AddSingle(2);
            b.slaves[2].faultEvery = 2;
        });
    for (int i = 0; i < 4; ++i)
    {
        Advance(300);
        ASSERT_FALSE(RunCycle().empty());
    }
    d->m_nHoldTime = 2;
    for (int i = 0; i < 3; ++i)
        UpdateErrorLevels(*d);
    ASSERT_EQ(d->m_anDifFlag[2], 2u) << "an error level to clear";
    ASSERT_GT(d->m_adErrorRate[2], 5.0);
    acq->m_nStatState = STAT_STATE_LINK_FAILED; // even from a final state
    acq->m_RateMeter.m_dwLast = 123;
    Opcodes();

    acq->OnClearStatistics();
    EXPECT_EQ(acq->m_nStatState, STAT_STATE_STATUS);
    EXPECT_EQ(acq->m_bClearing, 0);
    EXPECT_EQ(acq->m_RateMeter.m_dwLast, 0u);
    EXPECT_EQ(sleeps, std::vector<uint32_t>{900});
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{C0, C1}));
    EXPECT_EQ(d->m_nStatOpenTime, nNow);
    EXPECT_EQ(d->m_nRunStartTime, nNow);
    EXPECT_EQ(d->m_nStartTime, nNow);
    EXPECT_EQ(d->m_anOldMReq[2], 0u);
    EXPECT_EQ(d->m_nDataexchangeDisp, 0u);
    // The main timer does not raise the level again from a rate of before.
    for (int i = 0; i < 3; ++i)
        UpdateErrorLevels(*d);
    EXPECT_EQ(d->m_anDifFlag[2], 0u);

    // The counts of the analyser started anew with the Clear.
    Advance(300);
    EXPECT_EQ(RunCycle().size(), 13u);
    EXPECT_EQ(d->m_anOldMReq[2], 450u);
}

TEST_F(AcquisitionSim, AClearWhileOneRunsIsDroppedAndStepsOnlyRestart)
{
    ASSERT_FALSE(RunCycle().empty());
    d->m_anOldMReq[5] = 9;
    acq->m_bClearing = 1;
    Opcodes();
    acq->OnClearStatistics();
    EXPECT_EQ(d->m_anOldMReq[5], 9u);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(Step(), STAT_STEP_NEW_DATA);
    EXPECT_EQ(acq->m_nStatState, STAT_STATE_STATUS);
    EXPECT_EQ(Opcodes(), std::vector<uint8_t>{});
    acq->m_bClearing = 0;
    EXPECT_EQ(RunCycle().size(), 13u);
}

TEST_F(AcquisitionSim, AnOfflineWindowNeverTalksToTheAnalyser)
{
    acq->m_bOffline = 1;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Step(), STAT_STEP_NEW_DATA);
    EXPECT_EQ(Opcodes(), std::vector<uint8_t>{});
}
} // namespace
