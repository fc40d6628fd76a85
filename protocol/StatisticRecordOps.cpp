// Moving the live statistics of the data store into the statistics record
// and back, clearing them, and formatting the measuring time.
#include "base/StringTable.h"
#include "store/MainFrameData.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
constexpr unsigned IDS_NO_VALUE = 113;
constexpr std::size_t kReplyHeader = 3; // bytes before the data bits in the data-bits answer

template <class T, std::size_t N> void CopyArray(T (&to)[N], const T (&from)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        to[i] = from[i];
}

template <class T, std::size_t N> void ZeroArray(T (&a)[N])
{
    for (auto& v : a)
        v = 0;
}

std::string FormatSpan(int32_t nSeconds)
{
    char sz[64];
    std::snprintf(sz, sizeof sz, "  %04i:%02i:%02i", static_cast<int>(nSeconds / 3600),
                  static_cast<int>(nSeconds / 60 % 60), static_cast<int>(nSeconds % 60));
    return sz;
}
} // namespace

void CMainFrameData::StoreStatisticsRecord()
{
    TakeStatisticsRecord(m_StatisticRecord);
}

void CMainFrameData::TakeStatisticsRecord(SStatisticRecord& r) const
{
    ZeroRecord(r);
    for (std::size_t i = 0; i < SLAVE_ENTRIES; ++i)
    {
        SetRecordText(r.Cdi[i], m_astrSlaveConfig[i]);
        SetRecordText(r.Adv[i], m_astrSlaveAdv[i]);
        r.OldMReq[i] = m_anOldMReq[i];
        r.IOdate[i] = m_abSlaveDataReply[kReplyHeader + i];
        r.Config[i] = 0;
    }
    CopyArray(r.InheritedError1x, m_anInheritedError1x);
    CopyArray(r.InheritedError2x, m_anInheritedError2x);
    CopyArray(r.InheritedError3x, m_anInheritedError3x);
    CopyArray(r.InheritedError4x, m_anInheritedError4x);
    CopyArray(r.InheritedError5x, m_anInheritedError5x);
    CopyArray(r.InheritedError6x, m_anInheritedError6x);
    CopyArray(r.MReqCount, m_anOldMReq);
    CopyArray(r.AnswerCount, m_anGoodAnswers);
    CopyArray(r.Error, m_anError);
    CopyArray(r.DifFlagExt, m_anDifFlagExt);
    CopyArray(r.DifFlag, m_anDifFlag);

    r.Dataexchange = m_nDataexchange;
    r.Datapresent = m_nDatapresent;
    r.DataexchangeOnce = m_nDataexchangeOnce;
    r.DatapresentOnce = m_nDatapresentOnce;
    r.StartSeconds = m_nStartTime;
    r.StopSeconds = m_nStopTime;
    r.MeasuringTime = m_nMeasuringTime;
    r.Uasi = m_fUasi;
    r.UasiMin = m_fUasiMin;
    r.UasiMax = m_fUasiMax;
    r.CycleTime = m_fCycleTime;
    r.Snok = m_nSnok;
    r.CycleTimeOK = m_bCycleTimeOK != 0 ? 1 : 0;
    r.UasiOK = m_bUasiOK != 0 ? 1 : 0;

    r.DatapresentOnceDrv = m_nDatapresentHeldDisp;
    r.DataexchangeDrv = m_nDataexchangeDisp;
    r.DatapresentDrv = m_nDatapresentDisp;
    CopyArray(r.DifFlagDrv, m_anDifFlagDisp);
}

void CMainFrameData::RestoreStatisticsRecord()
{
    const SStatisticRecord& r = m_StatisticRecord;
    for (std::size_t i = 0; i < SLAVE_ENTRIES; ++i)
    {
        m_astrSlaveConfig[i] = GetRecordText(r.Cdi[i]);
        m_astrSlaveAdv[i] = GetRecordText(r.Adv[i]);
        m_anOldMReq[i] = r.OldMReq[i];
        m_abSlaveDataReply[kReplyHeader + i] = r.IOdate[i];
    }
    CopyArray(m_anInheritedError1x, r.InheritedError1x);
    CopyArray(m_anInheritedError2x, r.InheritedError2x);
    CopyArray(m_anInheritedError3x, r.InheritedError3x);
    CopyArray(m_anInheritedError4x, r.InheritedError4x);
    CopyArray(m_anInheritedError5x, r.InheritedError5x);
    CopyArray(m_anInheritedError6x, r.InheritedError6x);
    CopyArray(m_anOldMReq, r.MReqCount); // the totals come from the second copy
    CopyArray(m_anGoodAnswers, r.AnswerCount);
    CopyArray(m_anError, r.Error);
    CopyArray(m_anDifFlagExt, r.DifFlagExt);
    CopyArray(m_anDifFlag, r.DifFlag);

    m_nDataexchange = r.Dataexchange;
    m_nDatapresent = r.Datapresent;
    m_nDataexchangeOnce = r.DataexchangeOnce;
    m_nDatapresentOnce = r.DatapresentOnce;
    m_nStartTime = r.StartSeconds;
    m_nStopTime = r.StopSeconds;
    m_nMeasuringTime = r.MeasuringTime;
    m_fUasi = r.Uasi;
    m_fUasiMin = r.UasiMin;
    m_fUasiMax = r.UasiMax;
    m_fCycleTime = r.CycleTime;
    m_nSnok = r.Snok;
    m_bCycleTimeOK = r.CycleTimeOK;
    m_bUasiOK = r.UasiOK;

    m_nDatapresentHeldDisp = r.DatapresentOnceDrv;
    m_nDataexchangeDisp = r.DataexchangeDrv;
    m_nDatapresentDisp = r.DatapresentDrv;
    CopyArray(m_anDifFlagDisp, r.DifFlagDrv);
}

int32_t CMainFrameData::LiveRunStartTime() const
{
    return m_bOfflineStatistics ? m_StatisticRecordBackup.StartSeconds : m_nStartTime;
}

int32_t CMainFrameData::LiveRunMeasuringTime() const
{
    return m_bOfflineStatistics ? m_StatisticRecordBackup.MeasuringTime : m_nMeasuringTime;
}

void CMainFrameData::SetLiveRunStartTime(int32_t nStart)
{
    (m_bOfflineStatistics ? m_StatisticRecordBackup.StartSeconds : m_nStartTime) = nStart;
}

void CMainFrameData::ClearStatistics()
{
    // No analyser's counters are held any more.
    m_strStatisticsAnalyser.clear();
    m_nMeasuringTime = 0;
    ZeroArray(m_anLastReq);
    ZeroArray(m_anLastAnswers);
    ZeroArray(m_anLast6x);
    m_nCycleRefCount = 0;
    // A fresh measurement passes until a reading fails.
    m_bCycleTimeOK = 1;
    m_bUasiOK = 1;
    m_fUasiMin = 0.0f;
    m_fUasiMax = 0.0f;
    m_nLastPollTick = 0;
    m_bCycleTimeBase = 0;
    m_nDataexchange = 0;
    m_nDatapresent = 0;
    m_nDataexchangeOnce = 0;
    m_nDatapresentOnce = 0;
    m_nDataexchangeSeen = 0;
    m_nDatapresentHeld = 0;
    // What the pages show goes with it, so no page shows counts of before.
    m_nDatapresentDisp = 0;
    m_nDatapresentOnceDisp = 0;
    m_nDataexchangeDisp = 0;
    m_nDataexchangeOnceDisp = 0;
    m_nDatapresentHeldDisp = 0;
    std::memset(m_aszSlaveCode, 0, sizeof m_aszSlaveCode);
    m_nSnokDisp = 0;
    m_fCycleTimeDisp = 0.0f;
    m_fUasiDisp = 0.0f;
    for (std::string& str : m_astrSlaveConfig)
        str.clear();
    ZeroArray(m_anDifFlagExtDisp);
    ZeroArray(m_anDifFlagDisp);
    ZeroArray(m_anOldMReqDisp);
    ZeroArray(m_anErrorDisp);
    ZeroArray(m_anInheritedError1xDisp);
    ZeroArray(m_anInheritedError2xDisp);
    ZeroArray(m_anInheritedError3xDisp);
    ZeroArray(m_anInheritedError4xDisp);
    ZeroArray(m_anInheritedError5xDisp);
    ZeroArray(m_anInheritedError6xDisp);
    ZeroArray(m_anError);
    ZeroArray(m_anOldMReq);
    ZeroArray(m_anGoodAnswers);
    ZeroArray(m_anDifFlag);
    ZeroArray(m_anDifFlagHold);
    ZeroArray(m_anDifFlagExt);
    ZeroArray(m_anDifFlagExtHold);
    ZeroArray(m_anInheritedError1x);
    ZeroArray(m_anInheritedError2x);
    ZeroArray(m_anInheritedError3x);
    ZeroArray(m_anInheritedError4x);
    ZeroArray(m_anInheritedError5x);
    ZeroArray(m_anInheritedError6x);
    m_nSnok = 0;
    // The main timer derives the error levels from the rates: rates of before
    // the Clear would raise the levels it has just lowered.
    ZeroArray(m_adErrorRate);
    m_nStatOpenTime = 0;
    m_nRunStartTime = 0;
    m_nStartTime = 0;
}

std::string CMainFrameData::FormatMeasuringTime(bool bOffline) const
{
    if (bOffline)
    {
        if (m_nStartTime > 0 && m_nStopTime > 0)
            return FormatSpan(m_nStopTime - m_nStartTime);
        return LoadResString(IDS_NO_VALUE);
    }
    // The clock only gates the online value; the span is the measured one.
    const std::time_t now = std::time(nullptr);
    if (m_nStartTime > 0 && now > 0 && m_nMeasuringTime != 0)
        return FormatSpan(m_nMeasuringTime);
    return LoadResString(IDS_NO_VALUE);
}
