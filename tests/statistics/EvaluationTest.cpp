// The extended evaluation on answers built by hand: the reference count and
// the error rates from the table of cases in tests/data, then the lists, the
// detected slaves, the sums with their cap, the voltage and the cycle time.
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsEvaluation.h"
#include "statistics/StatisticsMeters.h"
#include "store/MainFrameData.h"

#include "statistics/StatisticsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using stats_test::SCycleAnswers;
using stats_test::SRuns;

namespace
{
constexpr uint64_t Bit(unsigned s)
{
    return uint64_t{1} << s;
}

// A store and what the acquisition keeps for the evaluation, as at the start
// of a statistics window.
struct SEvaluator
{
    std::unique_ptr<CMainFrameData> d = std::make_unique<CMainFrameData>();
    SStatEvaluationState state;
    CRateMeter meter;
    SCycleAnswers a;
    uint32_t nTick = 1000;

    void Evaluate(uint32_t nExtPollTick = 0)
    {
        EvaluateStatisticsExt(*d, state, meter, a.ext, a.consec, a.config,
                              nExtPollTick ? nExtPollTick : nTick, nTick);
        nTick += 100;
    }
};

// ------------------------------------------------------------ table of cases

struct SEvalLine
{
    int nTimes = 1;
    struct SSlave
    {
        unsigned nFirst, nLast;
        uint32_t nReq, nAns;
        SRuns runs;
    };
    std::vector<SSlave> slaves;
};

struct SCase
{
    std::string strName;
    int nLine = 0;
    std::vector<SEvalLine> evals;
    bool bHasR = false;
    uint64_t nR = 0;
    std::vector<std::pair<unsigned, double>> rates;
};

std::vector<SCase> ReadCases(const std::string& strPath)
{
    std::ifstream in(strPath);
    std::vector<SCase> cases;
    std::string strLine;
    int nLine = 0;
    while (std::getline(in, strLine))
    {
        ++nLine;
        if (strLine.empty() || strLine[0] == '#')
            continue;
        std::istringstream ss(strLine);
        std::string strWord;
        ss >> strWord;
        if (strWord == "case")
        {
            cases.push_back({});
            std::getline(ss >> std::ws, cases.back().strName);
            cases.back().nLine = nLine;
            continue;
        }
        if (cases.empty())
            throw std::runtime_error("line " + std::to_string(nLine) + ": no case");
        SCase& c = cases.back();
        if (strWord == "eval")
        {
            SEvalLine e;
            ss >> e.nTimes;
            std::string strToken;
            while (ss >> strToken)
            {
                SEvalLine::SSlave s{};
                unsigned nRuns[5] = {};
                char szEntries[32] = {};
                if (std::sscanf(strToken.c_str(), "%31[0-9-]=%u/%u/%u,%u,%u,%u,%u", szEntries, &s.nReq,
                                &s.nAns, &nRuns[0], &nRuns[1], &nRuns[2], &nRuns[3], &nRuns[4]) < 3)
                    throw std::runtime_error("line " + std::to_string(nLine) + ": bad token " + strToken);
                if (std::sscanf(szEntries, "%u-%u", &s.nFirst, &s.nLast) < 2)
                    s.nLast = s.nFirst;
                s.runs = {nRuns[0], nRuns[1], nRuns[2], nRuns[3], nRuns[4]};
                e.slaves.push_back(s);
            }
            c.evals.push_back(e);
        }
        else if (strWord == "R")
        {
            c.bHasR = true;
            ss >> c.nR;
        }
        else if (strWord == "rate")
        {
            unsigned s;
            double x;
            ss >> s >> x;
            c.rates.emplace_back(s, x);
        }
        else
        {
            throw std::runtime_error("line " + std::to_string(nLine) + ": unknown " + strWord);
        }
    }
    return cases;
}

TEST(StatisticsEvaluation, TableOfReferenceAndRateCases)
{
    const std::vector<SCase> cases = ReadCases(KORVANE_TEST_DATA "/statistics/evaluation_cases.txt");
    ASSERT_GE(cases.size(), 10u);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE("case \"" + c.strName + "\" at line " + std::to_string(c.nLine));
        SEvaluator ev;
        for (const SEvalLine& e : c.evals)
        {
            ev.a.Clear();
            uint64_t nList = 0;
            for (const auto& s : e.slaves)
                for (unsigned n = s.nFirst; n <= s.nLast; ++n)
                {
                    ev.a.SetCounts(n, s.nReq, s.nAns, s.runs);
                    nList |= Bit(n);
                }
            ev.a.SetExchange(nList);
            ev.a.SetDetected(nList);
            for (int i = 0; i < e.nTimes; ++i)
                ev.Evaluate();
        }
        if (c.bHasR)
        {
            EXPECT_EQ(ev.d->m_nCycleRefCount, c.nR);
        }
        for (const auto& [s, x] : c.rates)
            EXPECT_NEAR(ev.d->m_adErrorRate[s], x, 0.005) << "entry " << s;
    }
}

// ------------------------------------------------------------ lists

TEST(StatisticsEvaluation, ListsAndDetectedSlavesByTraceAddress)
{
    SEvaluator ev;
    CMainFrameData& d = *ev.d;
    // Single slave 1, A/B pair at address 5, a detected slave 7 never in
    // exchange, a slave 9 that only shows in its request count, and a bit 32
    // that names no slave.
    ev.a.SetExchange(Bit(1) | Bit(5) | Bit(37) | Bit(32));
    ev.a.SetDetected(Bit(1) | Bit(5) | Bit(37) | Bit(7) | Bit(32));
    ev.a.SetCodes(1, 0x71);
    ev.a.SetCodes(5, 0x7A);
    ev.a.SetCounts(9, 3, 0);
    d.m_nDataexchangeOnce = Bit(20);
    d.m_abDetectedSlaves[20] = 1;
    ev.Evaluate();

    EXPECT_EQ(d.m_nDataexchange, Bit(1) | Bit(5) | Bit(37));
    EXPECT_EQ(d.m_nDatapresent, Bit(1) | Bit(5) | Bit(37) | Bit(7) | Bit(9));
    EXPECT_EQ(d.m_nDataexchangeOnce, Bit(1) | Bit(5) | Bit(37) | Bit(20));
    EXPECT_EQ(d.m_nDatapresentOnce, d.m_nDatapresent);
    EXPECT_EQ(d.m_nDataexchangeSeen, d.m_nDataexchange);
    std::vector<int> detected;
    for (int i = 0; i < 97; ++i)
        if (d.m_abDetectedSlaves[i])
            detected.push_back(i);
    // Single 1, A slave 5 at 32 + 5, B slave 5 at 64 + 5, 7, 9.
    EXPECT_EQ(detected, (std::vector<int>{1, 7, 9, 37, 69}));
    EXPECT_EQ(std::memcmp(d.m_abConfigSlaves, d.m_abDetectedSlaves, 96), 0);
    EXPECT_EQ(d.m_abConfigSlaves[96], 1);
}

TEST(StatisticsEvaluation, InvalidListsKeepTheirValuesAndTheRestStillRuns)
{
    SEvaluator ev;
    CMainFrameData& d = *ev.d;
    d.m_nDataexchange = Bit(3);
    d.m_nDatapresent = Bit(3) | Bit(4);
    d.m_nDataexchangeOnce = Bit(3);
    ev.a.SetExchange(Bit(0) | Bit(10));
    ev.a.SetDetected(Bit(10));
    ev.a.SetCounts(3, 50, 48);
    ev.a.SetVoltage(200);
    ev.Evaluate();
    EXPECT_EQ(d.m_nDataexchange, Bit(3));
    EXPECT_EQ(d.m_nDatapresent, Bit(3) | Bit(4));
    EXPECT_EQ(d.m_anOldMReq[3], 50u);
    EXPECT_EQ(d.m_anError[3], 2u);
    EXPECT_NEAR(d.m_fUasi, 200 * 35.0 / 255, 1e-4);
}

// ------------------------------------------------------------ sums

TEST(StatisticsEvaluation, SumsRunsAndSingleFaultyTelegrams)
{
    SEvaluator ev;
    CMainFrameData& d = *ev.d;
    ev.a.SetExchange(Bit(6) | Bit(38));
    ev.a.SetCounts(6, 1000, 960, {3, 2, 1, 1, 1}); // 40 faulty: 6 + 6 + 4 + 5 + 6 in runs, 13 single
    ev.a.SetCounts(38, 500, 500);
    ev.a.SetNoCall(7);
    ev.Evaluate();
    ev.Evaluate();
    EXPECT_EQ(d.m_anOldMReq[6], 2000u);
    EXPECT_EQ(d.m_anGoodAnswers[6], 1920u);
    EXPECT_EQ(d.m_anError[6], 80u);
    EXPECT_EQ(d.m_anInheritedError2x[6], 6u);
    EXPECT_EQ(d.m_anInheritedError6x[6], 2u);
    EXPECT_EQ(d.m_anInheritedError1x[6], 26u);
    EXPECT_EQ(d.m_anOldMReq[38], 1000u) << "the B slave of address 6 at its own place";
    EXPECT_EQ(d.m_anError[38], 0u);
    EXPECT_EQ(d.m_nSnok, 14u);
    EXPECT_EQ(d.m_anLastReq[6], 1000u);
    EXPECT_EQ(d.m_anLastAnswers[6], 960u);
    EXPECT_EQ(d.m_anLast6x[6], 1u);
}

TEST(StatisticsEvaluation, NoCountGoesBelowZero)
{
    SEvaluator ev;
    CMainFrameData& d = *ev.d;
    ev.a.SetExchange(Bit(2) | Bit(4));
    // More good answers than requests (counts read across a restart of the
    // analyser), and runs that claim more faulty telegrams than there were.
    ev.a.SetCounts(2, 10, 12);
    ev.a.SetCounts(4, 10, 7, {5, 0, 0, 0, 0});
    for (int i = 0; i < 3; ++i)
        ev.Evaluate();
    EXPECT_EQ(d.m_anError[2], 0u);
    EXPECT_EQ(d.m_anInheritedError1x[2], 0u);
    EXPECT_EQ(d.m_adErrorRate[2], 0.0) << "no faulty telegrams, no rate";
    EXPECT_EQ(d.m_anError[4], 9u);
    EXPECT_EQ(d.m_anInheritedError2x[4], 15u);
    EXPECT_EQ(d.m_anInheritedError1x[4], 0u);
}

TEST(StatisticsEvaluation, EntriesNeverInDataExchangeAndEntry32CountNothing)
{
    SEvaluator ev;
    CMainFrameData& d = *ev.d;
    d.m_adErrorRate[32] = 7.5;
    d.m_anOldMReq[32] = 3;
    d.m_anOldMReq[12] = 44; // left from before: not in data exchange since the Clear
    ev.a.SetExchange(Bit(1));
    ev.a.SetCounts(12, 100, 20, {1, 1, 1, 1, 1});
    ev.a.SetCounts(33, 100, 20);
    for (int i = 0; i < 3; ++i)
        ev.Evaluate();
    for (unsigned s : {12u, 33u})
    {
        EXPECT_EQ(d.m_anOldMReq[s] + d.m_anGoodAnswers[s] + d.m_anError[s], 0u) << s;
        EXPECT_EQ(d.m_anInheritedError1x[s] + d.m_anInheritedError2x[s] + d.m_anInheritedError6x[s], 0u) << s;
    }
    EXPECT_TRUE(d.m_nDatapresent & Bit(12)) << "its requests still show it as detected";
    EXPECT_EQ(d.m_adErrorRate[32], 7.5);
    EXPECT_EQ(d.m_anOldMReq[32], 3u);
}

TEST(StatisticsEvaluation, SumsStopAtTheCap)
{
    SEvaluator ev;
    CMainFrameData& d = *ev.d;
    d.m_nDataexchangeOnce = Bit(8);
    d.m_anOldMReq[8] = STAT_COUNTER_CAP - 5;
    d.m_anInheritedError4x[8] = STAT_COUNTER_CAP;
    d.m_nSnok = STAT_COUNTER_CAP - 1;
    ev.a.SetExchange(Bit(8));
    ev.a.SetCounts(8, 100, 100, {0, 0, 1, 0, 0});
    ev.a.SetNoCall(9);
    ev.Evaluate();
    EXPECT_EQ(d.m_anOldMReq[8], 99'999'999'999u);
    EXPECT_EQ(d.m_anGoodAnswers[8], 100u);
    EXPECT_EQ(d.m_anInheritedError4x[8], 99'999'999'999u);
    EXPECT_EQ(d.m_nSnok, 99'999'999'999u);
}

// ------------------------------------------------------------ voltage, cycle time

TEST(StatisticsEvaluation, SupplyVoltageWindow)
{
    struct Case
    {
        uint8_t nRaw;
        float fVolts;
        uint32_t bOk;
    } cases[] = {{164, 22.510f, 1}, {230, 31.569f, 1}, {163, 22.373f, 0}, {231, 31.706f, 0}};
    for (const Case& c : cases)
    {
        SEvaluator ev;
        CMainFrameData& d = *ev.d;
        ev.a.SetVoltage(c.nRaw);
        ev.Evaluate();
        EXPECT_NEAR(d.m_fUasi, c.fVolts, 0.001) << int(c.nRaw);
        EXPECT_EQ(d.m_bUasiOK, c.bOk) << int(c.nRaw);
        EXPECT_EQ(d.m_fUasiMin, d.m_fUasi) << "the first reading is the lowest";
        EXPECT_EQ(d.m_fUasiMax, d.m_fUasi) << "and the highest";
    }
    SEvaluator ev;
    CMainFrameData& d = *ev.d;
    for (uint8_t nRaw : {200, 190, 210, 205})
    {
        ev.a.SetVoltage(nRaw);
        ev.Evaluate();
    }
    EXPECT_EQ(d.m_fUasiMin, SupplyVolts(190));
    EXPECT_EQ(d.m_fUasiMax, SupplyVolts(210));
    EXPECT_EQ(d.m_fUasi, SupplyVolts(205));
    EXPECT_EQ(d.m_nLastPollTick, ev.nTick - 100);
}

TEST(StatisticsEvaluation, CycleTimeIsTheTimeBetweenTwoAnswersPerReferenceRequest)
{
    SEvaluator ev;
    CMainFrameData& d = *ev.d;
    d.m_fCycleTime = -1.0f;
    uint64_t nList = 0;
    for (unsigned s = 1; s <= 6; ++s)
    {
        ev.a.SetCounts(s, 250, 250);
        nList |= Bit(s);
    }
    ev.a.SetExchange(nList);
    // No reference until the entries have settled: the cycle time keeps its value.
    ev.Evaluate(10000);
    ev.Evaluate(10500);
    EXPECT_EQ(d.m_fCycleTime, -1.0f);
    // 250 requests per slave in 537 ms: 2.148 ms.
    ev.Evaluate(11000);
    ev.Evaluate(11537);
    EXPECT_EQ(d.m_nCycleRefCount, 250u);
    EXPECT_FLOAT_EQ(d.m_fCycleTime, 2.15f);
}

TEST(StatisticsEvaluation, DisplaySnapshotCopiesEveryShownValue)
{
    auto d = std::make_unique<CMainFrameData>();
    d->m_nDatapresent = 1;
    d->m_nDatapresentOnce = 2;
    d->m_nDataexchange = 3;
    d->m_nDataexchangeOnce = 4;
    d->m_nDatapresentHeld = 5;
    d->m_nSnok = 6;
    d->m_fCycleTime = 7.5f;
    d->m_fUasi = 28.0f;
    for (unsigned i = 0; i < 64; ++i)
    {
        d->m_anDifFlagExt[i] = 2;
        d->m_anDifFlag[i] = 1;
        d->m_anOldMReq[i] = 100 + i;
        d->m_anError[i] = 200 + i;
        d->m_anInheritedError1x[i] = 300 + i;
        d->m_anInheritedError6x[i] = 600 + i;
    }
    TakeStatisticsDisplaySnapshot(*d);
    EXPECT_EQ(d->m_nDatapresentDisp + d->m_nDatapresentOnceDisp * 10 + d->m_nDataexchangeDisp * 100 +
                  d->m_nDataexchangeOnceDisp * 1000 + d->m_nDatapresentHeldDisp * 10000,
              54321u);
    EXPECT_EQ(d->m_nSnokDisp, 6u);
    EXPECT_EQ(d->m_fCycleTimeDisp, 7.5f);
    EXPECT_EQ(d->m_fUasiDisp, 28.0f);
    EXPECT_EQ(d->m_anDifFlagExtDisp[63], 2u);
    EXPECT_EQ(d->m_anDifFlagDisp[0], 1u);
    EXPECT_EQ(d->m_anOldMReqDisp[10], 110u);
    EXPECT_EQ(d->m_anErrorDisp[10], 210u);
    EXPECT_EQ(d->m_anInheritedError1xDisp[10], 310u);
    EXPECT_EQ(d->m_anInheritedError6xDisp[10], 610u);
}
// ------------------------------------------------------------ after the evaluation

struct SCycle
{
    std::unique_ptr<CMainFrameData> d = std::make_unique<CMainFrameData>();
    CStatisticsAcquisition acq{*d};
    SCycleAnswers a;

    void Run()
    {
        std::memcpy(acq.m_abStatExtReply, a.ext, sizeof a.ext);
        std::memcpy(acq.m_abConsecReply, a.consec, sizeof a.consec);
        std::memcpy(acq.m_abSlaveConfigReply, a.config, sizeof a.config);
        acq.EvaluateCycle();
    }
};

TEST(StatisticsCycle, HoldFreezesTheDisplayWhileCountingGoesOn)
{
    SCycle c;
    c.a.SetExchange(Bit(3));
    c.a.SetCounts(3, 100, 90);
    c.Run();
    EXPECT_EQ(c.d->m_anOldMReqDisp[3], 100u);
    EXPECT_EQ(c.d->m_anErrorDisp[3], 10u);
    c.d->m_bStatisticsHold = 1;
    c.a.SetExchange(Bit(3) | Bit(4));
    c.Run();
    EXPECT_EQ(c.d->m_anOldMReq[3], 200u);
    EXPECT_EQ(c.d->m_anOldMReqDisp[3], 100u);
    EXPECT_EQ(c.d->m_nDataexchangeDisp, Bit(3));
    c.d->m_bStatisticsHold = 0;
    c.Run();
    EXPECT_EQ(c.d->m_anOldMReqDisp[3], 300u);
    EXPECT_EQ(c.d->m_nDataexchangeDisp, Bit(3) | Bit(4));
}

TEST(StatisticsCycle, StatisticsKeptBeforeAFileComeBackAfterTheFirstCycle)
{
    SCycle c;
    CMainFrameData& d = *c.d;
    d.m_StatisticRecordBackup.MReqCount[3] = 5000;
    d.m_StatisticRecordBackup.Dataexchange = Bit(3);
    d.m_StatisticRecordBackup.StartSeconds = 1234;
    d.m_StatisticRecord.MReqCount[3] = 7; // the file's
    d.m_bOfflineStatistics = 1;
    c.a.SetExchange(Bit(3));
    c.a.SetCounts(3, 100, 100);
    c.Run();
    EXPECT_EQ(d.m_bOfflineStatistics, 0u);
    EXPECT_EQ(d.m_StatisticRecord.MReqCount[3], 5000u);
    EXPECT_EQ(d.m_anOldMReq[3], 5000u) << "the first cycle's counts give way to those kept";
    EXPECT_EQ(d.m_nStartTime, 1234);
    EXPECT_EQ(d.m_anOldMReqDisp[3], 5000u);
    c.Run();
    EXPECT_EQ(d.m_anOldMReq[3], 5100u);
}
} // namespace
