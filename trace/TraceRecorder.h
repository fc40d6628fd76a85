#pragma once
// The trace dialog's recording, window-free. One step per tick of the
// dialog's 200 ms timer connects to the analyser, writes the applied trigger,
// trigger-output and recording-filter settings, starts the recording,
// follows the trigger states, stops it and downloads the recorded frames
// into the store's trace words; the end of a download opens the trace window
// through the trace host. The dialog owns one recorder, hands it its button
// clicks and edit texts, and after every call shows the texts, the caption
// and the progress the recorder holds. Tests drive it tick by tick against
// the simulated analyser.
//
// Every exchange goes through the protocol driver, one call per tick; only a
// DEV_DONE result counts as an answer, and every exchange that is given up
// is abandoned with a driver reset.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMainFrameData;

// States of the dialog (m_nState).
enum ETraceDlgState : uint8_t
{
    TDS_UNCONNECTED = 0,
    TDS_CONNECTING = 1,
    TDS_CONNECTED = 2,
    TDS_START = 3,
    TDS_WAIT_TRIGGER1 = 4,
    TDS_WAIT_TRIGGER2 = 5,
    TDS_WAIT_TRIGGER3 = 6,
    TDS_TRACING = 7,
    TDS_LOADING = 8,
    TDS_STOPPING = 9,
    TDS_CLOSE_PORT = 10,
    TDS_NO_RESPONSE = 11,
    TDS_READY = 14,
    TDS_WRITE_OLD_TRIGGER = 18,
    TDS_WRITE_OLD_FILTER = 19,
    TDS_WRITE_SETTINGS = 22,
    TDS_WRITE_TRIGGER_A = 24,
    TDS_WRITE_TRIGGER_B = 25,
    TDS_WRITE_OUTPUT_A = 26,
    TDS_WRITE_OUTPUT_B = 27,
    TDS_WRITE_FILTER_A = 28,
    TDS_WRITE_FILTER_B = 29,
};

constexpr unsigned IDT_TRACE = 1;
constexpr unsigned TRACE_TIMER_MS = 200;
// While a download runs: the next tick's delay, as long as a look at the line
// for a complete chunk costs (a chunk takes about 90 ms at 115,200 baud).
constexpr unsigned TRACE_LOAD_POLL_MS = 1;
// The most frames a recording keeps, and so the most a download asks for.
constexpr uint32_t TRACE_MAX_RECORD_FRAMES = 256000;
// The download's chunk buffer: chunk k's answer frame starts at byte
// TRACE_CHUNK_SIZE x k; its words start at byte 4 (header and count byte).
constexpr std::size_t TRACE_CHUNK_FRAMES = 255;
constexpr std::size_t TRACE_CHUNK_SIZE = 4 * TRACE_CHUNK_FRAMES + 5;
constexpr std::size_t TRACE_CHUNK_COUNT = 1030;

// The frame numbers of the trace and trigger point dialogs' edits: a whole
// unsigned 32-bit decimal number, blanks around it allowed. False (and
// nValue unchanged) for anything else: empty, signs, letters, overflow.
bool ParseFrameNumber(const std::string& strText, uint32_t& nValue);
std::string FormatFrameNumber(uint32_t nValue);
// The maximum-frames text as the edits keep it: the number, at most
// TRACE_MAX_RECORD_FRAMES; a text that is no number gives nPrevious.
uint32_t MaxFramesOf(const std::string& strText, uint32_t nPrevious);

// What the recording asks of its dialog.
class ITraceDlgWindow
{
  public:
    virtual ~ITraceDlgWindow() = default;
    // Stops the dialog's timer and ends the dialog with nResult.
    virtual void CloseDialog(int nResult) = 0;
    // Shows the recorder's texts now, before a message box covers the dialog.
    virtual void ShowTexts() {}
};

class CTraceRecorder
{
  public:
    // The dialog's construction: the maximum text from the store, the
    // driver's read position cleared, the firmware level read anew.
    CTraceRecorder(CMainFrameData& data, ITraceDlgWindow& window);
    CTraceRecorder(const CTraceRecorder&) = delete;
    CTraceRecorder& operator=(const CTraceRecorder&) = delete;

    // The dialog's initialisation. Returns true when the dialog must start
    // its timer (IDT_TRACE, TRACE_TIMER_MS).
    bool InitDialog();
    // One tick: the step of the firmware level's variant.
    void StepOldFirmware();
    void StepNewFirmware();
    // Button 1 (its caption follows the state).
    void OnBnClickedOk();
    // "Trace Trigger Options": the main timer opens the trigger sheet.
    void OnTraceTriggerOptions();
    // Cancel: the driver reset, the dialog ended. A recording in progress
    // goes on in the analyser.
    void OnCancel();
    // The dialog's window goes: the trace list rebuilds on its next activation.
    void OnDestroy();
    // The two edits losing the focus (m_strFramesBeforeText, m_strMaxFramesText).
    void OnKillFocusFramesBeforeTrigger();
    void OnKillFocusMaxFrames();

    // The retry counter of every sending state: false resets it (and returns
    // true); true counts one and returns whether the count is within the
    // limit (the fourth count in a row fails).
    static bool CountRetry(bool bCount);
    // The analyser into statistics mode, the driver run to the end of the exchange.
    void SwitchToStatistics();

    // Delay of the next tick: TRACE_LOAD_POLL_MS while a download is running
    // (a tick then takes the chunk that has come, or returns at once without
    // waiting on the line), else TRACE_TIMER_MS.
    unsigned NextTickMs() const { return m_bTickAtOnce ? TRACE_LOAD_POLL_MS : TRACE_TIMER_MS; }

    // The dialog's state.
    uint8_t m_nState = TDS_UNCONNECTED;
    uint8_t m_bStopRequested = 0;
    uint8_t m_bLoadAfterStop = 0;
    uint32_t m_nFrameCount = 0; // frames to download
    uint32_t m_nLoadedFrames = 0;
    uint8_t m_bLoadEnded = 0;
    uint32_t m_nMaxFrames = TRACE_MAX_RECORD_FRAMES; // 0..256000
    // The recorded-frame count of the analyser's last status answer.
    uint32_t m_nLastFrameCount = 0;
    bool m_bTimerStarted = false;

    // What the dialog shows; an empty caption or label leaves the control's
    // text as it is. The dialog reads the two edits into their texts before
    // each call and writes every text back after it.
    std::string m_strStatus;           // static 1086
    std::string m_strFrameCount = "0"; // static 1087
    std::string m_strMaxFramesText;    // edit 1114
    std::string m_strFramesBeforeText; // edit 1099
    std::string m_strButtonText;       // button 1
    std::string m_strFramesLabel;      // static 1092
    uint32_t m_nProgressMax = 0;       // progress bar range 0 .. max
    uint32_t m_nProgressPos = 0;

  private:
    void Step(bool bNew);
    void StepConnecting(bool bNew);
    void StepWrite(bool bNew);
    void StepStart(bool bNew);
    void StepPoll(bool bNew);
    void StepLoading();
    void StepStopping();
    void StepReady(bool bNew);
    void TakeOver(const uint8_t* pStatus);
    void EnterLoading();
    void CopyDownload(bool bDone);
    // The download ends without its frames: said in the status and in one
    // message; the trace and its unsaved flag stay as they were.
    void AbandonDownload();
    // The status text of an idle state, or that the download was abandoned.
    std::string StatusOr(std::string strIdle) const;
    void TakeFramesBeforeTrigger();
    uint32_t DownloadLength(uint32_t nCount) const;
    uint8_t Execute(uint8_t nCommand, void* pBuffer, uint32_t nLen, std::size_t nBufferSize);
    bool Retry(const std::string& strFailText);
    void ExchangeFailed(const std::string& strFailText);
    // A sending state's result: DEV_PENDING counts a retry (the pending text,
    // when given, shows while the count holds); Answered also abandons and
    // counts any other failure and is true only for an answer.
    bool Pending(uint8_t r, const std::string& strFailText, const char* pszPendingText);
    bool Answered(uint8_t r, const std::string& strFailText, const char* pszPendingText);
    bool NewFirmware() const;

    CMainFrameData& m_data;
    ITraceDlgWindow& m_window;
    bool m_bTickAtOnce = false;
    // The last download was abandoned; the idle states say so until the
    // user presses the button again.
    bool m_bDownloadAbandoned = false;
    // The chunk on its way: bytes seen in the port and when that count last grew.
    uint32_t m_nChunkBytesSeen = 0;
    std::chrono::steady_clock::time_point m_tChunkProgress{};
    uint8_t m_abStatus[16] = {};
    uint8_t m_abAck[16] = {};
    uint8_t m_abOldTrigger[122] = {};
    uint8_t m_abOldFilter[18] = {};
    std::vector<uint8_t> m_abChunks;
};

// The module's state of the program run starts over; for tests.
void ResetTraceRecorderForTests();
