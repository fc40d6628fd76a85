#include "store/MainFrameData.h"

#include <gtest/gtest.h>
#include <memory>

// A freshly constructed store carries the documented defaults.
TEST(DataStore, DefaultsOfAFreshStore)
{
    auto d = std::make_unique<CMainFrameData>();
    EXPECT_EQ(GetMainData(), d.get());

    struct Case
    {
        const char* name;
        double actual;
        double expected;
    } cases[] = {
        {"m_bConnectOk", double(d->m_bConnectOk.load()), 1},
        {"m_bConnectBusy", double(d->m_bConnectBusy.load()), 0},
        {"m_bSearchActive", double(d->m_bSearchActive.load()), 0},
        {"m_nFramesBeforeTrigger", double(d->m_nFramesBeforeTrigger), 1000},
        {"m_bFirstTraceDialog", double(d->m_bFirstTraceDialog), 1},
        {"m_bTimerWorkEnabled", double(d->m_bTimerWorkEnabled.load()), 1},
        {"m_bProcessImageOutput", double(d->m_bProcessImageOutput), 1},
        {"m_bCycleTimeBase", double(d->m_bCycleTimeBase), 1},
        {"m_bUasiOK", double(d->m_bUasiOK), 1},
        {"m_bCycleTimeOK", double(d->m_bCycleTimeOK), 1},
        {"m_nFirmwareLevel", double(d->m_nFirmwareLevel), 0},
        {"m_bConnected", double(d->m_bConnected.load()), 0},
        {"m_bTraceUnsaved", double(d->m_bTraceUnsaved), 0},
        {"m_nActiveViews", double(d->m_nActiveViews), 0},
        {"m_nRawTraceCount", double(d->m_nRawTraceCount), 0},
        {"m_nTraceRowCount", double(d->m_nTraceRowCount), 0},
        {"m_nHoldTime", double(d->m_nHoldTime), 0},
        {"m_fCycleTime", double(d->m_fCycleTime), 0},
        {"m_bOfflineStatistics", double(d->m_bOfflineStatistics), 0},
        {"m_bOpenTriggerOptions", double(d->m_bOpenTriggerOptions), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    EXPECT_EQ(d->m_strMaxFrames, "256000");
    EXPECT_EQ(d->m_pProtocolFrame, nullptr);
    EXPECT_EQ(d->m_pSafetyFrame, nullptr);
    EXPECT_EQ(d->m_pStatisticsSheet, nullptr);
    EXPECT_EQ(d->m_pIoDataSheet, nullptr);
}

TEST(DataStore, ConditionsEnabledButCountsZeroUntilSettingsLoad)
{
    auto d = std::make_unique<CMainFrameData>();
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            EXPECT_EQ(d->m_anCondEnabled[k][l], 1u);
            EXPECT_EQ(d->m_anCondEnabledEdit[k][l], 1u);
            EXPECT_EQ(d->m_anCondCount[k][l], 0u);
            EXPECT_EQ(d->m_anCondReqTypes[k][l], 0u);
            EXPECT_EQ(d->m_anSelAllSingle[k][l], 0u);
            for (int m = 0; m < 3; ++m)
                EXPECT_EQ(d->m_anCondSlaveMask[k][l][m], 0u);
        }
}

TEST(DataStore, TraceBuffersHaveTheirCapacityAndStartEmpty)
{
    auto d = std::make_unique<CMainFrameData>();
    EXPECT_EQ(d->m_aRawTrace.size(), 256001u);
    EXPECT_EQ(d->m_aTraceRows.size(), 256002u);
    EXPECT_EQ(d->m_astrRowText.size(), 256002u);
    EXPECT_EQ(d->m_astrFrameNote.size(), 256002u);
    EXPECT_EQ(d->m_adFrameTime.size(), 256002u);
    for (std::size_t i : {std::size_t(0), std::size_t(128000), std::size_t(255999)})
    {
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(d->m_aRawTrace[i].abByte[b], 0);
        EXPECT_TRUE(d->m_astrRowText[i].empty());
        EXPECT_TRUE(d->m_astrFrameNote[i].empty());
    }
    for (int s = 0; s < 64; ++s)
    {
        EXPECT_EQ(d->m_anDifFlag[s], 0u);
        EXPECT_EQ(d->m_anInheritedError6x[s], 0u);
        EXPECT_EQ(d->m_adErrorRate[s], 0.0);
        EXPECT_EQ(d->m_aszSlaveCode[s][0], 0);
    }
}

TEST(DataStore, ComPortAccessorsAreStoresAndLoads)
{
    auto d = std::make_unique<CMainFrameData>();
    d->SetComPort(7);
    d->SetComPortIndex(6);
    EXPECT_EQ(d->GetComPort(), 7u);
    EXPECT_EQ(d->GetComPortIndex(), 6u);
    EXPECT_EQ(d->m_nComPort, 7u);
}
