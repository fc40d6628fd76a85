#include "statistics/StatisticsEvaluation.h"

#include "statistics/StatisticsMeters.h"
#include "store/MainFrameData.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr unsigned NO_SLAVE = 32;
constexpr uint64_t MARKER = ~uint64_t{0}; // above every count in the sorted reference values

bool Has(uint64_t nList, unsigned s)
{
    return (nList >> s & 1) != 0;
}

// The per-place counts of one entry in this cycle's answers.
struct SCounts
{
    uint32_t req, ans, runs2, runs3, runs4, runs5, runs6;
};

SCounts CountsOf(const uint8_t* pExt, const uint8_t* pConsec, unsigned s)
{
    const unsigned k = SlavePlace(s);
    return {StatU32(pExt + STAT_REQUESTS + 8 * k),   StatU32(pExt + STAT_ANSWERS + 8 * k),
            StatU32(pExt + STAT_RUNS2 + 4 * k),      StatU32(pExt + STAT_RUNS3 + 4 * k),
            StatU32(pConsec + CONSEC_RUNS4 + 4 * k), StatU32(pConsec + CONSEC_RUNS5 + 4 * k),
            StatU32(pConsec + CONSEC_RUNS6 + 4 * k)};
}

// Faulty telegrams of an interval: requests beyond the good answers. More
// answers than requests (counts read across an analyser's restart) are no
// errors rather than a wrapped difference.
uint64_t Faulty(uint64_t nReq, uint64_t nAns)
{
    const uint32_t r = static_cast<uint32_t>(nReq), a = static_cast<uint32_t>(nAns);
    return r > a ? r - a : 0;
}

// Faulty telegrams against requests, in percent.
float DirectRate(uint64_t nReq, uint64_t nAns)
{
    const uint32_t r = static_cast<uint32_t>(nReq);
    if (r == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(Faulty(nReq, nAns)) * 100.0 / r);
}

uint64_t Capped(uint64_t v)
{
    return std::min(v, STAT_COUNTER_CAP);
}

// a - b, never below 0.
uint64_t Less(uint64_t a, uint64_t b)
{
    return a > b ? a - b : 0;
}
} // namespace

SStatEvaluationState::SStatEvaluationState()
{
    std::memset(m_abUnsettled, 1, sizeof m_abUnsettled);
    std::memset(m_abUnsettledPrev, 1, sizeof m_abUnsettledPrev);
}

float SupplyVolts(uint8_t nRaw)
{
    return static_cast<float>(nRaw) * 35.0f / 255.0f;
}

void TakeSupplyVoltage(CStatisticsStore& d, uint8_t nRaw)
{
    d.m_fUasi = SupplyVolts(nRaw);
    if (d.m_fUasi < UASI_LOWEST || d.m_fUasi > UASI_HIGHEST)
        d.m_bUasiOK = 0;
    if (d.m_fUasiMin == 0.0f || d.m_fUasiMin > d.m_fUasi)
        d.m_fUasiMin = d.m_fUasi;
    if (d.m_fUasiMax == 0.0f || d.m_fUasiMax < d.m_fUasi)
        d.m_fUasiMax = d.m_fUasi;
}

void EvaluateStatisticsExt(CMainFrameData& d, SStatEvaluationState& st, CRateMeter& meter,
                           const uint8_t (&abStatExt)[STAT_EXT_REPLY_SIZE],
                           const uint8_t (&abConsec)[CONSEC_REPLY_SIZE],
                           const uint8_t (&abConfig)[SLAVE_CONFIG_REPLY_SIZE], uint32_t nExtPollTick,
                           uint32_t nNowTick)
{
    const uint8_t* pExt = abStatExt + STAT_FRAME_HEADER;
    const uint8_t* pConsec = abConsec + STAT_FRAME_HEADER;
    const uint8_t* pConfig = abConfig + STAT_FRAME_HEADER;

    SCounts counts[64] = {};
    for (unsigned s = 0; s < 64; ++s)
        if (s != NO_SLAVE)
            counts[s] = CountsOf(pExt, pConsec, s);

    // 1. Lists, unless the answer says they are not valid.
    const uint64_t nExchangeList = StatU64(pExt + STAT_DATAEXCHANGE);
    if (!(nExchangeList & 1))
    {
        uint64_t nPresent = StatU64(pExt + STAT_DETECTED);
        for (unsigned s = 0; s < 64; ++s)
            if (s != NO_SLAVE && counts[s].req != 0)
                nPresent |= uint64_t{1} << s;
        d.m_nDatapresent = nPresent;
        d.m_nDataexchange = nExchangeList;
    }

    // 2. Detected slaves by trace address for the condition editor.
    std::memset(d.m_abDetectedSlaves, 0, sizeof d.m_abDetectedSlaves);
    std::memset(d.m_abConfigSlaves, 0, sizeof d.m_abConfigSlaves);
    for (unsigned s = 0; s < 64; ++s)
    {
        if (s == NO_SLAVE || !Has(d.m_nDatapresent, s))
            continue;
        const bool bAbSlave = s < 32 && (pConfig[CONFIG_ENTRY * s] & 0x0F) == 0x0A;
        d.m_abDetectedSlaves[s > 32 || bAbSlave ? 32 + s : s] = 1;
    }
    std::memcpy(d.m_abConfigSlaves, d.m_abDetectedSlaves, sizeof d.m_abConfigSlaves);
    d.m_abConfigSlaves[96] = 1;

    // 3. Entry 32 is no slave; the lists of the run.
    d.m_nDataexchange &= ~(uint64_t{1} << NO_SLAVE);
    d.m_nDatapresent &= ~(uint64_t{1} << NO_SLAVE);
    d.m_nDataexchangeOnce |= d.m_nDataexchange;
    d.m_nDatapresentOnce |= d.m_nDatapresent;
    d.m_nDataexchangeSeen |= d.m_nDataexchange;

    const uint64_t DX = d.m_nDataexchange;
    const uint64_t PX = st.m_nPrevDataexchange;
    const uint64_t* Lreq = d.m_anLastReq;
    const uint64_t* Lans = d.m_anLastAnswers;
    const uint64_t* L6 = d.m_anLast6x;
    uint8_t* U = st.m_abUnsettled;
    uint8_t* Uprev = st.m_abUnsettledPrev;

    // 4. Marks and the values the reference is formed from.
    uint64_t t[64] = {};
    uint64_t K = 0, S = 0;
    for (unsigned s = 1; s < 64; ++s)
    {
        if (s == NO_SLAVE)
        {
            t[s] = MARKER;
            continue;
        }
        const bool bNow = Has(DX, s), bBefore = Has(PX, s);
        if (bNow && bBefore)
            U[s] = 0;
        else if (!bNow && bBefore)
            U[s] = 1;
        if (!(bNow && bBefore && counts[s].runs6 == 0 && L6[s] == 0))
            continue;
        const unsigned a = s < 32 ? s : s - 32;
        const unsigned P = s < 32 ? s + 32 : s - 32;
        const bool bPairBefore = Has(PX, a) && Has(PX, a + 32);
        const bool bPairNow = Has(DX, a) && Has(DX, a + 32);
        const bool bPartnerRuns = L6[P] != 0 || counts[P].runs6 != 0;
        if ((bPartnerRuns && bPairBefore && bPairNow) || (Has(DX, P) && !Has(PX, P)) ||
            (Has(PX, P) && !Has(DX, P)))
            U[a] = U[a + 32] = 1;
        if (U[s] == 0 && Uprev[s] == 0)
        {
            // Each slave of an A/B pair is asked every second cycle.
            const uint64_t v = bPairNow ? 2 * Lreq[s] : Lreq[s];
            S += v;
            t[s] = v;
            ++K;
        }
    }

    // 5. Reference count: a mean with a fifth of the values cut off at
    // either end.
    const bool bValid = K >= 3;
    if (K >= 5)
    {
        std::sort(t + 1, t + 64);
        // Non-zero values from just below the marker down to the first 0.
        unsigned n = 0;
        for (int i = 62; i >= 1 && t[i] != 0; --i)
            ++n;
        if (n >= 5)
        {
            const unsigned f = n / 5;
            const unsigned nFirst = 63 - n; // index of the smallest of the n values
            K = n - 2 * f;
            S = 0;
            for (unsigned i = nFirst + f; i < nFirst + n - f; ++i)
                S += t[i];
        }
    }
    const uint64_t R =
        K > 0 ? static_cast<uint64_t>(static_cast<double>(S) / static_cast<double>(K) + 0.5) : 0;

    // 6. Cycle time: time between the last two consecutive-error answers per
    // reference request.
    const float fRate = meter.GetRate(static_cast<uint32_t>(R), K != 0 ? 1 : 0, nExtPollTick);
    if (fRate >= 0.0f)
        d.m_fCycleTime = CMainFrameData::RoundTo2Decimals(fRate);

    // 7. Rates and sums per entry.
    for (unsigned s = 0; s < 64; ++s)
    {
        if (s == NO_SLAVE)
            continue;
        const SCounts& c = counts[s];
        const unsigned a = s < 32 ? s : s - 32;
        const bool bPair = Has(PX, a) && Has(PX, a + 32);
        const bool bRuns6 = c.runs6 != 0 || L6[s] != 0;
        const uint64_t nLastReq = static_cast<uint32_t>(Lreq[s]);
        const uint64_t nLastAns = static_cast<uint32_t>(Lans[s]);
        float x = 0.0f;
        bool bUnsettledRule = false;
        if (R != 0 && bValid)
        {
            if (bRuns6)
            {
                x = 6.0f;
            }
            else
            {
                const uint64_t v = bPair ? 2 * nLastReq : nLastReq;
                if (v >= R)
                {
                    uint64_t dv = v - R;
                    // Tolerated extra requests: one, two for a pair.
                    if (bPair)
                    {
                        if (dv >= 2 && dv <= 5)
                            dv -= 2;
                        else if (dv >= 1)
                            dv -= 1;
                    }
                    else if (dv >= 1 && dv <= 5)
                    {
                        dv -= 1;
                    }
                    x = static_cast<float>(static_cast<double>(dv) * 100.0 / static_cast<double>(R));
                    if (bPair && (L6[a] != 0 || L6[a + 32] != 0))
                        x = DirectRate(nLastReq, nLastAns);
                }
                else
                {
                    x = nLastReq == 0 ? 0.0f : DirectRate(nLastReq, nLastAns);
                }
                bUnsettledRule = true;
            }
        }
        else if (bRuns6)
        {
            x = 6.0f;
        }
        else if (Has(DX, s) && Has(PX, s) && nLastReq != 0 && !bValid)
        {
            x = DirectRate(nLastReq, nLastAns);
            bUnsettledRule = true;
        }
        if (bUnsettledRule && Uprev[s] && L6[s] == 0 && nLastReq == nLastAns && nLastReq < 10000)
            x = 0.0f;
        if (c.runs5 != 0 && x < 5.1f)
            x = 6.0f;
        else if (c.runs4 != 0 && x < 1.0f)
            x = 2.0f;
        d.m_adErrorRate[s] = x;
        Uprev[s] = U[s];

        uint64_t& nReq = d.m_anOldMReq[s];
        uint64_t& nGood = d.m_anGoodAnswers[s];
        uint64_t& nErr = d.m_anError[s];
        uint64_t& n1 = d.m_anInheritedError1x[s];
        uint64_t& n2 = d.m_anInheritedError2x[s];
        uint64_t& n3 = d.m_anInheritedError3x[s];
        uint64_t& n4 = d.m_anInheritedError4x[s];
        uint64_t& n5 = d.m_anInheritedError5x[s];
        uint64_t& n6 = d.m_anInheritedError6x[s];
        if (Has(d.m_nDataexchangeOnce, s))
        {
            nReq = Capped(nReq + c.req);
            nGood = Capped(nGood + c.ans);
            nErr = Capped(nErr + Faulty(c.req, c.ans));
            n2 = Capped(n2 + c.runs2);
            n3 = Capped(n3 + c.runs3);
            n4 = Capped(n4 + c.runs4);
            n5 = Capped(n5 + c.runs5);
            n6 = Capped(n6 + c.runs6);
            // Every faulty telegram that is not part of a counted run is a
            // single one; runs counted beyond the faulty telegrams leave none.
            uint64_t n = Less(nReq, nGood);
            n = Less(n, 2 * n2);
            n = Less(n, 3 * n3);
            n = Less(n, 4 * n4);
            n = Less(n, 5 * n5);
            n = Less(n, 6 * n6);
            n1 = Capped(n);
        }
        else
        {
            // Never in data exchange since the Clear: nothing is counted.
            nReq = nGood = nErr = n1 = n2 = n3 = n4 = n5 = n6 = 0;
        }
        d.m_anLastReq[s] = c.req;
        d.m_anLastAnswers[s] = c.ans;
        d.m_anLast6x[s] = c.runs6;
    }

    // 8. Slave telegrams without a master call.
    const uint16_t nNoCall = static_cast<uint16_t>(pExt[STAT_NO_CALL] | pExt[STAT_NO_CALL + 1] << 8);
    d.m_nSnok = Capped(d.m_nSnok + nNoCall);

    // 9.
    d.m_nCycleRefCount = R;
    st.m_nPrevDataexchange = d.m_nDataexchange;

    // 10. Supply voltage.
    d.m_nLastPollTick = nNowTick;
    TakeSupplyVoltage(d, pExt[STAT_VOLTAGE]);
}

void TakeStatisticsDisplaySnapshot(CStatisticsStore& d)
{
    d.m_nDatapresentDisp = d.m_nDatapresent;
    d.m_nDatapresentOnceDisp = d.m_nDatapresentOnce;
    d.m_nDataexchangeDisp = d.m_nDataexchange;
    d.m_nDataexchangeOnceDisp = d.m_nDataexchangeOnce;
    d.m_nDatapresentHeldDisp = d.m_nDatapresentHeld;
    d.m_nSnokDisp = d.m_nSnok;
    d.m_fCycleTimeDisp = d.m_fCycleTime;
    d.m_fUasiDisp = d.m_fUasi;
    for (unsigned i = 0; i < 64; ++i)
    {
        d.m_anDifFlagExtDisp[i] = d.m_anDifFlagExt[i];
        d.m_anDifFlagDisp[i] = d.m_anDifFlag[i];
        d.m_anOldMReqDisp[i] = d.m_anOldMReq[i];
        d.m_anErrorDisp[i] = d.m_anError[i];
        d.m_anInheritedError1xDisp[i] = d.m_anInheritedError1x[i];
        d.m_anInheritedError2xDisp[i] = d.m_anInheritedError2x[i];
        d.m_anInheritedError3xDisp[i] = d.m_anInheritedError3x[i];
        d.m_anInheritedError4xDisp[i] = d.m_anInheritedError4x[i];
        d.m_anInheritedError5xDisp[i] = d.m_anInheritedError5x[i];
        d.m_anInheritedError6xDisp[i] = d.m_anInheritedError6x[i];
    }
}
