// Saving and loading a statistics file with every slave entry filled and a
// description of 50 lines (the file keeps the first ten).
#include "protocol/StatisticFile.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
std::unique_ptr<SStatisticRecord> FullRecord()
{
    auto p = std::make_unique<SStatisticRecord>();
    SStatisticRecord& r = *p;
    ZeroRecord(r);
    std::string strDescription;
    for (int i = 0; i < 50; ++i)
        strDescription += "Line " + std::to_string(i) +
                          " Pr\xC3\xBC"
                          "fstand \xE6\x97\xA5\xE6\x9C\xAC\r\n";
    SetRecordText(r.Description, strDescription);
    SetRecordText(r.Facility, "Anlage C:\\Daten\\Linie 3");
    SetRecordText(r.HardwareName, "Korvane Analyser");
    SetRecordText(r.HardwareVersion, "V2.1 17");
    for (int i = 0; i < 64; ++i)
    {
        const uint64_t v = 1234567ull * (i + 1);
        SetRecordText(r.Cdi[i], "7F00");
        SetRecordText(r.Adv[i], std::to_string(v));
        SetRecordText(r.slvname[i], "Sensor " + std::to_string(i) +
                                        " Gr\xC3\xB6\xC3\x9F"
                                        "e \xE6\x97\xA5");
        r.Error[i] = v / 100;
        r.DifFlagExt[i] = i % 3;
        r.DifFlag[i] = i % 3;
        r.DifFlagDrv[i] = i % 3;
        r.OldMReq[i] = v;
        r.IOdate[i] = static_cast<uint8_t>(i);
        r.Config[i] = 0x00F0F0u + static_cast<uint32_t>(i);
        r.InheritedError1x[i] = v / 200;
        r.InheritedError2x[i] = v / 300;
        r.InheritedError3x[i] = v / 400;
        r.InheritedError4x[i] = v / 500;
        r.InheritedError5x[i] = v / 600;
        r.InheritedError6x[i] = v / 700;
    }
    r.Dataexchange = r.Datapresent = ~0ull;
    r.CycleTime = 5.25f;
    r.Uasi = 29.5f;
    return p;
}

std::string BenchFile()
{
    return (std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(getpid()) + ".stx"))
        .string();
}

void BM_SaveStatisticsFile(benchmark::State& state)
{
    const auto pRecord = FullRecord();
    const std::string strPath = BenchFile();
    for (auto _ : state)
    {
        auto pFile = std::make_unique<CStatisticFile>();
        pFile->m_Record = *pRecord;
        pFile->CopyToFileRecord();
        pFile->SetPath(strPath);
        if (!pFile->WriteXml())
            state.SkipWithError("the statistics file could not be written");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(strPath));
    std::filesystem::remove(strPath);
}
BENCHMARK(BM_SaveStatisticsFile)->Unit(benchmark::kMillisecond);

void BM_LoadStatisticsFile(benchmark::State& state)
{
    const std::string strPath = BenchFile();
    {
        const auto pRecord = FullRecord();
        auto pFile = std::make_unique<CStatisticFile>();
        pFile->m_Record = *pRecord;
        pFile->CopyToFileRecord();
        pFile->SetPath(strPath);
        if (!pFile->WriteXml())
        {
            state.SkipWithError("the statistics file could not be written");
            return;
        }
    }
    for (auto _ : state)
    {
        auto pFile = std::make_unique<CStatisticFile>();
        pFile->SetPath(strPath);
        if (!pFile->ReadXml())
            state.SkipWithError("the statistics file was rejected");
        pFile->CopyFromFileRecord();
        benchmark::DoNotOptimize(pFile->m_Record.Error[63]);
    }
    std::filesystem::remove(strPath);
}
BENCHMARK(BM_LoadStatisticsFile)->Unit(benchmark::kMillisecond);
} // namespace
BENCHMARK_MAIN();
