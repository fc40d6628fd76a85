#include "trace/ConditionLine.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

STraceCondition Sample()
{
    STraceCondition c;
    c.anSlaveMask[0] = 0;
    c.anSlaveMask[1] = 0xFFFFFFFFu;
    c.anSlaveMask[2] = 0xFFFFFFFEu;
    c.bEnabled = 0;
    c.nReqTypes = 0x1FFF;
    c.anRespValues[0] = 0xFF;
    c.anRespValues[1] = 0xFF;
    c.anRespValues[2] = 0x01;
    c.anReqValues[0] = 0xFF;
    c.bError = 0x10101;
    c.bExtInput = 0x10101;
    c.bExtLowActive = 0x10101;
    c.nCount = 1;
    return c;
}

std::vector<std::string> Lines(std::string_view text, size_t nMax = CTextLineReader::MAX_LINE)
{
    std::vector<std::string> out;
    CTextLineReader reader(text, nMax);
    std::string_view line;
    while (reader.Next(line))
        out.emplace_back(line);
    return out;
}

} // namespace

TEST(ConditionLineTest, FormatsTheTwentyFiveFields)
{
    SCondSelectAll t;
    t.nReqValues = 1;
    t.nB = 1;
    EXPECT_EQ(FormatConditionLine(Sample(), t, 0xB, false),
              "0l\t4294967295l\t4294967294l\t0l\tff\tf\tff\tff\t1\tff\t0\t0\t10101\t10101\t1\t"
              "0\t1\t0\t0\t0\t1\t0\t0\t10101\tb");
    // Only the view filter's level 0 keeps request type 12.
    EXPECT_NE(FormatConditionLine(Sample(), t, 0, true).find("\tff\t1f\t"), std::string::npos);
}

TEST(ConditionLineTest, ParsesWhatItWritesReducedToLowBytes)
{
    SCondSelectAll t{1, 0, 1, 0, 1, 0, 1, 0};
    const std::string s = FormatConditionLine(Sample(), t, 3, true);
    SCondLine line;
    ASSERT_TRUE(ParseConditionLine(s, ECondLineForm::Current, line));
    STraceCondition want = Sample();
    want.bError = 1;
    want.bExtInput = 1;
    want.bExtLowActive = 1;
    EXPECT_EQ(line.cond, want);
    EXPECT_EQ(line.selAll, t);
    EXPECT_EQ(line.nCountdown, 3u);

    // Toggles count by their low byte; leading white space and "\r" are fine.
    ASSERT_TRUE(ParseConditionLine("\t 5l\t0l\t0l\t1l\t1\t0\t0\t0\t0\t0\t0\t0\t1\t0\t0\t"
                                   "100\t2\t0\t0\t0\t0\t0\t0\t0\t0\r",
                                   ECondLineForm::Current, line));
    EXPECT_EQ(line.cond.anSlaveMask[0], 5u);
    EXPECT_EQ(line.selAll.nSpare1, 0);
    EXPECT_EQ(line.selAll.nReqValues, 1);
    EXPECT_EQ(line.nCountdown, 0u);
}

TEST(ConditionLineTest, RejectsDamagedLines)
{
    const std::string good = FormatConditionLine(Sample(), {}, 0, false);
    SCondLine line;
    ASSERT_TRUE(ParseConditionLine(good, ECondLineForm::Current, line));
    line.nCountdown = 77;
    const std::vector<std::string> bad = {
        "",
        good.substr(0, good.rfind('\t')),                   // a field short
        good + "\t0",                                       // a field too many
        "0\t" + good.substr(good.find('\t') + 1),           // mask without its l
        "0x1l\t" + good.substr(good.find('\t') + 1),        // mask not decimal
        "4294967296l\t" + good.substr(good.find('\t') + 1), // mask out of range
        "-1l\t" + good.substr(good.find('\t') + 1),
        good.substr(0, good.size() - 1) + "g",         // not hexadecimal
        good.substr(0, good.size() - 1) + "100000000", // above 32 bits
    };
    for (const std::string& s : bad)
    {
        EXPECT_FALSE(ParseConditionLine(s, ECondLineForm::Current, line)) << s;
        EXPECT_EQ(line.nCountdown, 77u) << "a failed parse changed the output";
    }
}

TEST(ConditionLineTest, OlderTraceFileForms)
{
    SCondLine line;
    // Version 1: no level enable.
    ASSERT_TRUE(
        ParseConditionLine("3l\t4l\t5l\tff\t7\t1\t2\t3\t4\t5\t6\t1\t1\t2\t1\t1\t1\t1\t1\t1\t1\t1\t0\t2",
                           ECondLineForm::NoEnable, line));
    EXPECT_EQ(line.cond.anSlaveMask[2], 5u);
    EXPECT_EQ(line.cond.nReqTypes, 0x7FF);
    EXPECT_EQ(line.cond.anRespValues[0], 1);
    EXPECT_EQ(line.cond.anReqValues[2], 6);
    EXPECT_EQ(line.cond.bExtLowActive, 0u);
    EXPECT_EQ(line.nCountdown, 2u);
    EXPECT_FALSE(
        ParseConditionLine("3l\t4l\t5l\t1l\tff\t7\t1\t2\t3\t4\t5\t6\t1\t1\t2\t1\t1\t1\t1\t1\t1\t1\t1\t0\t2",
                           ECondLineForm::NoEnable, line));

    // Version 0: the old 64-bit mask and type bytes, decoded.
    ASSERT_TRUE(ParseConditionLine("\t20000000600\t4\t38\t7f\tff\tff\t1\tff\t0\t0\t1\t0\t1\t0\t1\t1\t0\t5",
                                   ECondLineForm::Old, line));
    EXPECT_EQ(line.nOldMask64, 0x20000000600ull);
    EXPECT_EQ(line.cond.anSlaveMask[0], 0u);
    EXPECT_EQ(line.cond.anSlaveMask[1], 0x600u);
    EXPECT_EQ(line.cond.anSlaveMask[2], 0x200u);
    EXPECT_EQ(line.cond.nReqTypes, 0xFF7);
    EXPECT_EQ(line.cond.anRespValues[2], 1);
    EXPECT_EQ(line.cond.nCount, 1);
    EXPECT_EQ(line.selAll.nReqValues, 1);
    EXPECT_EQ(line.selAll.nRespValues, 1);
    EXPECT_EQ(line.selAll.nSpare2, 0);
    EXPECT_EQ(line.nCountdown, 5u);
}

TEST(ConditionLineTest, StoreAndFormatThroughTheDataStore)
{
    auto data = std::make_unique<CMainFrameData>();
    SCondLine line;
    line.cond = Sample();
    line.cond.bError = 1;
    line.selAll.nSingle = 1;
    StoreConditionLine(*data, COND_VIEW_FILTER, 0, line, true);
    EXPECT_EQ(data->m_anCondEnabled[3][0], 0u);
    EXPECT_EQ(data->m_anCondReqTypes[3][0], 0x1FFF);
    EXPECT_EQ(data->m_anSelAllSingle[3][0], 1);
    EXPECT_EQ(data->m_anCondReqTypesEdit[3][0], 0) << "the pending copy is the loader's business";
    EXPECT_EQ(FormatConditionLine(*data, COND_VIEW_FILTER, 0, 0),
              FormatConditionLine(line.cond, line.selAll, 0, true));
    // Without an enable in the line the level keeps its own.
    StoreConditionLine(*data, COND_TRIGGER, 1, line, false);
    EXPECT_EQ(data->m_anCondEnabled[0][1], 1u);
    // Request type 12 exists for the view filter's first level only: the
    // trigger keeps the types its line writes back.
    EXPECT_EQ(data->m_anCondReqTypes[0][1], 0x0FFF);
}

TEST(TextLineReaderTest, LineEndsAndTheLastLine)
{
    EXPECT_EQ(Lines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(Lines("a\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Lines(""), (std::vector<std::string>{}));
    EXPECT_EQ(Lines("\r\n\r\n"), (std::vector<std::string>{"", ""}));
}

TEST(TextLineReaderTest, LongLinesAreCutAndTheirRestSkipped)
{
    const std::string strLong(300, 'x');
    EXPECT_EQ(Lines(strLong + "\nnext"), (std::vector<std::string>{std::string(260, 'x'), "next"}));
    // A cut never splits a UTF-8 sequence.
    const std::string strUtf8 = std::string(259, 'a') + "\xC3\xA4" + "b";
    EXPECT_EQ(Lines(strUtf8 + "\r\nz"), (std::vector<std::string>{std::string(259, 'a'), "z"}));
}

TEST(TextFieldTest, SplitAndHex)
{
    std::string_view f[4];
    EXPECT_EQ(SplitTextFields(" 1\t2  3 ", f, 4), 3u);
    EXPECT_EQ(f[2], "3");
    EXPECT_EQ(SplitTextFields("1 2 3 4 5", f, 4), 5u);
    uint32_t v = 0;
    EXPECT_TRUE(ParseHexField("0xFf", v));
    EXPECT_EQ(v, 0xFFu);
    EXPECT_FALSE(ParseHexField("0x", v));
    EXPECT_FALSE(ParseHexField("+1", v));
    uint64_t w = 0;
    EXPECT_TRUE(ParseHexField("ffffffffffffffff", w));
    EXPECT_EQ(w, ~0ull);
    std::string s;
    AppendHexField(s, 0xABCDEF01u);
    EXPECT_EQ(s, "abcdef01");
}
