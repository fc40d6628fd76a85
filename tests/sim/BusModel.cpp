#include "sim/BusModel.h"

#include <algorithm>
#include <cmath>

namespace sim
{
namespace
{
void PutU32(std::vector<uint8_t>& out, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU64(std::vector<uint8_t>& out, std::size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool InExchange(const BusSlave& s)
{
    return s.present && s.dataExchange;
}
} // namespace

BusSlave& BusModel::AddSingle(unsigned nAddress)
{
    BusSlave& s = slaves[nAddress % 32];
    s.present = s.dataExchange = true;
    s.id = 0x1;
    return s;
}

BusSlave& BusModel::AddA(unsigned nAddress)
{
    BusSlave& s = slaves[nAddress % 32];
    s.present = s.dataExchange = true;
    s.id = 0xA;
    return s;
}

BusSlave& BusModel::AddB(unsigned nAddress)
{
    BusSlave& s = slaves[32 + nAddress % 32];
    s.present = s.dataExchange = true;
    s.id = 0xA;
    return s;
}

BusSlave& BusModel::AddAnalog(unsigned nAddress, uint8_t nId2, std::array<int16_t, 4> values, uint8_t nFlags)
{
    BusSlave& s = AddSingle(nAddress);
    s.io = 0x7;
    s.id = 0x3;
    s.id2 = nId2 & 0x0F;
    s.analog = values;
    s.analogFlags = nFlags;
    return s;
}

BusSlave& BusModel::AddSafety(unsigned nAddress, uint8_t nSafety, uint8_t nIo)
{
    BusSlave& s = AddSingle(nAddress);
    s.io = nIo & 0x0F;
    s.id = 0xB;
    s.safety = nSafety;
    return s;
}

void BusModel::AddPair(unsigned nAddress)
{
    AddA(nAddress);
    AddB(nAddress);
}

void BusModel::PresetCounters(uint32_t v)
{
    for (BusCounters* c : {&counters, &markExt, &markConsec, &markBasic})
        for (auto* a : {&c->requests, &c->answers, &c->runs2, &c->runs3, &c->runs4, &c->runs5, &c->runs6})
            a->fill(v);
}

double BusModel::CycleTime() const
{
    if (cycleTimeMs > 0.0)
        return cycleTimeMs;
    unsigned nPolls = 0;
    for (unsigned a = 1; a < 32; ++a)
        nPolls += InExchange(slaves[a]) || InExchange(slaves[a + 32]) ? 1 : 0;
    return (nPolls + 1) * 0.154;
}

void BusModel::Poll(unsigned nEntry)
{
    BusSlave& s = slaves[nEntry];
    const unsigned k = BusPlace(nEntry);
    ++s.polls;
    uint32_t nRun = 0;
    if (s.faultEvery != 0 && s.polls % s.faultEvery == 0)
        nRun = std::max<uint32_t>(s.runLength, 1);
    // Each faulty telegram is asked again at once; the last request is answered.
    counters.requests[k] += nRun + 1;
    counters.answers[k] += 1;
    switch (std::min<uint32_t>(nRun, 6))
    {
    case 2:
        ++counters.runs2[k];
        break;
    case 3:
        ++counters.runs3[k];
        break;
    case 4:
        ++counters.runs4[k];
        break;
    case 5:
        ++counters.runs5[k];
        break;
    case 6:
        ++counters.runs6[k];
        break;
    default:
        break;
    }
}

void BusModel::RunCycles(uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i, ++cycles)
    {
        for (unsigned a = 1; a < 32; ++a)
        {
            const bool bA = InExchange(slaves[a]), bB = InExchange(slaves[a + 32]);
            if (bA && bB)
                Poll(cycles % 2 == 0 ? a : a + 32); // the pair shares its address: in turn
            else if (bA)
                Poll(a);
            else if (bB)
                Poll(a + 32);
        }
        if (noCallEvery != 0 && (cycles + 1) % noCallEvery == 0)
            ++counters.noCall;
        for (BusSlave& s : slaves)
            if (s.present && s.dataEvery != 0 && (cycles + 1) % s.dataEvery == 0)
            {
                s.inputs = (s.inputs + 1) & 0x0F;
                s.outputs = (s.outputs - 1) & 0x0F;
            }
    }
}

void BusModel::AdvanceMs(double ms)
{
    m_dPendingMs += ms;
    const double dCycle = CycleTime();
    const auto n = static_cast<uint64_t>(std::floor(m_dPendingMs / dCycle));
    m_dPendingMs -= static_cast<double>(n) * dCycle;
    RunCycles(n);
}

void BusModel::CatchUp()
{
    const auto now = std::chrono::steady_clock::now();
    if (m_bClockStarted)
        AdvanceMs(std::chrono::duration<double, std::milli>(now - m_lastAdvance).count());
    m_bClockStarted = true;
    m_lastAdvance = now;
}

std::vector<uint8_t> BusModel::ConfigPayload() const
{
    std::vector<uint8_t> p(190, 0);
    for (unsigned s = 0; s < 64; ++s)
    {
        const BusSlave& b = slaves[s];
        if (s == 32 || !b.present)
            continue;
        const unsigned at = 3 * BusPlace(s);
        p[at] = static_cast<uint8_t>((b.io & 0x0F) << 4 | (b.id & 0x0F));
        p[at + 1] = static_cast<uint8_t>((b.id1 & 0x0F) << 4 | (b.id2 & 0x0F));
        p[at + 2] = 0x0F; // every code valid
    }
    return p;
}

std::vector<uint8_t> BusModel::DigitalPayload() const
{
    std::vector<uint8_t> p(63, 0);
    for (unsigned s = 0; s < 64; ++s)
        if (s != 32 && slaves[s].present)
            p[BusPlace(s)] =
                static_cast<uint8_t>((slaves[s].outputs & 0x0F) << 4 | (slaves[s].inputs & 0x0F));
    return p;
}

std::vector<uint8_t> BusModel::AnalogPayload() const
{
    std::vector<uint8_t> p(287, 0);
    uint64_t nPresent = 0;
    for (unsigned s = 1; s < 64; ++s)
        if (s != 32 && slaves[s].present)
            nPresent |= uint64_t{1} << s;
    for (unsigned n = 1; n < 32; ++n)
    {
        const BusSlave& b = slaves[n];
        if (!b.present || b.io != 0x7 || b.id != 0x3)
            continue;
        for (unsigned j = 0; j < 4; ++j)
        {
            const auto v = static_cast<uint16_t>(b.analog[j]);
            p[8 * (n - 1) + 2 * j] = static_cast<uint8_t>(v);
            p[8 * (n - 1) + 2 * j + 1] = static_cast<uint8_t>(v >> 8);
        }
        p[255 + n] = b.analogFlags;
    }
    PutU64(p, 248, nPresent);
    return p;
}

std::vector<uint8_t> BusModel::SafetyPayload() const
{
    std::vector<uint8_t> p(32, 0);
    for (unsigned n = 0; n < 32; ++n)
        if (slaves[n].present && slaves[n].id == 0xB)
            p[n] = slaves[n].safety;
    return p;
}

std::vector<uint8_t> BusModel::StatisticsPayload(bool bExtended)
{
    std::vector<uint8_t> p(bExtended ? 1027 : 523, 0);
    BusCounters& mark = bExtended ? markExt : markBasic;
    uint64_t nExchange = listsInvalid ? 1 : 0, nPresent = 0;
    for (unsigned s = 1; s < 64; ++s)
    {
        if (s == 32)
            continue;
        nExchange |= InExchange(slaves[s]) ? uint64_t{1} << s : 0;
        nPresent |= slaves[s].present ? uint64_t{1} << s : 0;
    }
    PutU64(p, 0, nExchange);
    for (unsigned k = 0; k < 63; ++k)
    {
        PutU32(p, 8 + 8 * k, counters.requests[k] - mark.requests[k]);
        PutU32(p, 12 + 8 * k, counters.answers[k] - mark.answers[k]);
        if (bExtended)
        {
            PutU32(p, 523 + 4 * k, counters.runs2[k] - mark.runs2[k]);
            PutU32(p, 775 + 4 * k, counters.runs3[k] - mark.runs3[k]);
        }
    }
    PutU64(p, 512, nPresent);
    const uint16_t nNoCall = static_cast<uint16_t>(counters.noCall - mark.noCall);
    p[520] = static_cast<uint8_t>(nNoCall);
    p[521] = static_cast<uint8_t>(nNoCall >> 8);
    const double dRaw = std::round(supplyVolts * 255.0 / 35.0);
    p[522] = static_cast<uint8_t>(std::clamp(dRaw, 0.0, 255.0));
    mark.requests = counters.requests;
    mark.answers = counters.answers;
    mark.runs2 = counters.runs2;
    mark.runs3 = counters.runs3;
    mark.noCall = counters.noCall;
    return p;
}

std::vector<uint8_t> BusModel::ConsecutivePayload()
{
    std::vector<uint8_t> p(756, 0);
    for (unsigned k = 0; k < 63; ++k)
    {
        PutU32(p, 4 * k, counters.runs4[k] - markConsec.runs4[k]);
        PutU32(p, 252 + 4 * k, counters.runs5[k] - markConsec.runs5[k]);
        PutU32(p, 504 + 4 * k, counters.runs6[k] - markConsec.runs6[k]);
    }
    markConsec.runs4 = counters.runs4;
    markConsec.runs5 = counters.runs5;
    markConsec.runs6 = counters.runs6;
    return p;
}
} // namespace sim
