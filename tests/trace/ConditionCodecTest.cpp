#include "trace/ConditionCodec.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace condcodec;

namespace
{

// The request codes (0..2047) that carry any bit in a kind's two tables.
std::set<int> MarkedCodes(const uint8_t* pTableA, const uint8_t* pTableB, uint8_t nBit = 0xFF)
{
    std::set<int> codes;
    for (int i = 0; i < 1024; ++i)
    {
        if (pTableA[FRAME_HEADER + i] & nBit)
            codes.insert(i);
        if (pTableB[FRAME_HEADER + i] & nBit)
            codes.insert(1024 + i);
    }
    return codes;
}

STraceCondition Cond(uint32_t nSingle, uint32_t nA, uint32_t nB, uint16_t nTypes, uint32_t nReqValues)
{
    STraceCondition c;
    c.anSlaveMask[0] = nSingle;
    c.anSlaveMask[1] = nA;
    c.anSlaveMask[2] = nB;
    c.nReqTypes = nTypes;
    c.anReqValues[0] = static_cast<uint8_t>(nReqValues);
    c.anReqValues[1] = static_cast<uint8_t>(nReqValues >> 8);
    c.anReqValues[2] = static_cast<uint8_t>(nReqValues >> 16);
    return c;
}

class TablesTest : public ::testing::Test
{
  protected:
    uint8_t m_abA[TABLE_A_FRAME_SIZE] = {};
    uint8_t m_abB[TRIG_TABLE_B_FRAME_SIZE] = {};

    std::set<int> Build(int kind, int level, const STraceCondition& c)
    {
        BuildConditionTables(m_abA, m_abB, kind, level, c);
        return MarkedCodes(m_abA, m_abB);
    }
};

} // namespace

TEST(MapRequestCodeTest, CodesOfEveryTypeForSingleASlaveAndBSlave)
{
    struct Case
    {
        uint8_t t, n, d;
        uint16_t nCode;
    };
    const Case aCase[] = {
        {RQT_DATA_EXCHANGE, 5, 3, 0xA3},
        {RQT_DATA_EXCHANGE, 5, 11, 0xAB},
        {RQT_DATA_EXCHANGE, 37, 3, 0xAB},
        {RQT_DATA_EXCHANGE, 37, 11, 0xAB},
        {RQT_DATA_EXCHANGE, 69, 11, 0xA3},
        {RQT_WRITE_PARAMETER, 5, 15, 0xBF},
        {RQT_WRITE_PARAMETER, 37, 15, 0xBF},
        {RQT_WRITE_PARAMETER, 69, 15, 0xB7},
        {RQT_ADDRESS_ASSIGNMENT, 70, 0, 6},
        {RQT_WRITE_EXT_ID1, 90, 9, 0x409},
        {RQT_DELETE_ADDRESS, 3, 0, 0x460},
        {RQT_DELETE_ADDRESS, 35, 0, 0x460},
        {RQT_DELETE_ADDRESS, 67, 0, 0x468},
        {RQT_RESET_SLAVE, 1, 0, 0x43C},
        {RQT_RESET_SLAVE, 65, 0, 0x434},
        {RQT_READ_IO_CONFIG, 31, 0, 0x7F0},
        {RQT_READ_IO_CONFIG, 95, 0, 0x7F8},
        {RQT_READ_ID_CODE, 2, 0, 0x451},
        {RQT_READ_ID_CODE, 66, 0, 0x459},
        {RQT_READ_EXT_ID, 2, 0, 0x452},
        {RQT_READ_EXT_ID, 66, 0, 0x45A},
        {RQT_READ_STATUS, 2, 0, 0x45E},
        {RQT_READ_STATUS, 66, 0, 0x456},
        {RQT_R1, 2, 0, 0x45F},
        {RQT_R1, 66, 0, 0x457},
        {RQT_BROADCAST_RESET, 17, 4, 2037},
        {RQT_B_MGMT_AT_SINGLE, 2, 0, 0xFFFF},
        {200, 2, 0, 0xFFFF},
    };
    for (const Case& c : aCase)
        EXPECT_EQ(MapRequestCode(c.t, c.n, c.d), c.nCode)
            << "type " << int(c.t) << " address " << int(c.n) << " value " << int(c.d);
    EXPECT_EQ(CMainFrameData::MapRequestCode(RQT_DATA_EXCHANGE, 5, 3), 0xA3);
}

TEST(TestSlaveBitTest, TraceAddressesOfTheThreeWords)
{
    const uint32_t anMask[3] = {1u << 7, 1u << 7 | 1u, 1u << 9 | 1u};
    EXPECT_TRUE(TestSlaveBit(anMask, 7));
    EXPECT_TRUE(TestSlaveBit(anMask, 39));
    EXPECT_FALSE(TestSlaveBit(anMask, 71));
    EXPECT_TRUE(TestSlaveBit(anMask, 73));
    // A slave 0 and B slave 0 follow single slave 0, not bit 0 of their words.
    EXPECT_FALSE(TestSlaveBit(anMask, 32));
    EXPECT_FALSE(TestSlaveBit(anMask, 64));
    const uint32_t anZero[3] = {1, 0, 0};
    EXPECT_TRUE(TestSlaveBit(anZero, 32));
    EXPECT_TRUE(TestSlaveBit(anZero, 64));
    const uint32_t anAll[3] = {~0u, ~0u, ~0u};
    EXPECT_FALSE(TestSlaveBit(anAll, 96));

    const uint8_t anValues[3] = {0, 0x80, 0x01};
    EXPECT_TRUE(TestDataBit(anValues, 15));
    EXPECT_FALSE(TestDataBit(anValues, 16)); // value 16 is never a data value
    EXPECT_FALSE(TestDataBit(anValues, 14));
}

TEST_F(TablesTest, SingleSlaveDataExchangeMarksOneCode)
{
    STraceCondition c = Cond(1u << 5, 0, 0, 1u << RQT_DATA_EXCHANGE, 1u << 3);
    EXPECT_EQ(Build(COND_TRIGGER, 0, c), (std::set<int>{0xA3}));
    EXPECT_EQ(m_abA[FRAME_HEADER + 0xA3], 1);
}

TEST_F(TablesTest, ASlaveValuesFallOnTheSameCode)
{
    STraceCondition c = Cond(0, 1u << 5, 0, 1u << RQT_DATA_EXCHANGE, 1u << 3 | 1u << 11);
    EXPECT_EQ(Build(COND_TRIGGER, 0, c), (std::set<int>{0xAB}));
}

TEST_F(TablesTest, SingleSlaveZeroCoversTheBSlaveFormAtAddressZero)
{
    STraceCondition c = Cond(1, 0, 0, 1u << RQT_DELETE_ADDRESS, 0);
    EXPECT_EQ(Build(COND_TRIGGER, 0, c), (std::set<int>{0x400, 0x408}));
}

TEST_F(TablesTest, ErrorMarksTheUnusedControlCodes)
{
    STraceCondition c;
    c.bError = 1;
    const std::set<int> codes = Build(COND_TRIGGER_OUTPUT, 0, c);
    std::set<int> expected;
    for (int a = 0; a < 32; ++a)
    {
        const int nBase = 1024 + 32 * a;
        if (a < 31)
            expected.insert(nBase + 0x15);
        expected.insert(nBase + 0x1D);
        if (a >= 1)
            for (int i = 1; i <= 15; ++i)
                if (i != 8)
                    expected.insert(nBase + i);
    }
    EXPECT_EQ(codes, expected);
    for (int nCode : {1045, 1053, 1057, 1058, 1059, 1060, 1061, 1062, 1063})
        EXPECT_TRUE(codes.count(nCode)) << nCode;
    EXPECT_FALSE(codes.count(2037));
    EXPECT_FALSE(codes.count(1064)); // address 1, I = 8
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(m_abA[FRAME_HEADER + i], 0) << i;

    c.nReqTypes = 1u << RQT_BROADCAST_RESET;
    EXPECT_TRUE(Build(COND_TRIGGER_OUTPUT, 0, c).count(2037));
}

TEST_F(TablesTest, ReadExtIdMarksBothReadsAndTypeBit12IsIgnored)
{
    STraceCondition c = Cond(1u << 2, 0, 1u << 3, 1u << RQT_READ_EXT_ID | 1u << RQT_B_MGMT_AT_SINGLE, 0);
    EXPECT_EQ(Build(COND_TRIGGER, 0, c), (std::set<int>{0x452, 0x453, 0x47A, 0x47B}));
}

TEST_F(TablesTest, WriteExtIdAndBroadcastIgnoreTheSlaveSelection)
{
    STraceCondition c =
        Cond(0, 0, 0, 1u << RQT_WRITE_EXT_ID1 | 1u << RQT_BROADCAST_RESET, 1u << 2 | 1u << 16);
    EXPECT_EQ(Build(COND_TRIGGER, 0, c), (std::set<int>{0x402, 2037}));
}

TEST_F(TablesTest, LevelZeroClearsLaterLevelsAddTheirBits)
{
    const STraceCondition c1 = Cond(1u << 5, 0, 0, 1u << RQT_DATA_EXCHANGE, 1u << 3);
    const STraceCondition c2 = Cond(1u << 6, 0, 0, 1u << RQT_DATA_EXCHANGE, 1u << 3);
    const STraceCondition c3 = Cond(1u << 5, 0, 0, 1u << RQT_DATA_EXCHANGE, 1u << 4);
    Build(COND_TRIGGER, 0, c1);
    Build(COND_TRIGGER, 1, c2);
    Build(COND_TRIGGER, 2, c3);
    EXPECT_EQ(MarkedCodes(m_abA, m_abB, 1), (std::set<int>{0xA3}));
    EXPECT_EQ(MarkedCodes(m_abA, m_abB, 2), (std::set<int>{0xC3}));
    EXPECT_EQ(MarkedCodes(m_abA, m_abB, 4), (std::set<int>{0xA4}));

    // Level 2 alone keeps level 1's bits.
    Build(COND_TRIGGER, 1, STraceCondition{});
    EXPECT_EQ(MarkedCodes(m_abA, m_abB), (std::set<int>{0xA3, 0xC3, 0xA4}));
    // Level 1 starts afresh.
    Build(COND_TRIGGER, 0, c2);
    EXPECT_EQ(MarkedCodes(m_abA, m_abB), (std::set<int>{0xC3}));
}

TEST_F(TablesTest, ResponsesAndLevelHeaders)
{
    STraceCondition c;
    c.anRespValues[0] = 0x01;
    c.anRespValues[2] = 0x01; // no answer
    c.nCount = 7;
    c.bError = 0x101;
    c.bExtInput = 1;
    c.bExtLowActive = 0;
    Build(COND_TRIGGER, 0, c);
    c.bError = 0;
    c.bExtInput = 0;
    c.bExtLowActive = 1;
    c.nCount = 200;
    Build(COND_TRIGGER, 2, c);
    const uint8_t* pB = m_abB + FRAME_HEADER;
    EXPECT_EQ(pB[TB_RESPONSES + 0], 1 | 4);
    EXPECT_EQ(pB[TB_RESPONSES + 16], 1 | 4);
    EXPECT_EQ(pB[TB_RESPONSES + 1], 0);
    EXPECT_EQ(pB[1041], 7);
    EXPECT_EQ(pB[1042], TB_FLAG_ERROR | TB_FLAG_EXT_INPUT | TB_FLAG_HI_ACTIVE);
    EXPECT_EQ(pB[1045], 200);
    EXPECT_EQ(pB[1046], 0);
    // The frame header and the driver's trailing fields stay untouched.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_abB[i], 0);
    for (size_t i = TB_FRAME_LIMIT; i < TB_TRIGGER_POINT + 4; ++i)
        EXPECT_EQ(pB[i], 0);
}

TEST_F(TablesTest, RecordFilterUsesLevelBitOneAndAnErrorByte)
{
    uint8_t abB[FILTER_TABLE_B_FRAME_SIZE] = {};
    STraceCondition c = Cond(1u << 4, 0, 0, 1u << RQT_READ_STATUS, 0);
    c.bError = 1;
    c.nCount = 9;
    BuildConditionTables(m_abA, abB, COND_RECORD_FILTER, 0, c);
    EXPECT_EQ(abB[FRAME_HEADER + 0x49E - 1024], 1);
    EXPECT_EQ(abB[FRAME_HEADER + TB_FILTER_ERROR], 1);
    EXPECT_EQ(abB[FRAME_HEADER + 1042], 0); // no count or flags
    for (size_t i = 0; i < sizeof abB; ++i)
        EXPECT_LE(abB[i], 1) << i;

    // Other kinds and levels do nothing.
    uint8_t abA2[TABLE_A_FRAME_SIZE];
    std::fill(std::begin(abA2), std::end(abA2), 0x55);
    BuildConditionTables(abA2, m_abB, COND_VIEW_FILTER, 0, c);
    BuildConditionTables(abA2, m_abB, COND_TRIGGER, 3, c);
    for (uint8_t b : abA2)
        ASSERT_EQ(b, 0x55);
}

TEST(OldConditionTest, SingleFormRoundTrip)
{
    const uint32_t anMask[3] = {0x80000021u, 0, 0};
    uint8_t abMask[8], abTypes[3];
    EncodeCondition(abMask, abTypes, anMask, 0x1ABC);
    const uint8_t abExpectMask[8] = {0x21, 0, 0, 0x80, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(abMask, abMask + 8), std::vector<uint8_t>(abExpectMask, abExpectMask + 8));
    EXPECT_EQ(abTypes[0], 0xBC);
    EXPECT_EQ(abTypes[1], 0x0A); // bit 12 is not carried
    EXPECT_EQ(abTypes[2], 0);
    uint32_t anBack[3];
    uint16_t nTypes;
    DecodeCondition(abMask, abTypes, anBack, nTypes);
    EXPECT_EQ(anBack[0], anMask[0]);
    EXPECT_EQ(anBack[1], 0u);
    EXPECT_EQ(anBack[2], 0u);
    EXPECT_EQ(nTypes, 0x0ABC);
}

TEST(OldConditionTest, ABFormBytesAndRoundTrip)
{
    const uint32_t anMask[3] = {0x00000010u, 0x00000006u, 0xF0000002u};
    const uint16_t nTypes = 0x0FFF;
    uint8_t abMask[8], abTypes[3];
    CMainFrameData::EncodeCondition(abMask, abTypes, anMask, nTypes);
    const uint8_t abExpectMask[8] = {0x16, 0, 0, 0, 0x02, 0, 0, 0xF0};
    EXPECT_EQ(std::vector<uint8_t>(abMask, abMask + 8), std::vector<uint8_t>(abExpectMask, abExpectMask + 8));
    EXPECT_EQ(abTypes[0], 0x0C);
    EXPECT_EQ(abTypes[1], 0x08 | 0x30);
    EXPECT_EQ(abTypes[2], 0x7F);

    uint32_t anBack[3];
    uint16_t nBack;
    CMainFrameData::DecodeCondition(abMask, abTypes, anBack, nBack);
    EXPECT_EQ(anBack[0], 0u); // the single selections come back in the A word
    EXPECT_EQ(anBack[1], 0x16u);
    EXPECT_EQ(anBack[2], 0xF0000002u);
    EXPECT_EQ(nBack, nTypes);

    // Types of every single bit survive the A/B form.
    for (int t = 0; t < 12; ++t)
    {
        const uint32_t anAB[3] = {0, 0x4, 0x8};
        EncodeCondition(abMask, abTypes, anAB, static_cast<uint16_t>(1u << t));
        DecodeCondition(abMask, abTypes, anBack, nBack);
        EXPECT_EQ(nBack, 1u << t) << t;
        EXPECT_EQ(anBack[1], 0x4u);
        EXPECT_EQ(anBack[2], 0x8u);
    }
}

TEST(OldConditionTest, ABRecordWithoutItsTypeBitsIsTakenForSingleForm)
{
    const uint32_t anMask[3] = {0, 0x6, 1};
    uint8_t abMask[8], abTypes[3];
    EncodeCondition(abMask, abTypes, anMask, 1u << RQT_ADDRESS_ASSIGNMENT | 1u << RQT_BROADCAST_RESET);
    uint32_t anBack[3];
    uint16_t nBack;
    DecodeCondition(abMask, abTypes, anBack, nBack);
    EXPECT_EQ(anBack[0], 0x6u);
    EXPECT_EQ(anBack[1], 0u);
    EXPECT_EQ(anBack[2], 0u);
    EXPECT_EQ(nBack, 1u << RQT_ADDRESS_ASSIGNMENT | 1u << RQT_BROADCAST_RESET);
}

TEST(SettingsBlockTest, EncodeWritesEveryFieldAtItsOffset)
{
    uint8_t abBlock[SETTINGS_BLOCK_IMAGE_SIZE] = {};
    STraceCondition c;
    c.anSlaveMask[0] = 0x11223344;
    c.anSlaveMask[1] = 0x55667788;
    c.anSlaveMask[2] = 0x99AABBCC;
    c.nReqTypes = 0x0FED;
    c.anReqValues[0] = 0x12;
    c.anReqValues[1] = 0x34;
    c.anReqValues[2] = 0x01;
    c.anRespValues[0] = 0xA1;
    c.anRespValues[1] = 0xA2;
    c.anRespValues[2] = 0x01;
    c.bError = 0x10101;
    c.bExtInput = 1;
    c.bExtLowActive = 1;
    c.nCount = 0x42;
    const uint32_t anEnables[3] = {1, 0, 7};
    EncodeSettingsBlock(abBlock, COND_TRIGGER_OUTPUT, 1, c, anEnables, 0x0003E800);
    const uint8_t* p = abBlock + 3;
    const int k = 4;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 2);
    const uint8_t abSlaves[12] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB, 0xAA, 0x99};
    EXPECT_EQ(std::vector<uint8_t>(p + 2 + 12 * k, p + 14 + 12 * k),
              std::vector<uint8_t>(abSlaves, abSlaves + 12));
    EXPECT_EQ(p[86 + 2 * k], 0xED);
    EXPECT_EQ(p[87 + 2 * k], 0x0F);
    EXPECT_EQ(p[100 + 2 * k], 0x12);
    EXPECT_EQ(p[101 + 2 * k], 0x34);
    EXPECT_EQ(p[114 + 3 * k], 0xA1);
    EXPECT_EQ(p[115 + 3 * k], 0xA2);
    EXPECT_EQ(p[116 + 3 * k], 0x01);
    EXPECT_EQ(p[135 + k], 0x01);
    EXPECT_EQ(p[142 + k], 1);
    EXPECT_EQ(p[149 + k], 1);
    EXPECT_EQ(p[156 + k], 0x42);
    EXPECT_EQ(GetU32(p + 163), 0u);
    EXPECT_EQ(p[167], 0x00);
    EXPECT_EQ(p[168], 0xE8);
    EXPECT_EQ(p[169], 0x03);
    EXPECT_EQ(p[170], 0x00);
    EXPECT_EQ(p[171], 0x08 | 0x20); // output levels 1 and 3
    // Nothing else was written: not the frame header, not the other records.
    int nWritten = 0;
    for (size_t i = 0; i < sizeof abBlock; ++i)
        nWritten += abBlock[i] != 0;
    EXPECT_EQ(nWritten, 1 + 12 + 2 + 2 + 3 + 1 + 1 + 1 + 1 + 2 + 1);
}

TEST(SettingsBlockTest, RecordFilterHasNoCountAndNoExternalInput)
{
    uint8_t abBlock[SETTINGS_BLOCK_IMAGE_SIZE] = {};
    abBlock[3 + 171] = 0x2A;
    STraceCondition c;
    c.bExtInput = 1;
    c.nCount = 5;
    c.bError = 1;
    const uint32_t anEnables[3] = {0, 0, 0};
    EncodeSettingsBlock(abBlock, COND_RECORD_FILTER, 0, c, anEnables, 0);
    EXPECT_EQ(abBlock[3 + 142 + 6], 0);
    EXPECT_EQ(abBlock[3 + 156 + 6], 0);
    EXPECT_EQ(abBlock[3 + 135 + 6], 1);
    EXPECT_EQ(abBlock[3 + 171], 0x2A); // enables belong to the trigger and the output

    // A level above 2 of the trigger only writes the enables.
    uint8_t abOnly[SETTINGS_BLOCK_IMAGE_SIZE] = {};
    const uint32_t anOn[3] = {1, 1, 0};
    EncodeSettingsBlock(abOnly, COND_TRIGGER, 3, c, anOn, 77);
    for (size_t i = 0; i < sizeof abOnly; ++i)
        EXPECT_EQ(abOnly[i], i == 3 + 171 ? 0x03 : 0) << i;
}

TEST(SettingsBlockTest, DecodeRoundTripAndOldVersionEnablesEveryLevel)
{
    auto data = std::make_unique<CMainFrameData>();
    CMainFrameData& d = *data;
    for (int kind = 0; kind < 3; ++kind)
        for (int level = 0; level < 3; ++level)
        {
            d.m_anCondSlaveMask[kind][level][0] = 0x100u * kind + level;
            d.m_anCondSlaveMask[kind][level][2] = 0xFFFFFFFEu;
            d.m_anCondReqTypes[kind][level] = static_cast<uint16_t>(0x800 + level);
            d.m_anCondReqValues[kind][level][0] = 0xF0;
            d.m_anCondReqValues[kind][level][2] = 1;
            d.m_anCondRespValues[kind][level][2] = 1;
            d.m_anCondCount[kind][level] = static_cast<uint8_t>(3 + kind);
            d.m_anCondExtInput[kind][level] = 1;
            d.m_anCondExtLowActive[kind][level] = 1;
            d.m_anCondEnabled[kind][level] = level != 1;
        }
    d.m_nFramesBeforeTrigger = 4321;
    d.RebuildConditionImages();
    uint8_t abBlock[SETTINGS_BLOCK_IMAGE_SIZE];
    std::copy(std::begin(d.m_abSettingsBlock), std::end(d.m_abSettingsBlock), abBlock);

    auto back = std::make_unique<CMainFrameData>();
    for (auto [kind, level] : {std::pair{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}})
        back->DecodeSettingsBlock(abBlock, static_cast<uint8_t>(kind), static_cast<uint8_t>(level));
    for (int kind = 0; kind < 2; ++kind)
        for (int level = 0; level < 3; ++level)
        {
            STraceCondition want = GetCondition(d, kind, level);
            want.anReqValues[2] = 0; // value 16 is not carried
            EXPECT_EQ(GetCondition(*back, kind, level), want) << kind << level;
        }
    STraceCondition filter = GetCondition(*back, 2, 0);
    EXPECT_EQ(filter.anSlaveMask[0], 0x200u);
    EXPECT_EQ(filter.nCount, 0);
    EXPECT_EQ(filter.bExtInput, 0u);
    EXPECT_EQ(filter.bExtLowActive, 0u);
    EXPECT_EQ(back->m_nFramesBeforeTrigger, 4321u);

    abBlock[3 + 1] = 1;
    abBlock[3 + 171] = 0;
    for (int kind = 0; kind < 2; ++kind)
        back->DecodeSettingsBlock(abBlock, static_cast<uint8_t>(kind), 0);
    for (int kind = 0; kind < 2; ++kind)
        for (int level = 0; level < 3; ++level)
            EXPECT_EQ(back->m_anCondEnabled[kind][level], 1u);
}

TEST(RebuildTest, OldImagesHoldEveryRecordByteByByte)
{
    auto data = std::make_unique<CMainFrameData>();
    CMainFrameData& d = *data;
    for (int kind = 0; kind < 3; ++kind)
        for (int level = 0; level < 3; ++level)
        {
            d.m_anCondSlaveMask[kind][level][0] = 0x01020304u + level;
            d.m_anCondReqTypes[kind][level] = 0x0301;
            d.m_anCondReqValues[kind][level][0] = 0x11;
            d.m_anCondReqValues[kind][level][1] = 0x22;
            d.m_anCondReqValues[kind][level][2] = 0x01;
            d.m_anCondRespValues[kind][level][0] = 0x33;
            d.m_anCondRespValues[kind][level][1] = 0x44;
            d.m_anCondRespValues[kind][level][2] = 0x01;
            d.m_anCondError[kind][level] = 0x10101;
            d.m_anCondExtInput[kind][level] = kind == 1 ? 1 : 0;
            d.m_anCondCount[kind][level] = static_cast<uint8_t>(10 * kind + level);
        }
    d.m_anCondSlaveMask[2][0][1] = 0x8; // the record filter in the A/B form
    d.RebuildConditionImages();
    for (int k = 0; k < 6; ++k)
    {
        const uint8_t* r = d.m_abOldTriggerImage + 19 * k;
        const int level = k % 3;
        const uint8_t abWant[19] = {static_cast<uint8_t>(0x04 + level),
                                    0x03,
                                    0x02,
                                    0x01,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0x01,
                                    0x03,
                                    0,
                                    0x11,
                                    0x22,
                                    0x01,
                                    0x33,
                                    0x44,
                                    0x01,
                                    static_cast<uint8_t>(k >= 3 ? 3 : 1),
                                    static_cast<uint8_t>(k == 0 ? 1 : 10 * (k / 3) + level)};
        EXPECT_EQ(std::vector<uint8_t>(r, r + 19), std::vector<uint8_t>(abWant, abWant + 19)) << k;
    }
    const uint8_t abTail[8] = {9, 0, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(d.m_abOldTriggerImage + 114, d.m_abOldTriggerImage + 122),
              std::vector<uint8_t>(abTail, abTail + 8));
    EXPECT_EQ(d.m_anOldBlockTail[0], 9u);
    const uint8_t abFilter[18] = {0x0C, 0x03, 0x02, 0x01, 0,    0,    0,    0,    0x00,
                                  0x10, 0x30, 0x11, 0x22, 0x01, 0x33, 0x44, 0x01, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(d.m_abOldRecFilterImage, d.m_abOldRecFilterImage + 18),
              std::vector<uint8_t>(abFilter, abFilter + 18));
    // Counts of 0 count once.
    EXPECT_EQ(d.m_anCondCount[0][0], 1);

    // And back: the old images restore the conditions (but what the old format lacks).
    auto back = std::make_unique<CMainFrameData>();
    std::copy(std::begin(d.m_abOldTriggerImage), std::end(d.m_abOldTriggerImage), back->m_abOldTriggerImage);
    std::copy(std::begin(d.m_abOldRecFilterImage), std::end(d.m_abOldRecFilterImage),
              back->m_abOldRecFilterImage);
    back->DecodeOldConditionImages();
    for (int kind = 0; kind < 2; ++kind)
        for (int level = 0; level < 3; ++level)
        {
            STraceCondition want = GetCondition(d, kind, level);
            want.bError = 1;
            EXPECT_EQ(GetCondition(*back, kind, level), want) << kind << level;
        }
    STraceCondition filter = GetCondition(*back, 2, 0);
    EXPECT_EQ(filter.anSlaveMask[1], 0x0102030Cu);
    EXPECT_EQ(filter.nReqTypes, 0x0301);
    EXPECT_EQ(back->m_anOldBlockTail[1], 9u);
}

TEST(RebuildTest, TablesAgreeWithTheAppliedConditions)
{
    auto data = std::make_unique<CMainFrameData>();
    CMainFrameData& d = *data;
    d.m_anCondSlaveMask[0][1][0] = 1u << 5;
    d.m_anCondReqTypes[0][1] = 1;
    d.m_anCondReqValues[0][1][0] = 1u << 3;
    d.m_anCondSlaveMask[1][0][1] = 1u << 5;
    d.m_anCondReqTypes[1][0] = 1;
    d.m_anCondReqValues[1][0][1] = 1u << 3;
    d.m_anCondSlaveMask[2][0][0] = 1u << 1;
    d.m_anCondReqTypes[2][0] = 1u << RQT_R1;
    d.m_anCondSlaveMask[3][0][0] = 1u << 9; // the view filter never reaches a table
    d.m_anCondReqTypes[3][0] = 1;
    d.m_anCondReqValues[3][0][0] = 1;
    d.RebuildConditionImages();
    EXPECT_EQ(MarkedCodes(d.m_abTrigTableA, d.m_abTrigTableB), (std::set<int>{0xA3}));
    EXPECT_EQ(d.m_abTrigTableA[3 + 0xA3], 2);
    EXPECT_EQ(MarkedCodes(d.m_abOutTableA, d.m_abOutTableB), (std::set<int>{0xAB}));
    EXPECT_EQ(MarkedCodes(d.m_abFilterTableA, d.m_abFilterTableB), (std::set<int>{0x43F}));
    EXPECT_TRUE(d.TestSlaveBit(5, 0, 1));
    EXPECT_FALSE(d.TestSlaveBit(5, 0, 0));
    EXPECT_TRUE(d.TestDataBit(3, 0, 1));
    EXPECT_FALSE(d.TestDataBit(3, 4, 1));
}
