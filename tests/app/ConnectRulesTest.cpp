// The pure rules of the connect: the identity answer's texts, the firmware
// level of a version text and the analyser state of a status answer.
#include "app/Connect.h"
#include "store/MainFrameData.h"
#include "link/DeviceInfo.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// A 48-byte identity answer frame with the given fields (shorter texts are
// NUL padded, as a field the analyser does not fill).
struct SIdentityFrame
{
    uint8_t b[IDENTITY_ANSWER_SIZE] = {};
    SIdentityFrame(const char* name, const char* year, const char* month, const char* day,
                   const char* version, uint32_t number, const char* features)
    {
        b[0] = 0xF6;
        b[1] = 44;
        put(IDENT_NAME, name, 16);
        put(IDENT_YEAR, year, 4);
        put(IDENT_MONTH, month, 2);
        put(IDENT_DAY, day, 2);
        put(IDENT_VERSION, version, 4);
        for (int i = 0; i < 4; ++i)
            b[IDENT_NUMBER + i] = static_cast<uint8_t>(number >> (8 * i));
        put(IDENT_FEATURES, features, 8);
    }
    void put(std::size_t at, const char* s, std::size_t width)
    {
        std::memcpy(b + at, s, std::min(std::strlen(s), width));
    }
};

struct SIdentityTexts
{
    std::string name, date, version, features;
};

SIdentityTexts Decode(const SIdentityFrame& f)
{
    SIdentityTexts t;
    DecodeIdentity(f.b, t.name, t.date, t.version, t.features);
    return t;
}
} // namespace

TEST(DecodeIdentity, SampleBlock)
{
    const SIdentityTexts t = Decode({"Korvane         ", "2004", "07", "15", "2.21", 1234567, "SAFE+ANA"});
    EXPECT_EQ(t.name, "Korvane");
    EXPECT_EQ(t.date, "2004/07/15");
    EXPECT_EQ(t.version, "2.21 1234567");
    EXPECT_EQ(t.features, "SAFE+ANA");
}

TEST(DecodeIdentity, FieldsEndAtTheirWidthOrFirstNul)
{
    // Another name keeps its blanks; the number has no leading zeros, even 0.
    SIdentityTexts t = Decode({"Other analyser  ", "1999", "12", "01", "1.50", 0, "BASIC"});
    EXPECT_EQ(t.name, "Other analyser  ");
    EXPECT_EQ(t.version, "1.50 0");
    EXPECT_EQ(t.features, "BASIC");

    // A NUL after five characters ends the name there.
    t = Decode({"Korva", "2010", "01", "02", "3.00", 4294967295u, ""});
    EXPECT_EQ(t.name, "Korva");
    EXPECT_EQ(t.version, "3.00 4294967295");
    EXPECT_EQ(t.features, "");

    // Sixteen characters without a NUL: the neighbouring year is not taken in.
    t = Decode({"ABCDEFGHIJKLMNOP", "2020", "05", "06", "2.10", 7, "12345678"});
    EXPECT_EQ(t.name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(t.date, "2020/05/06");
    EXPECT_EQ(t.features, "12345678");

    // "Korvane" with fewer blanks is not the padded product name.
    t = Decode({"Korvane  ", "2020", "05", "06", "2.10", 7, ""});
    EXPECT_EQ(t.name, "Korvane  ");
}

TEST(DecodeIdentity, BytesAboveAsciiStayValidText)
{
    SIdentityFrame f{"M\xfcller", "2004", "07", "15", "2.21", 1, ""};
    EXPECT_EQ(Decode(f).name, "M\xc3\xbcller");
}

TEST(FirmwareLevel, VersionTable)
{
    const struct
    {
        const char* version;
        uint8_t level;
    } cases[] = {
        {"1.50 7", 0}, {"0.99 1", 0}, {"2.1", 1},  {"2.2", 2},  {"2.9 3", 2}, {"2.", 1},
        {"3.0", 1},    {"9.9", 1},    {"10.0", 2}, {"11.5", 2}, {"12.0", 1},  {"12.2", 2},
        {"13.2", 1},   {".5", 1},     {"25", 1},   {"", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirmwareLevelOf(c.version), c.level) << '"' << c.version << '"';
}

TEST(FirmwareLevel, StoredVersionOfTheStatisticsRecord)
{
    auto d = std::make_unique<CMainFrameData>();
    const struct
    {
        const char* version;
        uint8_t level;
    } cases[] = {
        {"1.50 12", FWLEVEL_BASIC}, {"2.10 12", FWLEVEL_EXTENDED}, {"2.21 12", FWLEVEL_FULL}, {"", 1}};
    for (const auto& c : cases)
    {
        std::memset(d->m_StatisticRecord.HardwareVersion, 0, sizeof d->m_StatisticRecord.HardwareVersion);
        std::strcpy(d->m_StatisticRecord.HardwareVersion, c.version);
        d->m_nFirmwareLevel = 9;
        d->CheckStoredFirmwareLevel();
        EXPECT_EQ(d->m_nFirmwareLevel, c.level) << c.version;
    }
    // A field without a terminating NUL is read to its end, not beyond.
    std::memset(d->m_StatisticRecord.HardwareVersion, '1', sizeof d->m_StatisticRecord.HardwareVersion);
    d->m_StatisticRecord.HardwareVersion[1] = '.';
    d->CheckStoredFirmwareLevel();
    EXPECT_EQ(d->m_nFirmwareLevel, FWLEVEL_BASIC);
}

TEST(StatusClassification, StateTable)
{
    const struct
    {
        uint8_t statistics, io, trace;
        uint32_t frames;
        uint32_t state;
    } cases[] = {
        {1, 0, 2, 0, AST_STATISTICS},   // the statistics byte wins over the trace state
        {1, 1, 255, 5, AST_STATISTICS}, // and over the I/O byte
        {0, 1, 1, 0, AST_IO_DATA},      // the I/O byte wins over the trace state
        {0, 0, 0, 0, AST_TRACING},
        {0, 0, 1, 0, AST_WAIT_TRIGGER1},
        {0, 0, 2, 0, AST_WAIT_TRIGGER2},
        {0, 0, 3, 0, AST_WAIT_TRIGGER3},
        {0, 0, 255, 5, AST_TRACE_DONE},
        {0, 0, 255, 0x01000000, AST_TRACE_DONE}, // the count's high byte alone
        {0, 0, 255, 0, AST_STATISTICS},
        {0, 0, 7, 0, AST_STATISTICS},
        {0, 0, 4, 100, AST_STATISTICS},
    };
    for (const auto& c : cases)
    {
        uint8_t reply[STATUS_REPLY_SIZE] = {0xF5, 12, 0};
        reply[STATUS_STATISTICS_MODE] = c.statistics;
        reply[STATUS_IO_DATA_MODE] = c.io;
        reply[STATUS_TRACE_STATE] = c.trace;
        for (int i = 0; i < 4; ++i)
            reply[STATUS_FRAME_COUNT + i] = static_cast<uint8_t>(c.frames >> (8 * i));
        EXPECT_EQ(ClassifyStatusReply(reply), c.state)
            << int(c.statistics) << ' ' << int(c.io) << ' ' << int(c.trace) << ' ' << c.frames;
    }
}

TEST(CountRetry, ResetThenCountUpToTheLimit)
{
    EXPECT_TRUE(CMainFrameData::CountRetry(false, 10));
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(CMainFrameData::CountRetry(true, 10)) << i;
    EXPECT_FALSE(CMainFrameData::CountRetry(true, 10));
    EXPECT_FALSE(CMainFrameData::CountRetry(true, 10));
    EXPECT_TRUE(CMainFrameData::CountRetry(false, 10));
    EXPECT_TRUE(CMainFrameData::CountRetry(true, 0) == false);
}
