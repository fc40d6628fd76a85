#pragma once
// The shared data store of the whole program. The main window derives from it;
// every subsystem's logic reads and writes these members directly, and tests
// use it without any window. Names, types, sizes and defaults are the
// documented ones; texts are UTF-8 std::string. The members live in one
// plain-data part per subsystem (a page takes the part it shows); what
// works across parts (the settings and trace files, the connect) stays here.
#include "iodata/IoDataStore.h"
#include "link/DeviceInfo.h"
#include "protocol/ProtocolStore.h"
#include "statistics/StatisticsStore.h"
#include "store/ConnectionStore.h"
#include "trace/TraceStore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace pf
{
class MdiChildFrame;
}
class CStatisticsSheet;
class CDataInOutSheet;

constexpr std::size_t TRACE_FRAMES = 256000;
constexpr std::size_t SLAVE_ENTRIES = 64;
constexpr std::size_t COND_KINDS = 4;
constexpr std::size_t COND_LEVELS = 3;

class CMainFrameData : public CTraceStore,
                       public CStatisticsStore,
                       public CIoDataStore,
                       public CProtocolStore,
                       public CConnectionStore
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
    // StoreStatisticsRecord takes the snapshot into m_StatisticRecord,
    // TakeStatisticsRecord into any record.
    void StoreStatisticsRecord();
    void TakeStatisticsRecord(SStatisticRecord& r) const;
    void RestoreStatisticsRecord();
    // The start and the measuring time of the live run. While a statistics
    // file is shown (m_bOfflineStatistics) the live statistics hold the
    // file's, and those of the live run wait in m_StatisticRecordBackup for
    // the acquisition's first cycle to bring them back: the run's times are
    // read and stamped there, or the file's would stand for them.
    int32_t LiveRunStartTime() const;
    int32_t LiveRunMeasuringTime() const;
    void SetLiveRunStartTime(int32_t nStart);
    // Empties the live statistics with their display copies, texts and error
    // rates, sets the pass flags and leaves no measurement started (times 0).
    // The statistics window's Clear (statistics/StatisticsAcquisition.h)
    // runs it and starts the new measurement.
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

    // The dispatch of an opened path by its extension (store/FileDispatch.cpp):
    // .trc to the trace file, .stx, .ptx and .ptc to their loaders; false
    // when nothing was loaded (each loader reports its own failures).
    bool OpenFileByExtension(std::string strPath);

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
    // The trace export (.tab, .tsv; trace/TraceExport.cpp): the rows of the last
    // rebuild and the safety monitor's table; reports its own failures.
    bool ExportTrace(std::string strPath);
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

    // The remembered folders, the status bar's info pane and which views are
    // active.
    int m_nInfoPane = 0;
    uint8_t m_nActiveViews = 0; // 1 trace list, 2 test-protocol view, 4 safety monitor
    std::string m_strFileFolder;
    std::string m_strFolder2;
    std::string m_strFolder3;
    std::string m_strFolder4;
    // Windows of the subsystems while they exist (the window helpers set and
    // clear them).
    pf::MdiChildFrame* m_pTraceFrame = nullptr;
    pf::MdiChildFrame* m_pProtocolFrame = nullptr;
    pf::MdiChildFrame* m_pSafetyFrame = nullptr;
    CStatisticsSheet* m_pStatisticsSheet = nullptr;
    CDataInOutSheet* m_pIoDataSheet = nullptr;

    // Per-slave error levels and rounding of the statistics values (app/MainTimer.cpp).
    void UpdateSlaveErrorStates();
    static float RoundTo2Decimals(float fValue);
};

// The program's store (the main window), or the one a test created.
CMainFrameData* GetMainData();
