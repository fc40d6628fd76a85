#include "statistics/StatisticsMeters.h"

#include "statistics/StatisticsClock.h"
#include "store/MainFrameData.h"

#include <bit>

float CRateMeter::GetRate(uint32_t nCount, uint8_t bValid, uint32_t nNow)
{
    const uint32_t nLast = m_dwLast;
    m_dwLast = nNow;
    const uint32_t nElapsed = nNow - nLast;
    if (nLast == 0 || nCount == 0 || bValid == 0 || nElapsed == 0)
        return -1.0f;
    return static_cast<float>(static_cast<double>(nElapsed) / nCount);
}

// The product is formed in double and stored as a float before it is
// rounded: with 44 slaves 6.615 becomes 6.6149998 and rounds to 6.61, where
// single-precision factors would give 6.6150002 and 6.62.
float CycleTimeLowerBound(unsigned nSlaves)
{
    const float f = static_cast<float>((nSlaves + 1) * 24.5 * 0.006);
    return CMainFrameData::RoundTo2Decimals(f);
}

float CycleTimeUpperBound(unsigned nSlaves)
{
    const float f = static_cast<float>((nSlaves + 2) * 34.0 * 0.006);
    return CMainFrameData::RoundTo2Decimals(f);
}

CCycleTimeMeter::CCycleTimeMeter(CStatisticsStore& store, std::function<uint32_t()> fnTickCount)
    : m_pMainFrame(&store), m_fnTickCount(std::move(fnTickCount))
{
    m_nSlave = ChooseSlave();
}

int CCycleTimeMeter::ChooseSlave()
{
    const CStatisticsStore& d = *m_pMainFrame;
    int nBest = -1;
    uint64_t nLimit = 1024;
    for (int s = 1; s < 64; ++s)
    {
        // Entry 32 is no slave, whatever a list may say of it.
        if (s == 32 || !(d.m_nDataexchange >> s & 1) || d.m_anError[s] >= nLimit)
            continue;
        nLimit = d.m_anError[s];
        nBest = s;
        m_nErrBase = static_cast<uint32_t>(d.m_anError[s]);
        m_nBaseCount = static_cast<uint32_t>(d.m_anOldMReq[s]);
    }
    return nBest;
}

uint32_t CCycleTimeMeter::RequestSum() const
{
    return static_cast<uint32_t>(m_pMainFrame->m_anOldMReq[m_nSlave]);
}

void CCycleTimeMeter::TakeBaseline()
{
    if (m_nSlave >= 0)
        m_nBaseCount = RequestSum();
    m_dwBaseTick = m_pMainFrame->m_nLastPollTick;
    m_fLast = -1.0f;
    m_bBase = 1;
}

void CCycleTimeMeter::Restart()
{
    m_nSlave = ChooseSlave();
    m_pMainFrame->m_nLastPollTick = m_fnTickCount ? m_fnTickCount() : StatisticsTickCount();
    m_dwBaseTick = m_pMainFrame->m_nLastPollTick;
    if (m_nSlave >= 0)
        m_nBaseCount = RequestSum();
    m_fLast = 0.0f;
    m_bBase = 0;
    m_bStarted = 0;
}

float CCycleTimeMeter::Measure()
{
    CStatisticsStore& d = *m_pMainFrame;
    if (!m_bStarted)
    {
        m_nSlave = ChooseSlave();
        m_bStarted = 1;
        d.m_bCycleTimeBase = 1;
        TakeBaseline();
        return -1.0f;
    }
    if (m_nSlave < 0 || d.m_anError[m_nSlave] != m_nErrBase)
    {
        // The slave had errors since it was chosen: its requests no longer
        // follow the bus cycle.
        Restart();
        return -1.0f;
    }
    if (!m_bBase || !d.m_bCycleTimeBase)
    {
        d.m_bCycleTimeBase = 1;
        TakeBaseline();
        return -1.0f;
    }
    // Forward differences: a sum or a tick that wrapped at 32 bits since the
    // baseline still gives the distance covered.
    const uint32_t nTicks = d.m_nLastPollTick - m_dwBaseTick;
    const uint32_t nCount = RequestSum() - m_nBaseCount;
    if (nCount == 0)
        return -1.0f; // nothing moved: no value rather than a zero cycle time
    if (nTicks < 1000)
        return m_fLast; // a measurement spans at least one second
    const float t = static_cast<float>(nTicks) / static_cast<float>(nCount);
    m_nBaseCount = RequestSum();
    m_dwBaseTick = d.m_nLastPollTick;
    m_fLast = t;
    const unsigned n = static_cast<unsigned>(std::popcount(d.m_nDataexchange));
    if (t < CycleTimeLowerBound(n) || t > CycleTimeUpperBound(n))
        d.m_bCycleTimeOK = 0;
    return t;
}
