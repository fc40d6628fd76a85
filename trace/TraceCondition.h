#pragma once
// Trace conditions: the record of one trigger, trigger-output, record-filter or
// view-filter condition, and the moves between the applied and the pending
// copies that the data store keeps of all twelve.

#include <cstdint>

class CMainFrameData;

// First index of every condition array.
enum ECondKind : std::uint8_t
{
    COND_TRIGGER = 0,
    COND_TRIGGER_OUTPUT = 1,
    COND_RECORD_FILTER = 2,
    COND_VIEW_FILTER = 3,
};

constexpr int COND_KIND_COUNT = 4;
constexpr int COND_LEVEL_COUNT = 3;

// Bits of nReqTypes. They are not the request kinds of the trace list.
enum ECondRequestType : std::uint8_t
{
    RQT_DATA_EXCHANGE = 0,
    RQT_WRITE_PARAMETER = 1,
    RQT_ADDRESS_ASSIGNMENT = 2,
    RQT_WRITE_EXT_ID1 = 3,
    RQT_DELETE_ADDRESS = 4,
    RQT_RESET_SLAVE = 5,
    RQT_READ_IO_CONFIG = 6,
    RQT_READ_ID_CODE = 7,
    RQT_READ_EXT_ID = 8,
    RQT_READ_STATUS = 9,
    RQT_R1 = 10,
    RQT_BROADCAST_RESET = 11,
    RQT_B_MGMT_AT_SINGLE = 12, // view filter only
};

// The request types the analyser evaluates (bits 0..11).
constexpr int RQT_ANALYSER_COUNT = 12;
constexpr std::uint16_t RQT_ANALYSER_MASK = 0x0FFF;

// Caption of the editor's check box for request type t (0..12); "" for others.
// Type 12's box has no caption of its own: its label is a string resource.
const char* CondRequestTypeCaption(int t);

// Trace addresses 0..95: n < 32 single slave n, 32..63 A slave n - 32,
// 64..95 B slave n - 64. 32 and 64 name no slave.
constexpr int TRACE_ADDRESS_COUNT = 96;

// The value sets (request and response values) hold 17 bits in three bytes,
// bit v in byte v / 8; bit 16 of the responses is "no answer".
constexpr int COND_VALUE_COUNT = 17;

struct STraceCondition
{
    std::uint32_t bEnabled = 1;
    std::uint32_t anSlaveMask[3] = {0, 0, 0}; // single, A, B
    std::uint16_t nReqTypes = 0;
    std::uint8_t anReqValues[3] = {0, 0, 0};
    std::uint8_t anRespValues[3] = {0, 0, 0};
    std::uint32_t bError = 0;
    std::uint32_t bExtInput = 0;
    std::uint32_t bExtLowActive = 0;
    std::uint8_t nCount = 0;

    bool operator==(const STraceCondition&) const = default;
};

inline bool TestValueBit(const std::uint8_t anValues[3], int v)
{
    return v >= 0 && v < COND_VALUE_COUNT && (anValues[v / 8] >> (v % 8) & 1) != 0;
}

inline void SetValueBit(std::uint8_t anValues[3], int v, bool bSet)
{
    if (v < 0 || v >= COND_VALUE_COUNT)
        return;
    const auto bit = static_cast<std::uint8_t>(1u << (v % 8));
    if (bSet)
        anValues[v / 8] |= bit;
    else
        anValues[v / 8] &= static_cast<std::uint8_t>(~bit);
}

// The one home of the transfers between the two copies. kind and level are
// 0..3 and 0..2; other values do nothing (Get returns a default record).

// One condition of the applied (bPending false) or pending copy.
STraceCondition GetCondition(const CMainFrameData& data, int kind, int level, bool bPending = false);
void SetCondition(CMainFrameData& data, int kind, int level, const STraceCondition& cond,
                  bool bPending = false);

// After a load (settings file, trace file, read-back): every applied field of
// all twelve conditions but the level enable into the pending copy.
void CopyAppliedToPending(CMainFrameData& data);

// When an editor page opens: all twelve pending level enables from the applied ones.
void CopyEnabledToPending(CMainFrameData& data);

// The commit: every pending field of all twelve into the applied copy, the
// level enable only for the trigger and the trigger output. The caller
// rebuilds the analyser images afterwards.
void CommitPendingConditions(CMainFrameData& data);

// The detected-slave offer accepted: the slave selection of every trigger and
// trigger-output level and of the view filter, in both copies.
void ApplyDetectedSelection(CMainFrameData& data, const std::uint32_t anSlaveMask[3]);

// A count of 0 means "not set yet": raise every applied count of 0 to 1.
void RaiseZeroCounts(CMainFrameData& data);
