#pragma once
// Answer frames of the statistics reads built by hand, for feeding the
// evaluation without an analyser, and the set-up the acquisition tests share
// for running against the simulated analyser and its bus.
#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "sim/AnalyserSim.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsEvaluation.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace stats_test
{
inline void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct SRuns
{
    uint32_t r2 = 0, r3 = 0, r4 = 0, r5 = 0, r6 = 0;
};

// The three answers of one cycle.
struct SCycleAnswers
{
    uint8_t ext[STAT_EXT_REPLY_SIZE] = {};
    uint8_t consec[CONSEC_REPLY_SIZE] = {};
    uint8_t config[SLAVE_CONFIG_REPLY_SIZE] = {};

    uint8_t* Ext(std::size_t nOffset) { return ext + STAT_FRAME_HEADER + nOffset; }
    uint8_t* Consec(std::size_t nOffset) { return consec + STAT_FRAME_HEADER + nOffset; }

    void Clear()
    {
        std::memset(ext, 0, sizeof ext);
        std::memset(consec, 0, sizeof consec);
        std::memset(config, 0, sizeof config);
    }
    void SetExchange(uint64_t nList) { PutU64(Ext(STAT_DATAEXCHANGE), nList); }
    void SetDetected(uint64_t nList) { PutU64(Ext(STAT_DETECTED), nList); }
    void SetVoltage(uint8_t nRaw) { *Ext(STAT_VOLTAGE) = nRaw; }
    void SetNoCall(uint16_t n)
    {
        Ext(STAT_NO_CALL)[0] = static_cast<uint8_t>(n);
        Ext(STAT_NO_CALL)[1] = static_cast<uint8_t>(n >> 8);
    }
    // Byte 0 of the configuration entry: IO code high, ID code low.
    void SetCodes(unsigned nEntry, uint8_t nIoId)
    {
        config[STAT_FRAME_HEADER + CONFIG_ENTRY * SlavePlace(nEntry)] = nIoId;
    }
    void SetCounts(unsigned nEntry, uint32_t nReq, uint32_t nAns, SRuns runs = {})
    {
        const unsigned k = SlavePlace(nEntry);
        PutU32(Ext(STAT_REQUESTS + 8 * k), nReq);
        PutU32(Ext(STAT_ANSWERS + 8 * k), nAns);
        PutU32(Ext(STAT_RUNS2 + 4 * k), runs.r2);
        PutU32(Ext(STAT_RUNS3 + 4 * k), runs.r3);
        PutU32(Consec(CONSEC_RUNS4 + 4 * k), runs.r4);
        PutU32(Consec(CONSEC_RUNS5 + 4 * k), runs.r5);
        PutU32(Consec(CONSEC_RUNS6 + 4 * k), runs.r6);
    }
};

// One acquisition on COM1 wired to the simulated analyser, whose bus runs
// only when the test says so. The clocks are the test's: ticks move with the
// bus cycles the test runs, and the waits are recorded, not slept.
class AcquisitionSimFixture : public ::testing::Test
{
  protected:
    explicit AcquisitionSimFixture(uint32_t nStartTick) : nTick(nStartTick) {}

    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        DevResetForTests();
        ComResetForTests();
        PrepareSim();
        ResetStatisticsAcquisitionForTests();
        setenv("KORVANE_COM1", analyser.path().c_str(), 1);
        pf::MessageBoxScript::Begin();
        analyser.withModel(
            [](sim::Model& m)
            {
                m.statisticsRunning = true;
                m.bus.emplace();
                m.bus->realTime = false;
            });
        d = std::make_unique<CMainFrameData>();
        d->SetComPort(1);
        d->m_bConnected = 1;
        PrepareData(*d);
        SStatisticsClock clock;
        clock.fnTickCount = [this] { return nTick; };
        clock.fnTimeNow = [this] { return nNow; };
        clock.fnSleep = [this](uint32_t ms) { sleeps.push_back(ms); };
        acq = std::make_unique<CStatisticsAcquisition>(*d, clock);
        // As the window's first page does when it is shown.
        acq->m_nStatState = STAT_STATE_RESET;
    }
    void TearDown() override
    {
        pf::MessageBoxScript::End();
        acq.reset();
        DevResetForTests();
        ComResetForTests();
        unsetenv("KORVANE_COM1");
    }
    // Before the port is named: the link's handlers and the analyser's identity.
    virtual void PrepareSim() {}
    // The program's data before the acquisition is made on it.
    virtual void PrepareData(CMainFrameData&) {}

    template <class F> void Bus(F&& f)
    {
        analyser.withModel([&](sim::Model& m) { f(*m.bus); });
    }
    // Runs n bus cycles and moves the tick by their time.
    void Advance(uint64_t nCycles)
    {
        double dMs = 0;
        Bus(
            [&](sim::BusModel& b)
            {
                b.RunCycles(nCycles);
                dMs = static_cast<double>(nCycles) * b.CycleTime();
            });
        nTick += static_cast<uint32_t>(std::lround(dMs));
    }
    // Calls fnStep until it reports new data: the results in order (empty
    // when none came within nMax steps).
    template <class F> std::vector<uint32_t> StepUntilNewData(F&& fnStep, int nMax)
    {
        std::vector<uint32_t> results;
        for (int i = 0; i < nMax; ++i)
        {
            results.push_back(fnStep());
            if (results.back() == STAT_STEP_NEW_DATA)
                return results;
        }
        return {};
    }
    // The opcodes received since the last call.
    std::vector<uint8_t> Opcodes()
    {
        std::vector<uint8_t> v;
        for (const sim::Request& r : analyser.requests())
            v.push_back(r.opcode);
        analyser.clearLog();
        return v;
    }

    sim::AnalyserSim analyser;
    std::unique_ptr<CMainFrameData> d;
    std::unique_ptr<CStatisticsAcquisition> acq;
    uint32_t nTick;
    int32_t nNow = 1'700'000'000;
    std::vector<uint32_t> sleeps;
};
} // namespace stats_test
