#pragma once
// One recorded bus event and one decoded row of the trace list.
#include <cstdint>

// 4 bytes exactly as the analyser sends them and the trace file keeps them.
struct SRawTraceWord
{
    uint8_t abByte[4];
};
static_assert(sizeof(SRawTraceWord) == 4);

struct STraceRow
{
    SRawTraceWord frame;     // copy of the word of the row; zero in the trigger placeholder row
    const char* pszRequest;  // request kind text; null in the placeholder row
    const char* pszAnalysis; // the row text (owned by the data store's row texts)
    uint8_t nSlaveType;
    uint8_t bNoResponse;
    uint8_t bNoRequest;
    uint32_t nTimeUs;
    uint64_t nPosition; // all ones = the trigger placeholder row
};
