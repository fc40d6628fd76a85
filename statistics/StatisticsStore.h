#pragma once
// The statistics subsystem's part of the data store: the live statistics,
// their display copies (frozen by Hold), the per-slave error levels and hold
// counters, the meters' state and the measuring times. Plain data.
#include <cstdint>
#include <string>

class CStatisticsStore
{
public:
    std::string m_strStatisticsFile;
    std::string m_strStatisticsAnalyser;
    uint32_t m_bOfflineStatistics = 0;
    double m_dDeltaTime = 0.0;
    uint64_t m_anInheritedError1x[64] = {};
    uint64_t m_anInheritedError2x[64] = {};
    uint64_t m_anInheritedError3x[64] = {};
    uint64_t m_anInheritedError4x[64] = {};
    uint64_t m_anInheritedError5x[64] = {};
    uint64_t m_anInheritedError6x[64] = {};
    uint64_t m_anInheritedError1xDisp[64] = {};
    uint64_t m_anInheritedError2xDisp[64] = {};
    uint64_t m_anInheritedError3xDisp[64] = {};
    uint64_t m_anInheritedError4xDisp[64] = {};
    uint64_t m_anInheritedError5xDisp[64] = {};
    uint64_t m_anInheritedError6xDisp[64] = {};
    uint8_t m_nStatReadParam = 0;
    uint8_t m_bCycleTimeBase = 1;
    uint32_t m_bUasiOK = 1;
    uint32_t m_bCycleTimeOK = 1;
    double m_adErrorRate[64] = {};
    uint32_t m_anDifFlag[64] = {};     // 0 green, 1 warning, 2 error
    uint32_t m_anDifFlagHold[64] = {}; // hold counter in main-timer ticks
    uint64_t m_nDataexchange = 0;
    uint64_t m_nDatapresent = 0;
    uint64_t m_nDataexchangeOnce = 0;
    uint64_t m_nDatapresentOnce = 0;
    uint64_t m_nDataexchangeSeen = 0;
    uint64_t m_nDatapresentHeld = 0;
    uint64_t m_nDatapresentDisp = 0;
    uint64_t m_nDatapresentOnceDisp = 0;
    uint64_t m_nDataexchangeDisp = 0;
    uint64_t m_nDataexchangeOnceDisp = 0;
    uint64_t m_nDatapresentHeldDisp = 0;
    uint32_t m_anDifFlagExtDisp[64] = {};
    uint32_t m_anDifFlagDisp[64] = {};
    uint64_t m_anOldMReqDisp[64] = {};
    uint64_t m_anErrorDisp[64] = {};
    uint64_t m_nSnokDisp = 0;
    float m_fCycleTimeDisp = 0.0f;
    float m_fUasiDisp = 0.0f;
    char m_aszSlaveCode[64][5] = {};
    std::string m_astrSlaveConfig[64];
    std::string m_astrSlaveAdv[64];
    uint32_t m_nHoldTimeIndex = 0; // from the settings file
    uint32_t m_nHoldTime = 0;      // seconds; 0xFFFFFFFF infinite
    uint32_t m_anDifFlagExt[64] = {};
    uint32_t m_anDifFlagExtHold[64] = {}; // hold counter of the highest error level
    float m_fUasi = 0.0f;
    float m_fUasiMax = 0.0f;
    float m_fUasiMin = 0.0f;
    uint64_t m_anError[64] = {};
    uint64_t m_anOldMReq[64] = {};
    uint64_t m_anGoodAnswers[64] = {};
    uint64_t m_nSnok = 0;
    uint8_t m_bStatisticsHold = 0; // from the settings file
    uint64_t m_anLastReq[64] = {};
    uint64_t m_anLastAnswers[64] = {};
    uint64_t m_anLast6x[64] = {};
    uint64_t m_nCycleRefCount = 0;
    uint32_t m_bStatInterrupted = 0;
    int32_t m_nRunStartTime = 0;
    int32_t m_nStatOpenTime = 0;
    int32_t m_nLastStopTime = 0;
    int32_t m_nMeasuringTime = 0;
    int32_t m_nStartTime = 0;
    int32_t m_nStopTime = 0;
    uint32_t m_nLastPollTick = 0;
    uint32_t m_nTestHours = 0;
    uint32_t m_nTestMinutes = 0;
    uint8_t m_abSlaveDataReply[67] = {};
    int32_t m_nCycleRefSlave = 0;
    float m_fCycleTime = 0.0f; // ms, -1.0 no value
};
