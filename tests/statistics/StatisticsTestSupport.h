#pragma once
// Answer frames of the statistics reads built by hand, for feeding the
// evaluation without an analyser.
#include "statistics/StatisticsEvaluation.h"

#include <cstdint>
#include <cstring>

namespace stats_test
{
inline void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct SRuns
{
    uint32_t r2 = 0, r3 = 0, r4 = 0, r5 = 0, r6 = 0;
};

// The three answers of one cycle.
struct SCycleAnswers
{
    uint8_t ext[STAT_EXT_REPLY_SIZE] = {};
    uint8_t consec[CONSEC_REPLY_SIZE] = {};
    uint8_t config[SLAVE_CONFIG_REPLY_SIZE] = {};

    uint8_t* Ext(std::size_t nOffset) { return ext + STAT_FRAME_HEADER + nOffset; }
    uint8_t* Consec(std::size_t nOffset) { return consec + STAT_FRAME_HEADER + nOffset; }

    void Clear()
    {
        std::memset(ext, 0, sizeof ext);
        std::memset(consec, 0, sizeof consec);
        std::memset(config, 0, sizeof config);
    }
    void SetExchange(uint64_t nList) { PutU64(Ext(STAT_DATAEXCHANGE), nList); }
    void SetDetected(uint64_t nList) { PutU64(Ext(STAT_DETECTED), nList); }
    void SetVoltage(uint8_t nRaw) { *Ext(STAT_VOLTAGE) = nRaw; }
    void SetNoCall(uint16_t n)
    {
        Ext(STAT_NO_CALL)[0] = static_cast<uint8_t>(n);
        Ext(STAT_NO_CALL)[1] = static_cast<uint8_t>(n >> 8);
    }
    // Byte 0 of the configuration entry: IO code high, ID code low.
    void SetCodes(unsigned nEntry, uint8_t nIoId)
    {
        config[STAT_FRAME_HEADER + CONFIG_ENTRY * SlavePlace(nEntry)] = nIoId;
    }
    void SetCounts(unsigned nEntry, uint32_t nReq, uint32_t nAns, SRuns runs = {})
    {
        const unsigned k = SlavePlace(nEntry);
        PutU32(Ext(STAT_REQUESTS + 8 * k), nReq);
        PutU32(Ext(STAT_ANSWERS + 8 * k), nAns);
        PutU32(Ext(STAT_RUNS2 + 4 * k), runs.r2);
        PutU32(Ext(STAT_RUNS3 + 4 * k), runs.r3);
        PutU32(Consec(CONSEC_RUNS4 + 4 * k), runs.r4);
        PutU32(Consec(CONSEC_RUNS5 + 4 * k), runs.r5);
        PutU32(Consec(CONSEC_RUNS6 + 4 * k), runs.r6);
    }
};
} // namespace stats_test
