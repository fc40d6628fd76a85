// Rebuilding the trace rows, writing and reading a full trace file, and
// exporting a full trace.
#include "base/MessageBox.h"
#include "store/MainFrameData.h"
#include "trace/TraceDecode.h"
#include "trace/TraceExport.h"
#include "trace/TraceFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace
{
// A bus of 31 A/B slaves with the occasional fault and idle time, and a view
// filter that thins it: all A and B slaves, request types 0 to 11, request
// values 0 to 3, responses 0 to 7 and "no answer", faulty telegrams shown.
std::unique_ptr<CMainFrameData> MakeTrace(uint32_t nWords)
{
    auto p = std::make_unique<CMainFrameData>();
    std::mt19937 rng(1);
    for (uint32_t i = 0; i < nWords; ++i)
    {
        SRawTraceWord& w = p->m_aRawTrace[i];
        const unsigned r = rng() % 100;
        const uint8_t nAddress = uint8_t(1 + rng() % 31);
        const uint8_t nInfo = uint8_t(rng() % 16), nResp = uint8_t(rng() % 16);
        if (r < 85) // data exchange or a management call
            w = SRawTraceWord{{uint8_t(0x80 | (r < 80 ? 0 : 0x41) | nAddress << 1),
                               uint8_t(nInfo << 4 | nResp), uint8_t(rng()), uint8_t(rng())}};
        else if (r < 92)
            w = SRawTraceWord{{uint8_t(nAddress << 1), uint8_t(nInfo << 4), uint8_t(rng()), 0x20}};
        else if (r < 95)
            w = SRawTraceWord{{0, uint8_t(rng()), uint8_t(rng() % 4), 0xA0}};
        else if (r < 98)
            w = SRawTraceWord{{uint8_t(nAddress << 1), uint8_t(nInfo << 4 | nResp), uint8_t(rng()), 0x65}};
        else
            w = SRawTraceWord{{0x03, uint8_t(nResp), uint8_t(rng()), 0xC2}};
    }
    p->m_nRawTraceCount = nWords;
    p->m_nFramesBeforeTrigger = nWords / 2;
    for (auto& s : p->m_astrFrameNote)
        s = " ";
    const int VF = 3;
    p->m_anCondSlaveMask[VF][0][0] = 0;
    p->m_anCondSlaveMask[VF][0][1] = 0xFFFFFFFF;
    p->m_anCondSlaveMask[VF][0][2] = 0xFFFFFFFE;
    p->m_anCondReqTypes[VF][0] = 0xFFF;
    p->m_anCondRespValues[VF][0][0] = 0xFF;
    p->m_anCondRespValues[VF][0][1] = 0x00;
    p->m_anCondRespValues[VF][0][2] = 0x01;
    p->m_anCondReqValues[VF][0][0] = 0x0F;
    p->m_anCondError[VF][0] = 1;
    return p;
}

void BM_RebuildTraceRows(benchmark::State& state)
{
    auto p = MakeTrace(uint32_t(state.range(0)));
    STraceRebuildState rebuild;
    for (auto _ : state)
    {
        RebuildTraceRows(*p, rebuild, -1);
        benchmark::DoNotOptimize(p->m_nTraceRowCount);
    }
    state.counters["rows"] = p->m_nTraceRowCount;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildTraceRows)->Arg(16000)->Arg(64000)->Arg(256000)->Unit(benchmark::kMillisecond);

std::string TempPath()
{
    return "/tmp/korvane_bench_" + std::to_string(getpid()) + ".trc";
}

void BM_WriteTraceFile(benchmark::State& state)
{
    auto p = MakeTrace(256000);
    const std::string path = TempPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(p->WriteTraceFile(path));
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteTraceFile)->Unit(benchmark::kMillisecond);

void BM_FormatTraceFile(benchmark::State& state)
{
    auto p = MakeTrace(256000);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatTraceFile(*p));
}
BENCHMARK(BM_FormatTraceFile)->Unit(benchmark::kMillisecond);

void BM_LoadTraceFile(benchmark::State& state)
{
    auto pSource = MakeTrace(256000);
    const std::string path = TempPath();
    pSource->WriteTraceFile(path);
    auto p = std::make_unique<CMainFrameData>();
    for (auto _ : state)
        benchmark::DoNotOptimize(p->LoadTraceFile(path));
    if (p->m_nRawTraceCount != 256000)
        state.SkipWithError("the file did not load whole");
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadTraceFile)->Unit(benchmark::kMillisecond);
// The export of a full trace whose rows are all shown. The file is flushed
// to the disk before it replaces the target, so its figure includes that
// wait (wall time) beside the work (CPU time).
std::unique_ptr<CMainFrameData> MakeShownTrace()
{
    auto p = MakeTrace(256000);
    const int VF = 3;
    p->m_anCondSlaveMask[VF][0][0] = 0xFFFFFFFF;
    p->m_anCondReqTypes[VF][0] = 0xFFF;
    for (int b = 0; b < 3; ++b)
        p->m_anCondRespValues[VF][0][b] = p->m_anCondReqValues[VF][0][b] = 0xFF;
    STraceRebuildState rebuild;
    RebuildTraceRows(*p, rebuild, -1);
    return p;
}

// The text alone, handed to a writer that only counts it.
void BM_ProduceTraceExport(benchmark::State& state)
{
    auto p = MakeShownTrace();
    std::size_t nBytes = 0;
    for (auto _ : state)
    {
        nBytes = 0;
        ProduceTraceExport(*p,
                           [&nBytes](const char*, std::size_t n)
                           {
                               nBytes += n;
                               return true;
                           });
        benchmark::DoNotOptimize(nBytes);
    }
    state.counters["rows"] = p->m_nTraceRowCount;
    state.counters["MB"] = double(nBytes) / 1e6;
}
BENCHMARK(BM_ProduceTraceExport)->Unit(benchmark::kMillisecond);

void BM_ExportTrace(benchmark::State& state)
{
    auto p = MakeShownTrace();
    const std::string path = "/tmp/korvane_bench_" + std::to_string(getpid()) + ".tab";
    for (auto _ : state)
        benchmark::DoNotOptimize(p->ExportTrace(path));
    state.counters["rows"] = p->m_nTraceRowCount;
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportTrace)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    pf::SetMessageBoxConsoleFallback(true); // a failure prints, never waits for a click
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
