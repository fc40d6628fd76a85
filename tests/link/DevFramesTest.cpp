// Request frames of the command table, built alone and as they reach the analyser.
#include "link/LinkTestSupport.h"

#include <algorithm>
#include <vector>

using namespace linktest;

namespace
{
// The buffer is cut to the length DevBuildRequest returns, so a command for which it builds
// nothing (length 0) yields an empty vector.
std::vector<uint8_t> Build(uint8_t nCommand, uint8_t nMode = 0, uint8_t nChunk = 0, uint32_t nStart = 0)
{
    std::vector<uint8_t> frame(DEV_MAX_REQUEST, 0xEE);
    const uint32_t n = DevBuildRequest(nCommand, nChunk, nStart, frame.data(), nMode);
    frame.resize(n);
    return frame;
}

TEST(DevFrames, RequestsTheDriverMakesWhole)
{
    DevResetForTests();
    // The 0x01 payload byte expected in the 0xC0 and 0xC1 rows matches this value.
    DevSetStatReadParam(1);
    struct Case
    {
        uint8_t nCommand;
        uint8_t nMode;
        uint8_t nChunk;
        uint32_t nStart;
        // Layout: opcode, payload length in two bytes with the low byte first, payload, checksum.
        // An empty list expects a returned length of 0.
        std::vector<uint8_t> bytes;
    };
    // In the ACMD_READ_FRAMES row, start 510 is 0x01FE and goes out as FE 01 00 00, followed by
    // the count 90 (0x5A). The bytes F7+05+FE+01+5A add up to 0x255, which leaves checksum 0x55.
    const Case cases[] = {
        {ACMD_GET_STATUS, 0, 0, 0, {0xF5, 0x00, 0x00, 0xF5}},
        {ACMD_READ_SLAVE_CONFIG, 0, 0, 0, {0xF0, 0x01, 0x00, 0x00, 0xF1}},
        {ACMD_GET_IDENTITY, 0, 0, 0, {0xF6, 0x00, 0x00, 0xF6}},
        {ACMD_READ_SETTINGS_BLOCK, 0, 0, 0, {0xDE, 0x00, 0x00, 0xDE}},
        {ACMD_START_TRACE, AMODE_TRACE, 0, 0, {0xF8, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFE}},
        {ACMD_START_IO_DATA, AMODE_IO_DATA, 0, 0, {0xF8, 0x04, 0x00, 0x08, 0x00, 0x00, 0x00, 0x04}},
        {ACMD_READ_FRAMES, 0, 90, 510, {0xF7, 0x05, 0x00, 0xFE, 0x01, 0x00, 0x00, 0x5A, 0x55}},
        {ACMD_READ_STATISTICS_EXT, 0, 0, 0, {0xC0, 0x01, 0x00, 0x01, 0xC2}},
        {ACMD_READ_CONSECUTIVE_ERRORS, 0, 0, 0, {0xC1, 0x01, 0x00, 0x01, 0xC3}},
        {ACMD_RESET_DRIVER, 0, 0, 0, {}},
        {ACMD_CLOSE_PORT, 0, 0, 0, {}},
        {8, 0, 0, 0, {}}, // not assigned
    };
    for (const Case& c : cases)
    {
        // Without the cast, gtest would print the uint8_t as a character.
        SCOPED_TRACE(static_cast<int>(c.nCommand));
        EXPECT_EQ(Build(c.nCommand, c.nMode, c.nChunk, c.nStart), c.bytes);
    }
}

TEST(DevFrames, TriggerRequestsCarryTheFrameLimitAndFramesBeforeTrigger)
{
    DevResetForTests();
    DevSetFramesBeforeTrigger(5);
    // Four different bytes make a wrong byte order visible. The source outlives this test, so
    // DevResetForTests must drop it before the test below that expects its own 1000 to be sent.
    DevSetFramesBeforeTriggerSource([]() -> uint32_t { return 0x01020304; }); // the source wins
    struct Case
    {
        uint8_t nCommand;
        uint32_t nFrameLen;
        uint32_t nAt; // payload offset of the frame limit
    };
    // The replaced fields are the last 8 payload bytes: 126 - 4 = 122 = 114 + 8, and 1059 - 4 =
    // 1055 = 1047 + 8.
    for (const Case& c :
         {Case{ACMD_WRITE_TRIGGER_CONDITIONS, 126, 114}, Case{ACMD_WRITE_TRIGGER_TABLE_B, 1059, 1047}})
    {
        SCOPED_TRACE(static_cast<int>(c.nCommand));
        std::vector<uint8_t> frame(DEV_MAX_REQUEST, 0xAA);
        ASSERT_EQ(DevBuildRequest(c.nCommand, 0, 0, frame.data(), 0), c.nFrameLen);
        // The 3 skips the opcode and the two length bytes.
        const std::vector<uint8_t> replaced(frame.begin() + 3 + c.nAt, frame.begin() + 3 + c.nAt + 8);
        // First the limit 0x0003E800 (256000), then the value from the source, both with the low
        // byte first.
        EXPECT_EQ(replaced, (std::vector<uint8_t>{0x00, 0xE8, 0x03, 0x00, 0x04, 0x03, 0x02, 0x01}));
        EXPECT_EQ(frame[3 + c.nAt - 1], 0xAA);
        EXPECT_EQ(frame[1] | frame[2] << 8, static_cast<int>(c.nFrameLen - 4));
        EXPECT_EQ(frame[c.nFrameLen - 1], FrameChecksum(frame.data(), c.nFrameLen));
        // A frame that fills the whole buffer has no byte behind it to look at.
        if (c.nFrameLen < DEV_MAX_REQUEST)
        {
            EXPECT_EQ(frame[c.nFrameLen], 0xAA) << "nothing written past the frame";
        }
    }
}

TEST(DevFrames, ChecksumIsTheSumOfAllButTheLastByte)
{
    const uint8_t f[] = {0xFF, 0x02, 0x7F, 0x99};
    // FF + 02 + 7F is 0x180, of which the low byte stays; 0x99 sits in the checksum's own place
    // and isn't counted.
    EXPECT_EQ(FrameChecksum(f, 4), 0x80);
    EXPECT_EQ(FrameChecksum(f, 2), 0xFF);
    EXPECT_EQ(FrameChecksum(f, 1), 0x00);
    // Length 0 has no last byte to leave out, so the length must not wrap below zero here.
    EXPECT_EQ(FrameChecksum(f, 0), 0x00);
}

// gtest doesn't allow TEST and TEST_F in one suite, so the tests that need the fixture's simulated
// analyser get a suite name of their own.
class DevFramesOnTheLine : public LinkTest
{
};

TEST_F(DevFramesOnTheLine, TriggerConditionsGoOutWithTheReplacedBytesWhateverTheCallerHeld)
{
    DevSetFramesBeforeTrigger(1000);
    uint8_t payload[122];
    std::fill(std::begin(payload), std::end(payload), 0x5C);
    // The same array supplies the payload and receives the answer, so what was sent has to be
    // checked in the analyser's log.
    const auto results = RunToEnd(ACMD_WRITE_TRIGGER_CONDITIONS, payload, 122);
    EXPECT_EQ(results, (std::vector<uint8_t>{DEV_PENDING, DEV_DONE}));

    ASSERT_EQ(analyser.requestCount(), 1u);
    const sim::Request r = analyser.requests()[0];
    EXPECT_EQ(r.opcode, 0xF3);
    EXPECT_TRUE(r.checksumOk) << "the checksum covers the replaced bytes";
    ASSERT_EQ(r.payload.size(), 122u);
    EXPECT_EQ(std::vector<uint8_t>(r.payload.begin() + 114, r.payload.end()),
              (std::vector<uint8_t>{0x00, 0xE8, 0x03, 0x00, 0xE8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(std::count(r.payload.begin(), r.payload.begin() + 114, 0x5C), 114);
    // The caller's buffer took the 5-byte acknowledgement.
    EXPECT_EQ(payload[0], 0xF3);
    EXPECT_EQ(payload[1] | payload[2] << 8, 1);
}

TEST_F(DevFramesOnTheLine, SixHundredFramesComeInThreeChunksOneBehindTheOther)
{
    std::vector<std::array<uint8_t, 4>> frames(600);
    // Each word carries its own index in its first two bytes, so a chunk's first word shows where
    // it was read from.
    for (unsigned i = 0; i < frames.size(); ++i)
        frames[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0x5A, 0xA5};
    analyser.setTraceFrames(frames);

    std::vector<uint8_t> buf(1030 * 1025, 0xEE);
    std::vector<uint8_t> results;
    std::vector<std::pair<uint32_t, uint32_t>> progress; // read count, chunk start after each call
    // The loop is written out because RunToEnd can't sample the counters between calls. The cap of
    // 10 turns a driver that never finishes into a failure instead of a hang.
    do
    {
        results.push_back(DevExecute(ACMD_READ_FRAMES, buf.data(), 600, BAUD, 1, buf.size()));
        progress.emplace_back(DevGetReadCount(), DevGetReadStart());
    } while (results.back() == DEV_PENDING && results.size() < 10);
    EXPECT_EQ(results, (std::vector<uint8_t>{DEV_PENDING, DEV_PENDING, DEV_PENDING, DEV_DONE}))
        << "one call per chunk plus one";
    // The first call only sends a request. Each later pending call has taken in one chunk and
    // asked for the next, so count and start move together.
    const std::vector<std::pair<uint32_t, uint32_t>> expectedProgress = {
        {0, 0}, {255, 255}, {510, 510}, {0, 510}};
    EXPECT_EQ(progress, expectedProgress) << "the finished exchange leaves the count for the next one at 0";

    const auto requests = analyser.requests();
    ASSERT_EQ(requests.size(), 3u);
    // Start and count of each request: 600 = 255 + 255 + 90.
    const uint32_t expected[3][2] = {{0, 255}, {255, 255}, {510, 90}};
    for (int k = 0; k < 3; ++k)
    {
        const auto& p = requests[k].payload;
        ASSERT_EQ(p.size(), 5u);
        EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24, static_cast<int>(expected[k][0]));
        EXPECT_EQ(p[4], expected[k][1]);
    }
    // 1025 + 1025 + 365 bytes, each chunk a whole frame with its words from byte 4.
    const std::size_t chunkAt[3] = {0, 1025, 2050};
    // Four bytes before the words and a checksum after them: 255 * 4 + 5 = 1025 and 90 * 4 + 5 =
    // 365.
    const std::size_t chunkLen[3] = {1025, 1025, 365};
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const uint8_t* c = buf.data() + chunkAt[k];
        EXPECT_EQ(c[0], 0xF7);
        EXPECT_EQ(c[1] | c[2] << 8, static_cast<int>(chunkLen[k] - 4));
        EXPECT_EQ(c[chunkLen[k] - 1], FrameChecksum(c, static_cast<uint32_t>(chunkLen[k])));
        const unsigned first = static_cast<unsigned>(expected[k][0]);
        EXPECT_EQ(c[4], static_cast<uint8_t>(first));
        EXPECT_EQ(c[5], static_cast<uint8_t>(first >> 8));
    }
    // Word 89 of the third chunk is frame 510 + 89 = 599.
    EXPECT_EQ(buf[2050 + 4 + 89 * 4], static_cast<uint8_t>(599)) << "the last word";
    EXPECT_EQ(buf[2415], 0xEE) << "nothing behind the last chunk";
}

TEST_F(DevFramesOnTheLine, AbandonedDownloadLeavesTheNextOneAtTheStartOfTheBuffer)
{
    analyser.setTraceFrames(std::vector<std::array<uint8_t, 4>>(600, {9, 9, 9, 9}));
    std::vector<uint8_t> buf(4 * 1025, 0xEE);
    EXPECT_EQ(DevExecute(ACMD_READ_FRAMES, buf.data(), 600, BAUD, 1, buf.size()), DEV_PENDING);
    EXPECT_EQ(DevExecute(ACMD_READ_FRAMES, buf.data(), 600, BAUD, 1, buf.size()), DEV_PENDING);
    ASSERT_EQ(DevGetReadCount(), 255u);
    // Drops the count of 255; if it survived, the next download would not begin at frame 0 and the
    // start of the buffer.
    DevResetAndPurge();

    // Clears the first chunk already received, which also begins with 0xF7 and could hide an
    // answer stored further back.
    std::fill(buf.begin(), buf.end(), 0xEE);
    EXPECT_EQ(RunToEnd(ACMD_READ_FRAMES, buf, 10).back(), DEV_DONE);
    const auto last = analyser.requests().back().payload;
    EXPECT_EQ(last, (std::vector<uint8_t>{0, 0, 0, 0, 10}));
    EXPECT_EQ(buf[0], 0xF7);
    // Ten words make a frame of 10 * 4 + 5 = 45 bytes, with the checksum at index 44.
    EXPECT_EQ(buf[44], FrameChecksum(buf.data(), 45));
    EXPECT_EQ(buf[45], 0xEE);
}

TEST_F(DevFramesOnTheLine, ModeCommandsSendTheirModeByteAndTheDriverKeepsIt)
{
    const struct
    {
        uint8_t nCommand;
        uint8_t nMode;
    } cases[] = {{ACMD_START_TRACE, AMODE_TRACE},
                 {ACMD_START_STATISTICS, AMODE_STATISTICS},
                 {ACMD_START_IO_DATA, AMODE_IO_DATA},
                 {ACMD_STOP, AMODE_STOP}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.nCommand));
        uint8_t ack[5] = {};
        // The log would otherwise still hold the previous command's request and break the count of
        // 1.
        analyser.clearLog();
        EXPECT_EQ(RunToEnd(c.nCommand, ack, 10).back(), DEV_DONE);
        ASSERT_EQ(analyser.requestCount(), 1u);
        // F8 + 04 is 0xFC; adding the mode may wrap, as mode 8 does to 0x04.
        EXPECT_EQ(analyser.requests()[0].frame, (std::vector<uint8_t>{0xF8, 0x04, 0x00, c.nMode, 0, 0, 0,
                                                                      static_cast<uint8_t>(0xFC + c.nMode)}));
        // DevExecute is given no mode, so the driver has to derive it from the command.
        EXPECT_EQ(DevGetMode(), c.nMode);
        EXPECT_EQ(analyser.model().lastMode, c.nMode);
    }
}
} // namespace
