// The I/O data window's poll sequence and its set-up against the simulated
// analyser and its bus, through the real serial layer and driver, one step
// per tick as the window's timer calls them.
#include "iodata/IoDataPoll.h"
#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "iodata/IoDataPages.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "protocol/StatisticFile.h"
#include "sim/AnalyserSim.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
constexpr uint8_t C2 = sim::op::READ_SAFETY_DATA;
constexpr uint8_t D0 = sim::op::READ_ANALOG_DATA;

int g_nPortBoxes = 0;
int CountPortBox(const char*, const char*, unsigned)
{
    ++g_nPortBoxes;
    return 1;
}

struct SRefreshCounter : IIoDataSheetHost
{
    int nRefreshes = 0;
    std::vector<bool> held; // the held states shown, in turn
    int nNoAnswerReports = 0;
    void RefreshPages() override { ++nRefreshes; }
    void ShowDataHeld(bool bHeld) override { held.push_back(bHeld); }
    void ReportNoAnswer() override { ++nNoAnswerReports; }
};

class IoDataPollSim : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        DevResetForTests();
        ComResetForTests();
        DevSetMessageHandler(&CountPortBox);
        g_nPortBoxes = 0;
        ResetIoDataPollForTests();
        CMainFrameData::CountRetry(false, 10);
        setenv("KORVANE_COM1", analyser.path().c_str(), 1);
        pf::MessageBoxScript::Begin();
        analyser.withModel(
            [](sim::Model& m)
            {
                m.bus.emplace();
                m.bus->realTime = false;
                m.bus->AddSingle(1).inputs = 0x5;
                m.bus->AddAnalog(2, 0xE, {100, -200, 300, -400}, 0x02);
                m.bus->AddSafety(3, 0x0C);
            });
        d = std::make_unique<CMainFrameData>();
        d->SetComPort(1);
        d->m_bConnected = 1;
        d->m_nFirmwareLevel = 2;
        poll = std::make_unique<CIoDataPoll>(*d);
    }
    void TearDown() override
    {
        pf::MessageBoxScript::End();
        poll.reset();
        DevResetForTests();
        ComResetForTests();
        unsetenv("KORVANE_COM1");
        unsetenv("KORVANE_COM2");
    }

    // Ticks until a cycle completes; the number of ticks it took (0: none
    // within nMax).
    int RunCycle(int nMax = 40)
    {
        for (int i = 1; i <= nMax; ++i)
        {
            IoDataSheetTick(*poll, host);
            if (host.nRefreshes > nSeen)
            {
                nSeen = host.nRefreshes;
                return i;
            }
        }
        return 0;
    }
    // The opcodes received since the last call.
    std::vector<uint8_t> Opcodes()
    {
        std::vector<uint8_t> v;
        for (const sim::Request& r : analyser.requests())
            v.push_back(r.opcode);
        analyser.clearLog();
        return v;
    }
    void SetVersion(const std::string& strVersion)
    {
        analyser.withModel([&](sim::Model& m) { m.identity.version = strVersion; });
    }

    sim::AnalyserSim analyser;
    std::unique_ptr<CMainFrameData> d;
    std::unique_ptr<CIoDataPoll> poll;
    SRefreshCounter host;
    int nSeen = 0;
};
} // namespace

// ------------------------------------------------------------ the cycle

TEST_F(IoDataPollSim, ACycleForEachFirmwareLevel)
{
    struct Case
    {
        const char* pszVersion;
        uint8_t nLevel;
        std::vector<uint8_t> first, later; // the opcodes of the first and of a later cycle
        int nFirstTicks, nLaterTicks;
    } cases[] = {
        // The mode command only until the analyser reports its I/O-data mode;
        // the identity read after every status answer re-derives the level.
        {"2.20", 2, {F5, F6, F8, F0, F2, D0, C2}, {F5, F6, F0, F2, D0, C2}, 12, 11},
        {"2.10", 1, {F5, F6, F8, F0, F2, D0}, {F5, F6, F0, F2, D0}, 11, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszVersion);
        SetVersion(c.pszVersion);
        analyser.withModel([](sim::Model& m) { m.ioDataRunning = false; });
        d->m_nFirmwareLevel = c.nLevel;
        poll = std::make_unique<CIoDataPoll>(*d);
        Opcodes();
        EXPECT_EQ(RunCycle(), c.nFirstTicks);
        EXPECT_EQ(Opcodes(), c.first);
        EXPECT_EQ(d->m_nFirmwareLevel, c.nLevel);
        EXPECT_EQ(poll->m_bIoModeOn, 1);
        for (int n = 0; n < 2; ++n)
        {
            EXPECT_EQ(RunCycle(), c.nLaterTicks);
            EXPECT_EQ(Opcodes(), c.later);
        }
        EXPECT_EQ(poll->m_nIoPollState, IOPOLL_STATUS);
    }
    EXPECT_EQ(analyser.model().lastMode, sim::MODE_IO_DATA);
    EXPECT_EQ(g_nPortBoxes, 0);

    // Level 0 has no I/O data: the step sends nothing, however often it runs.
    d->m_nFirmwareLevel = 0;
    poll = std::make_unique<CIoDataPoll>(*d);
    EXPECT_EQ(RunCycle(20), 0);
    EXPECT_TRUE(Opcodes().empty());
}

TEST_F(IoDataPollSim, AnAnalyserThatFallsBackToLevelZeroStopsThePoll)
{
    SetVersion("1.05");
    Opcodes();
    // The status answer's identity read finds the basic level: nothing follows.
    EXPECT_EQ(RunCycle(20), 0);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F5, F6}));
    EXPECT_EQ(d->m_nFirmwareLevel, 0);
    EXPECT_EQ(poll->m_nIoPollState, IOPOLL_MODE);
}

TEST_F(IoDataPollSim, TheBuffersHoldTheBusAfterACycle)
{
    analyser.withModel([](sim::Model& m) { m.ioDataRunning = true; });
    ASSERT_GT(RunCycle(), 0);
    EXPECT_EQ(poll->m_nIoSlaveList, (1ull << 1) | (1ull << 2) | (1ull << 3));
    EXPECT_EQ(IoDigitalByte(poll->m_abIoDigitalReply, 1), 0x05);
    const SIoAnalogSlave a = IoAnalogSlave(poll->m_abIoAnalogReply, 2);
    EXPECT_EQ(std::vector<int>(a.anValue, a.anValue + 4), (std::vector<int>{100, -200, 300, -400}));
    EXPECT_EQ(a.nFlags, 0x02);
    EXPECT_TRUE(IsAnalogSlave(IoSlaveCodes(poll->m_abIoConfigReply, 2)));
    EXPECT_TRUE(IsSafetySlave(IoSlaveCodes(poll->m_abIoConfigReply, 3)));
    EXPECT_EQ(IoSafetyByte(poll->m_abIoSafetyReply, 3), 0x0C);
    // The pages' view of it.
    EXPECT_EQ(AnalogSlaveView(*poll, 2).eRow, EAnalogRow::Input);
    EXPECT_EQ(SafetyStateText(*poll, 3, 2), "'10'=safety inputs 1: contact open");
    EXPECT_EQ(DigitalEntryTexts(*poll, 1, false).strInput, "0 1 0 1");
}

TEST_F(IoDataPollSim, DigitalDataChangingOnTheBusShowInTheNextCycle)
{
    analyser.withModel(
        [](sim::Model& m)
        {
            m.ioDataRunning = true;
            m.bus->slaves[1].dataEvery = 10;
            m.bus->slaves[1].outputs = 0x0;
        });
    ASSERT_GT(RunCycle(), 0);
    EXPECT_EQ(IoDigitalByte(poll->m_abIoDigitalReply, 1), 0x05);
    analyser.withModel([](sim::Model& m) { m.bus->RunCycles(30); });
    ASSERT_GT(RunCycle(), 0);
    // Three steps: inputs up by three, outputs down by three.
    EXPECT_EQ(IoDigitalByte(poll->m_abIoDigitalReply, 1), 0xD8);
}

// ------------------------------------------------------------ the mode command

TEST_F(IoDataPollSim, ARefusedModeCommandWaitsOneTickAndStartsOver)
{
    analyser.setRefused(F8);
    Opcodes();
    int nTicks = 0;
    while (poll->m_nIoPollState != IOPOLL_MODE_REFUSED && nTicks < 10)
    {
        IoDataSheetTick(*poll, host);
        ++nTicks;
    }
    ASSERT_EQ(poll->m_nIoPollState, IOPOLL_MODE_REFUSED);
    EXPECT_EQ(poll->m_bIoModeOn, 0);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F5, F6, F8}));
    IoDataSheetTick(*poll, host); // the idle tick
    EXPECT_EQ(poll->m_nIoPollState, IOPOLL_STATUS);
    EXPECT_TRUE(Opcodes().empty());
    // Once the analyser takes the mode, the cycle runs through.
    analyser.setRefused(F8, false);
    EXPECT_GT(RunCycle(), 0);
    EXPECT_EQ(host.nRefreshes, 1);
}

TEST_F(IoDataPollSim, APortErrorOnTheModeCommandIsAFailureNotAnAnswer)
{
    // A first cycle leaves a good acknowledgement in the mode buffer.
    ASSERT_GT(RunCycle(), 0);
    ASSERT_NE(poll->m_abIoModeReply[0], 0);
    // The analyser has left its I/O-data mode; by the time the mode command
    // goes out, the port cannot be opened.
    analyser.withModel([](sim::Model& m) { m.ioDataRunning = false; });
    setenv("KORVANE_COM2", "/dev/korvane-no-such-port", 1);
    while (poll->m_nIoPollState != IOPOLL_MODE)
        IoDataSheetTick(*poll, host);
    d->SetComPort(2);
    IoDataSheetTick(*poll, host);
    EXPECT_EQ(g_nPortBoxes, 1) << "the driver reported the port";
    EXPECT_EQ(poll->m_nIoPollState, IOPOLL_LINK_ERROR);
    EXPECT_EQ(poll->m_bIoModeOn, 0);
    IoDataSheetTick(*poll, host);
    EXPECT_EQ(poll->m_nIoPollState, IOPOLL_STATUS);
    EXPECT_EQ(host.nRefreshes, 1) << "no cycle completed on the old answer";
}

// ------------------------------------------------------------ failures

TEST_F(IoDataPollSim, TenPendingConfigurationResultsAreToleratedTheEleventhAbandons)
{
    std::vector<bool> counts; // true: counted, false: reset
    unsigned nCount = 0;
    d->m_fnCountError = [&](bool bCount, unsigned nLimit)
    {
        EXPECT_EQ(nLimit, 10u);
        counts.push_back(bCount);
        if (!bCount)
        {
            nCount = 0;
            return true;
        }
        return ++nCount <= nLimit;
    };
    analyser.withModel([](sim::Model& m) { m.ioDataRunning = true; });
    while (poll->m_nIoPollState != IOPOLL_CONFIG)
        IoDataSheetTick(*poll, host);
    counts.clear();
    analyser.injectFault(sim::Fault::Silence, -1, F0);
    IoDataSheetTick(*poll, host); // one step, within which the request repeats
    std::vector<bool> expected(11, true);
    expected.push_back(false);
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(poll->m_nIoPollState, IOPOLL_STATUS);
    EXPECT_EQ(host.nRefreshes, 0);
    // The analyser answers again: the next cycle completes.
    analyser.clearFaults();
    EXPECT_GT(RunCycle(), 0);
}

TEST_F(IoDataPollSim, ABrokenDataAnswerKeepsTheLastGoodOneAndTheCycleGoesOn)
{
    analyser.withModel([](sim::Model& m) { m.ioDataRunning = true; });
    ASSERT_GT(RunCycle(), 0);
    const std::vector<uint8_t> digital(poll->m_abIoDigitalReply, std::end(poll->m_abIoDigitalReply));
    const std::vector<uint8_t> analog(poll->m_abIoAnalogReply, std::end(poll->m_abIoAnalogReply));
    const std::vector<uint8_t> safety(poll->m_abIoSafetyReply, std::end(poll->m_abIoSafetyReply));
    // The bus changes, but every answer of one read arrives broken.
    analyser.withModel(
        [](sim::Model& m)
        {
            m.bus->slaves[1].inputs = 0xA;
            m.bus->slaves[2].analog = {1, 2, 3, 4};
            m.bus->slaves[3].safety = 0x0F;
            m.bus->AddSingle(9);
        });
    for (uint8_t op : {F2, D0, C2})
    {
        SCOPED_TRACE(int(op));
        analyser.clearFaults();
        analyser.injectFault(sim::Fault::BadChecksum, -1, op);
        ASSERT_GT(RunCycle(), 0) << "a failed read does not stop the cycle";
        EXPECT_EQ(std::vector<uint8_t>(poll->m_abIoDigitalReply, std::end(poll->m_abIoDigitalReply)) ==
                      digital,
                  op == F2);
        EXPECT_EQ(std::vector<uint8_t>(poll->m_abIoAnalogReply, std::end(poll->m_abIoAnalogReply)) == analog,
                  op == D0);
        EXPECT_EQ(std::vector<uint8_t>(poll->m_abIoSafetyReply, std::end(poll->m_abIoSafetyReply)) == safety,
                  op == C2);
        // The slave list comes from the analog answer.
        EXPECT_EQ((poll->m_nIoSlaveList >> 9 & 1) != 0, op != D0);
        if (op == D0)
        {
            EXPECT_EQ(poll->m_nIoSlaveList, (1ull << 1) | (1ull << 2) | (1ull << 3));
        }
        // The next good answer is taken again.
        analyser.clearFaults();
        ASSERT_GT(RunCycle(), 0);
        EXPECT_EQ(IoDigitalByte(poll->m_abIoDigitalReply, 1), 0x0A);
        EXPECT_EQ(IoAnalogSlave(poll->m_abIoAnalogReply, 2).anValue[3], 4);
        EXPECT_EQ(IoSafetyByte(poll->m_abIoSafetyReply, 3), 0x0F);
        // Back to the first answers for the next read.
        std::copy(digital.begin(), digital.end(), poll->m_abIoDigitalReply);
        std::copy(analog.begin(), analog.end(), poll->m_abIoAnalogReply);
        std::copy(safety.begin(), safety.end(), poll->m_abIoSafetyReply);
    }
}

TEST_F(IoDataPollSim, ALinkNotConfiguredSendsNothingAndASilentAnalyserIsAskedAgain)
{
    d->m_fnIsLinkConfigured = [] { return false; };
    Opcodes();
    EXPECT_EQ(RunCycle(5), 0);
    EXPECT_TRUE(Opcodes().empty());
    EXPECT_EQ(d->m_bPortReady, 0u);
    EXPECT_EQ(poll->m_nIoPollState, IOPOLL_STATUS);

    d->m_fnIsLinkConfigured = [] { return true; };
    analyser.injectFault(sim::Fault::Silence, -1, F5);
    // Every tick asks for the status again; no message, no progress.
    for (int i = 0; i < 3; ++i)
        IoDataSheetTick(*poll, host);
    EXPECT_EQ(d->m_bPortReady, 1u);
    EXPECT_EQ(poll->m_nIoPollState, IOPOLL_STATUS);
    EXPECT_EQ(g_nPortBoxes, 0);
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

TEST_F(IoDataPollSim, AnExchangeLeftByTheClosedWindowIsNotTakenByTheNextCommand)
{
    // The first tick sends the status request; the window closes before
    // its answer is read.
    IoDataSheetTick(*poll, host);
    ASSERT_TRUE(analyser.waitForHandled(1, std::chrono::milliseconds(2000)));
    poll->Stop();
    // Another window asks for the identity: it gets the identity.
    uint8_t abIdentity[48] = {};
    uint8_t r = DEV_PENDING;
    for (int i = 0; i < 10 && r == DEV_PENDING; ++i)
        r = DevExecute(ACMD_GET_IDENTITY, abIdentity, 10, 115200, 1);
    EXPECT_EQ(r, DEV_DONE);
    EXPECT_EQ(abIdentity[0], F6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(abIdentity + 3), 7), "Korvane");
}

// ------------------------------------------------------------ the set-up

TEST_F(IoDataPollSim, OpeningConnectsFlushesAndTellsTheNextStatisticsRun)
{
    analyser.withModel([](sim::Model& m) { m.ioDataRunning = true; });
    d->m_nStatReadParam = 0;
    d->m_anError[5] = 7;
    BeginIoDataSession(*d);
    EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{F5, F6, C0, C1}));
    EXPECT_EQ(d->m_nAnalyserState, 36u);
    EXPECT_EQ(d->m_bConnected, 1u);
    EXPECT_EQ(d->m_bStatInterrupted, 1u);
    EXPECT_EQ(d->m_nStatReadParam, 0) << "the flush restores the read parameter";
    EXPECT_EQ(d->m_anError[5], 7u) << "live statistics stay";
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

TEST_F(IoDataPollSim, StatisticsLoadedFromAFileSurviveAVisitAndTheLiveOnesComeBack)
{
    // Live statistics, taken into the record as a finished run does.
    d->m_anError[5] = 999;
    d->m_anOldMReq[5] = 5000;
    d->m_nDataexchange = 1ull << 5;
    d->StoreStatisticsRecord();
    // A statistics file of another bus.
    const std::string strPath =
        (std::filesystem::temp_directory_path() / ("korvane-iodata-" + std::to_string(getpid()) + ".stx"))
            .string();
    {
        CStatisticFile file;
        SetRecordText(file.m_Record.HardwareVersion, "2.20 1001");
        file.m_Record.Dataexchange = file.m_Record.Datapresent = 1ull << 7;
        file.m_Record.Error[7] = 11;
        file.m_Record.MReqCount[7] = 300;
        file.CopyToFileRecord();
        file.SetPath(strPath);
        ASSERT_TRUE(file.WriteXml());
    }
    d->LoadStatisticsFile(strPath);
    std::filesystem::remove(strPath);
    ASSERT_EQ(d->m_bOfflineStatistics, 1u);
    ASSERT_EQ(d->m_anError[7], 11u);

    BeginIoDataSession(*d);
    EXPECT_EQ(d->m_bOfflineStatistics, 0u);
    // The live statistics from before the file are back, shown too.
    EXPECT_EQ(d->m_anError[5], 999u);
    EXPECT_EQ(d->m_anOldMReq[5], 5000u);
    EXPECT_EQ(d->m_anError[7], 0u);
    EXPECT_EQ(d->m_nDataexchange, 1ull << 5);
    EXPECT_EQ(d->m_anErrorDisp[5], 999u);
    EXPECT_EQ(d->m_nDataexchangeDisp, 1ull << 5);
    // The file's statistics stay with the test protocol.
    EXPECT_EQ(d->m_TestProtocol.m_Record.Error[7], 11u);
    EXPECT_EQ(d->m_TestProtocol.m_Record.Dataexchange, 1ull << 7);
}

// A read that fails holds the values shown, even in a cycle that completes
// (a failed digital read does not stop it); only a cycle without a failure
// makes them live again.
TEST_F(IoDataPollSim, AFailedReadHoldsTheValuesUntilACleanCycle)
{
    ASSERT_GT(RunCycle(), 0);
    EXPECT_TRUE(host.held.empty());
    EXPECT_TRUE(poll->m_bLastCycleClean);

    analyser.injectFault(sim::Fault::BadChecksum, -1, F2);
    ASSERT_GT(RunCycle(), 0) << "the cycle goes on past a failed digital read";
    EXPECT_EQ(host.held, std::vector<bool>{true});
    EXPECT_TRUE(poll->m_bDataHeld);
    EXPECT_GE(host.nNoAnswerReports, 1);
    ASSERT_GT(RunCycle(), 0);
    EXPECT_EQ(host.held, std::vector<bool>{true}) << "still held, said once";

    analyser.clearFaults();
    ASSERT_GT(RunCycle(), 0);
    EXPECT_EQ(host.held, (std::vector<bool>{true, false}));
    EXPECT_FALSE(poll->m_bDataHeld);
}
