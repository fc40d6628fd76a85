#pragma once
// The shared data store of the whole program. The main window derives from it;
// every subsystem's logic reads and writes these members directly, and tests
// use it without any window. Names, types, sizes and defaults are the
// documented ones; texts are UTF-8 std::string.
#include "app/HeapArray.h"
#include "link/DeviceInfo.h"
#include "protocol/StatisticRecord.h"
#include "protocol/TestProtocol.h"
#include "trace/TraceWord.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace pf
{
class MdiChildFrame;
}
class CSafetyMonitor;
class CStatisticsSheet;
class CDataInOutSheet;

constexpr std::size_t TRACE_FRAMES = 256000;
constexpr std::size_t SLAVE_ENTRIES = 64;
constexpr std::size_t COND_KINDS = 4;
constexpr std::size_t COND_LEVELS = 3;

class CMainFrameData
{
public:
    CMainFrameData();
    virtual ~CMainFrameData();
    CMainFrameData(const CMainFrameData&) = delete;
    CMainFrameData& operator=(const CMainFrameData&) = delete;

    // COM port accessors: plain stores and loads.
    void SetComPort(uint32_t nPort) { m_nComPort = nPort; }
    uint32_t GetComPort() const { return m_nComPort; }
    void SetComPortIndex(uint32_t nIndex) { m_nComPortIndex = nIndex; }
    uint32_t GetComPortIndex() const { return m_nComPortIndex; }

    // The statistics record and the live statistics (protocol/StatisticRecordOps.cpp).
    void StoreStatisticsRecord();
    void RestoreStatisticsRecord();
    void ClearStatistics();
    std::string FormatMeasuringTime(bool bOffline) const;
    // Lines of a multi-line text, separated by CR LF (protocol/TextLines.cpp).
    static int CountTextLines(std::string strText);
    static std::string GetTextLine(std::string strText, int nLine);
    // Statistics and test-protocol files (protocol/ProtocolFiles.cpp) and the
    // text export (protocol/ProtocolExport.cpp). The saves return true when
    // the file was written, the two protocol loads when the file was loaded;
    // each failure has been reported to the user.
    void LoadStatisticsFile(std::string strPath);
    bool SaveStatisticsFile(std::string strPath);
    bool LoadProtocolFile(std::string strPath);
    bool LoadTextProtocolFile(std::string strPath);
    bool SaveProtocolFile(std::string strPath);
    bool ExportTestProtocol(std::string strPath);
    // The File menu's test-protocol commands, window-free up to their file
    // dialogs (the protocol's window hooks).
    void OnTestprotocolSaveAs();
    void OnTestprotocolOpen();
    void OnTestprotocolExport();

    // Condition codec: the applied conditions in the analyser's settings
    // images (trace/ConditionCodec.cpp).
    static void EncodeCondition(uint8_t* pMask64, uint8_t* pTypeBits, const uint32_t anSlaveMask[3],
                                uint16_t nReqTypes);
    static void DecodeCondition(const uint8_t* pMask64, const uint8_t* pTypeBits, uint32_t anSlaveMask[3],
                                uint16_t& nReqTypes);
    void EncodeSettingsBlock(uint8_t* pBlock, uint8_t nKind, uint8_t nLevel);
    void DecodeSettingsBlock(const uint8_t* pBlock, uint8_t nKind, uint8_t nLevel);
    void BuildConditionTables(uint8_t nKind, uint8_t nLevel);
    static uint16_t MapRequestCode(uint8_t nType, uint8_t nAddress, uint8_t nValue);
    bool TestSlaveBit(uint8_t nAddress, uint8_t nKind, uint8_t nLevel) const;
    bool TestDataBit(uint8_t nValue, uint8_t nKind, uint8_t nLevel) const;
    // Every image from the applied conditions (settings block, the three
    // tables' codes, the old-format images).
    void RebuildConditionImages();
    // The six table images cleared whole, headers included.
    void ClearConditionTables();
    // The six old trigger records with their tail and the old record filter
    // from the applied conditions, and back.
    void EncodeOldConditionImages();
    void DecodeOldConditionImages();

    // Settings file "tolvek.ini" beside the program (app/SettingsFile.cpp).
    static std::string GetIniPath();
    void LoadSettings();
    void SaveSettings();
    // When set, the settings load hands "default.stx" to it in place of
    // LoadProtocolFile (tests watch the hand-over with it).
    std::function<void(const std::string&)> m_fnLoadProtocolFile;

    // Trace file (.trc, trace/TraceFile.cpp). Writer and readers report their
    // own failures and return whether they succeeded; a failed load changes
    // nothing. GetTraceFileVersion gives -1 for a file that cannot be opened.
    bool WriteTraceFile(std::string strPath);
    static int8_t GetTraceFileVersion(const std::string& strPath);
    bool LoadTraceFile(std::string strPath);
    bool ReadTraceFileV0(std::string strPath);
    bool ReadTraceFileV1(std::string strPath);
    bool ReadTraceFileV2(std::string strPath);
    bool ReadTraceFileV3(std::string strPath);
    // Window-side services of the trace file loader, wired by the
    // application; empty ones do nothing.
    std::function<void()> m_fnCloseSafetyMonitor;
    std::function<void()> m_fnCloseProtocolWindow;
    std::function<void(int64_t)> m_fnSetGotoPosition;                // the application's go-to position
    std::function<void(const std::string&)> m_fnAddRecentTrace;      // to the front of its own recent-file list
    std::function<void(const std::string&)> m_fnRemoveRecentTrace;  // drop a path that cannot be opened
    std::function<void()> m_fnWriteRecentTraceList;                  // to the profile at once
    std::function<void(bool)> m_fnWaitCursor;                        // on while reading or writing

    // The connect to the analyser (app/Connect.cpp, app/FirmwareLevel.cpp).
    bool ConnectAnalyser();
    void CheckAbort();
    static bool CountRetry(bool bCount, unsigned nLimit);
    void ReadTraceSettings();
    bool FlushExtendedStatistics();
    void ConnectWorker();
    void CheckFirmwareLevel();
    void CheckStoredFirmwareLevel();
    // The identity reader's view of the link, bound to this store.
    SDeviceLink DeviceLink();
    // Whether the calling thread may use the analyser driver now. While the
    // connect worker holds it, other threads wait (running their events
    // through m_fnProcessEvents) or, without that hook, are refused.
    bool WaitForDriver();

    // What the connect needs of the application object and the windows; the
    // window layer sets them. Empty: 115200 baud, link configured, no error
    // counter, no waiting.
    std::function<uint32_t()> m_fnGetBaudRate;
    std::function<bool()> m_fnIsLinkConfigured;
    std::function<bool(bool, unsigned)> m_fnCountError;
    // Shows the connect's warning (exclamation icon, OK) and returns when it
    // was closed; called from the worker too. Empty: the platform message box,
    // which shows it on the user-interface thread.
    std::function<void(const std::string&)> m_fnConnectWarning;
    std::function<void()> m_fnProcessEvents;

    pf::MdiChildFrame* m_pTraceFrame = nullptr;
    HeapArray<std::string, 256002> m_astrRowText;
    int m_nInfoPane = 0;
    std::string m_strStatisticsFile;
    CSafetyMonitor* m_pSafetyMonitor = nullptr;
    // Shared with the connect worker thread.
    std::atomic<uint8_t> m_bConnectOk{1};
    std::atomic<uint8_t> m_bConnectBusy{0};
    std::atomic<uint8_t> m_bSearchActive{0};
    std::string m_strStatisticsAnalyser;
    uint8_t m_nActiveViews = 0; // 1 trace list, 2 test-protocol view, 4 safety monitor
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
    uint8_t m_abStatusReply[16] = {};
    uint8_t m_abDetectedSlaves[97] = {};
    uint8_t m_abConfigSlaves[97] = {};
    uint8_t m_nFirmwareLevel = 0;
    uint32_t m_bOfflineStatistics = 0;
    SStatisticRecord m_StatisticRecord{};
    SStatisticRecord m_StatisticRecordBackup{};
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
    CTestProtocol m_TestProtocol;
    uint8_t m_bCycleTimeBase = 1;
    uint32_t m_bUasiOK = 1;
    uint32_t m_bCycleTimeOK = 1;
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
    uint32_t m_nComPort = 0;      // from the settings file, 1..8
    uint32_t m_nComPortIndex = 0; // from the settings file, 0..7
    uint32_t m_bPortReady = 0;
    uint8_t m_bProcessImageOutput = 1;
    uint8_t m_anSelAllSpare1[4][3] = {};
    uint8_t m_anSelAllReqValues[4][3] = {};
    uint8_t m_anSelAllRespValues[4][3] = {};
    uint8_t m_anSelAllSpare2[4][3] = {};
    uint8_t m_bStatisticsHold = 0; // from the settings file
    uint8_t m_anSelAllSingle[4][3] = {};
    uint8_t m_anSelAllA[4][3] = {};
    uint8_t m_anSelAllB[4][3] = {};
    uint8_t m_anSelAllReqTypes[4][3] = {};
    uint64_t m_anLastReq[64] = {};
    uint64_t m_anLastAnswers[64] = {};
    uint64_t m_anLast6x[64] = {};
    uint64_t m_nCycleRefCount = 0;
    uint8_t m_bTraceOptionsChanged = 0;
    uint32_t m_bStatInterrupted = 0;
    int32_t m_nRunStartTime = 0;
    int32_t m_nStatOpenTime = 0;
    int32_t m_nLastStopTime = 0;
    int32_t m_nMeasuringTime = 0;
    int32_t m_nStartTime = 0;
    int32_t m_nStopTime = 0;
    uint32_t m_nLastPollTick = 0;
    std::string m_strMaxFrames = "256000";
    uint32_t m_bOpenTriggerOptions = 0;
    int32_t m_anTriggerTime[3] = {};
    HeapArray<SRawTraceWord, 256001> m_aRawTrace;
    HeapArray<STraceRow, 256002> m_aTraceRows;
    HeapArray<std::string, 256002> m_astrFrameNote;
    uint32_t m_nTraceRowCount = 0;
    uint32_t m_nRawTraceCount = 0;
    std::string m_strFileFolder;
    std::string m_strFolder2;
    std::string m_strFolder3;
    std::string m_strFolder4;
    pf::MdiChildFrame* m_pProtocolFrame = nullptr;
    pf::MdiChildFrame* m_pSafetyFrame = nullptr;
    uint32_t m_nTestHours = 0;
    uint32_t m_nTestMinutes = 0;
    CStatisticsSheet* m_pStatisticsSheet = nullptr;
    CDataInOutSheet* m_pIoDataSheet = nullptr;
    uint8_t m_abSlaveDataReply[67] = {};
    int32_t m_nCycleRefSlave = 0;
    float m_fCycleTime = 0.0f; // ms, -1.0 no value
    std::atomic<uint32_t> m_bConnected{0};
    uint32_t m_bTraceSettingsRead = 0;
    uint32_t m_bFirstTraceDialog = 1;
    uint8_t m_abOldCondReply[126] = {};
    uint8_t m_abOldOutputReply[22] = {};
    std::atomic<uint32_t> m_nAnalyserState{0};
    std::atomic<uint32_t> m_bTimerWorkEnabled{1};
    uint8_t m_bTraceUnsaved = 0;

    // Per-slave error levels and rounding of the statistics values (app/MainTimer.cpp).
    void UpdateSlaveErrorStates();
    static float RoundTo2Decimals(float fValue);
};

// The program's store (the main window), or the one a test created.
CMainFrameData* GetMainData();
