#pragma once
// Condition codec: the trace conditions in the analyser's two settings formats.
//  - old format (firmware level 0): 19-byte condition records in a trigger
//    image of six records and a record-filter image;
//  - new format (level 1 and above): a settings block frame image and, per
//    analyser-side kind, a lookup table in two parts that gives for each of
//    the 2048 master request codes and the 17 response values the level bits
//    they satisfy.
// Every image is written byte by byte, little-endian. The frame images keep
// opcode, length and checksum where the driver puts them; the codec fills
// payload bytes only.
//
// The functions here work on plain arrays; the data store's members of the
// same names apply them to its applied condition arrays and image members.

#include "base/LittleEndian.h"
#include "trace/TraceCondition.h"

#include <cstddef>
#include <cstdint>

namespace condcodec
{

constexpr std::size_t FRAME_HEADER = 3; // opcode, u16 payload length

// Old format.
constexpr std::size_t OLD_COND_SIZE = 19;
constexpr std::size_t OLD_COND_MASK = 0;  // u64 slave selection
constexpr std::size_t OLD_COND_TYPES = 8; // three request-type bytes
constexpr std::size_t OLD_COND_REQVALUES = 11;
constexpr std::size_t OLD_COND_RESPVALUES = 14;
constexpr std::size_t OLD_COND_FLAGS = 17; // bit 0 Error, bit 1 external input
constexpr std::size_t OLD_COND_COUNT = 18;
constexpr std::size_t OLD_TRIGGER_IMAGE_SIZE = 122;
constexpr std::size_t OLD_TRIGGER_FRAME_LIMIT = 114;
constexpr std::size_t OLD_TRIGGER_POINT = 118;
constexpr std::size_t OLD_RECFILTER_IMAGE_SIZE = 18;
constexpr std::uint32_t OLD_BLOCK_TAIL_VALUE = 9;

// Settings block, payload offsets (frame offset = payload offset + 3).
constexpr std::size_t SETTINGS_BLOCK_IMAGE_SIZE = 266;
constexpr std::size_t SETTINGS_BLOCK_PAYLOAD = 256;
constexpr std::size_t SB_VERSION = 1;
constexpr std::size_t SB_SLAVES = 2;       // + 12k
constexpr std::size_t SB_REQTYPES = 86;    // + 2k
constexpr std::size_t SB_REQVALUES = 100;  // + 2k
constexpr std::size_t SB_RESPVALUES = 114; // + 3k
constexpr std::size_t SB_ERROR = 135;      // + k
constexpr std::size_t SB_EXTINPUT = 142;   // + k
constexpr std::size_t SB_POLARITY = 149;   // + k
constexpr std::size_t SB_COUNT = 156;      // + k
constexpr std::size_t SB_FRAME_LIMIT = 163;
constexpr std::size_t SB_TRIGGER_POINT = 167;
constexpr std::size_t SB_LEVEL_ENABLES = 171;
constexpr std::uint8_t SB_VERSION_CURRENT = 2;
constexpr int SB_CONDITION_COUNT = 7; // k = 0..6

// Condition tables.
constexpr std::size_t TABLE_CODES = 1024;
constexpr std::size_t TABLE_A_FRAME_SIZE = 1028;
constexpr std::size_t TB_RESPONSES = 1024;     // 17 bytes
constexpr std::size_t TB_LEVEL_COUNT = 1041;   // + 2 x level (trigger, output)
constexpr std::size_t TB_LEVEL_FLAGS = 1042;   // + 2 x level (trigger, output)
constexpr std::size_t TB_FILTER_ERROR = 1041;  // recording filter
constexpr std::size_t TB_FRAME_LIMIT = 1047;   // trigger only, the driver's
constexpr std::size_t TB_TRIGGER_POINT = 1051; // trigger only, the driver's
constexpr std::size_t TRIG_TABLE_B_FRAME_SIZE = 1059;
constexpr std::size_t OUT_TABLE_B_FRAME_SIZE = 1051;
constexpr std::size_t OUT_TABLE_B_IMAGE_SIZE = 1059; // the member reserves more
constexpr std::size_t FILTER_TABLE_B_FRAME_SIZE = 1046;
constexpr std::uint8_t TB_FLAG_ERROR = 0x01;
constexpr std::uint8_t TB_FLAG_EXT_INPUT = 0x02;
constexpr std::uint8_t TB_FLAG_HI_ACTIVE = 0x04;

constexpr std::uint16_t NO_REQUEST_CODE = 0xFFFF;
constexpr std::uint16_t BROADCAST_RESET_CODE = 0x7F5;

// Little-endian fields.
using le::GetU16;
using le::GetU32;
using le::GetU64;
using le::PutU16;
using le::PutU32;
using le::PutU64;

// The condition index of the new format: 3 x kind + level for the trigger
// and the trigger output, 6 for the recording filter; -1 for the others.
int SettingsIndex(int kind, int level);

// The level bit: 1 << level for the trigger and the output, 1 for the filter.
std::uint8_t LevelBit(int kind, int level);

// Old-format slave selection and request types (single or A/B form).
void EncodeCondition(std::uint8_t* pMask64, std::uint8_t* pTypeBits, const std::uint32_t anSlaveMask[3],
                     std::uint16_t nReqTypes);
void DecodeCondition(const std::uint8_t* pMask64, const std::uint8_t* pTypeBits, std::uint32_t anSlaveMask[3],
                     std::uint16_t& nReqTypes);

// One 19-byte old record from a condition, and back. The record-filter image
// is the same record without a count, with only the Error bit in byte 17.
void EncodeOldRecord(std::uint8_t* pRecord, const STraceCondition& cond);
void DecodeOldRecord(const std::uint8_t* pRecord, STraceCondition& cond);
void EncodeOldRecFilter(std::uint8_t* pImage, const STraceCondition& cond);
void DecodeOldRecFilter(const std::uint8_t* pImage, STraceCondition& cond);

// The 11-bit master request code of request type t at trace address n with
// data value d, or NO_REQUEST_CODE.
std::uint16_t MapRequestCode(std::uint8_t t, std::uint8_t n, std::uint8_t d);

bool TestSlaveBit(const std::uint32_t anSlaveMask[3], int n);
bool TestDataBit(const std::uint8_t anReqValues[3], int d);

// Adds one level of one kind to the kind's table images (frame images of
// TABLE_A_FRAME_SIZE and of the kind's part-B size). Level 0 of the trigger
// and the output, and the recording filter, clear the codes first.
void BuildConditionTables(std::uint8_t* pTableA, std::uint8_t* pTableB, int kind, int level,
                          const STraceCondition& cond);

// Writes condition k of (kind, level) into a settings block frame image.
// anKindEnables are the level enables of the kind's three levels.
void EncodeSettingsBlock(std::uint8_t* pBlock, int kind, int level, const STraceCondition& cond,
                         const std::uint32_t anKindEnables[3], std::uint32_t nFramesBeforeTrigger);

// Reads condition k of (kind, level) from a settings block frame image.
// Returns false (and changes nothing) for a kind the block does not carry.
// For kinds 0 and 1 with a level above 2 only the enables are read.
bool DecodeSettingsBlock(const std::uint8_t* pBlock, int kind, int level, STraceCondition& cond,
                         std::uint32_t anKindEnables[3], std::uint32_t& nFramesBeforeTrigger);

} // namespace condcodec
