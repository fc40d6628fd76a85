#pragma once
// The trace subsystem's part of the data store: the trace conditions in their
// applied and pending copies, the analyser's settings images built from them,
// the recorded words, the decoded rows and their texts, and the trace
// dialog's state. Plain data: no window, no virtual function.
#include "base/HeapArray.h"
#include "trace/TraceWord.h"

#include <cstdint>
#include <string>

class CSafetyMonitor;

class CTraceStore
{
public:
    CTraceStore();

    HeapArray<std::string, 256002> m_astrRowText;
    CSafetyMonitor* m_pSafetyMonitor = nullptr;
    uint8_t m_bRecordedTrace = 0;
    HeapArray<double, 256002> m_adRowTime;
    HeapArray<double, 256002> m_adFrameTime;
    uint8_t m_abTrigTableA[1028] = {};
    uint8_t m_abTrigTableB[1059] = {};
    uint8_t m_abFilterTableA[1028] = {};
    uint8_t m_abFilterTableB[1046] = {};
    uint8_t m_abOutTableA[1028] = {};
    uint8_t m_abOutTableB[1059] = {};
    uint8_t m_abOldTriggerImage[122] = {};
    uint8_t m_abOldRecFilterImage[18] = {};
    uint8_t m_abDetectedSlaves[97] = {};
    uint8_t m_abConfigSlaves[97] = {};
    uint32_t m_bSafetyMonitorOpen = 0;
    uint32_t m_anCondEnabled[4][3] = {};
    uint32_t m_anCondEnabledEdit[4][3] = {};
    uint32_t m_anCondError[4][3] = {};
    uint32_t m_anCondExtInput[4][3] = {};
    uint32_t m_anCondExtLowActive[4][3] = {};
    uint8_t m_abSettingsBlock[266] = {};
    uint32_t m_anCondSlaveMask[4][3][3] = {};
    uint32_t m_anCondSlaveMaskEdit[4][3][3] = {};
    uint8_t m_bTraceListRefresh = 0;
    uint16_t m_anCondReqTypes[4][3] = {};
    uint16_t m_anCondReqTypesEdit[4][3] = {};
    uint8_t m_anCondRespValues[4][3][3] = {};
    uint8_t m_anCondRespValuesEdit[4][3][3] = {};
    uint8_t m_anCondReqValues[4][3][3] = {};
    uint8_t m_anCondCount[4][3] = {};
    uint32_t m_anOldBlockTail[2] = {};
    uint32_t m_anCondErrorEdit[4][3] = {};
    uint32_t m_anCondExtInputEdit[4][3] = {};
    uint32_t m_anCondExtLowActiveEdit[4][3] = {};
    uint8_t m_anCondReqValuesEdit[4][3][3] = {};
    uint8_t m_anCondCountEdit[4][3] = {};
    uint32_t m_nFramesBeforeTrigger = 1000;
    uint8_t m_anSelAllSpare1[4][3] = {};
    uint8_t m_anSelAllReqValues[4][3] = {};
    uint8_t m_anSelAllRespValues[4][3] = {};
    uint8_t m_anSelAllSpare2[4][3] = {};
    uint8_t m_anSelAllSingle[4][3] = {};
    uint8_t m_anSelAllA[4][3] = {};
    uint8_t m_anSelAllB[4][3] = {};
    uint8_t m_anSelAllReqTypes[4][3] = {};
    uint8_t m_bTraceOptionsChanged = 0;
    std::string m_strMaxFrames = "256000";
    uint32_t m_bOpenTriggerOptions = 0;
    int32_t m_anTriggerTime[3] = {};
    HeapArray<SRawTraceWord, 256001> m_aRawTrace;
    HeapArray<STraceRow, 256002> m_aTraceRows;
    HeapArray<std::string, 256002> m_astrFrameNote;
    uint32_t m_nTraceRowCount = 0;
    uint32_t m_nRawTraceCount = 0;
    uint32_t m_bTraceSettingsRead = 0;
    uint32_t m_bFirstTraceDialog = 1;
    uint8_t m_abOldCondReply[126] = {};
    uint8_t m_abOldOutputReply[22] = {};
    uint8_t m_bTraceUnsaved = 0;
};
