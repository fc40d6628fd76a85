#pragma once
// The AS-Interface bus behind the simulated analyser: the slaves on the line
// (single, A and B slaves), their configuration codes and data bits, and the
// bus cycles the master runs, with faulty telegrams in runs that the master
// repeats at once. The analyser's counters are free-running 32-bit counts of
// requests, good answers and runs of 2 to 6 consecutive faulty telegrams per
// slave; each statistics read reports the counts since the previous read of
// the same command, as a forward difference, so a counter that wraps between
// two reads still reports the right interval.
//
// The model advances in bus cycles: by hand (RunCycles, AdvanceMs), or, in
// real time, before every read by the cycles of the time passed since the
// last one.
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace sim
{
struct BusSlave
{
    bool present = false;      // detected on the line
    bool dataExchange = false; // in data exchange with the master (only when present)
    // Configuration codes (one hexadecimal digit each); ID 0xA marks an A/B slave.
    uint8_t io = 0x7, id = 0xF, id1 = 0xF, id2 = 0xF;
    uint8_t inputs = 0, outputs = 0; // four bits each
    // Every faultEvery-th poll of the slave fails in a run of runLength
    // consecutive faulty telegrams before it answers; 0 never.
    uint32_t faultEvery = 0;
    uint32_t runLength = 1;
    uint64_t polls = 0;
    // Every dataEvery-th bus cycle the input bits count up by one and the
    // output bits down by one (modulo 16); 0 never.
    uint32_t dataEvery = 0;
    // An analog slave's four channel values and its flag byte in the analog
    // data answer (bits 0..3 flag input channels, 4..7 output channels).
    std::array<int16_t, 4> analog{};
    uint8_t analogFlags = 0;
    // A safety slave's byte in the safety data answer: bits 0..1 not both 0
    // = contact of safety input 1 closed, bits 2..3 likewise of input 2.
    uint8_t safety = 0;
};

// The analyser's running counters by place (63 places: entry s < 32 at s,
// entry s > 32 at s - 1).
struct BusCounters
{
    std::array<uint32_t, 63> requests{}, answers{}, runs2{}, runs3{}, runs4{}, runs5{}, runs6{};
    uint16_t noCall = 0; // slave telegrams without a master call
};

struct BusModel
{
    // By slave entry: 0..31 single or A slaves of that address, 32 + n the B
    // slave of address n; entries 0 and 32 are never polled.
    std::array<BusSlave, 64> slaves{};
    double supplyVolts = 29.5;
    double cycleTimeMs = 0.0;  // 0: 0.154 ms per poll of a cycle, plus one
    uint32_t noCallEvery = 0;  // one slave telegram without a master call every n cycles
    bool listsInvalid = false; // the statistics answers set bit 0 of the data-exchange list
    bool realTime = true;      // reads first run the cycles of the time passed

    BusCounters counters;            // running
    BusCounters markExt, markConsec; // at the previous read of commands 37 and 38
    BusCounters markBasic;           // at the previous read of command 1
    uint64_t cycles = 0;

    // A single slave, an A/B pair, or one half of it, present and in data exchange.
    BusSlave& AddSingle(unsigned nAddress);
    void AddPair(unsigned nAddress);
    BusSlave& AddA(unsigned nAddress);
    BusSlave& AddB(unsigned nAddress);
    // An analog slave (profile 7.3) at a single address: ID2 bit 3 set for
    // inputs, its low bits the channels in use (0 one, 1 two, 2 or 3 four).
    BusSlave& AddAnalog(unsigned nAddress, uint8_t nId2, std::array<int16_t, 4> values, uint8_t nFlags = 0);
    // A safety slave (ID code 0xB) at a single address with its safety byte.
    BusSlave& AddSafety(unsigned nAddress, uint8_t nSafety, uint8_t nIo = 0x7);
    // Every running counter and read mark set to v (wrap tests).
    void PresetCounters(uint32_t v);

    double CycleTime() const;
    void RunCycles(uint64_t n);
    void AdvanceMs(double ms);
    // Real time: the cycles since the last call.
    void CatchUp();

    // Answer payloads of commands 0, 2, 21, 39, 1, 37 and 38; the statistics
    // reads move their marks. The analog answer lists the present slaves.
    std::vector<uint8_t> ConfigPayload() const;
    std::vector<uint8_t> DigitalPayload() const;
    std::vector<uint8_t> AnalogPayload() const;
    std::vector<uint8_t> SafetyPayload() const;
    std::vector<uint8_t> StatisticsPayload(bool bExtended);
    std::vector<uint8_t> ConsecutivePayload();

  private:
    void Poll(unsigned nEntry);
    double m_dPendingMs = 0.0;
    bool m_bClockStarted = false;
    std::chrono::steady_clock::time_point m_lastAdvance{};
};

// Place of an entry in the answers' 63-place arrays.
constexpr unsigned BusPlace(unsigned nEntry)
{
    return nEntry < 32 ? nEntry : nEntry - 1;
}
} // namespace sim
