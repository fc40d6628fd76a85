#pragma once
// What the three pages of the I/O data window show, window-free: the texts
// of the digital page, the rows of the analog page and the state texts of
// the safety page, each from the poll's buffers after a completed cycle.
#include <cstdint>
#include <optional>
#include <string>

class CIoDataPoll;

// Strings of the pages.
constexpr unsigned IDS_IO_OUTPUT = 180;
constexpr unsigned IDS_IO_INPUT = 181;
constexpr unsigned IDS_IO_SINGLE_A_SLAVES = 40067;
constexpr unsigned IDS_IO_B_SLAVES = 40068;
constexpr unsigned IDS_IO_SINGLE_SLAVES = 40070;
constexpr unsigned IDS_IO_SAFETY_GROUP = 40102;
constexpr unsigned IDS_IO_PROCESS_IMAGE_OUTPUT = 40238;
constexpr unsigned IDS_IO_LEVEL_OUTPUT = 40239;
constexpr unsigned IDS_IO_INPUT_LEGEND = 40222;
constexpr unsigned IDS_IO_OUTPUT_LEGEND = 40223;
constexpr unsigned IDS_IO_CHANNEL_STATE = 40224;
constexpr unsigned IDS_IO_INPUT_LETTER = 40308;
constexpr unsigned IDS_IO_OUTPUT_LETTER = 40309;
constexpr unsigned IDS_SAFETY_BOTH_OPEN = 40034;   // '00'
constexpr unsigned IDS_SAFETY_INPUT2_OPEN = 40035; // '01': input 1 closed, input 2 open
constexpr unsigned IDS_SAFETY_INPUT1_OPEN = 40036; // '10': input 1 open, input 2 closed
constexpr unsigned IDS_SAFETY_BOTH_CLOSED = 40037; // '11'

// Digital page.

// The address label of a slave entry: "n:" for single and A slaves 1..31,
// "n:" with the address for B slaves (entries 33..63), empty for 0 and 32.
std::string IoAddressLabel(unsigned nEntry);
// Four bits, bit 3 first: "b3 b2 b1 b0", each inverted when asked.
std::string DigitalBitsText(uint8_t nNibble, bool bInvert);

struct SDigitalTexts
{
    std::string strOutput;
    std::string strInput;
};
// The two texts of entry nEntry (0..63). Output bits are inverted in the
// process-image output mode; input bits never. An absent B slave gets
// blanks, any other absent entry and entry 32 empty texts.
SDigitalTexts DigitalEntryTexts(const CIoDataPoll& poll, unsigned nEntry, bool bProcessImageOutput);

// Analog page.

enum class EAnalogRow
{
    Blank,  // not present or not analog: both rows inactive
    Input,  // the input row shows the channels, the output row is inactive
    Output, // the output row shows the channels, the input row is inactive
};

struct SAnalogSlaveView
{
    EAnalogRow eRow = EAnalogRow::Blank;
    int16_t anValue[4] = {};
    uint8_t abAlarm[4] = {};  // the channel is flagged
    uint8_t abActive[4] = {}; // the channel is in use
};
// Analog slave nAddress (1..31): present, IO code 7 and ID code 3; its ID2
// code tells input (bit 3) or output and the channels in use (low bits).
SAnalogSlaveView AnalogSlaveView(const CIoDataPoll& poll, unsigned nAddress);

// Safety page.

// The string of the contact states: from the safety byte with the full
// firmware level, else from the input bits (both open or both closed only).
unsigned SafetyStateString(uint8_t nFirmwareLevel, uint8_t nSafetyByte, uint8_t nInputBits);
// The state text of slave nAddress (1..31) after a cycle: three blanks when
// it is absent, the contact state of a safety slave, and nothing (the text
// stays) for a present slave of another kind.
std::optional<std::string> SafetyStateText(const CIoDataPoll& poll, unsigned nAddress,
                                           uint8_t nFirmwareLevel);
