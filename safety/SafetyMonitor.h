#pragma once
// The safety monitor's evaluation of a recorded trace. Safety slaves send a
// sequence of eight 4-bit code values in their data-exchange responses; the
// monitor finds these slaves in the trace (those answering Read_ID_Code with
// ID code B), learns each one's code table from the trace itself, measures
// its cycle time and turns its run of responses into contact states,
// warnings and failures. Each finding becomes a row of the report table and
// a note on its frame position that the trace list appends to the analysis.
//
// Window-free: the monitor window owns one and shows its report. While one
// exists the data store points at it, so that the trace export can append
// its table.
#include "safety/SafetyReport.h"

#include <cstdint>
#include <string>
#include <vector>

class CMainFrameData;

// The status of an event, and which text its report row has.
enum ESafetyStatus : uint8_t
{
    SAFE_BOTH_OPEN = 0x00,
    SAFE_CODE_LOST = 0x01,
    SAFE_CONTACT2_OPEN = 0x03,
    SAFE_CONTACT1_OPEN = 0x0C,
    SAFE_TRANSIENT_OPEN = 0x10,
    SAFE_TRANSIENT_01 = 0x13,
    SAFE_TRANSIENT_10 = 0x1C,
    SAFE_TRANSIENT_STRAY = 0x20,
    SAFE_TRANSIENT_SYNC = 0x30,
    SAFE_CODE_ERROR = 0x40,
    SAFE_NOT_PRESENT = 0x50,
    SAFE_IGNORE = 0x60,
    // Not yet marked by the classifier; reports nothing.
    SAFE_UNMARKED = 0x70,
    // No status: no event found, nothing reported yet.
    SAFE_NONE = 0xF0,
    SAFE_BOTH_CLOSED = 0xFF,
};

// One response, or one missing response, of a safety slave.
struct SSafetyEvent
{
    double dTime = 0.0;    // ms, end time of its word
    bool bMissing = false; // a request to the slave that got no response
    uint8_t nStatus = SAFE_UNMARKED;
    uint32_t nPosition = 0; // frame position of its word
    uint8_t nValue = 0;     // the response D3..D0; 0 for a missing one
};

constexpr unsigned SAFETY_ENTRIES = 32;
constexpr uint8_t SAFETY_TAUGHT = 10; // m_abTeachCount of a learned table

class CSafetyMonitor
{
  public:
    // Loads the texts and tells the store that a monitor exists.
    explicit CSafetyMonitor(CMainFrameData& data);
    ~CSafetyMonitor();
    CSafetyMonitor(const CSafetyMonitor&) = delete;
    CSafetyMonitor& operator=(const CSafetyMonitor&) = delete;

    // The whole evaluation of the loaded trace: the slaves, the teach pass,
    // the report pass.
    void Evaluate();

    void FindSafetySlaves();
    // One pass over the trace: teach (true) or report (false).
    void EvaluateTrace(bool bTeach);
    void ComputeCycleTime(unsigned nEntry);
    // Classifies the entry's events; returns the number of steps the state
    // machine took, which is linear in the number of events.
    std::size_t ClassifyEvents(unsigned nEntry);

    static bool IsValidCodeTable(const uint8_t (&table)[8]);
    static void NormaliseCodeTable(uint8_t (&table)[8]);
    // D3 D2 D1 D0 as "0" or "1" with four blanks between; nValue < 0: no
    // response (empty); any value above 15: sixteen blanks.
    static std::string ResponseBitsText(int nValue);

    CSafetyReport& Report() { return m_report; }
    const CSafetyReport& Report() const { return m_report; }
    // The table the trace export appends: two empty lines, the title, the
    // head line and every row in the order shown.
    void WriteTable(std::string& strOut) const;

    // Evaluation state, per value of the address field.
    bool m_abSafetySlave[SAFETY_ENTRIES] = {};
    uint8_t m_aabCodeTable[SAFETY_ENTRIES][8] = {};
    uint8_t m_abTeachCount[SAFETY_ENTRIES] = {};
    uint8_t m_abTeachPhase[SAFETY_ENTRIES] = {};
    uint8_t m_abLastStatus[SAFETY_ENTRIES] = {};
    bool m_abLowPairSeen[SAFETY_ENTRIES] = {};
    bool m_abHighPairSeen[SAFETY_ENTRIES] = {};
    double m_adCycleTime[SAFETY_ENTRIES] = {};
    std::vector<SSafetyEvent> m_apEvents[SAFETY_ENTRIES];
    uint8_t m_abMissing[SAFETY_ENTRIES] = {};
    bool m_abNotPresentReported[SAFETY_ENTRIES] = {};
    uint8_t m_abErrorGuard[SAFETY_ENTRIES] = {};

  private:
    // What a pass hands to the teach and report steps.
    enum class EInput
    {
        Response,
        MissingRun,
    };

    void TeachStep(unsigned a, EInput input, uint8_t nPrevious, uint8_t nCur);
    void CollectCode(unsigned a, uint8_t nValue);
    void ReportResponse(EInput input, uint8_t nCur, uint32_t p, unsigned a);
    void WriteHeaderRows();
    void ClassifyUntaught(EInput input, uint8_t nCur, uint32_t p, unsigned a);
    void ReportStatus(EInput input, uint8_t nCur, uint32_t p, unsigned a);
    uint8_t FindEventStatus(unsigned a, uint32_t p);
    const std::string* StatusText(uint8_t nStatus) const;
    void AddFinding(uint32_t p, unsigned a, const std::string& strResponse, const std::string& strText);

    CMainFrameData& m_data;
    CSafetyReport m_report;
    std::size_t m_anCursor[SAFETY_ENTRIES] = {};
    bool m_bHeaderPending = true;

    // The texts, loaded once.
    std::string m_strBothOpen, m_strCodeLost, m_strContact2Open, m_strContact1Open, m_strTransient,
        m_strCodeError, m_strNotPresent, m_strBothClosed, m_strDetected, m_strNotDetected1, m_strNotDetected2,
        m_strNotDetected, m_strTitle;
};
