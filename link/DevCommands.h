#pragma once
// Analyser frames and the command table.
//
// Frame, the same in both directions: opcode (1 byte), payload length L (u16
// little-endian), L payload bytes, checksum (sum of all bytes before it, mod
// 256). The driver stores an answer frame whole, so answer payload byte k is
// byte k + 3 of the caller's buffer.
#include <cstddef>
#include <cstdint>

// Command codes, the first argument of DevExecute.
constexpr uint8_t ACMD_READ_SLAVE_CONFIG = 0;
constexpr uint8_t ACMD_READ_STATISTICS = 1;
constexpr uint8_t ACMD_READ_DIGITAL_DATA = 2;
constexpr uint8_t ACMD_WRITE_TRIGGER_CONDITIONS = 3;
constexpr uint8_t ACMD_WRITE_RECORD_FILTER = 4;
constexpr uint8_t ACMD_GET_STATUS = 5;
constexpr uint8_t ACMD_GET_IDENTITY = 6;
constexpr uint8_t ACMD_READ_FRAMES = 7;
constexpr uint8_t ACMD_START_TRACE = 9;
constexpr uint8_t ACMD_START_STATISTICS = 11;
constexpr uint8_t ACMD_STOP = 12;
constexpr uint8_t ACMD_RESET_DRIVER = 13;
constexpr uint8_t ACMD_CLOSE_PORT = 14;
constexpr uint8_t ACMD_READ_TRIGGER_CONDITIONS = 15;
constexpr uint8_t ACMD_READ_RECORD_FILTER = 16;
constexpr uint8_t ACMD_READ_ANALOG_DATA = 21;
constexpr uint8_t ACMD_WRITE_SETTINGS_BLOCK = 22;
constexpr uint8_t ACMD_READ_SETTINGS_BLOCK = 23;
constexpr uint8_t ACMD_WRITE_TRIGGER_TABLE_A = 24;
constexpr uint8_t ACMD_WRITE_TRIGGER_TABLE_B = 25;
constexpr uint8_t ACMD_WRITE_OUTPUT_TABLE_A = 26;
constexpr uint8_t ACMD_WRITE_OUTPUT_TABLE_B = 27;
constexpr uint8_t ACMD_WRITE_FILTER_TABLE_A = 28;
constexpr uint8_t ACMD_WRITE_FILTER_TABLE_B = 29;
constexpr uint8_t ACMD_START_IO_DATA = 36;
constexpr uint8_t ACMD_READ_STATISTICS_EXT = 37;
constexpr uint8_t ACMD_READ_CONSECUTIVE_ERRORS = 38;
constexpr uint8_t ACMD_READ_SAFETY_DATA = 39;

// Mode bytes of the four mode commands (opcode 0xF8).
constexpr uint8_t AMODE_STOP = 0;
constexpr uint8_t AMODE_TRACE = 2;
constexpr uint8_t AMODE_STATISTICS = 4;
constexpr uint8_t AMODE_IO_DATA = 8;

// The analyser's frame limit, written into the trigger requests.
constexpr uint32_t DEV_FRAME_LIMIT = 256000;
// Largest request frame (command 25).
constexpr std::size_t DEV_MAX_REQUEST = 1059;
constexpr uint8_t DEV_MAX_CHUNK_FRAMES = 255;

// How the answer length follows from the caller's length argument.
enum class EDevAnswer : uint8_t
{
    None,      // local command, nothing is sent
    Fixed,     // nAnswerLen
    Chunk,     // 4 x frames of the chunk + 5
    Len,       // caller length
    LenPlus4,  // caller length + 4
    LenMinus4, // caller length - 4
};

// How the request payload is made.
enum class EDevRequest : uint8_t
{
    None,      // no request
    Empty,     // no payload
    ZeroByte,  // one byte 0
    Payload,   // the caller's payload, replaced bytes written by the driver
    Image,     // the caller's whole frame image
    Chunk,     // u32 start index, u8 count
    Mode,      // mode byte, three bytes 0
    StatParam, // one byte: the statistics read parameter
};

struct SDevCommand
{
    uint8_t nCode;
    uint8_t nOpcode; // 0 for the local commands
    EDevRequest eRequest;
    uint16_t nRequestLen; // request frame length
    EDevAnswer eAnswer;
    uint16_t nAnswerLen; // for EDevAnswer::Fixed
    uint16_t nCallerLen; // the length argument every caller passes
    uint8_t nMode;       // mode byte of the mode commands
    const char* pszName;
};

// The table row of a code, or nullptr for a code the table does not assign.
const SDevCommand* DevFindCommand(uint8_t nCommand);
// Every row of the table.
const SDevCommand* DevCommandTable(std::size_t* pCount);

// Expected answer frame length for the caller's length argument (command 7:
// of a chunk of nChunkFrames). 0 for the local commands and unknown codes;
// a length argument too small for its rule gives 0 as well.
uint32_t DevAnswerLength(uint8_t nCommand, uint32_t nLen, uint8_t nChunkFrames);

// Writes opcode, payload length, the fields the driver produces and the
// checksum into pFrame (DEV_MAX_REQUEST bytes), whose payload (3, 4) or whole
// image (22, 24 to 29) is filled beforehand. Returns the request frame length,
// 0 for a code without a request.
uint32_t DevBuildRequest(uint8_t nCommand, uint8_t nChunkFrames, uint32_t nStart, uint8_t* pFrame,
                         uint8_t nMode);

// The sum of bytes 0 .. n - 2, modulo 256; 0 for n < 2.
uint8_t FrameChecksum(const uint8_t* pFrame, uint32_t nLength);

// Values of the main frame that go into requests: the frames kept before the
// trigger (commands 3 and 25) and the statistics read parameter (37, 38).
// The application hands them over, either as a value or as a function that
// the driver asks whenever it builds a request (the function wins when set).
void DevSetFramesBeforeTrigger(uint32_t nFrames);
void DevSetFramesBeforeTriggerSource(uint32_t (*pfnSource)());
void DevSetStatReadParam(uint8_t nParam);
void DevSetStatReadParamSource(uint8_t (*pfnSource)());
uint32_t DevFramesBeforeTrigger();
uint8_t DevStatReadParam();
