#pragma once
// The analyser's answers that the I/O data window reads: the slave
// configuration, the digital data, the analog data and the safety data, as
// whole answer frames (opcode, 16-bit length, payload, checksum; payload
// byte k is frame byte k + 3). Plain functions on plain bytes, so the pages
// and the tests read the same fields the same way.
//
// Slave entries: 0..31 single or A slave of that address, 32 + n the B
// slave n; entry 32 is no slave. The per-slave arrays of the configuration
// and digital answers have 63 places (entry 32 has none); the analog and
// safety answers know only addresses.
#include <cstddef>
#include <cstdint>

// Whole answer frames.
constexpr std::size_t IO_STATUS_REPLY_SIZE = 16;  // ACMD_GET_STATUS
constexpr std::size_t IO_MODE_REPLY_SIZE = 5;     // ACMD_START_IO_DATA
constexpr std::size_t IO_CONFIG_REPLY_SIZE = 194; // ACMD_READ_SLAVE_CONFIG
constexpr std::size_t IO_DIGITAL_REPLY_SIZE = 67; // ACMD_READ_DIGITAL_DATA
constexpr std::size_t IO_ANALOG_REPLY_SIZE = 291; // ACMD_READ_ANALOG_DATA
constexpr std::size_t IO_SAFETY_REPLY_SIZE = 36;  // ACMD_READ_SAFETY_DATA
constexpr std::size_t IO_FRAME_HEADER = 3;

// Frame offsets.
constexpr std::size_t IO_STATUS_MODE = 6;         // not 0: the analyser is in its I/O-data mode
constexpr std::size_t IO_ANALOG_VALUES = 3;       // i16 of channel j of slave n at 3 + 8(n - 1) + 2j
constexpr std::size_t IO_ANALOG_SLAVE_LIST = 251; // u64, bit n = entry n present
constexpr std::size_t IO_ANALOG_FLAGS = 258;      // u8 of slave n at 258 + n

// Configuration codes of one slave entry, one hexadecimal digit each, with
// their validity bits.
struct SIoSlaveCodes
{
    uint8_t nIo = 0;
    uint8_t nId = 0;
    uint8_t nId1 = 0;
    uint8_t nId2 = 0;
    uint8_t nValid = 0; // bit 3 IO, bit 2 ID, bit 1 ID2, bit 0 ID1
};

// Place of an entry in the 63-place arrays.
constexpr unsigned IoPlace(unsigned nEntry)
{
    return nEntry < 32 ? nEntry : nEntry - 1;
}

// The codes of entry nEntry (entry 32 gives all zeros).
SIoSlaveCodes IoSlaveCodes(const uint8_t (&abConfig)[IO_CONFIG_REPLY_SIZE], unsigned nEntry);
// The analog profile: IO code 7, ID code 3.
bool IsAnalogSlave(const SIoSlaveCodes& codes);
// A safety slave: IO code 0 or 7, ID code 0xB.
bool IsSafetySlave(const SIoSlaveCodes& codes);

// The data byte of entry nEntry: output bits in the high nibble, input bits
// in the low nibble (entry 32 gives 0).
uint8_t IoDigitalByte(const uint8_t (&abDigital)[IO_DIGITAL_REPLY_SIZE], unsigned nEntry);

// Channel values and flags of analog slave nAddress (1..31).
struct SIoAnalogSlave
{
    int16_t anValue[4] = {};
    uint8_t nFlags = 0; // bits 0..3 channels of an input slave, 4..7 of an output slave
};
SIoAnalogSlave IoAnalogSlave(const uint8_t (&abAnalog)[IO_ANALOG_REPLY_SIZE], unsigned nAddress);
uint64_t IoAnalogSlaveList(const uint8_t (&abAnalog)[IO_ANALOG_REPLY_SIZE]);

// The safety state byte of address nAddress (0..31).
uint8_t IoSafetyByte(const uint8_t (&abSafety)[IO_SAFETY_REPLY_SIZE], unsigned nAddress);
