#pragma once
// The poll sequence of the I/O data window, window-free: the set-up when the
// window opens (connect, flush of the extended statistics, the statistics
// kept before a file), and the step machine that the window's 250 ms timer
// calls once per tick. A cycle reads the status, switches the analyser into
// its I/O-data mode unless it is in it already, and reads the slave
// configuration, the digital data, the analog data and, with the full
// firmware level, the safety data; the pages then show the buffers held
// here. Tests drive it tick by tick against the simulated analyser.
#include "iodata/IoDataAnswers.h"

#include <cstdint>

class CMainFrameData;

// Poll states (m_nIoPollState).
constexpr uint32_t IOPOLL_STATUS = 1;       // status request
constexpr uint32_t IOPOLL_MODE = 3;         // the I/O-data mode, unless it is on
constexpr uint32_t IOPOLL_DIGITAL = 4;      // digital data
constexpr uint32_t IOPOLL_ANALOG = 5;       // analog data
constexpr uint32_t IOPOLL_LISTS = 6;        // take over the slave list
constexpr uint32_t IOPOLL_MODE_REFUSED = 8; // one idle tick after a refused mode command
constexpr uint32_t IOPOLL_DONE = 9;         // cycle complete
constexpr uint32_t IOPOLL_LINK_ERROR = 10;  // one idle tick after a failed mode command
constexpr uint32_t IOPOLL_CONFIG = 12;      // slave configuration
constexpr uint32_t IOPOLL_SAFETY = 20;      // safety data

// Firmware levels as far as the I/O data window tells them apart.
constexpr uint8_t IO_LEVEL_NONE = 0;   // no I/O data: no polling, the digital page only
constexpr uint8_t IO_LEVEL_SAFETY = 2; // from here the safety data command exists

constexpr unsigned IDS_IO_DATA = 40021;

// What happens when the window opens, before it shows: the driver is reset,
// the analyser identified once more, the next statistics run told that the
// analyser was used for something else, its pending extended statistics
// read and dropped, and statistics that were loaded from a file give way to
// the live statistics kept before the file.
void BeginIoDataSession(CMainFrameData& data);

class CIoDataPoll
{
  public:
    // The buffers start zero-filled, so that pages refreshed after a failed
    // read show no slaves rather than stale data.
    explicit CIoDataPoll(CMainFrameData& data);
    virtual ~CIoDataPoll() = default;
    CIoDataPoll(const CIoDataPoll&) = delete;
    CIoDataPoll& operator=(const CIoDataPoll&) = delete;

    // One step: the work of the current state, at most one exchange (the
    // configuration and digital reads repeat theirs within the step). 1 when
    // a cycle has just completed, else 0. Nothing while the firmware level
    // has no I/O data.
    uint32_t PollStep();
    // The window closes: an exchange still in progress is abandoned, so that
    // the next command of another window does not take its answer.
    void Stop();

    uint8_t m_bIoModeOn = 0;
    uint8_t m_abIoModeReply[IO_MODE_REPLY_SIZE] = {};
    uint32_t m_nIoPollState = IOPOLL_STATUS;
    uint64_t m_nIoSlaveList = 0;
    uint8_t m_abIoDigitalReply[IO_DIGITAL_REPLY_SIZE] = {};
    uint8_t m_abIoSafetyReply[IO_SAFETY_REPLY_SIZE] = {};
    uint8_t m_abIoAnalogReply[IO_ANALOG_REPLY_SIZE] = {};
    uint8_t m_abIoConfigReply[IO_CONFIG_REPLY_SIZE] = {};
    uint8_t m_abIoStatusReply[IO_STATUS_REPLY_SIZE] = {};

    CMainFrameData& Data() const { return m_data; }

    // Exchanges that ended without a good answer, and cycles abandoned,
    // counted over the window's life.
    uint32_t m_nFailures = 0;
    // The cycle that completed last had no failure since its status request.
    bool m_bLastCycleClean = false;
    // What the pages show is not being refreshed: a failure since the last
    // clean cycle (kept by the window's tick).
    bool m_bDataHeld = false;

  private:
    void StepStatus();
    void StepMode();
    void StepConfig();
    void StepDigital();
    // The analog and safety reads: within the limit a pending result waits
    // for the next tick; past it the cycle starts over.
    void StepRead(uint8_t nCommand, uint8_t* pBuffer, std::size_t nSize, uint32_t nLen, uint32_t nNext);
    // The cycle starts over at the status request with the driver reset.
    void Abandon();
    bool CountError(bool bCount);
    uint8_t Execute(uint8_t nCommand, uint8_t* pBuffer, std::size_t nSize, uint32_t nLen);

    CMainFrameData& m_data;
    uint32_t m_nFailuresAtCycleStart = 0;
    // Where the driver receives; the largest answer of the sequence fits.
    uint8_t m_abRx[IO_ANALOG_REPLY_SIZE] = {};
};

// What the poll asks of its window after each tick.
class IIoDataSheetHost
{
  public:
    virtual ~IIoDataSheetHost() = default;
    // A cycle has completed: every page that was added shows the new data,
    // digital, analog, safety in that order.
    virtual void RefreshPages() = 0;
    // The values shown are no longer refreshed (true), or are again.
    virtual void ShowDataHeld(bool) {}
    // An exchange got no good answer: the status bar says so.
    virtual void ReportNoAnswer() {}
};

// One tick of the window's timer: the step, then the pages after a cycle;
// a failed exchange holds the values shown until a clean cycle.
void IoDataSheetTick(CIoDataPoll& poll, IIoDataSheetHost& host);

// The consecutive-error counter the poll uses when the program has given
// none starts over; for tests.
void ResetIoDataPollForTests();
