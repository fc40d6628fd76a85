#pragma once
// The bus cycle time is not reported by the analyser; these two meters derive
// it from counts and tick times. CRateMeter divides the time between two
// calls by a count (the extended evaluation passes its reference count).
// CCycleTimeMeter follows the request sum of one error-free slave across
// evaluations (the basic acquisition) and checks the result against bounds
// that depend on the number of slaves. Results are milliseconds; -1.0 means
// no value. Tick differences are taken forward, so a tick count that wraps
// between two readings still gives the time that passed.
#include <cstdint>
#include <functional>

class CStatisticsStore;

class CRateMeter
{
  public:
    CRateMeter() { Reset(); }
    virtual ~CRateMeter() = default;

    void Reset() { m_dwLast = 0; }
    // (nNow - time of the previous call) / nCount, or -1.0 when there was no
    // previous call, nCount or bValid is 0 or no time passed. Always keeps nNow.
    float GetRate(uint32_t nCount, uint8_t bValid, uint32_t nNow);

    uint32_t m_dwLast = 0; // tick of the previous call; 0 none
};

class CCycleTimeMeter
{
  public:
    // fnTickCount gives the tick of a restart (empty: the system's).
    explicit CCycleTimeMeter(CStatisticsStore& store, std::function<uint32_t()> fnTickCount = {});
    virtual ~CCycleTimeMeter() = default;

    // The slave in data exchange with the smallest error sum below 1024
    // (ties keep the lower entry; entry 32 is no slave); -1 when none.
    int ChooseSlave();
    // Chooses again and drops the baseline.
    void Restart();
    // Once per basic evaluation, after the sums were updated.
    float Measure();
    int GetSlave() const { return m_nSlave; }

    float m_fLast = 0.0f;      // last cycle time measured; -1.0 while a baseline is taken
    uint32_t m_dwBaseTick = 0; // the store's m_nLastPollTick at the baseline
    uint32_t m_nErrBase = 0;   // the slave's error sum when it was chosen
    uint32_t m_nBaseCount = 0; // the slave's request sum (low 32 bits) at the baseline
    CStatisticsStore* m_pMainFrame;
    int m_nSlave = -1;
    uint8_t m_bStarted = 0;
    uint8_t m_bBase = 0;

  private:
    void TakeBaseline();
    uint32_t RequestSum() const;

    std::function<uint32_t()> m_fnTickCount;
};

// The bounds a cycle time must lie in with nSlaves in data exchange, in
// milliseconds brought to two decimals.
float CycleTimeLowerBound(unsigned nSlaves);
float CycleTimeUpperBound(unsigned nSlaves);
