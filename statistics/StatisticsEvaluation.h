#pragma once
// The evaluation of one completed cycle of the extended acquisition: the
// answers to the configuration, consecutive-error and extended statistics
// reads turned into the live statistics of the store (slave lists, per-slave
// sums, consecutive-error counters, error rates, supply voltage, bus cycle
// time), and the display copies the pages show. Plain functions on plain
// answer bytes, so tests and benchmarks feed them without an analyser.
//
// The error rate does not compare requests with answers alone: a slave that
// does not answer is asked again, so a faulty slave collects more requests
// than a healthy one. A reference count, the typical number of requests per
// slave in the interval, is formed from the steady slaves, and each slave is
// rated by how far its requests exceed it; where no reference can be formed
// the rate is faulty telegrams against requests.
#include <cstddef>
#include <cstdint>

class CMainFrameData;
class CStatisticsStore;
class CRateMeter;

// Whole answer frames (opcode, 16-bit length, payload, checksum).
constexpr std::size_t STAT_EXT_REPLY_SIZE = 1031;    // ACMD_READ_STATISTICS_EXT
constexpr std::size_t STAT_REPLY_SIZE = 527;         // ACMD_READ_STATISTICS
constexpr std::size_t CONSEC_REPLY_SIZE = 760;       // ACMD_READ_CONSECUTIVE_ERRORS
constexpr std::size_t SLAVE_CONFIG_REPLY_SIZE = 194; // ACMD_READ_SLAVE_CONFIG
constexpr std::size_t DIGITAL_DATA_REPLY_SIZE = 67;  // ACMD_READ_DIGITAL_DATA
constexpr std::size_t STAT_STATUS_REPLY_SIZE = 16;   // ACMD_GET_STATUS
constexpr std::size_t STAT_MODE_REPLY_SIZE = 8;      // ACMD_START_STATISTICS (5 used)
constexpr std::size_t STAT_FRAME_HEADER = 3;         // payload byte k is frame byte k + 3

// Payload offsets of the statistics answers (commands 1 and 37 share the
// first 523 bytes). Per-slave fields are by place k, see SlavePlace.
constexpr std::size_t STAT_DATAEXCHANGE = 0; // u64; bit 0 set: the lists are not valid
constexpr std::size_t STAT_REQUESTS = 8;     // u32 at 8 + 8k
constexpr std::size_t STAT_ANSWERS = 12;     // u32 at 12 + 8k
constexpr std::size_t STAT_DETECTED = 512;   // u64
constexpr std::size_t STAT_NO_CALL = 520;    // u16 slave telegrams without a master call
constexpr std::size_t STAT_VOLTAGE = 522;    // u8; volts = raw x 35 / 255
constexpr std::size_t STAT_RUNS2 = 523;      // u32 at 523 + 4k
constexpr std::size_t STAT_RUNS3 = 775;      // u32 at 775 + 4k
constexpr std::size_t CONSEC_RUNS4 = 0;      // u32 at 4k
constexpr std::size_t CONSEC_RUNS5 = 252;    // u32 at 252 + 4k
constexpr std::size_t CONSEC_RUNS6 = 504;    // u32 at 504 + 4k
constexpr std::size_t CONFIG_ENTRY = 3;      // 3 bytes per place: IO|ID, ID1|ID2, validity bits

// Sums and counters stop here.
constexpr uint64_t STAT_COUNTER_CAP = 99'999'999'999ull;

// Voltage window of a passing measurement, volts.
constexpr float UASI_LOWEST = 22.5f;
constexpr float UASI_HIGHEST = 31.6f;

// The per-slave arrays of the analyser's answers have 63 places: entry s < 32
// at place s, entry s > 32 at place s - 1; entry 32 (no slave) has none.
constexpr unsigned SlavePlace(unsigned nEntry)
{
    return nEntry < 32 ? nEntry : nEntry - 1;
}

// Little-endian fields of the answers.
constexpr uint32_t StatU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint64_t StatU64(const uint8_t* p)
{
    return static_cast<uint64_t>(StatU32(p)) | static_cast<uint64_t>(StatU32(p + 4)) << 32;
}

// What the evaluation carries from one cycle into the next besides the
// store's kept counts: the previous data-exchange list and the marks of the
// entries left out of the reference. A new acquisition starts with every
// entry marked.
struct SStatEvaluationState
{
    SStatEvaluationState();
    uint64_t m_nPrevDataexchange = 0;
    uint8_t m_abUnsettled[64];
    uint8_t m_abUnsettledPrev[64];
};

// One evaluation. nExtPollTick is the tick when the consecutive-error answer
// arrived (the cycle time divides the time between two of them by the
// reference count), nNowTick the tick of this evaluation.
void EvaluateStatisticsExt(CMainFrameData& d, SStatEvaluationState& state, CRateMeter& meter,
                           const uint8_t (&abStatExt)[STAT_EXT_REPLY_SIZE],
                           const uint8_t (&abConsec)[CONSEC_REPLY_SIZE],
                           const uint8_t (&abConfig)[SLAVE_CONFIG_REPLY_SIZE], uint32_t nExtPollTick,
                           uint32_t nNowTick);

// The supply voltage of a raw answer byte, and its reading into the store:
// last, lowest and highest since the Clear and the pass flag of the window.
float SupplyVolts(uint8_t nRaw);
void TakeSupplyVoltage(CStatisticsStore& s, uint8_t nRaw);

// The display copies (the members ending in Disp) from the live statistics;
// the acquisition takes them after every evaluated cycle unless on hold.
void TakeStatisticsDisplaySnapshot(CStatisticsStore& s);
