// Rebuilding the trace rows, and writing and reading a full trace file, each
// beside the plain pass that bounds it: the same words or the same text, in
// the same program and the same run. At the end the run reports every
// function as a ratio to its limit. Last, exporting a full trace.
//
// Limits:
// - rebuild: one pass over the words that reads each word's fields and tests
//   one filter bit;
// - load: one pass over the file's text that folds its hexadecimal digits
//   into numbers;
// - write: the plainest formatting of the frame lines plus writing the file's
//   bytes to the disk the way every saved file is written.
#include "base/AtomicFile.h"
#include "base/MessageBox.h"
#include "store/MainFrameData.h"
#include "trace/TraceDecode.h"
#include "trace/TraceExport.h"
#include "trace/TraceFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
constexpr uint32_t FULL_TRACE = 256000;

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

// The functions and their limits: nine runs each, of which the fastest, the
// median and the spread are reported.
void Paired(benchmark::internal::Benchmark* b)
{
    b->Repetitions(9)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double>& v)
                            { return *std::min_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond);
}

std::string TempPath(const char* pszWhat)
{
    return "/tmp/korvane_bench_" + std::to_string(getpid()) + "_" + pszWhat + ".trc";
}

// The full trace and its file, made once and shared by the passes that
// compare with each other.
struct SFullTrace
{
    std::unique_ptr<CMainFrameData> pData = MakeTrace(FULL_TRACE);
    std::string strPath = TempPath("load");
    std::string strText;

    SFullTrace()
    {
        pData->WriteTraceFile(strPath);
        std::ifstream f(strPath, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        strText = ss.str();
    }
    ~SFullTrace() { std::remove(strPath.c_str()); }
};

SFullTrace& Full()
{
    static SFullTrace full;
    return full;
}

void BM_RebuildTraceRows(benchmark::State& state)
{
    std::unique_ptr<CMainFrameData> pOwn;
    CMainFrameData* p = nullptr;
    if (state.range(0) == FULL_TRACE)
        p = Full().pData.get();
    else
    {
        pOwn = MakeTrace(uint32_t(state.range(0)));
        p = pOwn.get();
    }
    STraceRebuildState rebuild;
    for (auto _ : state)
    {
        RebuildTraceRows(*p, rebuild, -1);
        benchmark::DoNotOptimize(p->m_nTraceRowCount);
    }
    state.counters["rows"] = p->m_nTraceRowCount;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildTraceRows)->Arg(16000)->Arg(64000)->Arg(FULL_TRACE)->Apply(Paired);

// Limit of the rebuild: every word's fields read, one filter bit tested.
void BM_RebuildLimit(benchmark::State& state)
{
    const CMainFrameData& d = *Full().pData;
    const SViewFilter vf = GetViewFilter(d);
    const SRawTraceWord* pWords = d.m_aRawTrace.data();
    for (auto _ : state)
    {
        uint32_t nFields = 0, nShown = 0;
        for (uint32_t i = 0; i < d.m_nRawTraceCount; ++i)
        {
            const SRawTraceWord& w = pWords[i];
            nFields += w.nAddress() + w.nInfo() + w.nResponse() + w.nMasterPause() + w.nPrePause();
            nShown += (vf.anSlaveMask[1] >> w.nAddress()) & 1;
        }
        benchmark::DoNotOptimize(nFields);
        benchmark::DoNotOptimize(nShown);
    }
    state.SetItemsProcessed(state.iterations() * d.m_nRawTraceCount);
}
BENCHMARK(BM_RebuildLimit)->Apply(Paired);

void BM_WriteTraceFile(benchmark::State& state)
{
    CMainFrameData& d = *Full().pData;
    const std::string path = TempPath("write");
    for (auto _ : state)
        benchmark::DoNotOptimize(d.WriteTraceFile(path));
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteTraceFile)->Apply(Paired);

void BM_FormatTraceFile(benchmark::State& state)
{
    const CMainFrameData& d = *Full().pData;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatTraceFile(d));
}
BENCHMARK(BM_FormatTraceFile)->Apply(Paired);

// Limit of the formatting: each byte of each word as its hexadecimal digits
// and a separator, into a buffer of the right size made once.
void BM_FormatLimit(benchmark::State& state)
{
    const CMainFrameData& d = *Full().pData;
    static constexpr char acHex[] = "0123456789abcdef";
    std::string buffer(size_t(d.m_nRawTraceCount) * 14, '\0');
    for (auto _ : state)
    {
        char* p = buffer.data();
        for (uint32_t i = 0; i < d.m_nRawTraceCount; ++i)
            for (uint8_t v : d.m_aRawTrace[i].abByte)
            {
                *p = acHex[v >> 4];
                p += v >= 16;
                *p++ = acHex[v & 15];
                *p++ = '\t';
            }
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatLimit)->Apply(Paired);

// Limit of the disk part of the write: the file's bytes, ready made,
// written as every file the user keeps is written.
void BM_DiskWrite(benchmark::State& state)
{
    const std::string& text = Full().strText;
    const std::string path = TempPath("disk");
    for (auto _ : state)
    {
        int nError = 0;
        benchmark::DoNotOptimize(WriteFileAtomically(path, text, nError));
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_DiskWrite)->Apply(Paired);

void BM_LoadTraceFile(benchmark::State& state)
{
    const std::string& path = Full().strPath;
    auto p = std::make_unique<CMainFrameData>();
    for (auto _ : state)
        benchmark::DoNotOptimize(p->LoadTraceFile(path));
    if (p->m_nRawTraceCount != FULL_TRACE)
        state.SkipWithError("the file did not load whole");
    state.SetBytesProcessed(state.iterations() * int64_t(Full().strText.size()));
}
BENCHMARK(BM_LoadTraceFile)->Apply(Paired);

// Limit of the load: the file's text, already in memory, with its
// hexadecimal digits folded into numbers.
void BM_LoadLimit(benchmark::State& state)
{
    const std::string& text = Full().strText;
    static const std::array<int8_t, 256> anDigit = []
    {
        std::array<int8_t, 256> a{};
        a.fill(-1);
        for (int c = 0; c < 10; ++c)
            a['0' + c] = int8_t(c);
        for (int c = 0; c < 6; ++c)
            a['a' + c] = a['A' + c] = int8_t(10 + c);
        return a;
    }();
    for (auto _ : state)
    {
        uint32_t v = 0, nSum = 0;
        for (char c : text)
        {
            const int nDigit = anDigit[static_cast<uint8_t>(c)];
            if (nDigit >= 0)
                v = v * 16 + uint32_t(nDigit);
            else
            {
                nSum += v;
                v = 0;
            }
        }
        benchmark::DoNotOptimize(nSum + v);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_LoadLimit)->Apply(Paired);

// The export of a full trace whose rows are all shown. The file is flushed
// to the disk before it replaces the target, so its figure includes that
// wait (wall time) beside the work (CPU time).
std::unique_ptr<CMainFrameData> MakeShownTrace()
{
    auto p = MakeTrace(FULL_TRACE);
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

// The console report, then each function as a ratio to its limit. With
// repetitions the fastest runs are compared (other work on the machine only
// ever adds time), or else the medians.
class CRatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
        {
            if (run.error_occurred)
                continue;
            int nRank = 0; // a single run; 1 the median, 2 the fastest
            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                    nRank = 1;
                else if (run.aggregate_name == "min")
                    nRank = 2;
                else
                    continue;
            }
            std::string strName = run.run_name.str();
            const size_t nRepeats = strName.find("/repeats:");
            if (nRepeats != std::string::npos)
                strName.erase(nRepeats);
            auto it = m_rank.find(strName);
            if (it != m_rank.end() && it->second > nRank)
                continue;
            m_rank[strName] = nRank;
            m_ms[strName] = run.GetAdjustedRealTime() * Scale(run.time_unit);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        out << "\nRatio to the limit (real time, fastest of the repetitions):\n";
        Ratio(out, "rebuild with the view filter", {"BM_RebuildTraceRows/256000"}, {"BM_RebuildLimit"}, 10);
        Ratio(out, "load", {"BM_LoadTraceFile"}, {"BM_LoadLimit"}, 2);
        Ratio(out, "write", {"BM_WriteTraceFile"}, {"BM_FormatLimit", "BM_DiskWrite"}, 1.5);
        Ratio(out, "formatting alone", {"BM_FormatTraceFile"}, {"BM_FormatLimit"}, 0);
    }

  private:
    std::map<std::string, double> m_ms;
    std::map<std::string, int> m_rank;

    static double Scale(benchmark::TimeUnit unit)
    {
        switch (unit)
        {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1.0;
        default:
            return 1e3;
        }
    }

    bool Sum(const std::vector<std::string>& names, double& dMs) const
    {
        dMs = 0;
        for (const std::string& s : names)
        {
            auto it = m_ms.find(s);
            if (it == m_ms.end())
                return false;
            dMs += it->second;
        }
        return true;
    }

    void Ratio(std::ostream& out, const char* pszWhat, const std::vector<std::string>& function,
               const std::vector<std::string>& limit, double dGoal) const
    {
        double dFunction, dLimit;
        if (!Sum(function, dFunction) || !Sum(limit, dLimit) || dLimit <= 0)
            return;
        char sz[200];
        std::snprintf(sz, sizeof sz, "  %-30s %8.3f ms / %8.3f ms = %6.2f", pszWhat, dFunction, dLimit,
                      dFunction / dLimit);
        out << sz;
        if (dGoal > 0)
            out << (dFunction / dLimit <= dGoal ? "  (goal " : "  (above the goal ") << dGoal << ")";
        out << "\n";
    }
};
} // namespace

int main(int argc, char** argv)
{
    pf::SetMessageBoxConsoleFallback(true); // a failure prints, never waits for a click
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
