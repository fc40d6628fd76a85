// The connect, the identity reader, the settings read-back and the flush of
// the extended statistics against the simulated analyser, through the real
// serial layer and driver.
#include "app/Connect.h"
#include "store/MainFrameData.h"
#include "base/StringTable.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "link/DeviceInfo.h"
#include "base/MessageBox.h"
#include "sim/AnalyserSim.h"
#include "trace/TraceCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr uint32_t BAUD = 115200;

std::atomic<int> g_nPortBoxes{0};

int CountPortBox(const char*, const char*, unsigned)
{
    ++g_nPortBoxes;
    return 1;
}

uint8_t StatReadParamOfStore()
{
    CMainFrameData* d = GetMainData();
    return d ? d->m_nStatReadParam : 0;
}

uint32_t FramesBeforeTriggerOfStore()
{
    CMainFrameData* d = GetMainData();
    return d ? d->m_nFramesBeforeTrigger : 0;
}

void SetPort(unsigned nPort, const std::string& path)
{
    setenv(("KORVANE_COM" + std::to_string(nPort)).c_str(), path.c_str(), 1);
}

sim::Identity IdentityOfVersion(const char* version)
{
    sim::Identity id;
    id.version = version;
    return id;
}

class ConnectSim : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt");
        DevResetForTests();
        ComResetForTests();
        DevSetMessageHandler(&CountPortBox);
        DevSetStatReadParamSource(&StatReadParamOfStore);
        DevSetFramesBeforeTriggerSource(&FramesBeforeTriggerOfStore);
        g_nPortBoxes = 0;
        SetPort(1, analyser.path());
        data = MakeStore();
        CMainFrameData::CountRetry(false, 10);
    }
    void TearDown() override
    {
        JoinConnectWorker();
        DevResetForTests();
        ComResetForTests();
        unsetenv("KORVANE_COM1");
        unsetenv("KORVANE_COM2");
    }

    std::unique_ptr<CMainFrameData> MakeStore()
    {
        auto d = std::make_unique<CMainFrameData>();
        d->SetComPort(1);
        d->m_fnConnectWarning = [this](const std::string& s) { warnings.push_back(s); };
        d->m_fnCountError = [this](bool bCount, unsigned)
        {
            if (!bCount)
                ++errorCountResets;
            return true;
        };
        return d;
    }

    std::size_t RequestsOf(uint8_t opcode) const
    {
        std::size_t n = 0;
        for (const sim::Request& r : analyser.requests())
            n += r.opcode == opcode;
        return n;
    }

    // Sends an image to the analyser as the trace dialog would.
    template <std::size_t N> void Write(uint8_t nCommand, uint8_t (&abImage)[N], uint32_t nLen)
    {
        uint8_t r = DEV_PENDING;
        for (int i = 0; i < 20 && r == DEV_PENDING; ++i)
            r = DevExecute(nCommand, abImage, nLen, BAUD, 1);
        ASSERT_EQ(r, DEV_DONE) << int(nCommand);
    }

    sim::AnalyserSim analyser;
    std::unique_ptr<CMainFrameData> data;
    std::vector<std::string> warnings;
    int errorCountResets = 0;
};

// ---------------------------------------------------------------- identify

TEST_F(ConnectSim, EachAnalyserModeGivesItsState)
{
    struct Case
    {
        const char* name;
        bool statistics, io;
        uint8_t trace;
        uint32_t frames;
        uint32_t state;
    } cases[] = {
        {"statistics", true, false, sim::TRACE_IDLE, 0, AST_STATISTICS},
        {"statistics over a waiting trace", true, false, 2, 0, AST_STATISTICS},
        {"I/O data", false, true, sim::TRACE_IDLE, 0, AST_IO_DATA},
        {"tracing", false, false, 0, 0, AST_TRACING},
        {"waiting for trigger 1", false, false, 1, 0, AST_WAIT_TRIGGER1},
        {"waiting for trigger 2", false, false, 2, 0, AST_WAIT_TRIGGER2},
        {"waiting for trigger 3", false, false, 3, 0, AST_WAIT_TRIGGER3},
        {"trace done", false, false, sim::TRACE_IDLE, 5, AST_TRACE_DONE},
        {"idle", false, false, sim::TRACE_IDLE, 0, AST_STATISTICS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        analyser.withModel(
            [&](sim::Model& m)
            {
                m.statisticsRunning = c.statistics;
                m.ioDataRunning = c.io;
                m.traceState = c.trace;
                m.recordedFrames = c.frames;
            });
        data->m_bConnected = 0;
        data->m_nAnalyserState = 0;
        EXPECT_TRUE(data->ConnectAnalyser());
        EXPECT_EQ(data->m_nAnalyserState.load(), c.state);
        EXPECT_EQ(data->m_bConnected.load(), 1u);
        EXPECT_EQ(data->m_nFirmwareLevel, FWLEVEL_FULL); // the simulator's default version 2.20
    }
    // Each connect asked for the status once and then for the identity.
    const std::vector<sim::Request> log = analyser.requests();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].frame, (std::vector<uint8_t>{0xF5, 0x00, 0x00, 0xF5}));
    EXPECT_EQ(log[1].opcode, sim::op::GET_IDENTITY);
    EXPECT_EQ(RequestsOf(sim::op::GET_STATUS), std::size(cases));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ConnectSim, FirmwareLevelFollowsTheIdentityAndBasicAnalysersAreWarnedOf)
{
    const struct
    {
        const char* version;
        uint8_t level;
    } cases[] = {
        {"1.50", FWLEVEL_BASIC}, {"2.10", FWLEVEL_EXTENDED}, {"2.21", FWLEVEL_FULL}, {"10.0", FWLEVEL_FULL}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        analyser.setIdentity(IdentityOfVersion(c.version));
        warnings.clear();
        bool bTimerWorkDuringWarning = true;
        data->m_fnConnectWarning = [&](const std::string& s)
        {
            warnings.push_back(s);
            bTimerWorkDuringWarning = data->m_bTimerWorkEnabled != 0;
        };
        EXPECT_TRUE(data->ConnectAnalyser());
        EXPECT_EQ(data->m_nFirmwareLevel, c.level);
        if (c.level == FWLEVEL_BASIC)
        {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], "The connected Korvane\nis not supporting the complete functionality.");
            EXPECT_FALSE(bTimerWorkDuringWarning) << "the main timer rests while the box shows";
        }
        else
        {
            EXPECT_TRUE(warnings.empty());
        }
        EXPECT_EQ(data->m_bTimerWorkEnabled.load(), 1u);
    }

    // Without a hook of its own the warning is the platform's exclamation box.
    data->m_fnConnectWarning = nullptr;
    analyser.setIdentity(IdentityOfVersion("1.00"));
    pf::MessageBoxScript::Begin();
    EXPECT_TRUE(data->ConnectAnalyser());
    const std::vector<pf::MessageBoxRequest> asked = pf::MessageBoxScript::Asked();
    pf::MessageBoxScript::End();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "The connected Korvane\nis not supporting the complete functionality.");
    EXPECT_EQ(asked[0].icon, pf::MbIcon::Exclamation);
    EXPECT_EQ(asked[0].buttons, pf::MbButtons::Ok);
}

TEST_F(ConnectSim, SilentAnalyserEndsWithNoAnswerAfterThreeStatusRequests)
{
    analyser.injectFault(sim::Fault::Silence);
    EXPECT_TRUE(data->ConnectAnalyser());
    EXPECT_EQ(data->m_nAnalyserState.load(), AST_NO_ANSWER);
    EXPECT_EQ(data->m_bConnected.load(), 1u); // the callers treat the state as not connected
    EXPECT_EQ(RequestsOf(sim::op::GET_STATUS), 3u);
    // The identity could not be read either: an empty version gives level 1.
    EXPECT_EQ(data->m_nFirmwareLevel, FWLEVEL_EXTENDED);
    EXPECT_TRUE(warnings.empty());

    // The abandoned exchange is not left behind: once the analyser answers,
    // the next connect classifies its status.
    analyser.clearFaults();
    EXPECT_TRUE(data->ConnectAnalyser());
    EXPECT_EQ(data->m_nAnalyserState.load(), AST_STATISTICS);
}

TEST_F(ConnectSim, UnopenablePortIsALinkErrorWithOnlyTheDriversBox)
{
    SetPort(1, "/dev/korvane-no-such-port");
    data->m_bConnected = 1;
    EXPECT_FALSE(data->ConnectAnalyser());
    EXPECT_EQ(data->m_nAnalyserState.load(), AST_LINK_ERROR);
    EXPECT_EQ(data->m_bConnected.load(), 0u);
    EXPECT_EQ(g_nPortBoxes.load(), 1);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(analyser.requestCount(), 0u);
}

TEST_F(ConnectSim, WorkerRunsTheConnectAndReportsItsResult)
{
    analyser.withModel([](sim::Model& m) { m.ioDataRunning = true; });
    data->m_bSearchActive = 1;
    ASSERT_TRUE(StartConnectWorker(*data));
    JoinConnectWorker();
    EXPECT_EQ(data->m_bConnectOk.load(), 1u);
    EXPECT_EQ(data->m_bConnectBusy.load(), 0u);
    EXPECT_EQ(data->m_bSearchActive.load(), 0u) << "lets the search dialog close";
    EXPECT_EQ(data->m_nAnalyserState.load(), AST_IO_DATA);

    // Another port, which cannot be opened.
    SetPort(2, "/dev/korvane-no-such-port");
    data->SetComPort(2);
    data->m_bSearchActive = 1;
    ASSERT_TRUE(StartConnectWorker(*data));
    JoinConnectWorker();
    EXPECT_EQ(data->m_bConnectOk.load(), 0u);
    EXPECT_EQ(data->m_nAnalyserState.load(), AST_LINK_ERROR);
}

TEST_F(ConnectSim, CancelStopsTheWorkerAtItsNextPendingResult)
{
    // The status goes unanswered; the identity says firmware 1.50.
    analyser.injectFault(sim::Fault::Silence, -1, sim::op::GET_STATUS);
    analyser.setIdentity(IdentityOfVersion("1.50"));
    data->m_nAnalyserState = AST_STATISTICS;
    data->m_bSearchActive = 1;
    ASSERT_TRUE(StartConnectWorker(*data));
    ASSERT_TRUE(analyser.waitForRequests(1, 2s));
    EXPECT_TRUE(DriverBusyForCaller());
    data->m_bSearchActive = 0; // the search dialog went away
    JoinConnectWorker();

    EXPECT_EQ(RequestsOf(sim::op::GET_STATUS), 1u) << "no status request after the cancel";
    EXPECT_EQ(data->m_bConnectOk.load(), 1u);
    EXPECT_EQ(data->m_bConnected.load(), 1u);
    EXPECT_EQ(data->m_bConnectBusy.load(), 0u);
    EXPECT_EQ(data->m_nAnalyserState.load(), AST_STATISTICS) << "the state of the abandoned run stays";
    // The firmware check still ran to its end, on a driver left clean.
    EXPECT_EQ(RequestsOf(sim::op::GET_IDENTITY), 1u);
    EXPECT_EQ(data->m_nFirmwareLevel, FWLEVEL_BASIC);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_FALSE(DriverBusyForCaller());
}

TEST_F(ConnectSim, OtherThreadsKeepOffTheDriverWhileTheWorkerRuns)
{
    analyser.injectFault(sim::Fault::Silence, -1, sim::op::GET_STATUS);
    data->m_bSearchActive = 1;
    ASSERT_TRUE(StartConnectWorker(*data));
    ASSERT_TRUE(analyser.waitForRequests(1, 2s));

    // Without a way to wait, the caller is refused and nothing is sent.
    data->m_nFirmwareLevel = FWLEVEL_EXTENDED;
    data->m_bConnected = 1;
    EXPECT_FALSE(data->ConnectAnalyser());
    EXPECT_FALSE(data->FlushExtendedStatistics());
    {
        CDeviceInfo info(data->DeviceLink());
        EXPECT_EQ(info.GetVersion(), "");
        EXPECT_EQ(info.PollIdentity(), IDENT_POLL_BUSY);
    }
    data->CheckFirmwareLevel();
    EXPECT_EQ(data->m_nFirmwareLevel, FWLEVEL_EXTENDED);
    EXPECT_EQ(analyser.requestCount(), RequestsOf(sim::op::GET_STATUS)) << "only the worker's requests";

    // With one, the caller waits for the worker, then takes its turn.
    std::atomic<int> nWaits{0};
    data->m_fnProcessEvents = [&] { ++nWaits; };
    analyser.clearFaults();
    data->m_bSearchActive = 0;
    EXPECT_TRUE(data->ConnectAnalyser());
    EXPECT_GT(nWaits.load(), 0);
    EXPECT_EQ(data->m_bConnectBusy.load(), 0u);
    EXPECT_EQ(data->m_nAnalyserState.load(), AST_STATISTICS);
}

TEST_F(ConnectSim, CancelIsOnlyTheWorkersAffair)
{
    // On the user-interface thread an identify is not cancelled, whatever
    // the search flag says.
    data->m_bSearchActive = 0;
    EXPECT_NO_THROW(data->CheckAbort());
    EXPECT_TRUE(data->ConnectAnalyser());
    EXPECT_EQ(data->m_nAnalyserState.load(), AST_STATISTICS);
}

// --------------------------------------------------------- identity reader

TEST_F(ConnectSim, IdentityReaderPublishesTheTextsOnlyWhenConnected)
{
    sim::Identity id;
    id.name = "Korvane";
    id.year = "2007";
    id.month = "11";
    id.day = "03";
    id.version = "2.21";
    id.number = 4711;
    id.features = "SAFE";
    analyser.setIdentity(id);

    {
        CDeviceInfo info(data->DeviceLink());
        EXPECT_EQ(info.GetName(), "");
        EXPECT_EQ(info.GetVersion(), "");
        EXPECT_EQ(info.GetDatecode(), "");
        EXPECT_EQ(info.GetFeatures(), "");
    }
    EXPECT_EQ(analyser.requestCount(), 0u) << "not connected: nothing is sent";

    data->m_bConnected = 1;
    {
        CDeviceInfo info(data->DeviceLink());
        EXPECT_EQ(info.GetName(), "Korvane");
        EXPECT_EQ(info.GetDatecode(), "2007/11/03");
        EXPECT_EQ(info.GetVersion(), "2.21 4711");
        EXPECT_EQ(info.GetFeatures(), "SAFE");
        EXPECT_EQ(data->m_bPortReady, 1u);
    }
    EXPECT_EQ(RequestsOf(sim::op::GET_IDENTITY), 1u);

    // A link that is not configured sends nothing and records it.
    analyser.clearLog();
    data->m_fnIsLinkConfigured = [] { return false; };
    {
        CDeviceInfo info(data->DeviceLink());
        EXPECT_EQ(info.GetVersion(), "");
    }
    EXPECT_EQ(data->m_bPortReady, 0u);
    EXPECT_EQ(analyser.requestCount(), 0u);
}

TEST_F(ConnectSim, GarbledIdentityFailsAndResetsTheErrorCounter)
{
    data->m_bConnected = 1;
    analyser.injectFault(sim::Fault::BadChecksum, -1, sim::op::GET_IDENTITY);
    CDeviceInfo info(data->DeviceLink());
    EXPECT_EQ(info.m_bFailed, 1);
    EXPECT_EQ(info.GetVersion(), "");
    EXPECT_EQ(errorCountResets, 1);
    EXPECT_EQ(RequestsOf(sim::op::GET_IDENTITY), 4u);
}

// ------------------------------------------------------ settings read-back

namespace conditions
{
// A set of conditions every field of which the settings block carries.
void Fill(CMainFrameData& d)
{
    for (int kind = 0; kind < 3; ++kind)
        for (int level = 0; level < 3; ++level)
        {
            STraceCondition c;
            const int k = 3 * kind + level;
            c.bEnabled = (k % 2) == 0;
            c.anSlaveMask[0] = 0x11u << k;
            c.anSlaveMask[1] = kind == 1 ? 0x100u << level : 0;
            c.anSlaveMask[2] = kind == 1 ? 0x4000u << level : 0;
            c.nReqTypes = static_cast<uint16_t>(0x0101u << (k % 4));
            c.anReqValues[0] = static_cast<uint8_t>(0x0F + k);
            c.anReqValues[1] = static_cast<uint8_t>(0x80 >> level);
            c.anRespValues[0] = static_cast<uint8_t>(0xF0 - k);
            c.anRespValues[1] = 0x3C;
            c.anRespValues[2] = static_cast<uint8_t>(level & 1);
            c.bError = level == 1;
            c.bExtInput = kind != 2 && level == 2;
            c.bExtLowActive = kind == 0 && level == 2;
            c.nCount = static_cast<uint8_t>(kind == 2 ? 0 : 2 + k);
            SetCondition(d, kind, level, c);
        }
    d.m_nFramesBeforeTrigger = 4321;
}

// The same, as the old format can carry it: single slaves only in the
// single form, no polarity, a record filter without count or input.
void FillOld(CMainFrameData& d)
{
    for (int kind = 0; kind < 3; ++kind)
        for (int level = 0; level < 3; ++level)
        {
            STraceCondition c;
            const int k = 3 * kind + level;
            c.anSlaveMask[0] = 0x22u << k;
            c.nReqTypes = static_cast<uint16_t>(0x0801u >> (k % 3));
            c.anReqValues[0] = static_cast<uint8_t>(0x30 + k);
            c.anReqValues[1] = 0x01;
            c.anReqValues[2] = static_cast<uint8_t>(level & 1);
            c.anRespValues[0] = static_cast<uint8_t>(0x0F + k);
            c.anRespValues[2] = 1;
            c.bError = level != 1;
            c.bExtInput = kind != 2 && level == 0;
            c.nCount = static_cast<uint8_t>(kind == 2 ? 0 : 5 + k);
            SetCondition(d, kind, level, c);
        }
    d.m_nFramesBeforeTrigger = 777;
}

// Everything of the store the read-back may change.
struct SSnapshot
{
    std::vector<STraceCondition> applied, pending;
    std::vector<uint8_t> images;
    uint32_t nFramesBeforeTrigger;
    bool operator==(const SSnapshot&) const = default;
};

SSnapshot Take(const CMainFrameData& d)
{
    SSnapshot s;
    for (int kind = 0; kind < COND_KIND_COUNT; ++kind)
        for (int level = 0; level < COND_LEVEL_COUNT; ++level)
        {
            s.applied.push_back(GetCondition(d, kind, level));
            s.pending.push_back(GetCondition(d, kind, level, true));
        }
    auto add = [&](const auto& a) { s.images.insert(s.images.end(), std::begin(a), std::end(a)); };
    add(d.m_abTrigTableA);
    add(d.m_abTrigTableB);
    add(d.m_abOutTableA);
    add(d.m_abOutTableB);
    add(d.m_abFilterTableA);
    add(d.m_abFilterTableB);
    add(d.m_abOldTriggerImage);
    add(d.m_abOldRecFilterImage);
    s.nFramesBeforeTrigger = d.m_nFramesBeforeTrigger;
    return s;
}

// A store with conditions the analyser never had.
void Scramble(CMainFrameData& d)
{
    for (int kind = 0; kind < COND_KIND_COUNT; ++kind)
        for (int level = 0; level < COND_LEVEL_COUNT; ++level)
        {
            STraceCondition c;
            c.anSlaveMask[2] = 0xDEAD0000u + kind;
            c.nReqTypes = 0x0FFF;
            c.nCount = 99;
            SetCondition(d, kind, level, c);
            SetCondition(d, kind, level, c, true);
        }
    d.m_nFramesBeforeTrigger = 1;
    d.RebuildConditionImages();
}
} // namespace conditions

TEST_F(ConnectSim, SettingsBlockReadBackReproducesTheWrittenConditions)
{
    // What the trace dialog sent to the analyser.
    conditions::Fill(*data);
    data->RebuildConditionImages();
    Write(ACMD_WRITE_SETTINGS_BLOCK, data->m_abSettingsBlock, 260);
    analyser.withModel([](sim::Model& m) { m.frameLimit = 123456; });
    const conditions::SSnapshot written = conditions::Take(*data);
    uint32_t anEnabled[4][3];
    std::memcpy(anEnabled, data->m_anCondEnabled, sizeof anEnabled);

    auto reader = MakeStore();
    conditions::Scramble(*reader);
    reader->m_nFirmwareLevel = FWLEVEL_EXTENDED;
    reader->ReadTraceSettings();
    EXPECT_EQ(reader->m_nAnalyserState.load(), AST_SETTINGS_READ);
    EXPECT_EQ(reader->m_bTraceSettingsRead, 1u);

    const conditions::SSnapshot got = conditions::Take(*reader);
    for (int kind = 0; kind < 3; ++kind)
        for (int level = 0; level < 3; ++level)
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " level " << level);
            const std::size_t i = 3 * kind + level;
            STraceCondition want = written.applied[i];
            if (kind == COND_RECORD_FILTER)
            {
                if (level != 0)
                    continue;                            // the analyser has one record filter
                want.bEnabled = got.applied[i].bEnabled; // no enable of its own in the block
                want.nCount = 0;                         // nor a count
            }
            EXPECT_EQ(got.applied[i], want);
            STraceCondition pending = got.applied[i];
            pending.bEnabled = got.pending[i].bEnabled; // enables are not copied
            EXPECT_EQ(got.pending[i], pending);
        }
    for (int kind = 0; kind < 2; ++kind)
        for (int level = 0; level < 3; ++level)
            EXPECT_EQ(reader->m_anCondEnabled[kind][level], anEnabled[kind][level]);
    EXPECT_EQ(reader->m_nFramesBeforeTrigger, 4321u);
    // The tables are rebuilt from what was read: the same as those written.
    EXPECT_TRUE(std::equal(std::begin(reader->m_abTrigTableA) + 3, std::begin(reader->m_abTrigTableA) + 1027,
                           std::begin(data->m_abTrigTableA) + 3));
    EXPECT_TRUE(std::equal(std::begin(reader->m_abFilterTableB) + 3,
                           std::begin(reader->m_abFilterTableB) + 1045,
                           std::begin(data->m_abFilterTableB) + 3));
    // The old image carries the analyser's own frame limit and trigger point.
    auto u32 = [](const uint8_t* p)
    { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
    EXPECT_EQ(u32(reader->m_abOldTriggerImage + 114), 123456u);
    EXPECT_EQ(u32(reader->m_abOldTriggerImage + 118), 4321u);
    EXPECT_EQ(reader->m_anOldBlockTail[0], 9u);
}

TEST_F(ConnectSim, OldFormatReadBackReproducesTheWrittenConditions)
{
    conditions::FillOld(*data);
    data->RebuildConditionImages();
    Write(ACMD_WRITE_TRIGGER_CONDITIONS, data->m_abOldTriggerImage, 122);
    Write(ACMD_WRITE_RECORD_FILTER, data->m_abOldRecFilterImage, 18);
    const conditions::SSnapshot written = conditions::Take(*data);

    auto reader = MakeStore();
    conditions::Scramble(*reader);
    for (auto& kind : reader->m_anCondEnabled)
        for (auto& v : kind)
            v = 0;
    reader->m_nFirmwareLevel = FWLEVEL_BASIC;
    reader->ReadTraceSettings();
    EXPECT_EQ(reader->m_nAnalyserState.load(), AST_SETTINGS_READ);
    EXPECT_EQ(reader->m_bTraceSettingsRead, 1u);
    EXPECT_EQ(reader->m_nFramesBeforeTrigger, 777u) << "the trigger point the driver sent";

    const conditions::SSnapshot got = conditions::Take(*reader);
    for (int i : {0, 1, 2, 3, 4, 5, 6})
    {
        SCOPED_TRACE(i);
        STraceCondition want = written.applied[i];
        want.bEnabled = 1; // an old analyser has every level on
        if (i == 6)
            want.nCount = got.applied[i].nCount; // the record filter has no count there
        EXPECT_EQ(got.applied[i], want);
        STraceCondition pending = got.applied[i];
        pending.bEnabled = got.pending[i].bEnabled;
        EXPECT_EQ(got.pending[i], pending);
    }
    for (const auto& kind : reader->m_anCondEnabled)
        for (uint32_t v : kind)
            EXPECT_EQ(v, 1u);
    // The new-format images follow from what was read.
    EXPECT_TRUE(std::equal(std::begin(reader->m_abOutTableA) + 3, std::begin(reader->m_abOutTableA) + 1027,
                           std::begin(data->m_abOutTableA) + 3));
}

TEST_F(ConnectSim, RefusedOrFailedReadBackChangesNothing)
{
    auto reader = MakeStore();
    conditions::Fill(*reader);
    reader->RebuildConditionImages();
    CopyAppliedToPending(*reader);
    const conditions::SSnapshot before = conditions::Take(*reader);

    struct Case
    {
        const char* name;
        uint8_t level;
        std::function<void()> arrange;
        uint32_t state;
    } cases[] = {
        {"settings block refused", FWLEVEL_EXTENDED,
         [&] { analyser.setRefused(sim::op::READ_SETTINGS_BLOCK); }, AST_SETTINGS_REFUSED},
        {"settings block garbled", FWLEVEL_FULL,
         [&] { analyser.injectFault(sim::Fault::BadChecksum, -1, sim::op::READ_SETTINGS_BLOCK); },
         AST_SETTINGS_REFUSED},
        {"old trigger conditions refused", FWLEVEL_BASIC,
         [&] { analyser.setRefused(sim::op::READ_TRIGGER_CONDITIONS); }, AST_SETTINGS_REFUSED},
        {"old record filter refused", FWLEVEL_BASIC,
         [&] { analyser.setRefused(sim::op::READ_RECORD_FILTER); }, AST_SETTINGS_REFUSED},
        {"old trigger conditions garbled", FWLEVEL_BASIC,
         [&] { analyser.injectFault(sim::Fault::BadChecksum, -1, sim::op::READ_TRIGGER_CONDITIONS); },
         AST_SETTINGS_REFUSED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(analyser.waitForHandled(analyser.requestCount(), 2s));
        analyser.clearFaults();
        analyser.withModel([](sim::Model& m) { m.refused.clear(); });
        c.arrange();
        reader->m_bTraceSettingsRead = 1;
        reader->m_nFirmwareLevel = c.level;
        reader->ReadTraceSettings();
        EXPECT_EQ(reader->m_nAnalyserState.load(), c.state);
        EXPECT_EQ(reader->m_bTraceSettingsRead, 0u);
        EXPECT_TRUE(conditions::Take(*reader) == before);
    }

    // The driver is left clean: a status request right after works.
    ASSERT_TRUE(analyser.waitForHandled(analyser.requestCount(), 2s));
    analyser.clearFaults();
    analyser.withModel([](sim::Model& m) { m.refused.clear(); });
    EXPECT_TRUE(reader->ConnectAnalyser());
    EXPECT_EQ(reader->m_nAnalyserState.load(), AST_STATISTICS);
}

TEST_F(ConnectSim, OldFormatReadBackAfterAnUnansweredTriggerRead)
{
    // The trigger conditions go unanswered until the retry limit abandons
    // them; the record filter read that follows must start afresh.
    analyser.injectFault(sim::Fault::Silence, -1, sim::op::READ_TRIGGER_CONDITIONS);
    auto reader = MakeStore();
    conditions::Fill(*reader);
    reader->RebuildConditionImages();
    const conditions::SSnapshot before = conditions::Take(*reader);
    reader->m_nFirmwareLevel = FWLEVEL_BASIC;
    reader->ReadTraceSettings();
    EXPECT_EQ(reader->m_nAnalyserState.load(), AST_NO_ANSWER);
    EXPECT_EQ(reader->m_bTraceSettingsRead, 0u);
    EXPECT_TRUE(conditions::Take(*reader) == before);
    bool bFilterAnswered = false;
    for (const sim::Request& r : analyser.requests())
        if (r.opcode == sim::op::READ_RECORD_FILTER)
            bFilterAnswered = r.answered;
    EXPECT_TRUE(bFilterAnswered);
    EXPECT_EQ(reader->m_abOldOutputReply[0], sim::op::READ_RECORD_FILTER) << "a whole answer frame was read";
}

// ------------------------------------------------- extended statistics flush

TEST_F(ConnectSim, FlushReadsBothCountsWithRequestByteOne)
{
    data->m_nFirmwareLevel = FWLEVEL_EXTENDED;
    data->m_nStatReadParam = 7;
    // Many in a row each complete: every good answer resets the retry count.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(data->FlushExtendedStatistics()) << i;
    EXPECT_EQ(data->m_nStatReadParam, 7);
    const std::vector<sim::Request> log = analyser.requests();
    ASSERT_EQ(log.size(), 12u);
    for (std::size_t i = 0; i < log.size(); ++i)
    {
        EXPECT_EQ(log[i].opcode,
                  i % 2 == 0 ? sim::op::READ_STATISTICS_EXT : sim::op::READ_CONSECUTIVE_ERRORS);
        EXPECT_EQ(log[i].payload, std::vector<uint8_t>{1});
        EXPECT_TRUE(log[i].answered);
    }

    analyser.clearLog();
    data->m_nFirmwareLevel = FWLEVEL_BASIC;
    EXPECT_FALSE(data->FlushExtendedStatistics());
    EXPECT_EQ(analyser.requestCount(), 0u);
}

TEST_F(ConnectSim, FailedFlushRestoresTheRequestByteAndLeavesTheDriverClean)
{
    data->m_nFirmwareLevel = FWLEVEL_FULL;
    data->m_nStatReadParam = 3;
    analyser.injectFault(sim::Fault::BadChecksum, -1, sim::op::READ_CONSECUTIVE_ERRORS);
    EXPECT_FALSE(data->FlushExtendedStatistics());
    EXPECT_EQ(data->m_nStatReadParam, 3);
    EXPECT_EQ(DevStatReadParam(), 3);

    analyser.clearFaults();
    EXPECT_TRUE(data->FlushExtendedStatistics());
}
} // namespace
