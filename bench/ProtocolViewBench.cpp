// The test-protocol window with a full protocol (63 slaves, every text
// filled): from opening the protocol file to the first painted screen, and
// from opening it to an eight-page PDF; one repaint of the screen.
#include "base/StringTable.h"
#include "platform/PrintJob.h"
#include "protocol/FullProtocol.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ui/ProtokolView.h"
#include "store/MainFrameData.h"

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
std::string TempPath(const char* szExtension)
{
    return "/tmp/korvane-bench-" + std::to_string(getpid()) + szExtension;
}

const std::string& ProtocolPath()
{
    static const std::string s_path = []
    {
        auto pData = std::make_unique<CMainFrameData>();
        FillFullProtocol(pData->m_TestProtocol);
        std::string path = TempPath(".ptx");
        pData->m_TestProtocol.SaveTestProtocol(path);
        return path;
    }();
    return s_path;
}

struct ProtocolWindow
{
    IProtocolHost host;
    std::unique_ptr<CProtokolView> view;
    QImage screen{1200, 800, QImage::Format_ARGB32_Premultiplied};

    void Open(CMainFrameData& data)
    {
        data.m_TestProtocol.LoadTestProtocol(ProtocolPath());
        view = std::make_unique<CProtokolView>(data, host);
        view->resize(screen.size());
        view->OnInitialUpdate();
        view->show();
        view->OnActivateView(true);
    }
    void Paint() { view->render(&screen); }
};

void BM_OpenToFirstScreen(benchmark::State& state)
{
    auto pData = std::make_unique<CMainFrameData>();
    for (auto _ : state)
    {
        ProtocolWindow w;
        w.Open(*pData);
        w.Paint();
        state.PauseTiming();
        w.view.reset();
        state.ResumeTiming();
    }
}

void BM_OpenToEightPagePdf(benchmark::State& state)
{
    auto pData = std::make_unique<CMainFrameData>();
    const std::string pdf = TempPath(".pdf");
    for (auto _ : state)
    {
        ProtocolWindow w;
        w.Open(*pData);
        if (!pf::PrintViewToPdf(*w.view, pdf))
            state.SkipWithError("the PDF was not written");
        state.PauseTiming();
        w.view.reset();
        state.ResumeTiming();
    }
    std::remove(pdf.c_str());
}

void BM_RepaintScreen(benchmark::State& state)
{
    auto pData = std::make_unique<CMainFrameData>();
    ProtocolWindow w;
    w.Open(*pData);
    w.Paint();
    for (auto _ : state)
        w.Paint();
}

void Repeat(benchmark::internal::Benchmark* b)
{
    b->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OpenToFirstScreen)->Apply(Repeat);
BENCHMARK(BM_OpenToEightPagePdf)->Apply(Repeat);
BENCHMARK(BM_RepaintScreen)->Apply(Repeat);
} // namespace

namespace
{
// Dates are drawn in UTC, whatever the machine's zone: set before main, so
// before the application reads the zone.
const bool g_bHooked = (setenv("TZ", "UTC", 1),
                        QtBenchHooks([] { return LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"); },
                                     [] { std::remove(ProtocolPath().c_str()); }));
} // namespace
