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
            m.traceStateOnStart = sim::TRACE_WAIT_1;
            m.traceFrames.resize(5);
        });
    const Step steps[] = {
        {ACMD_START_STATISTICS, 1, 0, 255},
        {ACMD_START_IO_DATA, 0, 1, 255},
        {ACMD_START_TRACE, 0, 0, 1},
        {ACMD_STOP, 0, 0, 255},
    };
    uint8_t ack[5], status[16];
    for (const Step& s : steps)
    {
        SCOPED_TRACE(static_cast<int>(s.nCommand));
        ASSERT_EQ(Run(s.nCommand, ack, 10), DEV_DONE);
        ASSERT_EQ(Run(ACMD_GET_STATUS, status, 15), DEV_DONE);
        EXPECT_EQ(status[3], s.statistics);
        EXPECT_EQ(status[6], s.ioData);
        EXPECT_EQ(status[7], s.traceState);
        EXPECT_EQ(U32(status + 9), 5u);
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
} // namespace
