// A full download of 256,000 recorded frames through the trace dialog's
// recording, against the simulated analyser: once at the pace of a real
// 115,200-baud line, once at the full speed of the pseudo-terminal. The
// loop stands in for the dialog's timer: the next tick after the delay the
// recording asks for. Reported: wall time, the program's CPU time (this
// thread; the simulator runs on its own), the ticks, and the longest tick,
// which is the longest the dialog would leave a click waiting.
#include "base/StringTable.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "sim/AnalyserSim.h"
#include "store/MainFrameData.h"
#include "trace/TraceRecorder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
class CWindow : public ITraceDlgWindow
{
  public:
    void CloseDialog(int) override { m_bClosed = true; }
    bool m_bClosed = false;
};

void Download(benchmark::State& state, unsigned nBaud)
{
    using Clock = std::chrono::steady_clock;
    LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt");
    for (auto _ : state)
    {
        state.PauseTiming();
        sim::AnalyserSim analyser;
        analyser.withModel(
            [](sim::Model& m)
            {
                m.traceFrames = sim::BusFrames(TRACE_MAX_RECORD_FRAMES);
                m.traceState = sim::TRACE_IDLE;
            });
        DevResetForTests();
        ComResetForTests();
        ResetTraceRecorderForTests();
        setenv("KORVANE_COM1", analyser.path().c_str(), 1);
        auto d = std::make_unique<CMainFrameData>();
        d->SetComPort(1);
        d->m_bConnected = 1;
        d->m_bFirstTraceDialog = 1; // the dialog takes over the ended recording
        analyser.setLineSpeed(nBaud);
        CWindow window;
        state.ResumeTiming();

        CTraceRecorder recorder(*d, window);
        recorder.InitDialog();
        double dLongestMs = 0;
        int nLongestState = -1;
        long nTicks = 0;
        long nSlowTicks = 0; // over 16 ms, a frame of the screen
        Clock::time_point tLoading{};
        while (!window.m_bClosed)
        {
            const auto t0 = Clock::now();
            const int nState = recorder.m_nState;
            if (nState == TDS_LOADING && tLoading == Clock::time_point{})
                tLoading = t0;
            recorder.StepOldFirmware();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            if (ms > dLongestMs)
            {
                dLongestMs = ms;
                nLongestState = nState;
            }
            nSlowTicks += ms > 16 ? 1 : 0;
            ++nTicks;
            if (const unsigned nNext = recorder.NextTickMs())
                std::this_thread::sleep_for(std::chrono::milliseconds(nNext));
        }

        const double dDownloadS = std::chrono::duration<double>(Clock::now() - tLoading).count();
        state.PauseTiming();
        if (d->m_nRawTraceCount != TRACE_MAX_RECORD_FRAMES)
            state.SkipWithError("the download did not deliver every frame");
        state.counters["ticks"] = static_cast<double>(nTicks);
        state.counters["longest_tick_ms"] = dLongestMs;
        state.counters["longest_tick_state"] = nLongestState;
        state.counters["ticks_over_16ms"] = static_cast<double>(nSlowTicks);
        if (nBaud != 0)
        {
            // The download's own bytes on the line: per chunk its request and
            // its answer of a header, the words and the checksum.
            const double nChunks = (TRACE_MAX_RECORD_FRAMES + TRACE_CHUNK_FRAMES - 1) / TRACE_CHUNK_FRAMES;
            const double dWireS = 10.0 * (nChunks * (9 + 5) + 4.0 * TRACE_MAX_RECORD_FRAMES) / nBaud;
            state.counters["download_s"] = dDownloadS;
            state.counters["wire_s"] = dWireS;
            state.counters["over_wire_pct"] = 100.0 * (dDownloadS / dWireS - 1);
        }
        DevResetForTests();
        ComResetForTests();
        state.ResumeTiming();
    }
}

void BM_TraceDownloadLineSpeed(benchmark::State& state)
{
    Download(state, 115200);
}
void BM_TraceDownloadFullSpeed(benchmark::State& state)
{
    Download(state, 0);
}
BENCHMARK(BM_TraceDownloadLineSpeed)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TraceDownloadFullSpeed)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
