#pragma once
// The plain record of one statistics measurement with its test protocol.
// It is copied whole (assignment, pass by value) and cleared whole by
// filling it with zero bytes, so it must stay a trivially copyable aggregate.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// A text field of capacity N holds a text that takes at most N - 1 bytes in
// the language's code page (RecordTextLength). The text is kept as UTF-8,
// which takes at most three bytes for each of those, so the field is sized
// for that.
template <std::size_t N> using RecordText = char[3 * (N - 1) + 1];

// The capacity of a text field from its size.
template <std::size_t nSize> constexpr std::size_t RecordTextCapacity()
{
    static_assert(nSize % 3 == 1, "a record text field");
    return (nSize - 1) / 3 + 1;
}

struct SStatisticRecord
{
    // The ten protocol texts.
    RecordText<512> Facility;
    RecordText<3072> Description; // lines separated by CR LF
    RecordText<512> StartDate;
    RecordText<512> StartTime;
    RecordText<512> StopDate;
    RecordText<512> StopTime;
    RecordText<512> Place;
    RecordText<512> Company;
    RecordText<512> Name;
    RecordText<512> Signature;

    RecordText<100> Cdi[64]; // configuration code text per slave entry (IO, ID, ID1, ID2)
    RecordText<100> Adv[64]; // request count in decimal, or "No Slave"
    uint64_t Error[64];
    uint32_t DifFlagExt[64]; // worst level since the last clear: 0 green, 1 warning, 2 error
    uint32_t DifFlag[64];    // current level with the error hold
    uint64_t Dataexchange;   // slave lists, bit n for slave entry n
    uint64_t Datapresent;
    uint64_t DataexchangeOnce;
    uint64_t DatapresentOnce;
    uint64_t DatapresentOnceDrv; // display copies
    uint64_t DataexchangeDrv;
    uint64_t DatapresentDrv;
    uint32_t DifFlagDrv[64];
    int32_t StartSeconds; // seconds since 1970; below 1 = not set
    int32_t StopSeconds;
    int32_t MeasuringTime; // seconds
    RecordText<512> HardwareName;
    RecordText<512> HardwareVersion;
    RecordText<512> HardwareDate;
    RecordText<512> HardwareFeature;
    RecordText<512> UasiCiclTime; // free text that only files fill
    float CycleTime;        // ms; below 0 (-1.0) = no value
    float Uasi;             // V
    float UasiMin;          // V, 0.0 = none yet
    float UasiMax;          // V, 0.0 = none yet
    uint64_t Snok;
    uint64_t OldMReq[64];
    uint8_t IOdate[64];  // the data-bits answer after its 3-byte header, two 4-bit values each
    uint32_t Config[64]; // three configuration bytes, first in bits 0-7
    RecordText<100> slvname[64];
    uint8_t UasiOK;
    uint8_t CycleTimeOK;
    uint64_t InheritedError1x[64];
    uint64_t InheritedError2x[64];
    uint64_t InheritedError3x[64];
    uint64_t InheritedError4x[64];
    uint64_t InheritedError5x[64];
    uint64_t InheritedError6x[64];
    uint64_t MReqCount[64]; // never in a file
    uint64_t AnswerCount[64];
};

static_assert(std::is_trivially_copyable_v<SStatisticRecord>);
static_assert(std::is_standard_layout_v<SStatisticRecord>);

inline void ZeroRecord(SStatisticRecord& record)
{
    std::memset(&record, 0, sizeof record);
}

// The bytes a UTF-8 text takes in a text field, counted in the language's
// code page: under Japanese code page 932 as the statistics files store it
// (a character it cannot hold both ways as its character reference), under
// any other language code page 1252, one byte a character
// (protocol/Cp932Encoding.cpp).
std::size_t RecordTextLength(std::string_view text);
// Length of the longest start of a UTF-8 text that fits a text field of
// capacity nCapacity (RecordTextLength at most nCapacity - 1), cut on a
// character boundary.
std::size_t RecordTextFit(std::string_view text, std::size_t nCapacity);

// Copies text into a fixed field, cut to fit, zero-terminated; the rest of
// the field is zeroed so copies of the record stay byte-identical.
template <std::size_t N> void SetRecordText(char (&field)[N], std::string_view text)
{
    const std::size_t n = RecordTextFit(text, RecordTextCapacity<N>());
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// The text of a fixed field; never reads past the field, even without a zero.
template <std::size_t N> std::string GetRecordText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}
