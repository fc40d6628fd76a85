#pragma once
// The connect to the analyser: the identify through the status command, the
// firmware level, the read-back of the trace settings and the flush of the
// extended statistics. Window-free: these are operations of the data store,
// run on the connect worker thread or on the user-interface thread; anything
// they must show goes through the store's hooks.
#include <cstdint>
#include <string>

class CMainFrameData;

// Values of m_nAnalyserState.
constexpr uint32_t AST_ANSWERED = 2;
constexpr uint32_t AST_TRACING = 3;
constexpr uint32_t AST_WAIT_TRIGGER1 = 4;
constexpr uint32_t AST_WAIT_TRIGGER2 = 5;
constexpr uint32_t AST_WAIT_TRIGGER3 = 6;
constexpr uint32_t AST_TRACE_DONE = 8;
constexpr uint32_t AST_LINK_ERROR = 9;
constexpr uint32_t AST_SETTINGS_REFUSED = 10;
constexpr uint32_t AST_NO_ANSWER = 11;
constexpr uint32_t AST_SETTINGS_PARTIAL = 16;
constexpr uint32_t AST_SETTINGS_READ = 17;
constexpr uint32_t AST_STATISTICS = 20;
constexpr uint32_t AST_IO_DATA = 36;

// Values of m_nFirmwareLevel.
constexpr uint8_t FWLEVEL_BASIC = 0;    // old settings format, basic statistics, no I/O data
constexpr uint8_t FWLEVEL_EXTENDED = 1; // settings block and tables, extended statistics, I/O data
constexpr uint8_t FWLEVEL_FULL = 2;     // all of level 1 and the safety data command

// String shown when the analyser's firmware is of level 0.
constexpr unsigned IDS_FIRMWARE_BASIC = 40042;

// Offsets in the 16-byte status answer frame.
constexpr std::size_t STATUS_STATISTICS_MODE = 3;
constexpr std::size_t STATUS_IO_DATA_MODE = 6;
constexpr std::size_t STATUS_TRACE_STATE = 7;
constexpr std::size_t STATUS_FRAME_COUNT = 9; // u32 little-endian
constexpr std::size_t STATUS_REPLY_SIZE = 16;

// The analyser state that a status answer frame reports.
uint32_t ClassifyStatusReply(const uint8_t* pReply);

// The firmware level of a version text: the character before the first
// point decides, compared by character code, not as a number.
uint8_t FirmwareLevelOf(const std::string& strVersion);

// The connect worker thread: started by the device search dialog, joined
// before the store goes away. Only one runs at a time: false when a worker
// still runs. The thread runs ConnectThreadProc with the store.
bool StartConnectWorker(CMainFrameData& data);
// The worker's procedure: the connect run of the store, when there is one.
unsigned ConnectThreadProc(CMainFrameData* pData);
void JoinConnectWorker();
// True while a worker runs and the calling thread is not that worker: the
// driver then belongs to the worker, and the caller must not use it.
bool DriverBusyForCaller();
