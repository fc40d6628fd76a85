// The simulated analyser's answers as the program's driver receives them:
// later tests rely on these layouts.
#include "link/LinkTestSupport.h"

#include <atomic>
#include <vector>

using namespace linktest;

namespace
{
class AnalyserSimTest : public LinkTest
{
  protected:
    template <class Buffer> uint8_t Run(uint8_t nCommand, Buffer& buf, uint32_t nLen)
    {
        return RunToEnd(nCommand, buf, nLen).back();
    }

    uint32_t U32(const uint8_t* p)
    {
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
};

TEST_F(AnalyserSimTest, IdentityBlockHasTheFieldsAtTheirOffsets)
{
    sim::Identity id;
    id.name = "Korvane";
    id.year = "2004";
    id.month = "11";
    id.day = "05";
    id.version = "1.07";
    id.number = 70000;
    id.features = "BASIC";
    analyser.setIdentity(id);
    uint8_t a[48];
    ASSERT_EQ(Run(ACMD_GET_IDENTITY, a, 10), DEV_DONE);
    EXPECT_EQ(std::string(a + 3, a + 19), "Korvane         ");
    EXPECT_EQ(std::string(a + 19, a + 27), "20041105");
    EXPECT_EQ(std::string(a + 27, a + 31), "1.07");
    EXPECT_EQ(U32(a + 31), 70000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a + 35)), "BASIC");
}

TEST_F(AnalyserSimTest, StatusFollowsTheModeCommands)
{
    struct Step
    {
        uint8_t nCommand;
        uint8_t statistics, ioData, traceState;
    };
    analyser.withModel(
        [](sim::Model& m)
        {
            m.triggerLevels = 0x01;
            m.recording.pollsPerLevel = 100;
            m.traceFrames.resize(5);
        });
    const Step steps[] = {
        {ACMD_START_STATISTICS, 1, 0, 255},
        {ACMD_START_IO_DATA, 0, 1, 255},
        {ACMD_START_TRACE, 0, 0, 1},
        {ACMD_STOP, 0, 0, 255},
    };
    uint32_t anCount[] = {5, 5, 0, 0}; // a start clears what was recorded
    uint8_t ack[5], status[16];
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& s = steps[i];
        SCOPED_TRACE(static_cast<int>(s.nCommand));
        ASSERT_EQ(Run(s.nCommand, ack, 10), DEV_DONE);
        ASSERT_EQ(Run(ACMD_GET_STATUS, status, 15), DEV_DONE);
        EXPECT_EQ(status[3], s.statistics);
        EXPECT_EQ(status[6], s.ioData);
        EXPECT_EQ(status[7], s.traceState);
        EXPECT_EQ(U32(status + 9), anCount[i]);
    }
}

TEST_F(AnalyserSimTest, SettingsAreReadBackAsWrittenOrRefused)
{
    DevSetFramesBeforeTrigger(300);
    uint8_t trigger[126] = {};
    for (int i = 0; i < 122; ++i)
        trigger[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(Run(ACMD_WRITE_TRIGGER_CONDITIONS, trigger, 122), DEV_DONE);
    uint8_t back[126] = {};
    ASSERT_EQ(Run(ACMD_READ_TRIGGER_CONDITIONS, back, 122), DEV_DONE);
    EXPECT_EQ(back[3 + 10], 10);
    EXPECT_EQ(U32(back + 3 + 114), 256000u);
    EXPECT_EQ(U32(back + 3 + 118), 300u);

    std::vector<uint8_t> block(266, 0);
    block[3 + 1] = 2;
    block[3 + 2] = 0xAB;
    block[3 + 167] = 0x10; // trigger point
    ASSERT_EQ(Run(ACMD_WRITE_SETTINGS_BLOCK, block, 260), DEV_DONE);
    std::vector<uint8_t> read(266, 0);
    ASSERT_EQ(Run(ACMD_READ_SETTINGS_BLOCK, read, 260), DEV_DONE);
    EXPECT_EQ(read[0], 0xDE);
    EXPECT_EQ(read[1] | read[2] << 8, 252);
    EXPECT_EQ(read[5], 0xAB);
    EXPECT_EQ(U32(read.data() + 166), 256000u) << "the analyser's frame limit";
    EXPECT_EQ(U32(read.data() + 170), 0x10u);

    analyser.setRefused(sim::op::READ_SETTINGS_BLOCK);
    ASSERT_EQ(Run(ACMD_READ_SETTINGS_BLOCK, read, 260), DEV_DONE);
    EXPECT_EQ(read[0], 0) << "a refusal is an answer with opcode byte 0";
}

TEST_F(AnalyserSimTest, PayloadsAndHooksShapeTheAnswers)
{
    analyser.setPayload(sim::op::READ_DIGITAL_DATA, {1, 2, 3});
    uint8_t data[67];
    ASSERT_EQ(Run(ACMD_READ_DIGITAL_DATA, data, 10), DEV_DONE);
    EXPECT_EQ(data[3], 1);
    EXPECT_EQ(data[5], 3);
    EXPECT_EQ(data[6], 0) << "filled with zeros to its length";

    std::atomic<int> calls{0}; // the hook runs on the analyser's thread
    analyser.setAnswerHook(
        sim::op::GET_STATUS,
        [&calls](const sim::Request& r, sim::Model& m) -> std::optional<std::vector<uint8_t>>
        {
            if (++calls == 1)
                return std::nullopt; // the first one stays unanswered
            auto p = sim::AnalyserSim::DefaultAnswer(r, m);
            (*p)[4] = 7;
            return p;
        });
    uint8_t status[16];
    analyser.clearLog();
    EXPECT_EQ(DevExecute(ACMD_GET_STATUS, status, 15, BAUD, 1), DEV_PENDING);
    ASSERT_TRUE(analyser.waitForHandled(1, milliseconds(2000)));
    EXPECT_FALSE(analyser.requests()[0].answered);
    DevResetAndPurge();
    EXPECT_EQ(RunToEnd(ACMD_GET_STATUS, status, 15).back(), DEV_DONE);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(status[7], 7);
}

TEST_F(AnalyserSimTest, GarbledRequestsAreLoggedButNotAnswered)
{
    int slot = -1;
    ASSERT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_OK);
    const uint8_t bad[] = {0xF5, 0x00, 0x00, 0xF4};     // wrong checksum
    const uint8_t unknown[] = {0x10, 0x00, 0x00, 0x10}; // no such opcode
    ASSERT_EQ(ComWrite(slot, bad, 4), COM_OK);
    ASSERT_EQ(ComWrite(slot, unknown, 4), COM_OK);
    ASSERT_TRUE(analyser.waitForHandled(2, milliseconds(2000)));
    const auto log = analyser.requests();
    EXPECT_FALSE(log[0].checksumOk);
    EXPECT_TRUE(log[1].checksumOk);
    EXPECT_EQ(analyser.answerCount(), 0u);
}

// A recording as the analyser plays it: the waiting states of the enabled
// trigger levels, then a count that grows per status answer up to the limit.
TEST_F(AnalyserSimTest, RecordingWaitsForTheEnabledLevelsThenCountsToItsLimit)
{
    struct Case
    {
        uint8_t nEnables; // level bits of the settings block written
        std::vector<uint8_t> states;
    };
    const Case cases[] = {
        {0x07, {1, 1, 2, 2, 3, 3, 0, 0, 255, 255}},
        {0x05, {1, 1, 3, 3, 0, 0, 255, 255}}, // level 2 off: no wait for it
        {0x00, {0, 0, 255, 255}},             // no level: records at once
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.nEnables));
        analyser.withModel(
            [](sim::Model& m)
            {
                m.recording.pollsPerLevel = 2;
                m.recording.framesPerPoll = 300;
                m.recording.limit = 900;
            });
        std::vector<uint8_t> block(266, 0);
        block[3 + 1] = 2;
        block[3 + 171] = c.nEnables;
        ASSERT_EQ(Run(ACMD_WRITE_SETTINGS_BLOCK, block, 260), DEV_DONE);
        uint8_t ack[5], status[16];
        ASSERT_EQ(Run(ACMD_START_TRACE, ack, 10), DEV_DONE);
        EXPECT_EQ(ack[0], 0xF8);
        std::vector<uint8_t> states;
        std::vector<uint32_t> counts;
        for (std::size_t i = 0; i < c.states.size(); ++i)
        {
            ASSERT_EQ(Run(ACMD_GET_STATUS, status, 15), DEV_DONE);
            states.push_back(status[7]);
            counts.push_back(U32(status + 9));
        }
        EXPECT_EQ(states, c.states);
        // Nothing while waiting; 300 more a poll while tracing, up to the
        // limit, which ends the recording and keeps the count.
        const std::size_t nWait = c.states.size() - 4;
        std::vector<uint32_t> expected(nWait, 0);
        for (uint32_t n : {300u, 600u, 900u, 900u})
            expected.push_back(n);
        EXPECT_EQ(counts, expected);
    }
}

TEST_F(AnalyserSimTest, AStopKeepsTheFramesThatChunkedReadsDeliver)
{
    analyser.withModel(
        [](sim::Model& m)
        {
            m.triggerLevels = 0;
            m.recording.framesPerPoll = 600;
        });
    uint8_t ack[5], status[16];
    ASSERT_EQ(Run(ACMD_START_TRACE, ack, 10), DEV_DONE);
    ASSERT_EQ(Run(ACMD_GET_STATUS, status, 15), DEV_DONE);
    ASSERT_EQ(Run(ACMD_STOP, ack, 10), DEV_DONE);
    ASSERT_EQ(Run(ACMD_GET_STATUS, status, 15), DEV_DONE);
    EXPECT_EQ(status[7], 255);
    EXPECT_EQ(U32(status + 9), 600u);

    std::vector<uint8_t> chunks(3 * 1025, 0);
    analyser.clearLog();
    ASSERT_EQ(Run(ACMD_READ_FRAMES, chunks, 600), DEV_DONE);
    const auto log = analyser.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].payload, (std::vector<uint8_t>{0xFE, 0x01, 0, 0, 90}));
    const auto bus = sim::BusFrames(600);
    // Word 599 is the last of the third chunk (start 510).
    const uint8_t* w = chunks.data() + 2 * 1025 + 4 + 4 * 89;
    EXPECT_EQ(std::vector<uint8_t>(w, w + 4), std::vector<uint8_t>(bus[599].begin(), bus[599].end()));
}

TEST_F(AnalyserSimTest, ARefusedStartStartsNothingAndAReportedStateOverridesTheModel)
{
    analyser.withModel([](sim::Model& m) { m.recording.refuseStart = true; });
    uint8_t ack[5], status[16];
    ASSERT_EQ(Run(ACMD_START_TRACE, ack, 10), DEV_DONE);
    EXPECT_EQ(ack[0], 0) << "refused: opcode byte 0";
    ASSERT_EQ(Run(ACMD_GET_STATUS, status, 15), DEV_DONE);
    EXPECT_EQ(status[7], 255);
    analyser.withModel(
        [](sim::Model& m)
        {
            m.recording.refuseStart = false;
            m.reportedTraceState = 7;
        });
    ASSERT_EQ(Run(ACMD_START_TRACE, ack, 10), DEV_DONE);
    EXPECT_EQ(ack[0], 0xF8);
    ASSERT_EQ(Run(ACMD_GET_STATUS, status, 15), DEV_DONE);
    EXPECT_EQ(status[7], 7);
    EXPECT_TRUE(analyser.model().recordingActive);
}

TEST_F(AnalyserSimTest, LineSpeedPacesTheAnswersAsTheWireWould)
{
    analyser.setTraceFrames(sim::BusFrames(255 * 4));
    analyser.setLineSpeed(115200);
    std::vector<uint8_t> chunks(4 * 1025, 0);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(ACMD_READ_FRAMES, chunks, 255 * 4), DEV_DONE);
    const auto ms = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // 4100 answer bytes at 11,520 bytes a second: 356 ms on the wire.
    EXPECT_GE(ms, 350);
}
} // namespace
