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

struct SStatisticRecord
{
    // The ten protocol texts.
    char Facility[512];
    char Description[3072]; // lines separated by CR LF
    char StartDate[512];
    char StartTime[512];
    char StopDate[512];
    char StopTime[512];
    char Place[512];
    char Company[512];
    char Name[512];
    char Signature[512];

    char Cdi[64][100]; // configuration code text per slave entry (IO, ID, ID1, ID2)
    char Adv[64][100]; // request count in decimal, or "No Slave"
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
    char HardwareName[512];
    char HardwareVersion[512];
    char HardwareDate[512];
    char HardwareFeature[512];
    char UasiCiclTime[512]; // free text that only files fill
    float CycleTime;        // ms; below 0 (-1.0) = no value
    float Uasi;             // V
    float UasiMin;          // V, 0.0 = none yet
    float UasiMax;          // V, 0.0 = none yet
    uint64_t Snok;
    uint64_t OldMReq[64];
    uint8_t IOdate[64];  // the data-bits answer after its 3-byte header, two 4-bit values each
    uint32_t Config[64]; // three configuration bytes, first in bits 0-7
    char slvname[64][100];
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

// Length of the longest prefix of text that fits a field of nSize bytes with
// its terminating zero and does not split a UTF-8 character.
inline std::size_t RecordTextFit(std::string_view text, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    std::size_t n = text.size();
    if (n <= nSize - 1)
        return n;
    n = nSize - 1;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Copies text into a fixed field, cut to fit, zero-terminated; the rest of
// the field is zeroed so copies of the record stay byte-identical.
template <std::size_t N> void SetRecordText(char (&field)[N], std::string_view text)
{
    const std::size_t n = RecordTextFit(text, N);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// The text of a fixed field; never reads past the field, even without a zero.
template <std::size_t N> std::string GetRecordText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}
