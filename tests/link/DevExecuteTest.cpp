// The protocol driver against the simulated analyser, through the real serial layer.
#include "link/LinkTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace linktest;

namespace
{
using Clock = std::chrono::steady_clock;

struct Box
{
    std::string text;
    std::string caption;
    unsigned flags;
};
std::vector<Box> g_boxes;
std::function<void()> g_whileBoxShows; // what the timers do under the modal box

int RecordBox(const char* text, const char* caption, unsigned flags)
{
    g_boxes.push_back({text, caption, flags});
    if (g_whileBoxShows)
        g_whileBoxShows();
    return 1;
}

class DevExecuteTest : public LinkTest
{
  protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        g_boxes.clear();
        g_whileBoxShows = nullptr;
        DevSetMessageHandler(RecordBox);
        DevSetOpenErrorCaption("COM Port open");
        DevSetCloseErrorCaption("COM Port close");
        DevSetPortErrorText("Unable to open this COM Port");
    }
    void TearDown() override
    {
        g_whileBoxShows = nullptr;
        LinkTest::TearDown();
    }

    uint8_t Status(uint8_t nPort = 1) { return DevExecute(ACMD_GET_STATUS, m_abStatus, 15, BAUD, nPort); }

    uint8_t m_abStatus[16] = {};
};

TEST_F(DevExecuteTest, EveryCommandIsAnsweredInTwoCallsWithItsFrameLengths)
{
    struct Row
    {
        uint8_t nCommand;
        uint32_t nLen;
        uint8_t nOpcode;
        std::size_t nRequest;
        std::size_t nAnswer;
    };
    const Row rows[] = {
        {ACMD_READ_SLAVE_CONFIG, 10, 0xF0, 5, 194},
        {ACMD_READ_STATISTICS, 20, 0xF1, 4, 527},
        {ACMD_READ_DIGITAL_DATA, 10, 0xF2, 4, 67},
        {ACMD_WRITE_TRIGGER_CONDITIONS, 122, 0xF3, 126, 5},
        {ACMD_WRITE_RECORD_FILTER, 18, 0xF4, 22, 5},
        {ACMD_GET_STATUS, 15, 0xF5, 4, 16},
        {ACMD_GET_IDENTITY, 10, 0xF6, 4, 48},
        {ACMD_READ_FRAMES, 10, 0xF7, 9, 45},
        {ACMD_START_TRACE, 10, 0xF8, 8, 5},
        {ACMD_START_STATISTICS, 10, 0xF8, 8, 5},
        {ACMD_STOP, 10, 0xF8, 8, 5},
        {ACMD_READ_TRIGGER_CONDITIONS, 122, 0xFB, 4, 126},
        {ACMD_READ_RECORD_FILTER, 18, 0xFC, 4, 22},
        {ACMD_READ_ANALOG_DATA, 291, 0xD0, 4, 291},
        {ACMD_WRITE_SETTINGS_BLOCK, 260, 0xDD, 260, 5},
        {ACMD_READ_SETTINGS_BLOCK, 260, 0xDE, 4, 256},
        {ACMD_WRITE_TRIGGER_TABLE_A, 1028, 0xD3, 1028, 5},
        {ACMD_WRITE_TRIGGER_TABLE_B, 1059, 0xD4, 1059, 5},
        {ACMD_WRITE_OUTPUT_TABLE_A, 1028, 0xD5, 1028, 5},
        {ACMD_WRITE_OUTPUT_TABLE_B, 1051, 0xD6, 1051, 5},
        {ACMD_WRITE_FILTER_TABLE_A, 1028, 0xD1, 1028, 5},
        {ACMD_WRITE_FILTER_TABLE_B, 1046, 0xD2, 1046, 5},
        {ACMD_START_IO_DATA, 10, 0xF8, 8, 5},
        {ACMD_READ_STATISTICS_EXT, 1027, 0xC0, 5, 1031},
        {ACMD_READ_CONSECUTIVE_ERRORS, 756, 0xC1, 5, 760},
        {ACMD_READ_SAFETY_DATA, 36, 0xC2, 4, 36},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(static_cast<int>(row.nCommand));
        analyser.clearLog();
        DevClearAnswered();
        std::vector<uint8_t> buf(2048, 0x33);
        EXPECT_EQ(RunToEnd(row.nCommand, buf, row.nLen), (std::vector<uint8_t>{DEV_PENDING, DEV_DONE}));
        EXPECT_TRUE(DevGetAnswered());
        ASSERT_EQ(analyser.requestCount(), 1u);
        const sim::Request r = analyser.requests()[0];
        EXPECT_EQ(r.opcode, row.nOpcode);
        EXPECT_EQ(r.frame.size(), row.nRequest);
        EXPECT_TRUE(r.checksumOk);
        EXPECT_EQ(r.answer.size(), row.nAnswer);
        // Image commands hold the frame as sent, the others the answer.
        const std::vector<uint8_t>& inBuffer = row.nRequest > 200 ? r.frame : r.answer;
        EXPECT_TRUE(std::equal(inBuffer.begin(), inBuffer.end(), buf.begin()));
        EXPECT_EQ(buf[inBuffer.size()], 0x33) << "nothing past the frame";
    }
}

TEST_F(DevExecuteTest, GoodExchangeSendsOnTheFirstCallAndReadsOnTheSecond)
{
    analyser.withModel(
        [](sim::Model& m)
        {
            m.traceState = 2;
            m.recordedFrames = 0x00012345;
        });
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_TRUE(analyser.waitForHandled(1, milliseconds(2000)));
    EXPECT_EQ(Status(), DEV_DONE);
    EXPECT_EQ(m_abStatus[0], 0xF5);
    EXPECT_EQ(m_abStatus[7], 2);
    EXPECT_EQ(m_abStatus[9] | m_abStatus[10] << 8 | m_abStatus[11] << 16, 0x12345);
    EXPECT_EQ(m_abStatus[15], FrameChecksum(m_abStatus, 16));

    // The port stays open and the next exchange starts afresh.
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);
    EXPECT_EQ(analyser.requestCount(), 2u);
    EXPECT_EQ(ComGetHandle(0) != COM_INVALID_HANDLE, true);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(DevExecuteTest, AnswerWithAWrongOpcodeIsAccepted)
{
    analyser.injectFault(sim::Fault::WrongOpcode);
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);
    EXPECT_EQ(m_abStatus[0], 0xF4);
}

TEST_F(DevExecuteTest, SilentAnalyserIsGivenUpOnTheThirteenthCallAfterThreeSends)
{
    analyser.injectFault(sim::Fault::Silence);
    std::vector<uint8_t> results;
    for (int i = 0; i < 13; ++i)
        results.push_back(Status());
    std::vector<uint8_t> expected(12, DEV_PENDING);
    expected.push_back(DEV_NO_ANSWER);
    EXPECT_EQ(results, expected);
    EXPECT_EQ(analyser.requestCount(), 3u);
    // The step stays at the send: the next call sends again.
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_TRUE(analyser.waitForRequests(4, milliseconds(2000)));
}

TEST_F(DevExecuteTest, GarblingAnalyserGivesBadAnswerAfterFourAnswers)
{
    analyser.injectFault(sim::Fault::BadChecksum);
    std::vector<uint8_t> results;
    for (int i = 0; i < 5; ++i)
        results.push_back(Status());
    EXPECT_EQ(results,
              (std::vector<uint8_t>{DEV_PENDING, DEV_PENDING, DEV_PENDING, DEV_PENDING, DEV_BAD_ANSWER}));
    EXPECT_EQ(analyser.requestCount(), 4u);
    EXPECT_EQ(analyser.answerCount(), 4u);
    EXPECT_FALSE(DevGetAnswered());
}

TEST_F(DevExecuteTest, AnswerOneByteShortIsAFailedReadNotABadAnswer)
{
    analyser.injectFault(sim::Fault::ShortByOne, 1);
    EXPECT_EQ(Status(), DEV_PENDING);
    ASSERT_TRUE(analyser.waitForHandled(1, milliseconds(2000)));
    const auto t0 = Clock::now();
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_GE(Clock::now() - t0, milliseconds(500)) << "read until the gap time-out";
    EXPECT_EQ(analyser.requestCount(), 1u) << "a bad answer would have been resent at once";
}

TEST_F(DevExecuteTest, SlowAnswerIsPickedUpByTheNextReadWithoutAResend)
{
    analyser.injectFault(sim::Fault::Slow, 1, -1, milliseconds(700));
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_PENDING) << "first byte not there within 500 ms";
    EXPECT_EQ(Status(), DEV_DONE);
    EXPECT_EQ(analyser.requestCount(), 1u);
    EXPECT_EQ(m_abStatus[0], 0xF5);
}

TEST_F(DevExecuteTest, PortChangeClosesTheOldPortAndOpensTheNewOneOnTheSameCall)
{
    sim::AnalyserSim second;
    SetPort(2, second.path());
    EXPECT_EQ(Status(1), DEV_PENDING);
    ASSERT_TRUE(analyser.waitForRequests(1, milliseconds(2000)));

    EXPECT_EQ(Status(2), DEV_PENDING);
    EXPECT_TRUE(second.waitForRequests(1, milliseconds(2000))) << "the new port got the request";
    EXPECT_NE(ComGetHandle(0), COM_INVALID_HANDLE)
        << "old port closed before the new one took the lowest slot";
    EXPECT_EQ(ComGetHandle(1), COM_INVALID_HANDLE);
    EXPECT_EQ(Status(2), DEV_DONE);
    EXPECT_EQ(analyser.requestCount(), 1u) << "the old exchange was dropped";
    EXPECT_EQ(second.requestCount(), 1u);

    // A change of the baud rate alone starts over as well.
    EXPECT_EQ(DevExecute(ACMD_GET_STATUS, m_abStatus, 15, 57600, 2), DEV_PENDING);
    EXPECT_EQ(DevExecute(ACMD_GET_STATUS, m_abStatus, 15, 57600, 2), DEV_DONE);
    EXPECT_EQ(second.requestCount(), 2u);
}

TEST_F(DevExecuteTest, ResetsAbandonAnExchangeAndSendNothing)
{
    const std::function<void()> resets[] = {
        [] { EXPECT_EQ(DevExecute(ACMD_RESET_DRIVER, nullptr, 10, BAUD, 1, 0), DEV_DONE); },
        [] { DevResetAndPurge(); }};
    // Also before any port was opened: no box, nothing sent.
    SetPort(1, MissingDevice());
    EXPECT_EQ(DevExecute(ACMD_RESET_DRIVER, nullptr, 10, BAUD, 1, 0), DEV_DONE);
    EXPECT_TRUE(g_boxes.empty());
    SetPort(1, analyser.path());

    uint8_t identity[48] = {};
    for (const auto& reset : resets)
    {
        analyser.clearLog();
        EXPECT_EQ(Status(), DEV_PENDING);
        ASSERT_TRUE(analyser.waitForHandled(1, milliseconds(2000)));
        reset();
        EXPECT_EQ(analyser.requestCount(), 1u);
        // The next command starts with its own request, not the old answer.
        EXPECT_EQ(DevExecute(ACMD_GET_IDENTITY, identity, 10, BAUD, 1), DEV_PENDING);
        EXPECT_EQ(DevExecute(ACMD_GET_IDENTITY, identity, 10, BAUD, 1), DEV_DONE);
        ASSERT_EQ(analyser.requestCount(), 2u);
        EXPECT_EQ(analyser.requests()[1].opcode, 0xF6);
        EXPECT_EQ(identity[0], 0xF6);
    }
}

TEST_F(DevExecuteTest, ImageCommandsLeaveTheFrameAsSentInTheCallersBuffer)
{
    DevSetFramesBeforeTrigger(77);
    for (uint8_t cmd : {ACMD_WRITE_TRIGGER_TABLE_A, ACMD_WRITE_TRIGGER_TABLE_B, ACMD_WRITE_SETTINGS_BLOCK})
    {
        SCOPED_TRACE(static_cast<int>(cmd));
        const SDevCommand* row = DevFindCommand(cmd);
        const uint32_t n = row->nRequestLen;
        std::vector<uint8_t> image(n + 8, 0x11);
        image[0] = 0x99; // header and checksum positions are the driver's
        image[1] = image[2] = 0x77;
        image[n - 1] = 0x42;
        analyser.clearLog();
        EXPECT_EQ(RunToEnd(cmd, image, n).back(), DEV_DONE);
        ASSERT_EQ(analyser.requestCount(), 1u);
        const sim::Request r = analyser.requests()[0];
        EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + n), r.frame);
        EXPECT_EQ(image[0], row->nOpcode);
        EXPECT_EQ(image[1] | image[2] << 8, static_cast<int>(n - 4));
        EXPECT_EQ(image[n - 1], FrameChecksum(image.data(), n));
        EXPECT_EQ(image[n], 0x11);
    }
    EXPECT_EQ(analyser.model().tables.at(0xD4).at(1051), 77) << "frames before trigger in table B";
}

TEST_F(DevExecuteTest, ResendAfterAGarbledAcknowledgementSendsTheSameRequest)
{
    // The caller's bytes are what a resend is built from: a bad answer must
    // not have overwritten them.
    struct Row
    {
        uint8_t nCommand;
        uint32_t nLen;
        sim::Fault fault;
    };
    const Row rows[] = {{ACMD_WRITE_TRIGGER_CONDITIONS, 122, sim::Fault::BadChecksum},
                        {ACMD_WRITE_RECORD_FILTER, 18, sim::Fault::BadChecksum},
                        {ACMD_WRITE_TRIGGER_TABLE_A, 1028, sim::Fault::BadChecksum},
                        {ACMD_WRITE_SETTINGS_BLOCK, 260, sim::Fault::BadChecksum}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(static_cast<int>(row.nCommand));
        std::vector<uint8_t> buf(row.nLen);
        for (std::size_t i = 0; i < buf.size(); ++i)
            buf[i] = static_cast<uint8_t>(0x30 + i % 7);
        analyser.clearLog();
        analyser.clearFaults();
        analyser.injectFault(row.fault, 1);
        const auto results = RunToEnd(row.nCommand, buf, row.nLen);
        EXPECT_EQ(results.back(), DEV_DONE);
        ASSERT_EQ(analyser.requestCount(), 2u);
        const auto log = analyser.requests();
        EXPECT_EQ(log[1].frame, log[0].frame) << "the resend carries what the first send carried";
    }
}

TEST_F(DevExecuteTest, FailedAcknowledgementLeavesTheCallersPayloadAsItWas)
{
    analyser.injectFault(sim::Fault::BadChecksum);
    std::vector<uint8_t> payload(122, 0x5A);
    EXPECT_EQ(RunToEnd(ACMD_WRITE_TRIGGER_CONDITIONS, payload, 122).back(), DEV_BAD_ANSWER);
    EXPECT_EQ(std::count(payload.begin(), payload.end(), 0x5A), 122);
}

TEST_F(DevExecuteTest, AnswerThatWouldNotFitTheBufferEndsTheExchangeUnsent)
{
    std::vector<uint8_t> small(20, 0x44);
    EXPECT_EQ(DevExecute(ACMD_GET_IDENTITY, small.data(), 10, BAUD, 1, 10), DEV_BAD_ANSWER);
    EXPECT_EQ(DevExecute(ACMD_READ_SETTINGS_BLOCK, small.data(), 2, BAUD, 1, 20), DEV_BAD_ANSWER)
        << "a length too small for its rule";
    EXPECT_EQ(analyser.requestCount(), 0u);
    EXPECT_EQ(std::count(small.begin(), small.end(), 0x44), 20);

    // A download asked for more frames than the buffer holds stops at its end.
    analyser.setTraceFrames(std::vector<std::array<uint8_t, 4>>(600, {1, 2, 3, 4}));
    std::vector<uint8_t> two(2 * 1025 + 100, 0x44);
    const auto results = RunToEnd(ACMD_READ_FRAMES, two, 600, 10);
    EXPECT_EQ(results, (std::vector<uint8_t>{DEV_PENDING, DEV_PENDING, DEV_BAD_ANSWER}));
    EXPECT_EQ(analyser.requestCount(), 2u);
    EXPECT_EQ(std::count(two.begin() + 2050, two.end(), 0x44), 100);

    // And the driver is ready for the next exchange.
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);
}

TEST_F(DevExecuteTest, ExchangeLeftAtTheReadNeverFillsASmallerBufferOfTheNextCall)
{
    // A bad answer leaves the step at the read; a caller that goes on without
    // a reset must not get the old command's answer length into its buffer.
    analyser.injectFault(sim::Fault::BadChecksum, 4);
    uint8_t identity[48] = {};
    EXPECT_EQ(RunToEnd(ACMD_GET_IDENTITY, identity, 10).back(), DEV_BAD_ANSWER);
    analyser.sendRaw(std::vector<uint8_t>(48, 0xEE));
    std::vector<uint8_t> buf(64, 0x44);
    EXPECT_EQ(DevExecute(ACMD_GET_STATUS, buf.data(), 15, BAUD, 1, 16), DEV_BAD_ANSWER);
    EXPECT_EQ(std::count(buf.begin() + 16, buf.end(), 0x44), 48) << "nothing past the buffer";
    // The exchange has ended: the next call starts a fresh one.
    DevPurge();
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);
}

TEST_F(DevExecuteTest, UnopenablePortShowsOneBoxWhileItShows)
{
    SetPort(1, MissingDevice());
    std::vector<uint8_t> underTheBox;
    g_whileBoxShows = [&]
    {
        for (int i = 0; i < 3; ++i)
            underTheBox.push_back(Status());
    };
    EXPECT_EQ(Status(), DEV_PORT_ERROR);
    ASSERT_EQ(g_boxes.size(), 1u);
    // The device and the system's reason follow the text.
    EXPECT_EQ(g_boxes[0].text, std::string("Unable to open this COM Port\n\n") + MissingDevice() +
                                   ": No such file or directory");
    EXPECT_EQ(g_boxes[0].caption, "COM Port open");
    EXPECT_EQ(g_boxes[0].flags, static_cast<unsigned>(DEV_MB_OK | DEV_MB_TOPMOST));
    EXPECT_EQ(underTheBox, std::vector<uint8_t>(3, DEV_PORT_ERROR));

    // Once the box is gone, the next failure may show one again.
    g_whileBoxShows = nullptr;
    EXPECT_EQ(Status(), DEV_PORT_ERROR);
    EXPECT_EQ(g_boxes.size(), 2u);

    // Once the device is there, the same call opens it.
    SetPort(1, analyser.path());
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);
}

TEST_F(DevExecuteTest, PortBoxWithoutAHandlerGoesToStandardError)
{
    DevSetMessageHandler(nullptr);
    SetPort(1, MissingDevice());
    testing::internal::CaptureStderr();
    EXPECT_EQ(Status(), DEV_PORT_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("COM Port open: Unable to open this COM Port\n\n") + MissingDevice() +
                  ": No such file or directory\n");
}

TEST_F(DevExecuteTest, TextsAreKeptToTwoHundredFiftyNineBytesWithoutSplittingACharacter)
{
    std::string text(258, 'a');
    text += "\xC3\xA4\xC3\xA4"; // two two-byte characters across the limit
    DevSetPortErrorText(text.c_str());
    SetPort(1, MissingDevice());
    EXPECT_EQ(Status(), DEV_PORT_ERROR);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text.substr(0, 260), std::string(258, 'a') + "\n\n");
}

TEST_F(DevExecuteTest, OpenFailureTextNamesTheDeviceAndTheReason)
{
    struct Case
    {
        int nError;
        const char* expected;
    };
    const Case cases[] = {
        {ENOENT, "Unable\n\n/dev/ttyUSB0: No such file or directory"},
        {EBUSY, "Unable\n\n/dev/ttyUSB0: Device or resource busy"},
        {EACCES, "Unable\n\n/dev/ttyUSB0: Permission denied\n\nYou need read and write access to this device "
                 "(on Debian: membership of the dialout group; log in again after joining it)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DevOpenFailureText("Unable", "/dev/ttyUSB0", c.nError), c.expected);
}

TEST_F(DevExecuteTest, CloseFailureBoxShowsOnTheFirstAndEverySecondFailure)
{
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);
    ASSERT_EQ(ComClose(0), COM_OK); // the port vanished behind the driver's back
    std::vector<uint8_t> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(DevExecute(ACMD_CLOSE_PORT, nullptr, 10, BAUD, 1, 0));
    EXPECT_EQ(results, std::vector<uint8_t>(4, DEV_PORT_ERROR));
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].caption, "COM Port close");
}

TEST_F(DevExecuteTest, CloseCommandClosesThePortAndTheNextCallReopensIt)
{
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);
    EXPECT_EQ(DevExecute(ACMD_CLOSE_PORT, nullptr, 10, BAUD, 1, 0), DEV_DONE);
    EXPECT_EQ(ComGetHandle(0), COM_INVALID_HANDLE);
    EXPECT_EQ(DevExecute(ACMD_CLOSE_PORT, nullptr, 10, BAUD, 1, 0), DEV_DONE) << "no port: nothing to do";
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);
    EXPECT_TRUE(g_boxes.empty());
}

// The analyser served on a link, as a user's device name stays the same
// when an adapter is plugged in again.
class LinkPath
{
  public:
    explicit LinkPath(const std::string& target)
        : m_path(testing::TempDir() + "korvane-link-" + std::to_string(getpid()))
    {
        Point(target);
    }
    ~LinkPath() { unlink(m_path.c_str()); }
    void Point(const std::string& target)
    {
        unlink(m_path.c_str());
        EXPECT_EQ(symlink(target.c_str(), m_path.c_str()), 0);
    }
    void Remove() { unlink(m_path.c_str()); }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

TEST_F(DevExecuteTest, ClosedLineClosesThePortAndARestartedAnalyserIsUsedAgain)
{
    LinkPath link(analyser.path());
    SetPort(1, link.path());
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);

    // The analyser stops: its line closes and its link goes with it.
    analyser.hangUp();
    link.Remove();
    const auto t0 = Clock::now();
    std::vector<uint8_t> results;
    for (int i = 0; i < 20 && (results.empty() || results.back() == DEV_PENDING); ++i)
        results.push_back(Status());
    EXPECT_LT(Clock::now() - t0, milliseconds(1500)) << "a dead line is not waited on";
    // As with a silent analyser: pending, then no answer; never a port box.
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back(), DEV_NO_ANSWER);
    EXPECT_EQ(std::count(results.begin(), results.end(), DEV_PENDING), long(results.size() - 1));
    EXPECT_TRUE(DevLineLost());
    EXPECT_EQ(ComGetHandle(0), COM_INVALID_HANDLE) << "the dead descriptor is closed";
    EXPECT_TRUE(g_boxes.empty());

    // It starts again on the same link: the next exchange opens it.
    sim::AnalyserSim restarted;
    link.Point(restarted.path());
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);
    EXPECT_FALSE(DevLineLost());
    EXPECT_EQ(restarted.requestCount(), 1u);
    EXPECT_TRUE(g_boxes.empty());

    // Once it is back, an unopenable device is a port problem again.
    restarted.hangUp();
    link.Remove();
    SetPort(2, MissingDevice());
    EXPECT_EQ(Status(2), DEV_PORT_ERROR);
    EXPECT_EQ(g_boxes.size(), 1u);
}

TEST_F(DevExecuteTest, UnassignedCodeEndsAtOnceWithoutSending)
{
    uint8_t buf[64] = {};
    EXPECT_EQ(DevExecute(8, buf, 10, BAUD, 1), DEV_BAD_ANSWER);
    EXPECT_EQ(analyser.requestCount(), 0u);
    EXPECT_EQ(Status(), DEV_PENDING);
    EXPECT_EQ(Status(), DEV_DONE);
}
// What a caller may learn of an answer on its way without a read that waits.
TEST_F(DevExecuteTest, AnswerProgressCountsTheBytesOnTheLineWithoutReadingThem)
{
    uint8_t status[16];
    uint32_t nGot = 1, nExpected = 1;
    DevAnswerProgress(&nGot, &nExpected);
    EXPECT_EQ(nExpected, 0u) << "no exchange";
    analyser.injectFault(sim::Fault::ShortByOne, 1);
    ASSERT_EQ(DevExecute(ACMD_GET_STATUS, status, 15, BAUD, 1), DEV_PENDING);
    DevWaitForAnswer(200); // one byte never comes: the wait ends at its time
    DevAnswerProgress(&nGot, &nExpected);
    EXPECT_EQ(nExpected, 16u);
    EXPECT_EQ(nGot, 15u);
    DevResetAndPurge();
    ASSERT_EQ(DevExecute(ACMD_GET_STATUS, status, 15, BAUD, 1), DEV_PENDING);
    DevWaitForAnswer(2000);
    DevAnswerProgress(&nGot, &nExpected);
    EXPECT_EQ(nGot, 16u);
    EXPECT_EQ(DevExecute(ACMD_GET_STATUS, status, 15, BAUD, 1), DEV_DONE)
        << "nothing was taken from the line";
    DevAnswerProgress(&nGot, &nExpected);
    EXPECT_EQ(nExpected, 0u);
}
} // namespace
