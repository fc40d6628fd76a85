// Evaluating the safety slaves of a full trace.
#include "base/MessageBox.h"
#include "safety/SafetyMonitor.h"
#include "store/MainFrameData.h"
#include "trace/TraceDecode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace
{
constexpr uint8_t kTable[8] = {1, 6, 11, 13, 4, 7, 14, 10};

// A bus of 31 slaves polled in turn, eight of them safety slaves that send
// their code sequence, now and then open a contact, skip a code or miss a
// response; the others answer at random. The word times come from the
// rebuild, as they do when the trace list has shown the trace.
std::unique_ptr<CMainFrameData> MakeSafetyTrace(uint32_t nWords)
{
    auto p = std::make_unique<CMainFrameData>();
    std::mt19937 rng(7);
    unsigned anCode[32] = {};
    uint32_t i = 0;
    for (uint8_t a = 1; a <= 8; ++a) // Read_ID_Code answered with B
        p->m_aRawTrace[i++] = SRawTraceWord{{uint8_t(0xC1 | a << 1), 0x1B, 20, 20}};
    while (i < nWords)
        for (uint8_t a = 1; a <= 31 && i < nWords; ++a)
        {
            const unsigned r = rng() % 1000;
            uint8_t nResp = uint8_t(rng() % 16);
            if (a <= 8)
            {
                nResp = kTable[anCode[a]++ % 8];
                if (r < 5)
                    nResp = 0;
                else if (r < 8)
                    nResp = nResp & 3;
                else if (r < 10)
                    ++anCode[a];
            }
            if (r >= 995)
                p->m_aRawTrace[i++] = SRawTraceWord{{uint8_t(a << 1), 0x00, 30, 0x20}};
            else
                p->m_aRawTrace[i++] = SRawTraceWord{{uint8_t(0x80 | a << 1), nResp, 30, 30}};
        }
    p->m_nRawTraceCount = nWords;
    STraceRebuildState rebuild;
    RebuildTraceRows(*p, rebuild, -1);
    return p;
}

void BM_EvaluateSafetyMonitor(benchmark::State& state)
{
    auto p = MakeSafetyTrace(uint32_t(state.range(0)));
    size_t nRows = 0;
    for (auto _ : state)
    {
        CSafetyMonitor monitor(*p);
        monitor.Evaluate();
        nRows = monitor.Report().GetRowCount();
        benchmark::DoNotOptimize(nRows);
    }
    state.counters["rows"] = double(nRows);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EvaluateSafetyMonitor)->Arg(256000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    pf::SetMessageBoxConsoleFallback(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
