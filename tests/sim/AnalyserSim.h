#pragma once
// The simulated analyser: serves the master side of a pseudo-terminal on its
// own thread and answers every command of the analyser's command table with
// a frame of the right length and checksum, from a model that tests set up.
// Point the program at it with KORVANE_COMn=<path()>.
//
// It knows the protocol on its own (opcodes, answer lengths, field offsets)
// rather than through the program's tables, so a wrong table in the program
// shows up as a failing exchange.
#include "sim/BusModel.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sim
{
// Opcodes on the wire.
namespace op
{
constexpr uint8_t READ_SLAVE_CONFIG = 0xF0;
constexpr uint8_t READ_STATISTICS = 0xF1;
constexpr uint8_t READ_DIGITAL_DATA = 0xF2;
constexpr uint8_t WRITE_TRIGGER_CONDITIONS = 0xF3;
constexpr uint8_t WRITE_RECORD_FILTER = 0xF4;
constexpr uint8_t GET_STATUS = 0xF5;
constexpr uint8_t GET_IDENTITY = 0xF6;
constexpr uint8_t READ_FRAMES = 0xF7;
constexpr uint8_t SET_MODE = 0xF8;
constexpr uint8_t READ_TRIGGER_CONDITIONS = 0xFB;
constexpr uint8_t READ_RECORD_FILTER = 0xFC;
constexpr uint8_t READ_ANALOG_DATA = 0xD0;
constexpr uint8_t WRITE_FILTER_TABLE_A = 0xD1;
constexpr uint8_t WRITE_FILTER_TABLE_B = 0xD2;
constexpr uint8_t WRITE_TRIGGER_TABLE_A = 0xD3;
constexpr uint8_t WRITE_TRIGGER_TABLE_B = 0xD4;
constexpr uint8_t WRITE_OUTPUT_TABLE_A = 0xD5;
constexpr uint8_t WRITE_OUTPUT_TABLE_B = 0xD6;
constexpr uint8_t WRITE_SETTINGS_BLOCK = 0xDD;
constexpr uint8_t READ_SETTINGS_BLOCK = 0xDE;
constexpr uint8_t READ_STATISTICS_EXT = 0xC0;
constexpr uint8_t READ_CONSECUTIVE_ERRORS = 0xC1;
constexpr uint8_t READ_SAFETY_DATA = 0xC2;
} // namespace op

// Mode bytes of SET_MODE.
constexpr uint8_t MODE_STOP = 0;
constexpr uint8_t MODE_TRACE = 2;
constexpr uint8_t MODE_STATISTICS = 4;
constexpr uint8_t MODE_IO_DATA = 8;

// Trace states of the status answer.
constexpr uint8_t TRACE_RUNNING = 0; // recording after the trigger
constexpr uint8_t TRACE_WAIT_1 = 1;  // waiting for trigger level 1 (2, 3 likewise)
constexpr uint8_t TRACE_IDLE = 255;  // no recording in progress

// Identity block; the texts are cut to their field widths. The version
// decides the firmware level the program derives ("1.xx" basic, "2.1x"
// extended, "2.2x" full).
struct Identity
{
    std::string name = "Korvane"; // blank padded to 16
    std::string year = "2006";
    std::string month = "04";
    std::string day = "12";
    std::string version = "2.20";
    uint32_t number = 1001;
    std::string features = "SAFETY"; // NUL padded to 8
};

// What the analyser knows. Tests change it through AnalyserSim::model() (or
// the setters); the serving thread answers from it.
struct Model
{
    Identity identity;

    // Status answer.
    bool statisticsRunning = false;  // payload byte 0
    bool ioDataRunning = false;      // payload byte 3
    uint8_t traceState = TRACE_IDLE; // payload byte 4
    // Payload bytes 6..9; unset: the number of trace frames held.
    std::optional<uint32_t> recordedFrames;
    // Reported in place of traceState when set (any value, also one outside
    // 0..3 and 255); the recording goes on underneath.
    std::optional<uint8_t> reportedTraceState;
    uint8_t lastMode = MODE_STOP; // last mode byte received

    // Recorded frames, 4 bytes each, served by READ_FRAMES (zeros past the end).
    std::vector<std::array<uint8_t, 4>> traceFrames;

    // How a recording plays. A start of the trace mode clears the recorded
    // frames and waits in turn for each trigger level that the last settings
    // written enable (the settings block's level bits; the old trigger image
    // enables all three), then records words from the bus until the limit
    // ends it (state 255) or a mode command stops it (frames and count stay).
    struct Recording
    {
        uint32_t pollsPerLevel = 1; // status answers in each waiting state before its trigger comes
        uint32_t framesPerPoll = 0; // frames recorded per status answer while tracing
        double framesPerSecond = 0; // and per second while tracing
        uint32_t limit = 256000;    // reaching it ends the recording
        // Words recorded in turn, from the start again at the end; empty:
        // complete telegrams of a small bus (BusFrames).
        std::vector<std::array<uint8_t, 4>> words;
        bool refuseStart = false; // the start is answered with opcode byte 0 and nothing starts
    } recording;

    // The recording in progress (read-only for tests).
    bool recordingActive = false;
    uint8_t triggerLevels = 0x07; // level bits of the last settings written
    uint32_t pollsInState = 0;    // status answers in the current waiting state
    uint32_t tracingPolls = 0;    // status answers while tracing
    std::chrono::steady_clock::time_point tracingSince{};

    // Settings images as last written; the read-backs answer them.
    std::vector<uint8_t> oldTrigger = std::vector<uint8_t>(122);     // WRITE/READ_TRIGGER_CONDITIONS
    std::vector<uint8_t> oldRecordFilter = std::vector<uint8_t>(18); // WRITE/READ_RECORD_FILTER
    std::vector<uint8_t> settingsBlock = DefaultSettingsBlock();     // WRITE/READ_SETTINGS_BLOCK (payload)
    std::map<uint8_t, std::vector<uint8_t>> tables;                  // condition tables by opcode (payload)
    uint32_t frameLimit = 256000; // what the settings block read-back reports at payload 163

    // Answer payloads of the read commands (configuration, statistics, data);
    // missing or short ones are filled with zeros to the answer's length.
    std::map<uint8_t, std::vector<uint8_t>> payloads;
    // When set, the configuration, data and statistics reads (commands 0,
    // 1, 2, 21, 37, 38, 39) answer from this bus instead.
    std::optional<BusModel> bus;

    // Opcodes the analyser refuses: their answer carries opcode byte 0.
    std::set<uint8_t> refused;
    uint8_t ackByte = 1; // payload of the acknowledgements

    std::vector<uint8_t> identityPayload() const;
    std::vector<uint8_t> statusPayload() const;
    uint32_t recordedCount() const;
    static std::vector<uint8_t> DefaultSettingsBlock();

    // A start of the trace mode, and one status answer's worth of recording.
    void startRecording();
    void advanceRecording();
};

// Complete telegrams of a small bus, slaves 1..6 in turn, with short pauses.
std::vector<std::array<uint8_t, 4>> BusFrames(std::size_t n);

// One request as received, with the answer sent to it (empty when none).
struct Request
{
    uint8_t opcode = 0;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> frame;
    bool checksumOk = false;
    bool answered = false;
    std::vector<uint8_t> answer;
};

enum class Fault
{
    Silence,     // no answer
    ShortByOne,  // the answer without its last byte
    BadChecksum, // the checksum byte inverted
    WrongOpcode, // another opcode, checksum correct (the program accepts it)
    Slow,        // the answer after a delay
};

// A per-opcode answer: the payload (the sim adds header and checksum), or
// nullopt for no answer. Runs on the serving thread with the model locked.
using AnswerHook = std::function<std::optional<std::vector<uint8_t>>(const Request&, Model&)>;

class AnalyserSim
{
  public:
    AnalyserSim();
    ~AnalyserSim();
    AnalyserSim(const AnalyserSim&) = delete;
    AnalyserSim& operator=(const AnalyserSim&) = delete;

    // Device to open (the slave side of the pseudo-terminal).
    const std::string& path() const { return m_strPath; }

    // Runs f on the model with the lock held; f may change it.
    template <class F> auto withModel(F&& f)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return f(m_model);
    }
    Model model() const;
    void setModel(const Model& model);
    void setIdentity(const Identity& identity);
    void setTraceFrames(std::vector<std::array<uint8_t, 4>> frames);
    void setPayload(uint8_t opcode, std::vector<uint8_t> payload);
    void setRefused(uint8_t opcode, bool bRefused = true);

    // Replaces the default answer of one opcode; an empty hook restores it.
    void setAnswerHook(uint8_t opcode, AnswerHook hook);
    // The answer payload the model gives (what runs without a hook). Updates
    // the model as the analyser would (mode, written images).
    static std::optional<std::vector<uint8_t>> DefaultAnswer(const Request& request, Model& model);
    // Payload length of the answer to an opcode (READ_FRAMES: of the count in
    // the request); nullopt for an opcode the analyser does not know.
    static std::optional<std::size_t> AnswerPayloadLength(const Request& request);

    // Faults for the next count answers (-1: all following), of one opcode or
    // of any (-1). Several rules may apply to one answer.
    void injectFault(Fault fault, int count = -1, int opcode = -1,
                     std::chrono::milliseconds delay = std::chrono::milliseconds(700));
    void clearFaults();
    // Closes the line: the master side goes away, the program sees a hang-up.
    // The link of linkAt goes with it.
    void hangUp();
    // A device name that stays the analyser's across a stop and a start, as
    // a serial port does: a symbolic link to the line (replaced if present).
    void linkAt(const std::string& strLink);
    // After hangUp: the analyser is started again on a new line, with the
    // model, the recording and the rules it had; the link points at it.
    void startAgain();
    // Paces what goes over the line as a real line of this rate would (10
    // bits a byte, requests and answers); 0 (the default) sends at once.
    void setLineSpeed(unsigned nBaud);
    // Bytes out of turn, written as they are.
    void sendRaw(const std::vector<uint8_t>& bytes);

    // Request log.
    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    std::size_t answerCount() const;
    void clearLog();
    // Waits until n requests have arrived (and, for the answer variant, been
    // answered or left unanswered); false on time-out.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;
    bool waitForHandled(std::size_t n, std::chrono::milliseconds timeout) const;
    // Called on the serving thread after each request was handled.
    void setRequestObserver(std::function<void(const Request&)> observer);

    static std::vector<uint8_t> MakeFrame(uint8_t opcode, const std::vector<uint8_t>& payload);
    static uint8_t Checksum(const uint8_t* p, std::size_t n); // sum of n bytes mod 256

  private:
    struct FaultRule
    {
        Fault fault;
        int count;
        int opcode;
        std::chrono::milliseconds delay;
    };

    void serve();
    void handleFrame(std::vector<uint8_t> frame);
    bool writeAll(const std::vector<uint8_t>& bytes);
    bool sleepInterruptible(std::chrono::milliseconds d);
    bool sleepUntil(std::chrono::steady_clock::time_point t);
    std::chrono::steady_clock::duration wireTime(std::size_t nBytes) const;
    void stopThread();
    void openLine();

    std::string m_strPath;
    std::string m_strLink;
    int m_fdMaster = -1;
    int m_fdSlaveHold = -1; // keeps the line up while the program has the port closed
    int m_afdWake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_writeMutex;

    mutable std::recursive_mutex m_mutex;
    mutable std::condition_variable_any m_cv;
    Model m_model;
    std::map<uint8_t, AnswerHook> m_hooks;
    std::vector<FaultRule> m_faults;
    std::vector<Request> m_log;
    std::size_t m_nHandled = 0;
    // Counts clearLog calls: a request still being answered while the log
    // is cleared does not count as handled in the new log.
    std::size_t m_nLogGeneration = 0;
    std::function<void(const Request&)> m_observer;
    std::atomic<unsigned> m_nLineBaud{0};
};
} // namespace sim
