// The basic machine of the statistics acquisition, for analysers of firmware
// level 0, which know neither the extended statistics nor the consecutive
// errors. The start-up is the extended machine's; the cycle reads the
// configuration and the digital data to their answers within one step,
// sends the basic statistics read, takes its answer and evaluates it in the
// next step and reports new data in the third. Rates are faulty telegrams
// against requests; the cycle time follows one error-free slave.
#include "link/DevExecute.h"
#include "statistics/StatisticsAcquisition.h"
#include "store/MainFrameData.h"

namespace
{
// Pending results tolerated in a row in every state that counts.
constexpr unsigned BASIC_LIMIT = 10;
} // namespace

uint32_t CStatisticsAcquisition::PollAnalyser()
{
    m_nLastPollResult = StepStatisticsBasic();
    return m_nLastPollResult;
}

uint32_t CStatisticsAcquisition::StepStatisticsBasic()
{
    if (m_bOffline)
        return STAT_STEP_NEW_DATA;
    if (m_data.m_nFirmwareLevel >= 1)
        return StepStatisticsExt();
    switch (m_nStatState)
    {
    case STAT_STATE_RESET:
        return StepReset();
    case STAT_STATE_STATUS:
        return StepStatus(BASIC_LIMIT);
    case STAT_STATE_START:
        // A basic analyser needs no wait after the start.
        return StepStart(BASIC_LIMIT, false);
    case STAT_STATE_CONFIG:
    case STAT_STATE_BASIC_STATISTICS: // the statistics read still pending
        return StepBasicCycle();
    case STAT_STATE_COMPLETE:
        return StepComplete();
    case STAT_STATE_REFUSED:
    case STAT_STATE_LINK_FAILED:
        m_bCloseRequest = 1;
        return STAT_STEP_ENDED;
    default:
        // States 13 and 6 run inside the cycle's step and never stay.
        return STAT_STEP_NONE;
    }
}

uint32_t CStatisticsAcquisition::StepBasicCycle()
{
    if (m_nStatState == STAT_STATE_CONFIG)
    {
        ClearOnFirstConfig();
        // The configuration, read to its answer within this step.
        uint32_t r;
        while ((r = StepRead(ACMD_READ_SLAVE_CONFIG, m_abSlaveConfigReply, sizeof m_abSlaveConfigReply, 10,
                             STAT_STATE_DATA, BASIC_LIMIT)) == DEV_PENDING &&
               m_nStatState == STAT_STATE_CONFIG)
        {
        }
        if (r != DEV_DONE)
            return STAT_STEP_NONE; // given up: the cycle starts over at the status request

        // The digital data, read until the driver gives a final result; the
        // cycle goes on whatever it is.
        while (ReadDigitalData() == DEV_PENDING)
        {
        }
        m_nStatState = STAT_STATE_BASIC_STATISTICS;
    }

    switch (DevExecute(ACMD_READ_STATISTICS, m_abStatReply, 20, BaudRate(), ComPort()))
    {
    case DEV_PENDING:
        CountPending(BASIC_LIMIT, STAT_STATE_STATUS);
        return STAT_STEP_NONE;
    case DEV_DONE:
        m_data.m_nLastPollTick = m_Clock.TickCount();
        TakeSupplyVoltage(m_data, m_abStatReply[STAT_FRAME_HEADER + STAT_VOLTAGE]);
        CountError(false, BASIC_LIMIT);
        m_nStatState = STAT_STATE_EVALUATE;
        EvaluateBasic();
        return STAT_STEP_NONE;
    default:
        // A port error included: evaluating the answer of an earlier cycle
        // again would count its telegrams twice.
        Abandon(STAT_STATE_LINK_FAILED);
        return STAT_STEP_NONE;
    }
}

void CStatisticsAcquisition::EvaluateBasic()
{
    CMainFrameData& d = m_data;
    const uint8_t* p = m_abStatReply + STAT_FRAME_HEADER;
    // The lists as they come.
    d.m_nDatapresent = StatU64(p + STAT_DETECTED);
    d.m_nDataexchange = StatU64(p + STAT_DATAEXCHANGE);

    for (unsigned s = 0; s < 64; ++s)
    {
        if (s == 32)
            continue;
        const unsigned k = SlavePlace(s);
        const uint32_t nReq = StatU32(p + STAT_REQUESTS + 8 * k);
        const uint32_t nAns = StatU32(p + STAT_ANSWERS + 8 * k);
        d.m_anOldMReq[s] += nReq;
        d.m_anGoodAnswers[s] += nAns;
        // More good answers than requests are no errors (not a wrapped count).
        d.m_anError[s] =
            d.m_anOldMReq[s] > d.m_anGoodAnswers[s] ? d.m_anOldMReq[s] - d.m_anGoodAnswers[s] : 0;
        double dRate = 0.0;
        if (nReq != 0 && nAns < nReq)
            dRate = static_cast<double>(nReq - nAns) * 100.0 / nReq;
        d.m_adErrorRate[s] = dRate;
    }

    d.m_nSnok += static_cast<uint64_t>(p[STAT_NO_CALL]) | static_cast<uint64_t>(p[STAT_NO_CALL + 1]) << 8;

    d.m_nDataexchangeOnce |= d.m_nDataexchange;
    d.m_nDatapresentOnce |= d.m_nDatapresent;
    d.m_nDataexchangeSeen |= d.m_nDataexchange;

    const float t = m_CycleMeter.Measure();
    if (t >= 0.0f)
    {
        d.m_fCycleTime = CMainFrameData::RoundTo2Decimals(t);
        int nSlave = m_CycleMeter.GetSlave();
        if (nSlave > 32)
            nSlave -= 32;
        d.m_nCycleRefSlave = nSlave;
        // The meter's slave with an A/B partner in data exchange is asked
        // every second cycle only.
        if (nSlave >= 0 && nSlave < 32)
        {
            const uint64_t nPair = (uint64_t{1} << nSlave) | (uint64_t{1} << (nSlave + 32));
            if ((d.m_nDataexchange & nPair) == nPair)
                d.m_fCycleTime /= 2.0f;
        }
    }

    m_nStatState = STAT_STATE_COMPLETE;

    if (d.m_bOfflineStatistics)
    {
        // A statistics file was shown: a basic analyser starts from empty
        // statistics rather than those kept before it.
        OnClearStatistics();
        d.m_bOfflineStatistics = 0;
    }
    if (!d.m_bStatisticsHold)
        TakeStatisticsDisplaySnapshot(d);
}
