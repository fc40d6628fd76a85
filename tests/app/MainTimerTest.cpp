#include "app/MainTimer.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records what a tick asked of the windows.
class FakeHost : public IMainTimerHost
{
  public:
    explicit FakeHost(CMainFrameData& d) : m_d(d) {}
    void StartConnect() override { Log("connect"); }
    void UpdateStatusBar(int nMode) override
    {
        if (nMode == 3)
            Log("spin");
        else
            ++m_nPaints;
    }
    void ReadTraceSettings() override
    {
        Log("read settings");
        m_d.m_bTraceSettingsRead = m_bSettingsReadResult;
    }
    void OnMeasureTrace() override { Log("trace dialog"); }
    void OnOnlineStatistics() override { Log("online statistics"); }
    void OnIoData() override { Log("io data"); }
    void OnOptionsTraceTrigger() override { Log("trigger sheet"); }
    void ShowMessage(unsigned nStringId) override
    {
        Log("message " + std::to_string(nStringId));
        m_bWorkEnabledDuringMessage = m_d.m_bTimerWorkEnabled != 0;
    }
    bool DevAnswered() override { return m_bAnswered; }
    void ClearDevAnswered() override { m_bAnswered = false; }
    bool DevLineLost() override { return m_bLineLost; }
    bool DevGaveUp() override { return m_bGaveUp; }
    void SetIdleMessage(unsigned nStringId) override { Log("idle " + std::to_string(nStringId)); }

    void Log(const std::string& s)
    {
        // The dispatched work always sees the busy flag as the tick left it.
        m_calls.push_back(s);
        m_busyAtCall.push_back(m_d.m_bConnectBusy != 0);
    }

    CMainFrameData& m_d;
    std::vector<std::string> m_calls;
    std::vector<bool> m_busyAtCall;
    int m_nPaints = 0;
    uint32_t m_bSettingsReadResult = 0;
    bool m_bAnswered = false;
    bool m_bLineLost = false;
    bool m_bGaveUp = false;
    bool m_bWorkEnabledDuringMessage = true;
};

class MainTimer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetMainTimerForTests();
        d = std::make_unique<CMainFrameData>();
        host = std::make_unique<FakeHost>(*d);
    }
    void TearDown() override { ResetMainTimerForTests(); }

    // The first tick starts the connect; the worker then runs and ends.
    void ConnectEndsWith(uint8_t bOk, uint32_t nState)
    {
        MainTimerTick(*d, *host);
        ASSERT_EQ(host->m_calls, std::vector<std::string>{"connect"});
        EXPECT_EQ(d->m_bConnectBusy, 1);
        EXPECT_EQ(d->m_bSearchActive, 1);
        host->m_calls.clear();
        host->m_busyAtCall.clear();
        // While the worker runs the tick only paints.
        MainTimerTick(*d, *host);
        MainTimerTick(*d, *host);
        EXPECT_TRUE(host->m_calls.empty());
        d->m_bConnectOk = bOk;
        d->m_nAnalyserState = nState;
        d->m_bConnected = 1;
        d->m_bConnectBusy = 0;
    }

    std::unique_ptr<CMainFrameData> d;
    std::unique_ptr<FakeHost> host;
};
} // namespace

TEST_F(MainTimer, TheStateAfterTheConnectOpensItsWindowOnceOnTheThirdTick)
{
    struct Case
    {
        uint8_t bOk;
        uint32_t nState;
        uint32_t bSettingsRead;
        std::vector<std::string> calls;
        uint32_t bConnectedAfter;
    } cases[] = {
        {1, 2, 1, {"read settings", "trace dialog"}, 1},
        {1, 3, 1, {"read settings", "trace dialog"}, 1},
        {1, 4, 0, {"read settings", "online statistics"}, 1},
        {1, 5, 1, {"read settings", "trace dialog"}, 1},
        {1, 6, 1, {"read settings", "trace dialog"}, 1},
        {1, 8, 0, {"read settings", "online statistics"}, 1},
        {1, 11, 0, {"message 116"}, 0},
        {1, 20, 0, {"online statistics"}, 1},
        {1, 36, 0, {"io data"}, 1},
        {1, 7, 0, {}, 1},
        {1, 17, 0, {}, 1},
        {0, 9, 0, {}, 1},
        {0, 11, 0, {"message 117"}, 1},
        {0, 20, 0, {"message 117"}, 1},
    };
    for (const auto& c : cases)
    {
        SetUp();
        host->m_bSettingsReadResult = c.bSettingsRead;
        ConnectEndsWith(c.bOk, c.nState);
        MainTimerTick(*d, *host);
        MainTimerTick(*d, *host);
        EXPECT_TRUE(host->m_calls.empty()) << c.nState;
        MainTimerTick(*d, *host); // the third tick after the connect
        EXPECT_EQ(host->m_calls, c.calls) << "state " << c.nState << " ok " << int(c.bOk);
        EXPECT_EQ(d->m_bConnected, c.bConnectedAfter) << c.nState;
        EXPECT_EQ(d->m_bConnectBusy, 0) << c.nState;
        EXPECT_EQ(d->m_bTimerWorkEnabled, 1u) << c.nState;
        EXPECT_FALSE(MainTimerDispatchPending());

        // Nothing is dispatched again.
        auto before = host->m_calls;
        for (int i = 0; i < 5; ++i)
            MainTimerTick(*d, *host);
        EXPECT_EQ(host->m_calls, before) << c.nState;
    }
}

TEST_F(MainTimer, WindowsOpenAfterTheBusyFlagIsClearedAndMessagesSuspendTheTickWork)
{
    host->m_bSettingsReadResult = 1;
    ConnectEndsWith(1, 3);
    for (int i = 0; i < 3; ++i)
        MainTimerTick(*d, *host);
    ASSERT_EQ(host->m_calls.size(), 2u);
    EXPECT_TRUE(host->m_busyAtCall[0]);  // read-back: still busy
    EXPECT_FALSE(host->m_busyAtCall[1]); // the trace dialog: ordinary ticks go on meanwhile

    SetUp();
    ConnectEndsWith(1, 11);
    for (int i = 0; i < 3; ++i)
        MainTimerTick(*d, *host);
    EXPECT_FALSE(host->m_bWorkEnabledDuringMessage);
    EXPECT_TRUE(host->m_busyAtCall[0]);
}

TEST_F(MainTimer, OrdinaryTicksServeRequestsAndTheSpinner)
{
    ConnectEndsWith(1, 7); // a state that dispatches nothing
    for (int i = 0; i < 3; ++i)
        MainTimerTick(*d, *host);
    host->m_calls.clear();

    d->m_bSearchActive = 0;
    d->m_bOpenTriggerOptions = 1;
    host->m_bAnswered = true;
    d->m_nDataexchangeSeen = 1; // entry 0 dropped out of data exchange
    d->m_nDataexchangeOnce = 1;
    MainTimerTick(*d, *host);
    EXPECT_EQ(host->m_calls, (std::vector<std::string>{"trigger sheet", "spin"}));
    EXPECT_EQ(d->m_bOpenTriggerOptions, 0u);
    EXPECT_FALSE(host->m_bAnswered);
    EXPECT_EQ(d->m_bSearchActive, 1);
    EXPECT_EQ(d->m_anDifFlag[0], 2u);
    EXPECT_EQ(d->m_anDifFlagExt[0], 2u);

    // Without a new answer the spinner stands still.
    host->m_calls.clear();
    MainTimerTick(*d, *host);
    EXPECT_TRUE(host->m_calls.empty());
}

TEST_F(MainTimer, LostLineIsSaidInTheStatusBarUntilTheAnalyserIsBack)
{
    ConnectEndsWith(1, 7);
    for (int i = 0; i < 3; ++i)
        MainTimerTick(*d, *host);
    host->m_calls.clear();

    host->m_bLineLost = true;
    MainTimerTick(*d, *host);
    MainTimerTick(*d, *host);
    EXPECT_EQ(host->m_calls, std::vector<std::string>{"idle 116"}) << "said once, not on every tick";
    host->m_bLineLost = false;
    MainTimerTick(*d, *host);
    EXPECT_EQ(host->m_calls, (std::vector<std::string>{"idle 116", "idle 57345"}));
}

// Every way the analyser stops answering puts "No Analyser" into the status
// bar; it goes when its cause does: the line is back, or an answer comes.
TEST_F(MainTimer, ASilentAnalyserIsSaidUntilItAnswersAgain)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeHost&, CMainFrameData&)> fnFail;
        std::function<void(FakeHost&, CMainFrameData&)> fnBack;
    } cases[] = {
        {"line lost", [](FakeHost& h, CMainFrameData&) { h.m_bLineLost = true; },
         [](FakeHost& h, CMainFrameData&) { h.m_bLineLost = false; }},
        {"the driver gave up", [](FakeHost& h, CMainFrameData&) { h.m_bGaveUp = true; },
         [](FakeHost& h, CMainFrameData&) { h.m_bGaveUp = false; }},
        {"an acquisition started over", [](FakeHost&, CMainFrameData& d) { d.m_bAnswerMissed = 1; },
         [](FakeHost& h, CMainFrameData&) { h.m_bAnswered = true; }},
    };
    for (const Case& c : cases)
    {
        SetUp();
        ConnectEndsWith(1, 7);
        for (int i = 0; i < 3; ++i)
            MainTimerTick(*d, *host);
        host->m_calls.clear();

        c.fnFail(*host, *d);
        for (int i = 0; i < 4; ++i)
            MainTimerTick(*d, *host);
        EXPECT_EQ(host->m_calls, std::vector<std::string>{"idle 116"}) << c.what << ": said once, and held";
        EXPECT_EQ(d->m_bAnswerMissed, 0) << c.what << ": the report is taken";
        host->m_calls.clear();
        c.fnBack(*host, *d);
        MainTimerTick(*d, *host);
        ASSERT_FALSE(host->m_calls.empty()) << c.what;
        EXPECT_EQ(host->m_calls.back(), "idle 57345") << c.what;
    }
}

TEST_F(MainTimer, WhileTheTickWorkIsSuspendedNothingHappens)
{
    ConnectEndsWith(1, 7);
    for (int i = 0; i < 3; ++i)
        MainTimerTick(*d, *host);
    host->m_calls.clear();
    int nPaints = host->m_nPaints;

    d->m_bTimerWorkEnabled = 0;
    d->m_bOpenTriggerOptions = 1;
    d->m_bSearchActive = 0;
    d->m_nDataexchangeSeen = 1;
    MainTimerTick(*d, *host);
    EXPECT_TRUE(host->m_calls.empty());
    EXPECT_EQ(host->m_nPaints, nPaints);
    EXPECT_EQ(d->m_anDifFlag[0], 0u);
    EXPECT_EQ(d->m_bOpenTriggerOptions, 1u);
    EXPECT_EQ(d->m_bSearchActive, 1); // still wanted, so a later identify is not abandoned
}
