#pragma once
// One recorded bus event and one decoded row of the trace list, with the
// request and analysis kinds of a row and their texts.
#include <cstdint>

// Bus events of a word that is not a complete transaction: byte 3 AND 0xE0.
enum EFrameEvent : uint8_t
{
    FEV_NO_RESPONSE = 1,
    FEV_MASTER_PARITY = 2,
    FEV_SLAVE_PARITY = 3,
    FEV_RESPONSE_ONLY = 4,
    FEV_LONG_PAUSE = 5,
    FEV_WRONG_LENGTH = 6,
};

// One tick of the pause counters is 0.542 us; telegram lengths in us.
constexpr double TRACE_TICK_US = 0.542;
constexpr uint32_t MASTER_TELEGRAM_US = 84;
constexpr uint32_t SLAVE_TELEGRAM_US = 42;

// 4 bytes exactly as the analyser sends them and the trace file keeps them.
// The fields are read through accessors so that the layout never depends on
// how a compiler packs bit fields.
struct SRawTraceWord
{
    uint8_t abByte[4];

    // Byte 0
    bool bComplete() const { return (abByte[0] & 0x80) != 0; }
    bool bCB() const { return (abByte[0] & 0x40) != 0; }
    uint8_t nAddress() const { return (abByte[0] >> 1) & 0x1F; }
    bool bI4() const { return (abByte[0] & 0x01) != 0; }
    // Byte 1
    uint8_t nInfo() const { return abByte[1] >> 4; } // I3..I0
    bool bI3() const { return (abByte[1] & 0x80) != 0; }
    uint8_t nInfoLow3() const { return (abByte[1] >> 4) & 0x07; } // I2..I0
    uint8_t nResponse() const { return abByte[1] & 0x0F; }        // D3..D0
    // Byte 2
    uint8_t nMasterPause() const { return abByte[2]; }
    // Byte 3
    uint8_t nPrePause() const { return abByte[3]; }
    uint8_t nEvent() const { return abByte[3] >> 5; }           // event words only
    uint8_t nEventPrePause() const { return abByte[3] & 0x1F; } // parity event words only

    // Long-pause words: idle ticks, in units of 65,536 ticks when byte 0 bit 0 is set.
    uint64_t nPauseCount() const
    {
        uint64_t n = abByte[1] + 256u * abByte[2];
        return bI4() ? n * 65536u : n;
    }
    // Wrong-length words: the telegram length in ticks.
    uint32_t nLength() const { return (abByte[0] & 0x0Fu) + 16u * (abByte[3] & 0x0Fu); }
    bool IsLongPause() const { return !bComplete() && nEvent() == FEV_LONG_PAUSE; }
};
static_assert(sizeof(SRawTraceWord) == 4);

// Master request kind of a row; its text is entry k of the trace text table.
enum ERequestKind : uint8_t
{
    REQ_DATA_EXCHANGE = 0,
    REQ_WRITE_PARAMETER = 1,
    REQ_ADDRESS_ASSIGNMENT = 2,
    REQ_WRITE_EXT_ID1 = 3,
    REQ_DELETE_ADDRESS = 4,
    REQ_RESET_SLAVE = 5,
    REQ_READ_IO_CONFIG = 6,
    REQ_READ_ID_CODE = 7,
    REQ_READ_EXT_ID1 = 8,
    REQ_READ_EXT_ID2 = 9,
    REQ_READ_STATUS = 10,
    REQ_R1 = 11,
    REQ_BROADCAST_RESET = 12,
    REQ_HIDDEN = 13,
    REQ_UNKNOWN = 14,
    REQ_NO_MASTER_REQUEST = 15,
    REQ_INCORRECT_MASTER_REQ = 16,
    REQ_NO_TRAFFIC = 17,
    REQ_NO_CORRECT_DATA = 18,
};
constexpr unsigned REQUEST_KIND_COUNT = 19;

// Analysis of a row; its text is entry 19 + k of the trace text table.
enum EAnalysisKind : uint8_t
{
    ANA_NO_ERROR = 0,
    ANA_NO_SLAVE_RESPONSE = 1,
    ANA_MASTER_PARITY = 2,
    ANA_SLAVE_PARITY = 3,
    ANA_RESPONSE_WITHOUT_REQUEST = 4,
    ANA_HIDDEN = 5,
    ANA_WRONG_SLAVE_RESPONSE = 6,
    ANA_FILTERED_ROW = 7,
    ANA_WRONG_MARKER = 8,
    ANA_LONG_PAUSE = 9,
    ANA_WRONG_FRAME_LENGTH = 10,
    ANA_UNKNOWN_COMMAND = 11,
};
constexpr unsigned ANALYSIS_KIND_COUNT = 12;

// The kind of slave a row is shown for.
enum ESlaveType : uint8_t
{
    SLAVE_SINGLE = 0,
    SLAVE_A = 1,
    SLAVE_B = 2,
};

// The 19 request texts, then the 12 analysis texts.
constexpr unsigned TRACE_TEXT_COUNT = REQUEST_KIND_COUNT + ANALYSIS_KIND_COUNT;
inline constexpr const char* g_apszTraceText[TRACE_TEXT_COUNT] = {
    "Data_Exchange",
    "Write_Parameter",
    "Adress_Assignment",
    "Write_Extended_ID_Code1",
    "Delete_Adress",
    "Reset_Slave",
    "Read_IO_Configuration",
    "Read_ID_Code",
    "Read_Extended_ID_Code1",
    "Read_Extended_ID_Code2",
    "Read_Status",
    "R1",
    "Broadcast(Reset)",
    "Don't show this line",
    "Request_Type_unknown",
    "No Master_Request",
    "Incorrect Master_Req",
    "No Traffic",
    "No correct Data",
    "No Error",
    "No Slave Response",
    "Master Parity error",
    "Slave Parity error",
    "S-Resp without M-Req",
    "Don't show this line",
    "Wrong Slave Response",
    "Filtered Row",
    "Wrong Marker",
    "Long Pause",
    "Wrong Framelength",
    "Unknown Command",
};

// Position value of the trigger placeholder row.
constexpr uint64_t TRACE_PLACEHOLDER_POSITION = ~uint64_t{0};

struct STraceRow
{
    SRawTraceWord frame;     // copy of the word of the row; zero in the trigger placeholder row
    const char* pszRequest;  // request kind text; null in the placeholder row
    const char* pszAnalysis; // the row text (owned by the data store's row texts)
    uint8_t nSlaveType;      // ESlaveType
    uint8_t bNoResponse;     // pause and response columns show dashes
    uint8_t bNoRequest;      // request-bit columns show dashes
    uint32_t nTimeUs;        // whole microseconds since the previous row
    uint64_t nPosition;      // word index minus the long-pause words before it; all ones = placeholder
};
