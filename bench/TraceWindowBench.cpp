// The trace window with a 256,000-frame trace: from the file to the first
// painted screen of the list (read, rebuild and paint, and the part after
// the read), a jump to the last row, one repaint, and the memory the open
// trace adds to an empty program.
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"
#include "trace/ui/ListTraceView.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
const std::string& TracePath()
{
    static const std::string s_path = []
    {
        auto pData = std::make_unique<CMainFrameData>();
        for (uint32_t i = 0; i < 256000; ++i)
        {
            const uint8_t nAddress = uint8_t(1 + i % 31);
            pData->m_aRawTrace[i] =
                SRawTraceWord{{uint8_t(0x80 | (nAddress << 1)), uint8_t(((i & 15) << 4) | (i & 15)), 10, 20}};
        }
        pData->m_nRawTraceCount = 256000;
        pData->m_nFramesBeforeTrigger = 128000;
        pData->m_anTriggerTime[0] = 1709647629;
        std::string path = "/tmp/korvane-bench-" + std::to_string(getpid()) + ".trc";
        pData->WriteTraceFile(path);
        return path;
    }();
    return s_path;
}

long ResidentKiB()
{
    long nPages = 0, nResident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &nPages, &nResident) != 2)
            nResident = 0;
        std::fclose(f);
    }
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct TraceWindow
{
    ITraceHost host;
    std::unique_ptr<CListTraceView> view;
    QImage screen{1200, 650, QImage::Format_ARGB32_Premultiplied};

    void Open(CMainFrameData& data)
    {
        view = std::make_unique<CListTraceView>(data, host);
        view->resize(screen.size());
        view->OnInitialUpdate();
        view->show();
        view->OnActivateView(true);
    }
    void Paint() { view->render(&screen); }
};

void BM_FileToFirstScreen(benchmark::State& state)
{
    const std::string& path = TracePath();
    auto pData = std::make_unique<CMainFrameData>();
    for (auto _ : state)
    {
        pData->LoadTraceFile(path);
        TraceWindow w;
        w.Open(*pData);
        w.Paint();
        state.PauseTiming();
        w.view.reset();
        state.ResumeTiming();
    }
}

void BM_ReadToFirstScreen(benchmark::State& state)
{
    auto pData = std::make_unique<CMainFrameData>();
    pData->LoadTraceFile(TracePath());
    for (auto _ : state)
    {
        TraceWindow w;
        w.Open(*pData);
        w.Paint();
        state.PauseTiming();
        w.view.reset();
        state.ResumeTiming();
    }
}

void BM_JumpToLastRow(benchmark::State& state)
{
    auto pData = std::make_unique<CMainFrameData>();
    pData->LoadTraceFile(TracePath());
    TraceWindow w;
    w.Open(*pData);
    w.Paint();
    const int nLast = w.view->List().GetItemCount() - 1;
    for (auto _ : state)
    {
        w.view->List().SetSelectedRow(nLast);
        w.view->List().EnsureVisible(nLast);
        w.Paint();
        state.PauseTiming();
        w.view->List().EnsureVisible(0);
        w.Paint();
        state.ResumeTiming();
    }
}

void BM_RepaintScreen(benchmark::State& state)
{
    auto pData = std::make_unique<CMainFrameData>();
    pData->LoadTraceFile(TracePath());
    TraceWindow w;
    w.Open(*pData);
    w.Paint();
    for (auto _ : state)
        w.Paint();
}

// The memory an open 256,000-frame trace window adds to a program whose
// store already exists (the store's buffers are allocated once at start).
void BM_MemoryOfAnOpenTrace(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto pData = std::make_unique<CMainFrameData>();
        const long nBefore = ResidentKiB();
        pData->LoadTraceFile(TracePath());
        TraceWindow w;
        w.Open(*pData);
        w.Paint();
        state.counters["growth_MiB"] = double(ResidentKiB() - nBefore) / 1024.0;
    }
}

void Repeat(benchmark::internal::Benchmark* b)
{
    b->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FileToFirstScreen)->Apply(Repeat);
BENCHMARK(BM_ReadToFirstScreen)->Apply(Repeat);
BENCHMARK(BM_JumpToLastRow)->Apply(Repeat);
BENCHMARK(BM_RepaintScreen)->Apply(Repeat);
BENCHMARK(BM_MemoryOfAnOpenTrace)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(TracePath().c_str());
    return 0;
}
