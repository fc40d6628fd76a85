#pragma once
// Decoding of the recorded trace words into the rows of the trace list:
// classification, the software view filter, durations, times, frame
// positions, the trigger row and the row to go to. Window-free: the trace
// list view calls RebuildTraceRows and shows what it leaves in the store.
#include "trace/TraceWord.h"

#include <cstdint>

class CMainFrameData;

// The applied view-filter condition, read once per rebuild.
struct SViewFilter
{
    uint16_t nReqTypes = 0;       // T
    uint32_t anSlaveMask[3] = {}; // S, A, B
    uint32_t nReqValues = 0;      // RQ, the 24-bit number of the three value bytes
    uint32_t nRespValues = 0;     // RS
    bool bError = false;          // E
    bool bNoAnswer = false;       // byte 2 of the response values is not 0
};
SViewFilter GetViewFilter(const CMainFrameData& data);

// What the decoder makes of one word under a view filter.
struct SWordDecode
{
    EAnalysisKind eAnalysis = ANA_NO_ERROR;
    ERequestKind eRequest = REQ_DATA_EXCHANGE;
    uint8_t nSlaveType = SLAVE_SINGLE;
    bool bNoResponse = false;
    bool bNoRequest = false;
    bool bHidden = false;
};
SWordDecode DecodeTraceWord(const SRawTraceWord& word, const SViewFilter& vf);

// The request kind that the request bits of a word stand for.
ERequestKind DecodeRequestBits(const SRawTraceWord& word);

// Duration of word i in whole microseconds, from the start of its telegram to
// the start of the next word's telegram; kind is the word's analysis kind.
uint32_t TelegramTime(const SRawTraceWord* pWords, uint32_t nCount, uint32_t i, EAnalysisKind kind);
uint32_t TelegramTime(const CMainFrameData& data, uint32_t i, EAnalysisKind kind);

// Rounds a duration to whole microseconds: fractions from about 0.45 up round up.
int32_t ToWholeMicros(double dMicros);

// Entry k of the trace text table (k = 0..18 are the request texts).
const char* GetRequestText(unsigned k);
// Entry 19 + k for k = 0..11; "0" for any other k.
const char* GetAnalysisText(unsigned k);

// State of the rebuild that belongs to the trace list view.
struct STraceRebuildState
{
    int64_t m_nTriggerRow = -1; // -1 = none
    int64_t m_nGotoRow = -1;    // -1 = none; not reset by the rebuild
    float m_fRowTimeUs = 0.0f;  // time accumulator in us
};

// Rebuilds m_aTraceRows, m_astrRowText, m_adRowTime, m_adFrameTime and
// m_nTraceRowCount from m_aRawTrace and the applied view filter, and the
// trigger and go-to rows of state. nGotoPosition is the frame position to go
// to (-1 = none).
void RebuildTraceRows(CMainFrameData& data, STraceRebuildState& state, int64_t nGotoPosition);
