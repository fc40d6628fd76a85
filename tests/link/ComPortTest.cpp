// The serial port layer against a pseudo-terminal.
#include "link/LinkTestSupport.h"

#include <cerrno>
#include <memory>
#include <termios.h>
#include <vector>

using namespace linktest;

namespace
{
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class ComPortTest : public LinkTest
{
};

TEST_F(ComPortTest, ModeTextDecidesBeforeThePortIsTouched)
{
    struct Case
    {
        const char* mode;
        unsigned result;
    };
    const Case cases[] = {
        {"8n1", COM_OK},       {"8N1", COM_OK},       {"7e2", COM_OK},        {"8O1", COM_OK},
        {"8m1", COM_OK},       {"5n2", COM_OK},       {"4n1", COM_ERR_SETUP}, {"8s1", COM_ERR_MODE},
        {"8x1", COM_ERR_MODE}, {"9n1", COM_ERR_MODE}, {"3n1", COM_ERR_MODE},  {"8n3", COM_ERR_MODE},
        {"8n0", COM_ERR_MODE}, {"8n", COM_ERR_MODE},  {"8n11", COM_ERR_MODE}, {"", COM_ERR_MODE},
    };
    SetPort(2, MissingDevice());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        int slot = 99;
        EXPECT_EQ(ComOpen(&slot, 1, BAUD, c.mode, 1200), c.result);
        if (c.result == COM_OK)
        {
            EXPECT_EQ(slot, 0);
            EXPECT_EQ(ComClose(slot), COM_OK);
        }
        else
        {
            EXPECT_EQ(slot, -1);
            EXPECT_EQ(ComGetHandle(0), COM_INVALID_HANDLE) << "a failed open leaves the slot free";
        }
        // A bad mode is refused before the missing device could be noticed.
        if (c.result == COM_ERR_MODE)
        {
            EXPECT_EQ(ComOpen(&slot, 2, BAUD, c.mode, 1200), COM_ERR_MODE);
        }
    }
    int slot = 99;
    EXPECT_EQ(ComOpen(&slot, 1, BAUD, nullptr, 1200), COM_ERR_MODE);
}

TEST_F(ComPortTest, OpensRawAt115200WithoutFlowControl)
{
    int slot = -1;
    ASSERT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_OK);
    termios tio{};
    ASSERT_EQ(tcgetattr(ComGetHandle(slot), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);

    // Bytes pass untranslated in both directions.
    const std::vector<uint8_t> request = {0xF5, 0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0x00};
    ASSERT_EQ(ComWrite(slot, request.data(), static_cast<unsigned>(request.size())), COM_OK);
    EXPECT_EQ(ComWaitSent(slot, 500), COM_OK);
    analyser.sendRaw(request);
    std::vector<uint8_t> back(request.size());
    unsigned got = 0;
    EXPECT_EQ(ComRead(slot, back.data(), static_cast<unsigned>(back.size()), &got, 500), COM_OK);
    EXPECT_EQ(got, request.size());
    EXPECT_EQ(back, request);
}

TEST_F(ComPortTest, OpenFailuresLeaveNoSlotTaken)
{
    int slot = 5;
    SetPort(2, MissingDevice());
    EXPECT_EQ(ComOpen(&slot, 2, BAUD, "8n1", 1200), COM_ERR_OPEN);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 0), COM_ERR_SETUP);
    EXPECT_EQ(ComOpen(&slot, 1, 12345, "8n1", 1200), COM_ERR_SETUP) << "a rate the port cannot run";
    EXPECT_EQ(ComOpen(&slot, 0, BAUD, "8n1", 1200), COM_ERR_OPEN);

    // The port is this program's alone while it is open.
    int first = -1;
    ASSERT_EQ(ComOpen(&first, 1, BAUD, "8n1", 1200), COM_OK);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_ERR_OPEN);
    EXPECT_EQ(ComGetHandle(1), COM_INVALID_HANDLE);
    ASSERT_EQ(ComClose(first), COM_OK);
    EXPECT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_OK) << "free again after the close";
}

TEST_F(ComPortTest, TenSlotsThenNoSlotAndTheFreedSlotIsTakenNext)
{
    std::vector<std::unique_ptr<sim::AnalyserSim>> more;
    int slots[10];
    for (int i = 0; i < 10; ++i)
    {
        more.push_back(std::make_unique<sim::AnalyserSim>());
        SetPort(1, more.back()->path());
        ASSERT_EQ(ComOpen(&slots[i], 1, BAUD, "8n1", 1200), COM_OK);
        EXPECT_EQ(slots[i], i);
    }
    SetPort(1, analyser.path());
    int slot = 7;
    EXPECT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_ERR_NO_SLOT);
    EXPECT_EQ(slot, -1);
    ASSERT_EQ(ComClose(3), COM_OK);
    EXPECT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_OK);
    EXPECT_EQ(slot, 3);
}

TEST_F(ComPortTest, FreeOrOutOfRangeSlotsAreNotOpen)
{
    uint8_t b[4];
    unsigned got = 7;
    EXPECT_EQ(ComGetHandle(0), COM_INVALID_HANDLE) << "before the layer is initialised";
    EXPECT_EQ(ComClose(0), COM_ERR_NOT_OPEN);
    int slot = -1;
    ASSERT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_OK);
    for (int s : {-1, 1, 9, 10})
    {
        SCOPED_TRACE(s);
        EXPECT_EQ(ComClose(s), COM_ERR_NOT_OPEN);
        EXPECT_EQ(ComWrite(s, b, 1), COM_ERR_NOT_OPEN);
        EXPECT_EQ(ComWaitSent(s, 10), COM_ERR_NOT_OPEN);
        EXPECT_EQ(ComRead(s, b, 1, &got, 10), COM_ERR_NOT_OPEN);
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(ComReadTimed(s, b, 1, &got, 10, 10), COM_ERR_NOT_OPEN);
        EXPECT_EQ(ComPurge(s, 1), COM_ERR_NOT_OPEN);
    }
    EXPECT_NE(ComGetHandle(slot), COM_INVALID_HANDLE) << "the open slot is untouched";
    EXPECT_EQ(ComPurge(slot, 2), COM_ERR_ARGUMENT);
    EXPECT_EQ(ComPurge(slot, 0), COM_OK);
    EXPECT_EQ(ComPurge(slot, 1), COM_OK);
}

TEST_F(ComPortTest, ReadTimeOutsCountWhatArrived)
{
    struct Case
    {
        const char* what;
        unsigned nSent;
        unsigned nWanted;
        bool bTimed; // ComReadTimed (first 150 ms, gap 100 ms) or ComRead (100 ms)
        unsigned result;
        unsigned nCount;
        long long nMinMs;
    };
    const Case cases[] = {
        {"timed, silent line", 0, 16, true, COM_ERR_TIMEOUT, 0, 150},
        {"timed, first byte only", 1, 16, true, COM_ERR_TIMEOUT, 1, 100},
        {"timed, complete", 16, 16, true, COM_OK, 16, 0},
        {"plain, ten of sixteen", 10, 16, false, COM_ERR_TIMEOUT, 10, 100},
        {"plain, silent", 0, 4, false, COM_ERR_TIMEOUT, 0, 100},
    };
    int slot = -1;
    ASSERT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_OK);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ComPurge(slot, 1), COM_OK);
        std::vector<uint8_t> sent(c.nSent);
        for (unsigned i = 0; i < c.nSent; ++i)
            sent[i] = static_cast<uint8_t>(0xA0 + i);
        if (!sent.empty())
            analyser.sendRaw(sent);
        std::vector<uint8_t> buf(c.nWanted, 0);
        unsigned got = 99;
        const auto t0 = Clock::now();
        const unsigned r = c.bTimed ? ComReadTimed(slot, buf.data(), c.nWanted, &got, 150, 100)
                                    : ComRead(slot, buf.data(), c.nWanted, &got, 100);
        const long long ms = MsSince(t0);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(got, c.nCount);
        EXPECT_GE(ms, c.nMinMs);
        EXPECT_LT(ms, c.nMinMs + 1000);
        EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + c.nCount, buf.begin()));
    }
}

TEST_F(ComPortTest, BytesAfterATimeOutWaitForTheNextReadUnlessPurged)
{
    int slot = -1;
    ASSERT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_OK);
    uint8_t b[4];
    unsigned got = 0;
    EXPECT_EQ(ComRead(slot, b, 2, &got, 20), COM_ERR_TIMEOUT);
    analyser.sendRaw({1, 2});
    EXPECT_EQ(ComRead(slot, b, 2, &got, 500), COM_OK);
    EXPECT_EQ(b[1], 2);

    analyser.sendRaw({3, 4}); // one write: both bytes arrive together
    EXPECT_EQ(ComRead(slot, b, 1, &got, 500), COM_OK);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(ComPurge(slot, 1), COM_OK);
    EXPECT_EQ(ComRead(slot, b, 1, &got, 50), COM_ERR_TIMEOUT) << "the purge dropped the second byte";
}

TEST_F(ComPortTest, HungUpLineEndsReadsAtOnceAndKeepsWhatArrivedBefore)
{
    int slot = -1;
    ASSERT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_OK);
    analyser.sendRaw({7, 8});
    uint8_t b[16] = {};
    unsigned got = 0;
    ASSERT_EQ(ComRead(slot, b, 2, &got, 500), COM_OK);
    analyser.sendRaw({9});
    analyser.hangUp();
    const auto t0 = Clock::now();
    EXPECT_EQ(ComReadTimed(slot, b, 16, &got, 2000, 2000), COM_ERR_HANGUP);
    EXPECT_LT(MsSince(t0), 1000) << "no time-out is waited out on a dead line";
    EXPECT_LE(got, 1u);
    EXPECT_EQ(ComRead(slot, b, 4, &got, 2000), COM_ERR_HANGUP);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(ComWrite(slot, b, 4), COM_ERR_HANGUP);
    EXPECT_EQ(ComClose(slot), COM_OK);
}

TEST_F(ComPortTest, FailedOpenKeepsTheSystemsReason)
{
    int slot = 0;
    SetPort(2, MissingDevice());
    EXPECT_EQ(ComOpen(&slot, 2, BAUD, "8n1", 1200), COM_ERR_OPEN);
    EXPECT_EQ(ComLastOpenError(), ENOENT);
    // Not a terminal: the settings are refused.
    SetPort(2, "/dev/null");
    EXPECT_EQ(ComOpen(&slot, 2, BAUD, "8n1", 1200), COM_ERR_SETUP);
    EXPECT_EQ(ComLastOpenError(), ENOTTY);
    // Held by another slot (another program): busy.
    ASSERT_EQ(ComOpen(&slot, 1, BAUD, "8n1", 1200), COM_OK);
    int second = 0;
    EXPECT_EQ(ComOpen(&second, 1, BAUD, "8n1", 1200), COM_ERR_OPEN);
    EXPECT_EQ(ComLastOpenError(), EBUSY);
    EXPECT_EQ(ComOpen(&second, 1, BAUD, "8x1", 1200), COM_ERR_MODE);
    EXPECT_EQ(ComLastOpenError(), 0) << "refused before the device was touched";
}

TEST_F(ComPortTest, DevicePortIsThe8n1PortOfTheNumberedDevice)
{
    EXPECT_EQ(ComPortPath(1), analyser.path());
    EXPECT_EQ(ComPortPath(3), "/dev/ttyS2") << "without a variable";
    SetPort(3, "");
    EXPECT_EQ(ComPortPath(3), "/dev/ttyS2") << "an empty variable counts as none";
    EXPECT_EQ(ComPortPath(0), "");

    const int slot = OpenDevicePort(1, BAUD);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(PurgeDevicePort(), COM_OK);
    SetPort(2, MissingDevice());
    EXPECT_EQ(OpenDevicePort(2, BAUD), -1);
    EXPECT_EQ(CloseDevicePort(slot), COM_OK);
    EXPECT_EQ(CloseDevicePort(slot), COM_ERR_NOT_OPEN);
}
} // namespace
