#include "trace/TraceCondition.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Gives every field of every condition of one copy a value of its own.
void Fill(CMainFrameData& d, bool bPending, uint32_t nSeed)
{
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            const uint32_t n = nSeed + 16 * k + l;
            STraceCondition c;
            c.bEnabled = n;
            c.anSlaveMask[0] = n + 1;
            c.anSlaveMask[1] = n + 2;
            c.anSlaveMask[2] = n + 3;
            c.nReqTypes = static_cast<uint16_t>(n + 4);
            c.anReqValues[1] = static_cast<uint8_t>(n + 5);
            c.anRespValues[2] = static_cast<uint8_t>(n + 6);
            c.bError = n + 7;
            c.bExtInput = n + 8;
            c.bExtLowActive = n + 9;
            c.nCount = static_cast<uint8_t>(n + 10);
            SetCondition(d, k, l, c, bPending);
        }
}

} // namespace

TEST(TraceConditionTest, ConstructionEnablesEveryLevelAndClearsTheRest)
{
    auto d = std::make_unique<CMainFrameData>();
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            EXPECT_EQ(GetCondition(*d, k, l), STraceCondition{});
            EXPECT_EQ(GetCondition(*d, k, l, true), STraceCondition{});
        }
}

TEST(TraceConditionTest, LoadCopiesEverythingButTheEnables)
{
    auto d = std::make_unique<CMainFrameData>();
    Fill(*d, false, 100);
    Fill(*d, true, 200);
    CopyAppliedToPending(*d);
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            STraceCondition want = GetCondition(*d, k, l);
            want.bEnabled = 200 + 16 * k + l;
            EXPECT_EQ(GetCondition(*d, k, l, true), want) << k << l;
        }
    CopyEnabledToPending(*d);
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ(GetCondition(*d, k, l, true), GetCondition(*d, k, l));
}

TEST(TraceConditionTest, CommitTakesTheEnablesOfTriggerAndOutputOnly)
{
    auto d = std::make_unique<CMainFrameData>();
    Fill(*d, false, 100);
    Fill(*d, true, 200);
    CommitPendingConditions(*d);
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            STraceCondition want = GetCondition(*d, k, l, true);
            if (k >= 2)
                want.bEnabled = 100 + 16 * k + l;
            EXPECT_EQ(GetCondition(*d, k, l), want) << k << l;
        }
}

TEST(TraceConditionTest, DetectedSelectionReplacesTriggerOutputAndViewFilterInBothCopies)
{
    auto d = std::make_unique<CMainFrameData>();
    Fill(*d, false, 100);
    Fill(*d, true, 200);
    const uint32_t anMask[3] = {0x10, 0x20, 0x40};
    ApplyDetectedSelection(*d, anMask);
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
            for (bool bPending : {false, true})
            {
                const STraceCondition c = GetCondition(*d, k, l, bPending);
                const bool bReplaced = k < 2 || (k == 3 && l == 0);
                EXPECT_EQ(c.anSlaveMask[1] == 0x20, bReplaced) << k << l << bPending;
                EXPECT_EQ(c.nReqTypes, (bPending ? 200 : 100) + 16 * k + l + 4);
            }
}

TEST(TraceConditionTest, ValueBitsAndCaptions)
{
    uint8_t an[3] = {0, 0, 0};
    SetValueBit(an, 16, true);
    SetValueBit(an, 9, true);
    SetValueBit(an, 17, true);
    EXPECT_EQ(an[0], 0);
    EXPECT_EQ(an[1], 0x02);
    EXPECT_EQ(an[2], 0x01);
    EXPECT_TRUE(TestValueBit(an, 16));
    SetValueBit(an, 16, false);
    EXPECT_EQ(an[2], 0);
    EXPECT_STREQ(CondRequestTypeCaption(RQT_READ_EXT_ID), "Read_Ext_ID_1/2");
    EXPECT_STREQ(CondRequestTypeCaption(RQT_BROADCAST_RESET), "Broadcast(Reset)");
    EXPECT_STREQ(CondRequestTypeCaption(13), "");
}
