// The trace dialog's recording driven tick by tick against the simulated
// analyser, through the real serial layer and driver: what goes over the
// line in which order, what lands in the trace words, what the user sees,
// and what a failure leaves behind.
#include "trace/TraceRecorder.h"
#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "sim/AnalyserSim.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
uint32_t FramesBeforeTriggerOfStore()
{
    CMainFrameData* d = GetMainData();
    return d ? d->m_nFramesBeforeTrigger : 0;
}

uint32_t U32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

class FakeWindow : public ITraceDlgWindow
{
  public:
    void CloseDialog(int nResult) override { m_results.push_back(nResult); }
    std::vector<int> m_results;
};

class FakeTraceHost : public ITraceHost
{
  public:
    explicit FakeTraceHost(CMainFrameData*& d) : m_d(d) {}
    void FileNew() override
    {
        ++m_nFileNew;
        m_nWordsAtFileNew = m_d->m_nRawTraceCount;
    }
    void SetGotoPosition(int64_t nPosition) override { m_nGoto = nPosition; }

    CMainFrameData*& m_d;
    int m_nFileNew = 0;
    uint32_t m_nWordsAtFileNew = 0;
    int64_t m_nGoto = 12345;
};

class TraceRecorderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DevResetForTests();
        ComResetForTests();
        ResetTraceRecorderForTests();
        setenv("KORVANE_COM1", analyser.path().c_str(), 1);
        ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        m_store = std::make_unique<CMainFrameData>();
        d = m_store.get();
        d->SetComPort(1);
        d->m_bConnected = 1;
        DevSetFramesBeforeTriggerSource(FramesBeforeTriggerOfStore);
        SetTraceHost(&host);
        analyser.withModel(
            [](sim::Model& m)
            {
                m.recording.pollsPerLevel = 1;
                m.recording.framesPerPoll = 300;
            });
    }

    void TearDown() override
    {
        SetTraceHost(nullptr);
        m_recorder.reset();
        DevResetForTests();
        ComResetForTests();
        ResetTraceRecorderForTests();
        unsetenv("KORVANE_COM1");
        unsetenv("KORVANE_COM2");
    }

    // A new dialog: constructed and initialised, as the trace command makes it.
    CTraceRecorder& Open()
    {
        m_recorder.reset();
        window.m_results.clear();
        m_recorder = std::make_unique<CTraceRecorder>(*d, window);
        m_recorder->InitDialog();
        m_states.clear();
        m_texts.clear();
        Note();
        return *m_recorder;
    }

    void Note()
    {
        m_states.push_back(m_recorder->m_nState);
        if (m_texts.empty() || m_texts.back() != m_recorder->m_strStatus)
            m_texts.push_back(m_recorder->m_strStatus);
    }

    // One tick; false when it only looked at the line for a chunk on its way
    // (the dialog's timer then follows after TRACE_LOAD_POLL_MS, as here).
    bool Tick()
    {
        m_recorder->StepOldFirmware();
        Note();
        if (m_recorder->NextTickMs() != TRACE_LOAD_POLL_MS)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(TRACE_LOAD_POLL_MS));
        return false;
    }

    // Ticks until the condition holds (checked before every tick); false
    // when it did not within nMax ticks. Ticks that only wait for a chunk
    // are not counted: they are bounded by a generous deadline instead, so
    // a slow machine gets the time the line needs.
    bool TickUntil(const std::function<bool()>& condition, int nMax = 400)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < nMax && std::chrono::steady_clock::now() < deadline;)
        {
            if (condition())
                return true;
            i += Tick() ? 1 : 0;
        }
        return condition();
    }
    bool TickUntilState(uint8_t nState, int nMax = 400)
    {
        return TickUntil([&] { return m_recorder->m_nState == nState; }, nMax);
    }
    bool TickUntilClosed(int nMax = 400)
    {
        return TickUntil([&] { return !window.m_results.empty(); }, nMax);
    }

    void Click()
    {
        m_recorder->OnBnClickedOk();
        Note();
    }

    // The requests as the analyser saw them: the opcode in hex, the mode
    // byte of the mode commands, start and count of the frame reads.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const sim::Request& r : analyser.requests())
        {
            char buf[32];
            if (r.opcode == sim::op::SET_MODE && !r.payload.empty())
                std::snprintf(buf, sizeof buf, "F8/%u", r.payload[0]);
            else if (r.opcode == sim::op::READ_FRAMES && r.payload.size() >= 5)
                std::snprintf(buf, sizeof buf, "F7 %u,%u", U32(r.payload.data()), r.payload[4]);
            else
                std::snprintf(buf, sizeof buf, "%02X", r.opcode);
            out.push_back(buf);
        }
        return out;
    }
    std::vector<sim::Request> RequestsOf(uint8_t opcode) const
    {
        std::vector<sim::Request> out;
        for (const sim::Request& r : analyser.requests())
            if (r.opcode == opcode)
                out.push_back(r);
        return out;
    }

    // A trace the store held before: a failure must leave it as it was.
    void HoldPreviousTrace()
    {
        for (uint32_t i = 0; i < 10; ++i)
            d->m_aRawTrace[i] = SRawTraceWord{{0xAA, static_cast<uint8_t>(i), 0x55, 0x11}};
        d->m_nRawTraceCount = d->m_nTraceRowCount = 10;
    }
    void ExpectPreviousTrace()
    {
        EXPECT_EQ(d->m_nRawTraceCount, 10u);
        EXPECT_EQ(d->m_nTraceRowCount, 10u);
        for (uint32_t i = 0; i < 10; ++i)
            EXPECT_EQ(d->m_aRawTrace[i].abByte[1], i);
        EXPECT_EQ(host.m_nFileNew, 0);
    }

    void ExpectWords(uint32_t n)
    {
        ASSERT_EQ(d->m_nRawTraceCount, n);
        EXPECT_EQ(d->m_nTraceRowCount, n);
        const auto bus = sim::BusFrames(n);
        for (uint32_t i = 0; i < n; ++i)
            if (std::memcmp(d->m_aRawTrace[i].abByte, bus[i].data(), 4) != 0)
            {
                ADD_FAILURE() << "word " << i << " differs";
                return;
            }
    }

    // A recording started from a fresh dialog up to the first status poll.
    void StartRecording()
    {
        Open();
        ASSERT_TRUE(TickUntilState(TDS_CONNECTED));
        Click();
        ASSERT_TRUE(TickUntilState(TDS_WAIT_TRIGGER1, 40));
    }

  public:
    sim::AnalyserSim analyser;
    std::unique_ptr<CMainFrameData> m_store;
    CMainFrameData* d = nullptr;
    FakeWindow window;
    FakeTraceHost host{d};
    std::unique_ptr<CTraceRecorder> m_recorder;
    std::vector<uint8_t> m_states;
    std::vector<std::string> m_texts;
};

TEST_F(TraceRecorderTest, ARecordingGoesOverTheLineInOrderAndEndsInTheTraceWindow)
{
    // Trigger levels 1 and 2; the analyser ends the recording at 600 frames.
    d->m_anCondEnabled[0][2] = 0;
    analyser.withModel([](sim::Model& m) { m.recording.limit = 600; });
    Open();
    ASSERT_TRUE(TickUntilState(TDS_CONNECTED));
    Tick();
    EXPECT_EQ(m_recorder->m_strButtonText, "&Start Trace");
    Click();
    // While waiting, the used levels carry the time; the level not used 0.
    ASSERT_TRUE(TickUntilState(TDS_WAIT_TRIGGER1, 40));
    Tick();
    const auto now = static_cast<int32_t>(std::time(nullptr));
    EXPECT_NEAR(d->m_anTriggerTime[0], now, 2);
    EXPECT_NEAR(d->m_anTriggerTime[1], now, 2);
    EXPECT_EQ(d->m_anTriggerTime[2], 0);
    ASSERT_TRUE(TickUntilClosed());

    EXPECT_EQ(Commands(),
              (std::vector<std::string>{
                  "F6",             // identity of the constructor
                  "C0",       "C1", // the flush of the statistics
                  "F5",             // take-over: nothing recorded yet
                  "DD",       "D3",         "D4",        "D5",   "D6", "D1", "D2", // the settings images
                  "F8/2",                                                          // start
                  "F5",       "F5",         "F5",        "F5",   // trigger 1, 2, tracing, ended
                  "F7 0,255", "F7 255,255", "F7 510,90", "F8/4", // download, statistics mode
              }));
    ExpectWords(600);
    EXPECT_EQ(window.m_results, std::vector<int>{2}) << "closed as by Cancel";
    EXPECT_EQ(host.m_nFileNew, 1);
    EXPECT_EQ(host.m_nWordsAtFileNew, 600u);
    EXPECT_EQ(host.m_nGoto, -1);
    EXPECT_EQ(d->m_bRecordedTrace, 1);
    EXPECT_EQ(d->m_bTraceUnsaved, 1);
    EXPECT_EQ(d->m_bFirstTraceDialog, 0u);
    EXPECT_EQ(d->m_bStatInterrupted, 1u);

    // The states as the user saw them: each waiting state until the answer
    // says otherwise, never a "Tracing" while a poll is pending.
    std::vector<uint8_t> polled;
    for (uint8_t s : m_states)
        if (s >= TDS_WAIT_TRIGGER1 && s <= TDS_TRACING && (polled.empty() || polled.back() != s))
            polled.push_back(s);
    EXPECT_EQ(polled, (std::vector<uint8_t>{TDS_WAIT_TRIGGER1, TDS_WAIT_TRIGGER2, TDS_TRACING}));
    EXPECT_EQ(m_texts, (std::vector<std::string>{"Connecting", "Connected", "Write Trigger Settings",
                                                 "Write Recordfilter Settings", "Starting Trace",
                                                 "Waiting for Trigger 1", "Waiting for Trigger 2", "Tracing",
                                                 "Loading", "Ready", "Unconnected"}));
}

TEST_F(TraceRecorderTest, TwoRecordingsInARowSendADisabledLevelWithCountZeroAndKeepItsCount)
{
    d->m_anCondEnabled[0][1] = 0; // trigger level 2
    d->m_anCondEnabled[1][1] = 0; // trigger-output level 2
    d->m_anCondCount[0][1] = 5;
    d->m_anCondCount[1][1] = 7;
    analyser.withModel([](sim::Model& m) { m.recording.limit = 300; });
    for (uint32_t nBefore : {1000u, 40u})
    {
        SCOPED_TRACE(nBefore);
        analyser.clearLog();
        Open();
        m_recorder->m_strFramesBeforeText = std::to_string(nBefore);
        ASSERT_TRUE(TickUntilState(TDS_CONNECTED));
        Click();
        ASSERT_TRUE(TickUntilClosed());
        const auto trig = RequestsOf(sim::op::WRITE_TRIGGER_TABLE_B);
        const auto out = RequestsOf(sim::op::WRITE_OUTPUT_TABLE_B);
        const auto block = RequestsOf(sim::op::WRITE_SETTINGS_BLOCK);
        ASSERT_EQ(trig.size(), 1u);
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(block.size(), 1u);
        // Counts of levels 1, 2, 3 at payload 1041, 1043, 1045.
        EXPECT_EQ(trig[0].payload[1041], 1);
        EXPECT_EQ(trig[0].payload[1043], 0) << "level 2 is off";
        EXPECT_EQ(trig[0].payload[1045], 1);
        EXPECT_EQ(out[0].payload[1043], 0);
        EXPECT_EQ(d->m_abTrigTableB[3 + 1043], 5) << "the image keeps the count";
        EXPECT_EQ(d->m_abOutTableB[3 + 1043], 7);
        // The settings block and table B carry the edit's trigger point.
        EXPECT_EQ(U32(block[0].payload.data() + 167), nBefore);
        EXPECT_EQ(U32(trig[0].payload.data() + 1051), nBefore);
        // The analyser skipped level 2: it waited for levels 1 and 3.
        EXPECT_EQ(block[0].payload[171] & 0x07, 0x05);
        ExpectWords(300);
    }
    // The second dialog stopped the analyser when it opened (after the
    // identity and the flush).
    EXPECT_EQ(Commands()[3], "F8/0");
}

// How a recording ends: the maximum, the user, or the analyser itself.
TEST_F(TraceRecorderTest, StopTable)
{
    struct Case
    {
        const char* name;
        const char* pszMax; // maximum edit text
        uint32_t nLimit;    // the analyser's own end
        int nStopAfterChunks;
        uint32_t nWords;
        std::vector<std::string> reads;
    };
    const Case cases[] = {
        {"maximum 0: empty trace", "0", 256000, -1, 0, {}},
        {"maximum 500 of 600 recorded", "500", 256000, -1, 500, {"F7 0,255", "F7 255,245"}},
        {"user stop after three chunks",
         "256000",
         1200,
         3,
         765,
         {"F7 0,255", "F7 255,255", "F7 510,255", "F7 765,255"}},
        {"the analyser ends at 510", "256000", 510, -1, 510, {"F7 0,255", "F7 255,255"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DevResetForTests();
        ComResetForTests();
        ResetTraceRecorderForTests();
        DevSetFramesBeforeTriggerSource(FramesBeforeTriggerOfStore);
        host.m_nFileNew = 0;
        d->m_bFirstTraceDialog = 1;
        analyser.withModel(
            [&](sim::Model& m)
            {
                m.recording.limit = c.nLimit;
                m.traceFrames.clear();
                m.traceState = sim::TRACE_IDLE;
                m.statisticsRunning = false;
            });
        analyser.clearLog();
        HoldPreviousTrace();
        Open();
        m_recorder->m_strMaxFramesText = c.pszMax;
        m_recorder->OnKillFocusMaxFrames();
        ASSERT_TRUE(TickUntilState(TDS_CONNECTED));
        Click();
        if (c.nStopAfterChunks >= 0)
        {
            ASSERT_TRUE(TickUntilState(TDS_LOADING));
            // Each chunk that has come is read by a tick, which asks for the next.
            const uint32_t nChunks = static_cast<uint32_t>(c.nStopAfterChunks);
            ASSERT_TRUE(TickUntil([&] { return m_recorder->m_nLoadedFrames >= 255 * nChunks; }));
            EXPECT_EQ(m_recorder->m_strButtonText, "&Stop Loading");
            Click();
            EXPECT_EQ(m_recorder->m_strStatus, "Stopping");
        }
        ASSERT_TRUE(TickUntilClosed());
        ExpectWords(c.nWords);
        EXPECT_EQ(host.m_nFileNew, 1);
        std::vector<std::string> reads;
        for (const std::string& s : Commands())
            if (s.rfind("F7", 0) == 0)
                reads.push_back(s);
        // A user's stop may come before or after the tick that asks for the
        // next chunk: that last request is optional, its frames never kept.
        if (c.nStopAfterChunks >= 0 && reads.size() + 1 == c.reads.size())
            reads.push_back(c.reads.back());
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(Commands().back(), "F8/4");
    }
}

// What the user sees when the analyser fails, and that nothing of the trace
// held before is lost. Each case on a fresh analyser and driver.
struct SFailureCase
{
    const char* name;
    void (*fault)(TraceRecorderTest&);
    uint8_t nFaultState;            // the state in which the fault comes
    std::vector<std::string> texts; // the status texts from then on
};

void PrintTo(const SFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class TraceRecorderFailure : public TraceRecorderTest, public ::testing::WithParamInterface<SFailureCase>
{
};

TEST_P(TraceRecorderFailure, FailureTable)
{
    const SFailureCase& c = GetParam();
    analyser.withModel([](sim::Model& m) { m.recording.limit = 2000; });
    HoldPreviousTrace();
    d->m_bTraceUnsaved = 0; // the trace on screen is saved
    pf::MessageBoxScript::Begin();
    Open();
    ASSERT_TRUE(TickUntilState(TDS_CONNECTED));
    if (c.nFaultState == TDS_CONNECTED)
        c.fault(*this);
    Click();
    if (c.nFaultState == TDS_STOPPING)
    {
        ASSERT_TRUE(TickUntilState(TDS_TRACING, 40));
        Click(); // the user stops
        ASSERT_TRUE(TickUntilState(TDS_STOPPING, 10));
    }
    else if (c.nFaultState != TDS_CONNECTED)
    {
        ASSERT_TRUE(TickUntilState(c.nFaultState, 40));
        if (c.nFaultState == TDS_LOADING)
            Tick(); // a chunk on its way
    }
    if (c.nFaultState != TDS_CONNECTED)
        c.fault(*this);
    m_texts.assign(1, m_recorder->m_strStatus);
    const std::size_t nFrom = m_states.size();
    ASSERT_TRUE(TickUntil(
        [&] { return m_recorder->m_nState == TDS_UNCONNECTED || m_recorder->m_nState == TDS_CONNECTED; },
        60));
    Tick();
    // A failed exchange never reads as an answer.
    for (std::size_t i = nFrom; i < m_states.size(); ++i)
        EXPECT_NE(m_states[i], TDS_CONNECTED) << "at tick " << i;
    m_texts.erase(m_texts.begin());
    EXPECT_EQ(m_texts, c.texts);
    ExpectPreviousTrace();
    EXPECT_TRUE(window.m_results.empty());
    EXPECT_EQ(d->m_bTraceUnsaved, 0) << "nothing was loaded that could be unsaved";

    // A download that failed says so once, and leaves the recording for the
    // next dialog to take over.
    const auto asked = pf::MessageBoxScript::Asked();
    pf::MessageBoxScript::End();
    if (c.nFaultState != TDS_LOADING)
    {
        EXPECT_TRUE(asked.empty());
        return;
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("Nothing was loaded"), std::string::npos) << asked[0].text;
    EXPECT_EQ(m_recorder->m_strFrameCount, "0");
    EXPECT_EQ(d->m_bFirstTraceDialog, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceRecorderFailure,
    ::testing::Values(
        SFailureCase{"SilentAnalyser",
                     [](TraceRecorderTest& t) { t.analyser.injectFault(sim::Fault::Silence); },
                     TDS_WRITE_SETTINGS,
                     {"Write Trigger Settings", "No Respons", "Unconnected"}},
        SFailureCase{"RefusedStart",
                     [](TraceRecorderTest& t)
                     { t.analyser.withModel([](sim::Model& m) { m.recording.refuseStart = true; }); },
                     TDS_CONNECTED,
                     {"Write Trigger Settings", "Write Recordfilter Settings", "Starting Trace",
                      "Closing COM Port", "Unconnected"}},
        SFailureCase{"TraceState7",
                     [](TraceRecorderTest& t)
                     { t.analyser.withModel([](sim::Model& m) { m.reportedTraceState = 7; }); },
                     TDS_WAIT_TRIGGER1,
                     {"Closing COM Port", "Unconnected"}},
        // Four garbled answers cost four counts of the retry rule before the
        // driver would give up on its own.
        SFailureCase{"BadAnswersDuringTheDownload",
                     [](TraceRecorderTest& t)
                     { t.analyser.injectFault(sim::Fault::BadChecksum, -1, sim::op::READ_FRAMES); },
                     TDS_LOADING,
                     {"Download Abandoned"}},
        SFailureCase{"PortErrorDuringTheDownload",
                     [](TraceRecorderTest& t)
                     {
                         setenv("KORVANE_COM2", "/dev/korvane-no-such-port", 1);
                         t.d->SetComPort(2);
                     },
                     TDS_LOADING,
                     {"Download Abandoned", "No-respons", "Download Abandoned"}},
        SFailureCase{"LineClosedMidDownload",
                     [](TraceRecorderTest& t) { t.analyser.hangUp(); },
                     TDS_LOADING,
                     {"Download Abandoned"}},
        SFailureCase{"GarbledStop",
                     [](TraceRecorderTest& t)
                     { t.analyser.injectFault(sim::Fault::BadChecksum, -1, sim::op::SET_MODE); },
                     TDS_STOPPING,
                     {"No-respons", "Unconnected"}}),
    [](const ::testing::TestParamInfo<SFailureCase>& info) { return std::string(info.param.name); });

TEST_F(TraceRecorderTest, TheRetryLimitInsideTheStopLoopDownloadsNothing)
{
    analyser.withModel([](sim::Model& m) { m.recording.limit = 5000; });
    HoldPreviousTrace();
    StartRecording();
    ASSERT_TRUE(TickUntilState(TDS_TRACING, 10));
    Click();
    ASSERT_TRUE(TickUntilState(TDS_STOPPING, 10));
    // The stop is answered; the status right after it is not.
    analyser.injectFault(sim::Fault::Silence, -1, sim::op::GET_STATUS);
    ASSERT_TRUE(TickUntil([&] { return m_recorder->m_nState != TDS_STOPPING; }, 10));
    EXPECT_EQ(m_recorder->m_nState, TDS_NO_RESPONSE);
    EXPECT_EQ(m_recorder->m_strStatus, "No-respons");
    Tick();
    EXPECT_EQ(m_recorder->m_nState, TDS_UNCONNECTED);
    EXPECT_TRUE(RequestsOf(sim::op::READ_FRAMES).empty());
    ExpectPreviousTrace();
}

TEST_F(TraceRecorderTest, TheOldFirmwareWritesItsTwoImagesAndEndsWithOk)
{
    sim::Identity id;
    id.version = "1.07";
    analyser.setIdentity(id);
    analyser.withModel([](sim::Model& m) { m.recording.limit = 300; });
    d->m_nFramesBeforeTrigger = 77;
    Open();
    EXPECT_EQ(d->m_nFirmwareLevel, 0);
    ASSERT_TRUE(TickUntilState(TDS_CONNECTED));
    Click();
    ASSERT_TRUE(TickUntilClosed());
    EXPECT_EQ(Commands(), (std::vector<std::string>{"F6", "F5", "F3", "F4", "F8/2", "F5", "F5", "F5", "F5",
                                                    "F7 0,255", "F7 255,45"}));
    const auto trig = RequestsOf(sim::op::WRITE_TRIGGER_CONDITIONS);
    ASSERT_EQ(trig.size(), 1u);
    EXPECT_EQ(U32(trig[0].payload.data() + 114), 256000u);
    EXPECT_EQ(U32(trig[0].payload.data() + 118), 77u);
    ExpectWords(300);
    EXPECT_EQ(window.m_results, std::vector<int>{1}) << "ended with OK";
    EXPECT_EQ(m_recorder->m_strStatus, "Connected");
    EXPECT_EQ(host.m_nFileNew, 1);
    EXPECT_EQ(host.m_nGoto, -1);
    EXPECT_EQ(d->m_bTraceUnsaved, 1) << "a fresh recording is never lost unasked";

    // The next dialog does not download the same recording again: it stops
    // the analyser and waits for a start.
    analyser.clearLog();
    Open();
    ASSERT_TRUE(TickUntilState(TDS_CONNECTED));
    Tick();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"F6", "F8/0"}));
    EXPECT_TRUE(window.m_results.empty());
}

// The first dialog takes over what the analyser is doing.
TEST_F(TraceRecorderTest, TakeOverTable)
{
    struct Case
    {
        const char* name;
        uint8_t nTraceState;
        uint32_t nFrames;
        bool bStatistics;
        uint8_t nState; // after the first answer
    };
    const Case cases[] = {
        {"waiting for trigger 2", 2, 0, false, TDS_WAIT_TRIGGER2},
        {"tracing", 0, 40, false, TDS_TRACING},
        {"ended with 700 frames", 255, 700, false, TDS_LOADING},
        {"ended with none: nothing to take over", 255, 0, false, TDS_CONNECTED},
        {"statistics mode runs", 1, 0, true, TDS_CONNECTED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DevResetForTests();
        ComResetForTests();
        ResetTraceRecorderForTests();
        d->m_bFirstTraceDialog = 1;
        host.m_nFileNew = 0;
        analyser.withModel(
            [&](sim::Model& m)
            {
                m.traceState = c.nTraceState;
                m.statisticsRunning = c.bStatistics;
                m.traceFrames = sim::BusFrames(c.nFrames);
                m.recordingActive = false;
            });
        Open();
        ASSERT_TRUE(TickUntil([&] { return m_recorder->m_nState != TDS_CONNECTING; }, 10));
        EXPECT_EQ(m_recorder->m_nState, c.nState);
        EXPECT_EQ(d->m_bFirstTraceDialog, 0u);
        if (c.nState == TDS_LOADING)
        {
            ASSERT_TRUE(TickUntilClosed());
            ExpectWords(700);
            EXPECT_EQ(host.m_nFileNew, 1);
        }
    }
}

TEST_F(TraceRecorderTest, CancelLeavesTheAnalyserRecordingAndTheEditsKeepTheirLastNumbers)
{
    analyser.withModel([](sim::Model& m) { m.recording.pollsPerLevel = 1000; });
    StartRecording();
    Tick();
    Tick();
    // Not a number: the previous value stays and comes back into the edit.
    m_recorder->m_strFramesBeforeText = "12x";
    m_recorder->OnKillFocusFramesBeforeTrigger();
    EXPECT_EQ(m_recorder->m_strFramesBeforeText, "1000");
    m_recorder->m_strMaxFramesText = "300000";
    m_recorder->OnKillFocusMaxFrames();
    EXPECT_EQ(m_recorder->m_strMaxFramesText, "256000");
    EXPECT_EQ(d->m_strMaxFrames, "256000");
    m_recorder->m_strFramesBeforeText = "4294967295";
    m_recorder->OnCancel();
    EXPECT_EQ(d->m_nFramesBeforeTrigger, 4294967295u);
    EXPECT_EQ(window.m_results, std::vector<int>{2});
    EXPECT_EQ(m_recorder->m_nState, TDS_UNCONNECTED);
    EXPECT_TRUE(analyser.model().recordingActive);
    EXPECT_EQ(Commands().back(), "F5") << "no stop was sent";
}

// A download of the recording the analyser holds that loads nothing, cut
// short by the user or by garbled frames: the trace on screen stays, and so
// does whether it is saved. Garbled frames are said once, and the stop after
// them downloads nothing more.
TEST_F(TraceRecorderTest, ADownloadThatLoadsNothingKeepsTheTraceAndItsUnsavedFlag)
{
    struct Case
    {
        const char* what;
        bool bGarbled;
        std::size_t nMessages;
    } cases[] = {{"cancelled", false, 0}, {"garbled frames", true, 1}};
    for (const Case& c : cases)
    {
        // A chunk still on its way from the case before is sent out first.
        ASSERT_TRUE(analyser.waitForHandled(analyser.requestCount(), std::chrono::seconds(3)));
        SetUp();
        analyser.setTraceFrames(sim::BusFrames(2000));
        analyser.setLineSpeed(115200);
        if (c.bGarbled)
            analyser.injectFault(sim::Fault::BadChecksum, -1, sim::op::READ_FRAMES);
        HoldPreviousTrace();
        d->m_bTraceUnsaved = 0;
        pf::MessageBoxScript::Begin();
        Open();
        ASSERT_TRUE(TickUntilState(TDS_LOADING, 10)) << c.what << ": the recording is taken over";
        Tick();
        if (c.bGarbled)
        {
            ASSERT_TRUE(TickUntil([&] { return m_recorder->m_nState == TDS_UNCONNECTED; }, 60)) << c.what;
            for (int i = 0; i < 5; ++i)
                Tick();
            EXPECT_EQ(m_recorder->m_strStatus, "Download Abandoned") << c.what;
        }
        else
            m_recorder->OnCancel();
        EXPECT_EQ(pf::MessageBoxScript::Asked().size(), c.nMessages) << c.what;
        pf::MessageBoxScript::End();
        ExpectPreviousTrace();
        EXPECT_EQ(d->m_bTraceUnsaved, 0) << c.what;
        TearDown();
    }
}

TEST(FrameNumbers, OnlyAWholeUnsignedNumberIsTaken)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t value;
    };
    const Case cases[] = {
        {"0", true, 0},    {" 42 ", true, 42},       {"4294967295", true, 4294967295u},
        {"", false, 7},    {"12x", false, 7},        {"-1", false, 7},
        {"+5", false, 7},  {"4294967296", false, 7}, {"99999999999999999999", false, 7},
        {"1 2", false, 7},
    };
    for (const Case& c : cases)
    {
        uint32_t v = 7;
        EXPECT_EQ(ParseFrameNumber(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(MaxFramesOf("300000", 5), 256000u);
    EXPECT_EQ(MaxFramesOf("junk", 5), 5u);
}
} // namespace
