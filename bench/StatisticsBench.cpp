// The statistics engine against the time of one tick of the statistics
// window (115 ms): one evaluation of a full bus of 62 slave entries (31 A/B
// pairs, each with faulty telegrams and runs), the evaluation tick with its
// display copies, and a whole acquisition cycle against the simulated
// analyser, per tick (serial round trips included; the identity read makes
// one tick of each cycle the longest).
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "sim/AnalyserSim.h"
#include "statistics/StatisticsAcquisition.h"
#include "statistics/StatisticsEvaluation.h"
#include "store/MainFrameData.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The answers of one cycle of a full bus: every entry but 0 and 32 in data
// exchange, with slightly different request counts and some runs.
void FillFullBus(uint8_t (&ext)[STAT_EXT_REPLY_SIZE], uint8_t (&consec)[CONSEC_REPLY_SIZE],
                 uint8_t (&config)[SLAVE_CONFIG_REPLY_SIZE])
{
    std::memset(ext, 0, sizeof ext);
    std::memset(consec, 0, sizeof consec);
    std::memset(config, 0, sizeof config);
    uint8_t* p = ext + STAT_FRAME_HEADER;
    uint64_t nList = 0;
    for (unsigned s = 1; s < 64; ++s)
    {
        if (s == 32)
            continue;
        nList |= uint64_t{1} << s;
        const unsigned k = SlavePlace(s);
        PutU32(p + STAT_REQUESTS + 8 * k, 500 + s % 7);
        PutU32(p + STAT_ANSWERS + 8 * k, 500 - s % 3);
        PutU32(p + STAT_RUNS2 + 4 * k, s % 2);
        PutU32(p + STAT_RUNS3 + 4 * k, s % 5 == 0);
        PutU32(consec + STAT_FRAME_HEADER + CONSEC_RUNS4 + 4 * k, s % 11 == 0);
        PutU32(consec + STAT_FRAME_HEADER + CONSEC_RUNS5 + 4 * k, s % 13 == 0);
        PutU32(consec + STAT_FRAME_HEADER + CONSEC_RUNS6 + 4 * k, s == 17);
        if (s < 32)
            config[STAT_FRAME_HEADER + CONFIG_ENTRY * k] = 0x7A;
    }
    for (int i = 0; i < 8; ++i)
    {
        p[STAT_DATAEXCHANGE + i] = static_cast<uint8_t>(nList >> (8 * i));
        p[STAT_DETECTED + i] = static_cast<uint8_t>(nList >> (8 * i));
    }
    p[STAT_NO_CALL] = 3;
    p[STAT_VOLTAGE] = 215;
}

void BM_EvaluateFullBus(benchmark::State& state)
{
    auto d = std::make_unique<CMainFrameData>();
    SStatEvaluationState st;
    CRateMeter meter;
    static uint8_t ext[STAT_EXT_REPLY_SIZE], consec[CONSEC_REPLY_SIZE], config[SLAVE_CONFIG_REPLY_SIZE];
    FillFullBus(ext, consec, config);
    uint32_t nTick = 1000;
    for (int i = 0; i < 3; ++i, nTick += 1150) // settled: the reference count is formed
        EvaluateStatisticsExt(*d, st, meter, ext, consec, config, nTick, nTick);
    for (auto _ : state)
    {
        EvaluateStatisticsExt(*d, st, meter, ext, consec, config, nTick, nTick);
        nTick += 1150;
        benchmark::DoNotOptimize(d->m_adErrorRate[5]);
    }
    state.counters["reference"] = static_cast<double>(d->m_nCycleRefCount);
}
BENCHMARK(BM_EvaluateFullBus);

void BM_EvaluationTick(benchmark::State& state)
{
    auto d = std::make_unique<CMainFrameData>();
    CStatisticsAcquisition acq(*d);
    FillFullBus(acq.m_abStatExtReply, acq.m_abConsecReply, acq.m_abSlaveConfigReply);
    for (auto _ : state)
    {
        acq.m_nStatState = STAT_STATE_EVALUATE;
        benchmark::DoNotOptimize(acq.StepStatisticsExt());
        benchmark::DoNotOptimize(acq.StepStatisticsExt()); // completion: new data
    }
}
BENCHMARK(BM_EvaluationTick);

// Ten ticks of a cycle against the simulated analyser of a 62-slave bus.
void BM_AcquisitionCycleAgainstTheSimulator(benchmark::State& state)
{
    sim::AnalyserSim analyser;
    analyser.withModel(
        [](sim::Model& m)
        {
            m.statisticsRunning = true;
            m.bus.emplace();
            for (unsigned a = 1; a < 32; ++a)
                m.bus->AddPair(a);
            m.bus->slaves[9].faultEvery = 50;
        });
    DevResetForTests();
    ComResetForTests();
    setenv("KORVANE_COM1", analyser.path().c_str(), 1);
    auto d = std::make_unique<CMainFrameData>();
    d->SetComPort(1);
    d->m_bConnected = 1;
    d->m_nFirmwareLevel = 2;
    SStatisticsClock clock;
    clock.fnSleep = [](uint32_t) {};
    CStatisticsAcquisition acq(*d, clock);
    acq.m_nStatState = STAT_STATE_RESET;
    for (int i = 0; i < 14; ++i)
        acq.StepStatisticsExt();
    int64_t nTicks = 0;
    for (auto _ : state)
    {
        uint32_t r = STAT_STEP_NONE;
        for (int i = 0; i < 30 && r != STAT_STEP_NEW_DATA; ++i, ++nTicks)
            r = acq.StepStatisticsExt();
        if (r != STAT_STEP_NEW_DATA)
            state.SkipWithError("no cycle completed");
    }
    state.counters["ticks/cycle"] =
        benchmark::Counter(static_cast<double>(nTicks), benchmark::Counter::kAvgIterations);
    state.counters["per tick"] = benchmark::Counter(
        static_cast<double>(nTicks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DevResetForTests();
    ComResetForTests();
    unsetenv("KORVANE_COM1");
}
BENCHMARK(BM_AcquisitionCycleAgainstTheSimulator)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
