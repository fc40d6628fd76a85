#pragma once
// The acquisition of the statistics: the step machines for the statistics
// window's timer to call once per tick, and the one Clear of the statistics.
// Analysers of firmware level 1 and above get the extended machine, which
// sends one analyser command per step: a cycle reads the configuration, the
// digital data with the analyser's identity, the consecutive errors and the
// extended statistics, evaluates them into the live statistics and reports
// new data; it takes at least ten steps. Level 0 analysers get the basic
// machine: configuration, digital data and the basic statistics answer,
// rated by requests against answers, in three steps a cycle (the first two
// reads run to their answers within one step). The object holds what the
// window and its first page keep for the machines (answer buffers, flags,
// state, meters) and is driven without any window: tests call the steps
// against the simulated analyser.
#include "statistics/StatisticsClock.h"
#include "statistics/StatisticsEvaluation.h"
#include "statistics/StatisticsMeters.h"

#include <cstdint>

class CMainFrameData;

// Results of a step.
constexpr uint32_t STAT_STEP_NONE = 0;      // nothing new
constexpr uint32_t STAT_STEP_NEW_DATA = 1;  // a cycle was evaluated, offline, or a Clear runs: refresh
constexpr uint32_t STAT_STEP_ENDED = 3;     // the acquisition has ended
constexpr uint32_t STAT_STEP_NO_ANSWER = 4; // the analyser did not answer the status request

// States of the machine (m_nStatState).
constexpr uint32_t STAT_STATE_RESET = 0;             // driver reset
constexpr uint32_t STAT_STATE_STATUS = 1;            // status request
constexpr uint32_t STAT_STATE_START = 3;             // start of the statistics mode, when it is off
constexpr uint32_t STAT_STATE_EVALUATE = 6;          // evaluation of the cycle
constexpr uint32_t STAT_STATE_REFUSED = 8;           // the analyser refused the statistics mode (final)
constexpr uint32_t STAT_STATE_COMPLETE = 9;          // the cycle is complete
constexpr uint32_t STAT_STATE_LINK_FAILED = 10;      // the link failed (final)
constexpr uint32_t STAT_STATE_CONFIG = 12;           // configuration read
constexpr uint32_t STAT_STATE_DATA = 13;             // digital data read and identity check
constexpr uint32_t STAT_STATE_BASIC_STATISTICS = 14; // basic statistics read (firmware level 0)
constexpr uint32_t STAT_STATE_EXTENDED = 18;         // extended statistics read
constexpr uint32_t STAT_STATE_CONSECUTIVE = 19;      // consecutive-error read

// String of the question when another analyser answers.
constexpr unsigned IDS_ANALYSER_EXCHANGED = 40235;

class CStatisticsAcquisition
{
  public:
    // Every entry starts marked as unsettled, the previous data-exchange list
    // is the store's, and the counts kept for the next evaluation are empty.
    explicit CStatisticsAcquisition(CMainFrameData& data, SStatisticsClock clock = {});
    virtual ~CStatisticsAcquisition() = default;
    CStatisticsAcquisition(const CStatisticsAcquisition&) = delete;
    CStatisticsAcquisition& operator=(const CStatisticsAcquisition&) = delete;

    // One step of the acquisition for the store's firmware level, its result
    // kept in m_nLastPollResult. Returns a STAT_STEP_ value.
    uint32_t PollAnalyser();
    // One step of the basic machine; hands the step to the extended one for
    // firmware level 1 and above.
    uint32_t StepStatisticsBasic();
    // One step of the extended machine: at most one analyser command is
    // started or completed. Returns a STAT_STEP_ value.
    uint32_t StepStatisticsExt();
    // Throws the live statistics away and starts a new measurement now; the
    // acquisition restarts at the status request. A Clear asked for while one
    // runs is dropped.
    void OnClearStatistics();
    // State 6 on the answers in the buffers: the evaluation, then the
    // statistics kept before a file was loaded come back, then the display
    // copies unless on hold.
    void EvaluateCycle();

    // Of the statistics window.
    CRateMeter m_RateMeter;
    uint8_t m_bClearing = 0;
    uint8_t m_bOffline = 0;
    uint8_t m_bTimedRun = 0;
    uint8_t m_bClearOnFirstConfig = 0;
    uint8_t m_bStatModeOn = 0;
    uint8_t m_abStatExtReply[STAT_EXT_REPLY_SIZE] = {};
    uint8_t m_abConsecReply[CONSEC_REPLY_SIZE] = {};
    uint8_t m_abSlaveConfigReply[SLAVE_CONFIG_REPLY_SIZE] = {};
    uint8_t m_abStatReply[STAT_REPLY_SIZE] = {};
    uint8_t m_abStatStatusReply[STAT_STATUS_REPLY_SIZE] = {};
    // The digital-data answer as it arrives; only a complete one goes on to
    // the store's m_abSlaveDataReply, which the pages show.
    uint8_t m_abDataReceive[DIGITAL_DATA_REPLY_SIZE] = {};
    // Of its first page.
    uint32_t m_nStatState = STAT_STATE_STATUS;
    uint8_t m_abModeReply[STAT_MODE_REPLY_SIZE] = {};
    uint8_t m_bCloseRequest = 0;
    uint32_t m_nLastPollResult = 0;
    // Times the machine started over at the status request or the driver
    // reset because an exchange got no good answer.
    uint32_t m_nUnansweredRestarts = 0;
    SStatEvaluationState m_Evaluation;
    CCycleTimeMeter m_CycleMeter; // of the basic machine

    SStatisticsClock m_Clock;

  private:
    // The steps both machines share. The status request and the start of the
    // statistics mode take their retry limit, and whether the start waits for
    // the analyser.
    uint32_t StepReset();
    uint32_t StepStatus(unsigned nLimit);
    uint32_t StepStart(unsigned nLimit, bool bWait);
    uint32_t StepComplete();
    // The measurement's start is now while the live run has no measuring
    // time stored (states 1 and 3).
    void StampStartTime();
    // A timed run clears once, before its first configuration read.
    void ClearOnFirstConfig();
    // One call of a read: a pending result is counted against nLimit, an
    // answer moves to nNextState, a failure restarts at the status request.
    // Returns the driver's result.
    uint32_t StepRead(uint8_t nCommand, uint8_t* pBuffer, std::size_t nBufferSize, uint32_t nLen,
                      uint32_t nNextState, unsigned nLimit);
    // One call of the digital-data read, for both machines: a complete
    // answer replaces the data bits, any other final result leaves the last
    // good ones and a clean line. Returns the driver's result.
    uint8_t ReadDigitalData();
    uint32_t CheckIdentity();
    uint32_t StepBasicCycle();
    // The basic statistics answer into the live statistics (state 6).
    void EvaluateBasic();
    // A pending result: counted; past the limit the exchange is abandoned and
    // the machine goes to nState.
    void CountPending(unsigned nLimit, uint32_t nState);
    // Leaves the current exchange for nState: the counter and the driver start over.
    void Abandon(uint32_t nState);
    bool CountError(bool bCount, unsigned nLimit);
    uint32_t BaudRate() const;
    uint8_t ComPort() const;

    CMainFrameData& m_data;
};

// The tick of the last consecutive-error answer; for tests.
uint32_t StatisticsExtPollTick();
void ResetStatisticsAcquisitionForTests();
