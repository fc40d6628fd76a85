// The trace window with a 256,000-frame trace as a user opens it: the store
// holds the settings' defaults, whose view filter shows every frame, so the
// list has a row for each. Measured: from the file to the first painted
// screen of the list (read, rebuild and paint, and the part after the read),
// a jump to the last row, one repaint, and the resident memory of the
// process before the store exists and with the trace open. Each reports the
// list's row count.
#include "base/ProgramPath.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"
#include "trace/ui/ListTraceView.h"

#include "QtBenchMain.h"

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
// A store as the program has it after a start without a settings file: the
// settings' defaults (a new store's view filter, all zero, hides every frame).
std::unique_ptr<CMainFrameData> NewStore()
{
    static const std::string s_folder = []
    {
        char szTemplate[] = "/tmp/korvane-bench-XXXXXX";
        const char* p = mkdtemp(szTemplate);
        return std::string(p ? p : "/tmp");
    }();
    SetProgramFolderForTests(s_folder);
    setenv("XDG_CONFIG_HOME", (s_folder + "/config").c_str(), 1);
    auto pData = std::make_unique<CMainFrameData>();
    pData->LoadSettings();
    return pData;
}

const std::string& TracePath()
{
    static const std::string s_path = []
    {
        auto pData = NewStore();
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
    int Rows() const { return view->List().GetItemCount(); }
};

void BM_FileToFirstScreen(benchmark::State& state)
{
    const std::string& path = TracePath();
    auto pData = NewStore();
    for (auto _ : state)
    {
        pData->LoadTraceFile(path);
        TraceWindow w;
        w.Open(*pData);
        w.Paint();
        state.PauseTiming();
        state.counters["rows"] = w.Rows();
        w.view.reset();
        state.ResumeTiming();
    }
}

void BM_ReadToFirstScreen(benchmark::State& state)
{
    auto pData = NewStore();
    pData->LoadTraceFile(TracePath());
    for (auto _ : state)
    {
        TraceWindow w;
        w.Open(*pData);
        w.Paint();
        state.PauseTiming();
        state.counters["rows"] = w.Rows();
        w.view.reset();
        state.ResumeTiming();
    }
}

void BM_JumpToLastRow(benchmark::State& state)
{
    auto pData = NewStore();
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
    state.counters["rows"] = w.Rows();
}

void BM_RepaintScreen(benchmark::State& state)
{
    auto pData = NewStore();
    pData->LoadTraceFile(TracePath());
    TraceWindow w;
    w.Open(*pData);
    w.Paint();
    for (auto _ : state)
        w.Paint();
    state.counters["rows"] = w.Rows();
}

// The resident memory of the process before its store exists and once the
// trace window shows the trace: what opening a trace costs a program that
// has just started (the store's buffers are allocated once at start).
void BM_MemoryOfAnOpenTrace(benchmark::State& state)
{
    TracePath(); // written before, so its own store is gone
    for (auto _ : state)
    {
        const long nBefore = ResidentKiB();
        auto pData = NewStore();
        const long nStore = ResidentKiB();
        pData->LoadTraceFile(TracePath());
        TraceWindow w;
        w.Open(*pData);
        w.Paint();
        const long nAfter = ResidentKiB();
        state.counters["before_MiB"] = double(nBefore) / 1024.0;
        state.counters["store_MiB"] = double(nStore - nBefore) / 1024.0;
        state.counters["growth_MiB"] = double(nAfter - nBefore) / 1024.0;
        state.counters["rows"] = w.Rows();
    }
}

void Repeat(benchmark::internal::Benchmark* b)
{
    b->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}
// First, while the process holds nothing of the others.
BENCHMARK(BM_MemoryOfAnOpenTrace)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileToFirstScreen)->Apply(Repeat);
BENCHMARK(BM_ReadToFirstScreen)->Apply(Repeat);
BENCHMARK(BM_JumpToLastRow)->Apply(Repeat);
BENCHMARK(BM_RepaintScreen)->Apply(Repeat);
} // namespace

namespace
{
const bool g_bHooked = QtBenchHooks({}, [] { std::remove(TracePath().c_str()); });
} // namespace
