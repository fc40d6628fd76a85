// The owner-data list with a trace's worth of rows, painted offscreen: the
// first screen, a jump to the last row, and one more paint of the screen.
// Each runs at 16,000 and 256,000 rows; the times should not differ.
#include "platform/OwnerDataList.h"
#include "platform/ReportList.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// Cells formatted on demand the way the trace list formats its rows.
class TraceLikeOwner : public pf::OwnerDataSource
{
  public:
    std::string GetCellText(int nRow, int nColumn) override
    {
        char s[64];
        switch (nColumn)
        {
        case 0:
            std::snprintf(s, sizeof s, "%i", nRow);
            break;
        case 1:
            std::snprintf(s, sizeof s, "%u", unsigned(nRow) * 154u);
            break;
        case 2:
            std::snprintf(s, sizeof s, "%i A", 1 + nRow % 31);
            break;
        case 3:
            return nRow % 7 ? "Data Exchange" : "Read Parameter";
        case 4:
            std::snprintf(s, sizeof s, "%i    %i         %i   %i   %i   %i", 0, nRow & 1, nRow >> 1 & 1,
                          nRow >> 2 & 1, nRow >> 3 & 1, nRow >> 4 & 1);
            break;
        case 5:
            std::snprintf(s, sizeof s, "%i", int((nRow % 40) * 0.542));
            break;
        case 6:
            std::snprintf(s, sizeof s, "%i   %i   %i   %i", nRow & 1, nRow >> 1 & 1, nRow >> 2 & 1,
                          nRow >> 3 & 1);
            break;
        default:
            return nRow % 97 ? " " : "Code sequence broken";
        }
        return s;
    }
    void GetRowColours(int nRow, QColor& back, QColor&) override
    {
        back = nRow == m_nTrigger ? QColor(255, 30, 30) : pf::ListRowColour(nRow);
    }
    int m_nTrigger = 1234;
};

struct TraceList
{
    TraceLikeOwner owner;
    pf::OwnerDataList list{owner};
    QImage screen{900, 550, QImage::Format_ARGB32_Premultiplied};

    explicit TraceList(int nRows)
    {
        const char* names[] = {"Pos.   ",
                               "Time (\xC2\xB5s)",
                               "Slave",
                               "Master Requests               ",
                               "CB I4       I3  I2  I1  I0",
                               "Master Pause (\xC2\xB5s)",
                               "D3D2D1D0 (Response)",
                               "Analysis"};
        for (const char* name : names)
            list.InsertColumn(name, 120);
        for (int i = 0; i < 7; ++i)
            list.AutoSizeColumnToHeader(i);
        list.resize(screen.size());
        list.SetItemCount(nRows);
        list.show();
    }
    void Paint() { list.render(&screen); }
};

void BM_ShowFirstScreen(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto p = std::make_unique<TraceList>(int(state.range(0)));
        p->Paint();
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
}

void BM_JumpToLastRow(benchmark::State& state)
{
    const int nRows = int(state.range(0));
    TraceList t(nRows);
    t.Paint();
    for (auto _ : state)
    {
        t.list.SetSelectedRow(nRows - 1);
        t.list.EnsureVisible(nRows - 1);
        t.Paint();
        state.PauseTiming();
        t.list.EnsureVisible(0);
        t.Paint();
        state.ResumeTiming();
    }
}

void BM_RepaintScreen(benchmark::State& state)
{
    TraceList t(int(state.range(0)));
    t.list.EnsureVisible(int(state.range(0)) / 2);
    t.Paint();
    for (auto _ : state)
        t.Paint();
}

// Medians of repeated runs, at two row counts.
void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(16000)->Arg(256000)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ShowFirstScreen)->Apply(Sizes);
BENCHMARK(BM_JumpToLastRow)->Apply(Sizes);
BENCHMARK(BM_RepaintScreen)->Apply(Sizes);
} // namespace
