#include "base/StringTable.h"
#include "store/MainFrameData.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{
class StatisticRecordTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        m_pData = std::make_unique<CMainFrameData>();
    }

    // Live statistics as an acquisition leaves them: every member distinct.
    void FillLive()
    {
        CMainFrameData& d = *m_pData;
        for (int i = 0; i < 64; ++i)
        {
            const uint64_t v = 1000u * (i + 1);
            d.m_astrSlaveConfig[i] = "A" + std::to_string(i % 10) + "F-";
            d.m_astrSlaveAdv[i] = i % 3 ? std::to_string(v) : "No Slave";
            d.m_anOldMReq[i] = v + 1;
            d.m_anGoodAnswers[i] = v + 2;
            d.m_anError[i] = v + 3;
            d.m_anInheritedError1x[i] = v + 11;
            d.m_anInheritedError2x[i] = v + 12;
            d.m_anInheritedError3x[i] = v + 13;
            d.m_anInheritedError4x[i] = v + 14;
            d.m_anInheritedError5x[i] = v + 15;
            d.m_anInheritedError6x[i] = v + 16;
            d.m_anDifFlag[i] = i % 3;
            d.m_anDifFlagExt[i] = (i + 1) % 3;
            d.m_anDifFlagDisp[i] = (i + 2) % 3;
            d.m_anDifFlagHold[i] = 7;
            d.m_anDifFlagExtHold[i] = 8;
            d.m_anLastReq[i] = 9;
            d.m_anLastAnswers[i] = 10;
            d.m_anLast6x[i] = 11;
            d.m_adErrorRate[i] = 0.5;
        }
        for (int i = 0; i < 67; ++i)
            d.m_abSlaveDataReply[i] = static_cast<uint8_t>(0x40 + i);
        d.m_nDataexchange = 0x1111;
        d.m_nDatapresent = 0x2222;
        d.m_nDataexchangeOnce = 0x3333;
        d.m_nDatapresentOnce = 0x4444;
        d.m_nDataexchangeSeen = 0x5555;
        d.m_nDatapresentHeld = 0x6666;
        d.m_nDatapresentHeldDisp = 0x7777;
        d.m_nDataexchangeDisp = 0x8888;
        d.m_nDatapresentDisp = 0x9999;
        d.m_nStartTime = 1700000000;
        d.m_nStopTime = 1700003725;
        d.m_nMeasuringTime = 3725;
        d.m_nRunStartTime = 1700000001;
        d.m_nStatOpenTime = 1700000002;
        d.m_fUasi = 29.5f;
        d.m_fUasiMin = 28.25f;
        d.m_fUasiMax = 30.75f;
        d.m_fCycleTime = 5.125f;
        d.m_nSnok = 42;
        d.m_bCycleTimeOK = 0;
        d.m_bUasiOK = 7; // any non-zero value passes
        d.m_bCycleTimeBase = 1;
        d.m_nCycleRefCount = 12;
        d.m_nLastPollTick = 99;
    }

    std::unique_ptr<CMainFrameData> m_pData;
};

// One member of every group: how to read it from the store and from the record.
struct Member
{
    const char* name;
    std::function<uint64_t(const CMainFrameData&)> live;
    std::function<uint64_t(const SStatisticRecord&)> record;
};

const Member kMembers[] = {
    {"OldMReq", [](auto& d) { return d.m_anOldMReq[5]; }, [](auto& r) { return r.OldMReq[5]; }},
    {"MReqCount", [](auto& d) { return d.m_anOldMReq[6]; }, [](auto& r) { return r.MReqCount[6]; }},
    {"AnswerCount", [](auto& d) { return d.m_anGoodAnswers[7]; }, [](auto& r) { return r.AnswerCount[7]; }},
    {"Error", [](auto& d) { return d.m_anError[63]; }, [](auto& r) { return r.Error[63]; }},
    {"InheritedError1x", [](auto& d) { return d.m_anInheritedError1x[0]; },
     [](auto& r) { return r.InheritedError1x[0]; }},
    {"InheritedError6x", [](auto& d) { return d.m_anInheritedError6x[33]; },
     [](auto& r) { return r.InheritedError6x[33]; }},
    {"DifFlag", [](auto& d) { return d.m_anDifFlag[2]; }, [](auto& r) { return r.DifFlag[2]; }},
    {"DifFlagExt", [](auto& d) { return d.m_anDifFlagExt[4]; }, [](auto& r) { return r.DifFlagExt[4]; }},
    {"DifFlagDrv", [](auto& d) { return d.m_anDifFlagDisp[4]; }, [](auto& r) { return r.DifFlagDrv[4]; }},
    {"IOdate", [](auto& d) { return d.m_abSlaveDataReply[3 + 10]; }, [](auto& r) { return r.IOdate[10]; }},
    {"Dataexchange", [](auto& d) { return d.m_nDataexchange; }, [](auto& r) { return r.Dataexchange; }},
    {"Datapresent", [](auto& d) { return d.m_nDatapresent; }, [](auto& r) { return r.Datapresent; }},
    {"DataexchangeOnce", [](auto& d) { return d.m_nDataexchangeOnce; },
     [](auto& r) { return r.DataexchangeOnce; }},
    {"DatapresentOnce", [](auto& d) { return d.m_nDatapresentOnce; },
     [](auto& r) { return r.DatapresentOnce; }},
    {"DatapresentOnceDrv", [](auto& d) { return d.m_nDatapresentHeldDisp; },
     [](auto& r) { return r.DatapresentOnceDrv; }},
    {"DataexchangeDrv", [](auto& d) { return d.m_nDataexchangeDisp; },
     [](auto& r) { return r.DataexchangeDrv; }},
    {"DatapresentDrv", [](auto& d) { return d.m_nDatapresentDisp; },
     [](auto& r) { return r.DatapresentDrv; }},
    {"StartSeconds", [](auto& d) { return uint64_t(d.m_nStartTime); },
     [](auto& r) { return uint64_t(r.StartSeconds); }},
    {"StopSeconds", [](auto& d) { return uint64_t(d.m_nStopTime); },
     [](auto& r) { return uint64_t(r.StopSeconds); }},
    {"MeasuringTime", [](auto& d) { return uint64_t(d.m_nMeasuringTime); },
     [](auto& r) { return uint64_t(r.MeasuringTime); }},
    {"Uasi", [](auto& d) { return uint64_t(d.m_fUasi * 1000); },
     [](auto& r) { return uint64_t(r.Uasi * 1000); }},
    {"UasiMin", [](auto& d) { return uint64_t(d.m_fUasiMin * 1000); },
     [](auto& r) { return uint64_t(r.UasiMin * 1000); }},
    {"UasiMax", [](auto& d) { return uint64_t(d.m_fUasiMax * 1000); },
     [](auto& r) { return uint64_t(r.UasiMax * 1000); }},
    {"CycleTime", [](auto& d) { return uint64_t(d.m_fCycleTime * 1000); },
     [](auto& r) { return uint64_t(r.CycleTime * 1000); }},
    {"Snok", [](auto& d) { return d.m_nSnok; }, [](auto& r) { return r.Snok; }},
};
} // namespace

TEST_F(StatisticRecordTest, StoreCopiesEveryGroupAndZeroesTheRest)
{
    FillLive();
    CMainFrameData& d = *m_pData;
    std::memset(&d.m_StatisticRecord, 0xAB, sizeof d.m_StatisticRecord); // leftovers of an earlier record
    d.m_StatisticRecord.Config[9] = 0x123456;
    d.StoreStatisticsRecord();
    const SStatisticRecord& r = d.m_StatisticRecord;
    for (const auto& m : kMembers)
        EXPECT_EQ(m.record(r), m.live(d)) << m.name;
    EXPECT_STREQ(r.Cdi[12], "A2F-");
    EXPECT_STREQ(r.Adv[0], "No Slave");
    EXPECT_STREQ(r.Adv[1], "2000");
    EXPECT_EQ(r.CycleTimeOK, 0);
    EXPECT_EQ(r.UasiOK, 1);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(r.Config[i], 0u) << i;
    // Texts that the test-protocol object fills stay empty.
    EXPECT_STREQ(r.Facility, "");
    EXPECT_STREQ(r.HardwareVersion, "");
    EXPECT_STREQ(r.UasiCiclTime, "");
    EXPECT_STREQ(r.slvname[3], "");
}

TEST_F(StatisticRecordTest, StoreCutsLongSlaveTextsOnCharacterBoundaries)
{
    CMainFrameData& d = *m_pData;
    d.m_astrSlaveConfig[0] = std::string(150, 'x');
    // 100 characters, the 99th two bytes long: the field keeps 99 characters, the two-byte one whole.
    d.m_astrSlaveAdv[1] = std::string(98, 'y') + "\xC3\xA4" + "z";
    d.StoreStatisticsRecord();
    EXPECT_EQ(std::string(d.m_StatisticRecord.Cdi[0]), std::string(99, 'x'));
    EXPECT_EQ(std::string(d.m_StatisticRecord.Adv[1]), std::string(98, 'y') + "\xC3\xA4");
}

TEST_F(StatisticRecordTest, RestoreGivesTheLiveStatisticsBack)
{
    FillLive();
    CMainFrameData& d = *m_pData;
    d.StoreStatisticsRecord();
    // Remember what was live, then lose it.
    std::vector<uint64_t> before;
    for (const auto& m : kMembers)
        before.push_back(m.live(d));
    const std::string strConfig = d.m_astrSlaveConfig[12], strAdv = d.m_astrSlaveAdv[1];
    d.ClearStatistics();
    d.m_nStopTime = 0;
    d.m_fUasi = 0;
    d.m_fCycleTime = 0;
    d.m_nDatapresentHeldDisp = d.m_nDataexchangeDisp = d.m_nDatapresentDisp = 0;
    for (int i = 0; i < 64; ++i)
    {
        d.m_astrSlaveConfig[i].clear();
        d.m_astrSlaveAdv[i].clear();
        d.m_anDifFlagDisp[i] = 0;
    }
    std::memset(d.m_abSlaveDataReply, 0, sizeof d.m_abSlaveDataReply);

    d.RestoreStatisticsRecord();
    for (std::size_t k = 0; k < std::size(kMembers); ++k)
        EXPECT_EQ(kMembers[k].live(d), before[k]) << kMembers[k].name;
    EXPECT_EQ(d.m_astrSlaveConfig[12], strConfig);
    EXPECT_EQ(d.m_astrSlaveAdv[1], strAdv);
    EXPECT_EQ(d.m_bCycleTimeOK, 0u);
    EXPECT_EQ(d.m_bUasiOK, 1u);
    EXPECT_EQ(d.m_abSlaveDataReply[0], 0) << "the answer's header is not part of the record";
}

TEST_F(StatisticRecordTest, RestoreTakesTheTotalsFromTheSecondCopies)
{
    CMainFrameData& d = *m_pData;
    SStatisticRecord& r = d.m_StatisticRecord;
    r.OldMReq[3] = 11;
    r.MReqCount[3] = 22;
    r.AnswerCount[3] = 33;
    // A record from elsewhere may fill a text field to its last byte.
    std::memset(r.Cdi[4], 'c', sizeof r.Cdi[4]);
    d.RestoreStatisticsRecord();
    EXPECT_EQ(d.m_anOldMReq[3], 22u);
    EXPECT_EQ(d.m_anGoodAnswers[3], 33u);
    EXPECT_EQ(d.m_astrSlaveConfig[4], std::string(sizeof r.Cdi[4], 'c'));
}

TEST_F(StatisticRecordTest, ClearEmptiesTheStatisticsAndKeepsTheRest)
{
    FillLive();
    CMainFrameData& d = *m_pData;
    d.m_strStatisticsAnalyser = "2.20 1001";
    d.m_nDatapresentOnceDisp = 0xAAAA;
    d.m_nDataexchangeOnceDisp = 0xBBBB;
    d.m_nSnokDisp = 5;
    d.m_fCycleTimeDisp = 4.5f;
    d.m_fUasiDisp = 29.0f;
    for (int i = 0; i < 64; ++i)
    {
        std::snprintf(d.m_aszSlaveCode[i], sizeof d.m_aszSlaveCode[i], "7F%02d", i % 100);
        d.m_anDifFlagExtDisp[i] = 2;
        d.m_anOldMReqDisp[i] = d.m_anErrorDisp[i] = 77;
        d.m_anInheritedError1xDisp[i] = d.m_anInheritedError6xDisp[i] = 66;
    }
    d.m_abDetectedSlaves[5] = d.m_abConfigSlaves[96] = 1;
    d.m_bStatisticsHold = 1;
    d.m_nHoldTime = 5;
    d.StoreStatisticsRecord();
    const SStatisticRecord kept = d.m_StatisticRecord;
    d.ClearStatistics();

    EXPECT_EQ(d.m_strStatisticsAnalyser, "");
    EXPECT_EQ(d.m_nMeasuringTime, 0);
    EXPECT_EQ(d.m_nRunStartTime, 0);
    EXPECT_EQ(d.m_nStatOpenTime, 0);
    EXPECT_EQ(d.m_nStartTime, 0) << "no measurement is started here";
    EXPECT_EQ(d.m_nCycleRefCount, 0u);
    EXPECT_EQ(d.m_bCycleTimeOK, 1u);
    EXPECT_EQ(d.m_bUasiOK, 1u);
    EXPECT_EQ(d.m_fUasiMin, 0.0f);
    EXPECT_EQ(d.m_fUasiMax, 0.0f);
    EXPECT_EQ(d.m_nLastPollTick, 0u);
    EXPECT_EQ(d.m_bCycleTimeBase, 0);
    for (uint64_t list :
         {d.m_nDataexchange, d.m_nDatapresent, d.m_nDataexchangeOnce, d.m_nDatapresentOnce,
          d.m_nDataexchangeSeen, d.m_nDatapresentHeld, d.m_nDatapresentDisp, d.m_nDatapresentOnceDisp,
          d.m_nDataexchangeDisp, d.m_nDataexchangeOnceDisp, d.m_nDatapresentHeldDisp})
        EXPECT_EQ(list, 0u);
    EXPECT_EQ(d.m_nSnok, 0u);
    EXPECT_EQ(d.m_nSnokDisp, 0u);
    EXPECT_EQ(d.m_fCycleTimeDisp, 0.0f);
    EXPECT_EQ(d.m_fUasiDisp, 0.0f);
    for (int i = 0; i < 64; ++i)
    {
        for (uint64_t v : {d.m_anError[i], d.m_anOldMReq[i], d.m_anGoodAnswers[i], d.m_anInheritedError1x[i],
                           d.m_anInheritedError2x[i], d.m_anInheritedError3x[i], d.m_anInheritedError4x[i],
                           d.m_anInheritedError5x[i], d.m_anInheritedError6x[i], d.m_anLastReq[i],
                           d.m_anLastAnswers[i], d.m_anLast6x[i], d.m_anOldMReqDisp[i], d.m_anErrorDisp[i],
                           d.m_anInheritedError1xDisp[i], d.m_anInheritedError6xDisp[i]})
            ASSERT_EQ(v, 0u) << "entry " << i;
        for (uint32_t v : {d.m_anDifFlag[i], d.m_anDifFlagHold[i], d.m_anDifFlagExt[i],
                           d.m_anDifFlagExtHold[i], d.m_anDifFlagDisp[i], d.m_anDifFlagExtDisp[i]})
            ASSERT_EQ(v, 0u) << "entry " << i;
        ASSERT_EQ(d.m_adErrorRate[i], 0.0) << "entry " << i << ": the main timer would raise the level again";
        ASSERT_EQ(d.m_astrSlaveConfig[i], "") << "entry " << i;
        ASSERT_EQ(d.m_aszSlaveCode[i][0], 0) << "entry " << i;
    }

    // Left alone: the stop time, the last readings, the advanced texts, the
    // data-bits answer, the detected slaves, hold and hold time, both records.
    EXPECT_EQ(d.m_nStopTime, 1700003725);
    EXPECT_EQ(d.m_fUasi, 29.5f);
    EXPECT_EQ(d.m_fCycleTime, 5.125f);
    EXPECT_EQ(d.m_astrSlaveAdv[1], "2000");
    EXPECT_EQ(d.m_abSlaveDataReply[5], 0x45);
    EXPECT_EQ(d.m_abDetectedSlaves[5], 1);
    EXPECT_EQ(d.m_abConfigSlaves[96], 1);
    EXPECT_EQ(d.m_bStatisticsHold, 1);
    EXPECT_EQ(d.m_nHoldTime, 5u);
    EXPECT_EQ(std::memcmp(&d.m_StatisticRecord, &kept, sizeof kept), 0);
}

TEST_F(StatisticRecordTest, SnapshotAfterClearIsAFreshMeasurement)
{
    FillLive();
    CMainFrameData& d = *m_pData;
    d.ClearStatistics();
    d.StoreStatisticsRecord();
    const SStatisticRecord& r = d.m_StatisticRecord;
    EXPECT_EQ(r.Dataexchange | r.Datapresent | r.DataexchangeOnce | r.DatapresentOnce, 0u);
    EXPECT_EQ(r.Error[10] + r.OldMReq[10] + r.AnswerCount[10] + r.InheritedError3x[10] + r.Snok, 0u);
    EXPECT_EQ(r.UasiOK, 1);
    EXPECT_EQ(r.CycleTimeOK, 1);
    EXPECT_EQ(r.UasiMin, 0.0f);
    EXPECT_EQ(r.UasiMax, 0.0f);
    EXPECT_EQ(r.Uasi, 29.5f);
    EXPECT_EQ(r.CycleTime, 5.125f);
}

TEST_F(StatisticRecordTest, MeasuringTimeOnlineAndOffline)
{
    struct Case
    {
        const char* what;
        bool bOffline;
        int32_t nStart, nStop, nMeasuring;
        const char* expected;
    } cases[] = {
        {"offline span", true, 1000, 4725, 0, "  0001:02:05"},
        {"offline ignores the measured time", true, 1000, 1001, 3725, "  0000:00:01"},
        {"offline, five digits of hours", true, 1000, 1000 + 10000 * 3600, 0, "  10000:00:00"},
        {"offline without a stop", true, 1000, 0, 3725, "no Value"},
        {"offline without a start", true, 0, 4725, 3725, "no Value"},
        {"offline with a negative start", true, -5, 4725, 3725, "no Value"},
        {"online measured time", false, 1000, 0, 3725, "  0001:02:05"},
        {"online, nothing measured yet", false, 1700000000, 1700009999, 0, "no Value"},
        {"online without a start", false, 0, 4725, 3725, "no Value"},
    };
    CMainFrameData& d = *m_pData;
    for (const auto& c : cases)
    {
        d.m_nStartTime = c.nStart;
        d.m_nStopTime = c.nStop;
        d.m_nMeasuringTime = c.nMeasuring;
        EXPECT_EQ(d.FormatMeasuringTime(c.bOffline), c.expected) << c.what;
    }
}
