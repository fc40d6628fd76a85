// The statistics window as a user meets it: opened from the Measure menu on
// a running simulated bus (extended and basic analysers), its two overview
// pages and the data page with their colours, the consecutive errors page
// with its slave buttons and their tooltips, Clear, a timed run that ends
// by itself, the end of the acquisition, and the offline window of a loaded
// statistics file, which never talks to the analyser. Screenshots of every
// page go to the build output.
#include "statistics/ui/StatisticsSheet.h"
#include "app/CommandWindows.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "common/ProgramTest.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "gui/OldStatisticsFile.h"
#include "gui/StatisticsTicks.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "platform/FileDialog.h"
#include "platform/Profile.h"
#include "protocol/StatisticRecord.h"
#include "sim/AnalyserSim.h"
#include "statistics/StatisticsStrings.h"
#include "statistics/ui/SlaveButton.h"
#include "statistics/ui/StatCell.h"
#include "store/MainFrameData.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A statistics window came (without repeating the whole script on failure).
#define EXPECT_SHEET(run)                                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        const bool bSheetCame = (run);                                                                       \
        ASSERT_TRUE(bSheetCame) << "no statistics window";                                                   \
    } while (false)

namespace
{
constexpr unsigned ID_ONLINE_STATISTICS = 22780;
constexpr unsigned ID_TESTPROTOCOL_OPEN_CMD = 32823; // File > Testprotocol open

// Steps inside the modal window: each waits for its condition (or its time
// to run out, a failure that cancels the window), then acts.
class SheetScript
{
  public:
    struct Step
    {
        std::string name;
        std::function<bool()> until;
        std::function<void()> then;
        int nTimeoutMs = 30000; // generous: a step ends on its event, the time only bounds a fault
    };
    // bTickByHand: every pass of the script also ticks the acquisition and
    // the active page's running timer, so that the window follows the
    // analyser as fast as it answers; the window's own timers keep running.
    SheetScript(CStatisticsSheet* pSheet, std::vector<Step> steps, bool bTickByHand = false)
        : m_pSheet(pSheet), m_steps(std::move(steps)), m_bTickByHand(bTickByHand)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_clock.start();
        m_timer.start(20);
    }

  private:
    std::string Describe() const
    {
        const CStatisticsAcquisition& a = m_pSheet->Acquisition();
        const CMainFrameData& d = m_pSheet->Data();
        std::string s = " (state " + std::to_string(a.m_nStatState) + ", last step " +
                        std::to_string(a.m_nLastPollResult) + ", page " +
                        std::to_string(m_pSheet->GetActiveIndex());
        for (unsigned e : {1u, 3u, 4u, 21u})
            s += ", " + std::to_string(e) + ": " + std::to_string(d.m_adErrorRate[e]) + "% level " +
                 std::to_string(d.m_anDifFlagExt[e]) + "/" + std::to_string(d.m_anDifFlag[e]);
        return s + ")";
    }
    void Poll()
    {
        if (m_nStep >= m_steps.size())
        {
            m_timer.stop();
            return;
        }
        if (m_bTickByHand)
            TickStatisticsByHand(m_pSheet);
        Step& s = m_steps[m_nStep];
        if (!s.until())
        {
            if (m_clock.elapsed() < s.nTimeoutMs)
                return;
            ADD_FAILURE() << "timed out waiting: " << s.name << Describe();
            m_timer.stop();
            m_pSheet->EndDialog(pf::IDCANCEL);
            return;
        }
        ++m_nStep;
        m_clock.restart();
        if (s.then)
            s.then();
    }

    CStatisticsSheet* m_pSheet;
    std::vector<Step> m_steps;
    bool m_bTickByHand;
    std::size_t m_nStep = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

void Shot(QWidget* w, const char* pszName)
{
    QApplication::processEvents();
    SaveScreenshot(w, QString(pszName) + ".png");
}

// The window's acquisition ticked as fast as the analyser answers, in place
// of its 115 ms timer; the ticking ends with the window.
void TickFast(CStatisticsSheet* s)
{
    s->KillTimer(IDT_STATISTICS);
    auto* pTimer = new QTimer(s);
    QObject::connect(pTimer, &QTimer::timeout, s, [s] { s->Timer().Tick(); });
    pTimer->start(1);
}

// A measuring time as the advanced page shows it.
std::string MeasuredSpan(int32_t n)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "  %04i:%02i:%02i", n / 3600, n / 60 % 60, n % 60);
    return sz;
}

std::string CellText(const CStatCell* p)
{
    return p ? p->Text() : "(none)";
}

// The four code fields of an entry on the configuration page.
std::string Codes(CStatConf& page, unsigned e)
{
    std::string s;
    for (unsigned j = 0; j < 4; ++j)
        s += CellText(page.CodeField(e, j));
    return s;
}

std::string StatusText(const SOverviewGrid& g, unsigned e)
{
    return g.apStatus[e] ? g.apStatus[e]->Text() : "(none)";
}

class StatisticsSheetWindow : public ProgramTest
{
  protected:
    void SetUp() override
    {
        StartProgram(analyser.path());
        ASSERT_FALSE(HasFatalFailure());
        f = m_pFrame;
        RunErrorLevels();
    }

    // A bus in real time: singles 1 to 10 (3 with errors, 4 with a few),
    // the A/B pair 12, the B slave 25, slave 20 detected but not in data
    // exchange and slave 21, which drops out when asked.
    void StartBus(const std::string& strVersion)
    {
        f->m_nHoldTimeIndex = 2;
        f->m_nHoldTime = 5;
        sim::Identity id;
        id.version = strVersion;
        analyser.setIdentity(id);
        analyser.withModel(
            [](sim::Model& m)
            {
                m.statisticsRunning = false;
                m.bus.emplace();
                sim::BusModel& b = *m.bus;
                for (unsigned a = 1; a <= 10; ++a)
                    b.AddSingle(a);
                b.slaves[3].faultEvery = 12;
                b.slaves[4].faultEvery = 40;
                b.slaves[5].outputs = 0xA;
                b.slaves[5].inputs = 0x5;
                b.AddPair(12);
                b.AddB(25);
                b.AddSingle(20).dataExchange = false;
                b.AddSingle(21);
            });
    }
    // The analyser's waits after the start of its statistics mode and after
    // a Clear are the program's own; the simulator needs neither, so the
    // statistics clock skips them.
    void SkipTheAnalyserWaits()
    {
        f->m_StatisticsClock.fnSleep = [](uint32_t) {};
    }
    void DropSlave21()
    {
        analyser.withModel([](sim::Model& m) { m.bus->slaves[21].dataExchange = false; });
    }

    // Runs the window that nCommand opens with the script's steps; returns
    // whether a statistics window came.
    bool RunSheet(const std::function<void()>& fnOpen,
                  const std::function<std::vector<SheetScript::Step>(CStatisticsSheet*)>& fnSteps,
                  bool bTickByHand = false)
    {
        std::unique_ptr<SheetScript> script;
        bool bCame = false;
        ModalDriver driver({[&](QWidget* w)
                            {
                                auto* pSheet = dynamic_cast<CStatisticsSheet*>(w);
                                ASSERT_NE(pSheet, nullptr);
                                bCame = true;
                                script = std::make_unique<SheetScript>(pSheet, fnSteps(pSheet), bTickByHand);
                            }});
        fnOpen();
        return bCame;
    }

    static QAbstractButton* Button(CStatisticsSheet* s, unsigned nId)
    {
        return qobject_cast<QAbstractButton*>(s->GetDlgItem(nId));
    }

    sim::AnalyserSim analyser;
    CMainFrame* f = nullptr;
};

TEST_F(StatisticsSheetWindow, OnlineOverviewPagesOnARunningBus)
{
    StartBus("2.20");
    SkipTheAnalyserWaits();
    EXPECT_TRUE(f->CommandAction(ID_ONLINE_STATISTICS)->isEnabled());
    std::string strTitle, strTab0, strTab1, strOk, strCancel;
    int nPages = 0;
    bool bOkVisible = false;
    EXPECT_SHEET(RunSheet(
        [&] { f->DispatchCommand(ID_ONLINE_STATISTICS); },
        [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
        {
            const SOverviewGrid& g0 = s->OverviewExtPage().Grid();
            const SOverviewGrid& g1 = s->OverviewPage().Grid();
            return {
                {"the first page's levels",
                 [&, s]
                 {
                     return StatusText(g0, 3) == "     Error    " && StatusText(g0, 4) == "  Warning " &&
                            StatusText(g0, 1) == "    Green   ";
                 },
                 [&, s]
                 {
                     strTitle = s->windowTitle().toStdString();
                     strTab0 = s->GetTabControl()->tabText(0).toStdString();
                     strTab1 = s->GetTabControl()->tabText(1).toStdString();
                     strOk = pf::ControlText(Button(s, pf::IDOK));
                     strCancel = pf::ControlText(Button(s, pf::IDCANCEL));
                     bOkVisible = Button(s, pf::IDOK)->isVisible();
                     nPages = s->GetPageCount();
                     EXPECT_EQ(StatusText(g0, 20), "  Inactive  ");
                     EXPECT_EQ(g0.apStatus[20]->Colours().nBack, OVERVIEW_GREY);
                     EXPECT_EQ(StatusText(g0, 12), "    Green   ");
                     EXPECT_EQ(StatusText(g0, 44), "    Green   ") << "the B slave of the pair";
                     EXPECT_EQ(StatusText(g0, 57), "    Green   ");
                     EXPECT_EQ(StatusText(g0, 30), "");
                     EXPECT_EQ(g0.apStatus[3]->Colours().nBack, OVERVIEW_RED);
                     EXPECT_EQ(g0.apStatus[4]->Colours().nBack, OVERVIEW_YELLOW);
                     EXPECT_EQ(g0.apNumber[33]->Text(), "1:");
                     EXPECT_EQ(g0.pClear->text().toStdString(), "&Clear All");
                     EXPECT_TRUE(g0.pClear->isEnabled());
                     EXPECT_FALSE(s->ToolTips().GetToolText(s->HoldTip()).empty());
                     Shot(s, "statistics_overview_worst");
                     DropSlave21();
                 }},
                {"slave 21 dropped out", [&] { return StatusText(g0, 21) == "     Error    "; },
                 [s] { s->SetActivePage(1); }},
                {"the second page's levels",
                 [&]
                 {
                     return StatusText(g1, 3) == "     Error    " && StatusText(g1, 1) == "    Green   " &&
                            StatusText(g1, 21) == "  Inactive  ";
                 },
                 [&, s]
                 {
                     EXPECT_EQ(StatusText(g1, 20), "  Inactive  ") << "held, never in data exchange";
                     EXPECT_EQ(StatusText(g1, 44), "    Green   ");
                     Shot(s, "statistics_overview_hold_time");
                     // Clear empties the fields and the statistics.
                     g1.pClear->click();
                     EXPECT_EQ(StatusText(g1, 3), "");
                     EXPECT_EQ(f->m_anOldMReq[1], 0u);
                 }},
                {"counting again after the Clear",
                 [&] { return f->m_anOldMReq[1] > 0 && StatusText(g1, 1) == "    Green   "; },
                 [s] { Button(s, pf::IDOK)->click(); }},
            };
        }, true));
    EXPECT_EQ(strTitle, "Online Statistics");
    EXPECT_EQ(strTab0, "Overview");
    EXPECT_EQ(strTab1, "Overview   Hold Time: 5 s");
    EXPECT_EQ(strOk, "&OK");
    EXPECT_EQ(strCancel, "C&ancel");
    EXPECT_TRUE(bOkVisible);
    EXPECT_EQ(nPages, 5) << "no data page for an extended analyser, the consecutive errors page last";
    // OK took the statistics into the test protocol.
    EXPECT_EQ(f->m_pStatisticsSheet, nullptr);
    EXPECT_EQ(f->m_TestProtocol.m_bStatisticsSaved, 0u);
    EXPECT_NE(f->m_TestProtocol.m_Record.Dataexchange & 0x2u, 0u);
    EXPECT_GT(f->m_nMeasuringTime, -1);
    EXPECT_NE(f->m_nStopTime, 0);
}

TEST_F(StatisticsSheetWindow, BasicAnalyserWithTheDataPage)
{
    StartBus("1.05");
    f->m_nHoldTimeIndex = 0; // the first entry of the list: infinite
    std::vector<std::string> tabs;
    EXPECT_SHEET(
        RunSheet([&] { f->DispatchCommand(ID_ONLINE_STATISTICS); },
                 [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
                 {
                     const SOverviewGrid& g0 = s->OverviewExtPage().Grid();
                     return {
                         {"the first page's levels", [&] { return StatusText(g0, 3) == "     Error    "; },
                          [&, s]
                          {
                              for (int i = 0; i < s->GetTabControl()->count(); ++i)
                                  tabs.push_back(s->GetTabControl()->tabText(i).toStdString());
                              Shot(s, "statistics_basic_overview_worst");
                              s->SetActivePage(1);
                          }},
                         {"the second page",
                          [&, s] { return StatusText(s->OverviewPage().Grid(), 1) == "    Green   "; },
                          [s]
                          {
                              Shot(s, "statistics_basic_overview_hold_time");
                              s->SetActivePage(2);
                          }},
                         {"the data bits",
                          [s]
                          {
                              const CStatCell* p = s->DataPage().OutputField(5);
                              return p && !p->Text().empty();
                          },
                          [&, s]
                          {
                              // The process image inverts the outputs the slave has.
                              EXPECT_EQ(f->m_bProcessImageOutput, 1);
                              EXPECT_EQ(s->DataPage().OutputField(5)->Text(), "0 1 0 1");
                              EXPECT_EQ(s->DataPage().InputField(5)->Text(), "0 1 0 1");
                              EXPECT_EQ(s->DataPage().InputField(30)->Text(), "") << "no slave";
                              EXPECT_EQ(s->DataPage().OutputMode(), "Process Image Output");
                              Shot(s, "statistics_basic_data");
                              Button(s, pf::IDCANCEL)->click();
                          }},
                     };
                 }));
    EXPECT_EQ(f->m_nFirmwareLevel, 0);
    EXPECT_EQ(tabs, (std::vector<std::string>{"Overview", "Overview   Hold Time: infinit", "Data",
                                              "Configuration", "Advanced Statistics"}));
    EXPECT_GT(f->m_anOldMReq[5], 0u);
    EXPECT_GT(f->m_adErrorRate[3], 5.0);
}

TEST_F(StatisticsSheetWindow, ATimedRunEndsWithFour)
{
    StartBus("2.20");
    SkipTheAnalyserWaits();
    // Five seconds of the statistics clock to each real one: the run of
    // five seconds ends after one.
    f->m_StatisticsClock.fnTimeNow = FastStatisticsTime(5);
    f->CheckFirmwareLevel();
    std::string strMessage;
    int nResult = -1;
    EXPECT_SHEET(RunSheet([&] { nResult = f->OpenStatisticsSheet(true, 5); },
                          [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
                          {
                              return {{"the message line",
                                       [s] { return !s->MessageLine()->text().isEmpty(); },
                                       [&, s]
                                       {
                                           strMessage = s->MessageLine()->text().toStdString();
                                           Shot(s, "statistics_timed_run");
                                       }}};
                          }, true));
    EXPECT_EQ(nResult, 4);
    EXPECT_EQ(strMessage, LoadResString(IDS_TIMED_RUN_MESSAGE));
    // Timed from the Clear before the first configuration read.
    EXPECT_GE(f->m_nMeasuringTime, 5);
    EXPECT_LE(f->m_nMeasuringTime, 6);
    EXPECT_EQ(f->m_pStatisticsSheet, nullptr);
}

TEST_F(StatisticsSheetWindow, ConsecutiveErrorsPageShowsTheDetectedSlavesAndTheirRuns)
{
    StartBus("2.20");
    SkipTheAnalyserWaits();
    // Slave 4's faults come in runs of three.
    analyser.withModel([](sim::Model& m) { m.bus->slaves[4].runLength = 3; });
    std::vector<std::string> tabs;
    std::string strFirstTip;
    auto visibleCount = [](CStatKonsekutivError& p)
    {
        int n = 0;
        for (unsigned e = 0; e < 64; ++e)
            n += p.SlaveButton(e) && p.SlaveButton(e)->IsVisible() ? 1 : 0;
        return n;
    };
    EXPECT_SHEET(RunSheet(
        [&] { f->DispatchCommand(ID_ONLINE_STATISTICS); },
        [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
        {
            CStatKonsekutivError& p = s->ConsecutivePage();
            return {
                {"the window", [] { return true; },
                 [&, s]
                 {
                     for (int i = 0; i < s->GetTabControl()->count(); ++i)
                         tabs.push_back(s->GetTabControl()->tabText(i).toStdString());
                     s->SetActivePage(s->GetPageCount() - 1);
                 }},
                {"buttons with runs of three",
                 [&]
                 {
                     return p.TimerRunning() && p.SlaveButton(44) && p.SlaveButton(44)->IsVisible() &&
                            f->m_anInheritedError3xDisp[4] > 0 &&
                            p.ToolTips().GetToolText(p.SlaveButton(4)).find(" 3x:   0\n") ==
                                std::string::npos;
                 },
                 [&, s]
                 {
                     for (unsigned e : {1u, 3u, 4u, 10u, 12u, 20u, 21u, 44u, 57u})
                     {
                         EXPECT_TRUE(p.SlaveButton(e)->IsVisible()) << e;
                         EXPECT_TRUE(p.SlaveButton(e)->Present()) << e;
                     }
                     for (unsigned e : {11u, 30u, 33u, 63u})
                         EXPECT_FALSE(p.SlaveButton(e)->IsVisible()) << e;
                     EXPECT_EQ(p.SlaveButton(0), nullptr);
                     EXPECT_EQ(p.SlaveButton(32), nullptr);
                     EXPECT_EQ(p.SlaveNumber(33)->Text(), "1:");
                     EXPECT_EQ(p.SlaveButton(33)->geometry().left(),
                               p.SlaveNumber(33)->geometry().right() + 1 + 5);
                     EXPECT_EQ(p.SlaveButton(33)->size(), QSize(120, 12));
                     EXPECT_EQ(p.ClearButton()->text().toStdString(), "&Clear All");
                     EXPECT_TRUE(p.ClearButton()->isEnabled());
                     // One tool per shown button.
                     EXPECT_EQ(p.ToolTips().GetToolCount(), visibleCount(p));
                     strFirstTip = p.ToolTips().GetToolText(p.SlaveButton(4));
                     EXPECT_EQ(strFirstTip.substr(0, 11), "Slave  4: \n");
                     Shot(s, "statistics_consecutive");
                     // Slave 7 leaves the line.
                     analyser.withModel([](sim::Model& m) { m.bus->slaves[7] = sim::BusSlave{}; });
                 }},
                {"slave 7 gone", [&] { return !p.SlaveButton(7)->Present(); },
                 [&]
                 {
                     EXPECT_TRUE(p.SlaveButton(7)->IsVisible()) << "detected since the Clear";
                     EXPECT_TRUE(p.SlaveButton(8)->Present());
                 }},
                {"the tooltips of later refreshes",
                 [&] { return p.ToolTips().GetToolText(p.SlaveButton(4)) != strFirstTip; },
                 [&]
                 {
                     // A refresh by hand, so the display copies cannot move
                     // on between the refresh and the look.
                     p.UpdateSlaveButtons();
                     const std::string strTip = p.ToolTips().GetToolText(p.SlaveButton(4));
                     EXPECT_NE(strTip.find(" 3x:   " + std::to_string(f->m_anInheritedError3xDisp[4]) + "\n"),
                               std::string::npos)
                         << strTip;
                     EXPECT_NE(strTip.find("Master.Tel. : " + std::to_string(f->m_anOldMReqDisp[4]) + "\n"),
                               std::string::npos)
                         << strTip;
                     const uint64_t nMissing =
                         f->m_anInheritedError1xDisp[4] + 2 * f->m_anInheritedError2xDisp[4] +
                         3 * f->m_anInheritedError3xDisp[4] + 4 * f->m_anInheritedError4xDisp[4] +
                         5 * f->m_anInheritedError5xDisp[4] + 6 * f->m_anInheritedError6xDisp[4];
                     EXPECT_TRUE(strTip.ends_with("\nMissing : " + std::to_string(nMissing))) << strTip;
                     EXPECT_EQ(p.ToolTips().GetToolCount(), visibleCount(p)) << "texts replaced in place";
                     p.ClearButton()->click();
                     EXPECT_EQ(f->m_nDatapresentOnceDisp, 0u);
                 }},
                {"every button gone after the Clear", [&] { return visibleCount(p) == 0; },
                 [&, s]
                 {
                     EXPECT_EQ(p.ToolTips().GetToolCount(), 0) << "no tip of the counts of before";
                     Button(s, pf::IDCANCEL)->click();
                 }},
            };
        }, true));
    EXPECT_EQ(tabs, (std::vector<std::string>{"Overview", "Overview   Hold Time: 5 s", "Configuration",
                                              "Advanced Statistics", "Consecutive Errors"}));
}

TEST_F(StatisticsSheetWindow, TheOfflineConsecutiveErrorsPageShowsTheStoredRunsWithoutClear)
{
    // Stored statistics of an extended analyser: slave 5 present, slave 6
    // detected once with runs of two.
    SetRecordText(f->m_StatisticRecord.HardwareVersion, "2.20");
    f->m_nDatapresentOnce = 0x60u;
    f->m_nDatapresentDisp = 0x20u;
    f->m_anInheritedError2x[6] = 4;
    f->m_anOldMReq[6] = 900;
    f->m_bOfflineStatistics = 1;
    f->m_TestProtocol.m_bStatisticsSaved = 1;
    analyser.clearLog();
    EXPECT_SHEET(RunSheet(
        [&] { f->OnOfflineStatistics(); },
        [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
        {
            CStatKonsekutivError& p = s->ConsecutivePage();
            return {
                {"the window", [] { return true; }, [s] { s->SetActivePage(s->GetPageCount() - 1); }},
                {"the stored slaves", [&] { return p.SlaveButton(6) && p.SlaveButton(6)->IsVisible(); },
                 [&, s]
                 {
                     EXPECT_EQ(s->GetTabControl()->tabText(s->GetPageCount() - 1).toStdString(),
                               "Consecutive Errors");
                     EXPECT_FALSE(p.ClearButton()->isEnabled());
                     EXPECT_TRUE(p.SlaveButton(5)->Present());
                     EXPECT_FALSE(p.SlaveButton(6)->Present());
                     const std::string strTip = p.ToolTips().GetToolText(p.SlaveButton(6));
                     EXPECT_NE(strTip.find(" 2x:   4\n"), std::string::npos) << strTip;
                     EXPECT_NE(strTip.find("Master.Tel. : 900\n"), std::string::npos) << strTip;
                     EXPECT_TRUE(strTip.ends_with("Missing : 8")) << strTip;
                     Shot(s, "statistics_offline_consecutive");
                     Button(s, pf::IDCANCEL)->click();
                 }},
            };
        }));
    EXPECT_EQ(analyser.requestCount(), 0u) << "no word to the analyser";
}

TEST_F(StatisticsSheetWindow, AnEndedAcquisitionClosesFromTheFirstPageAndRestartsWhenItIsShownAgain)
{
    StartBus("2.20");
    analyser.setRefused(sim::op::SET_MODE);
    // The first page is shown: the refused start ends the window with 0.
    int nResult = -1;
    EXPECT_SHEET(RunSheet([&] { nResult = f->OpenStatisticsSheet(); },
                          [](CStatisticsSheet*) { return std::vector<SheetScript::Step>{}; }));
    EXPECT_EQ(nResult, 0);
    // Ended by the refusal itself: nothing was sent after it (a window that
    // waited for an answer would have asked again).
    {
        const std::vector<sim::Request> log = analyser.requests();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().opcode, sim::op::SET_MODE);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const sim::Request& r) { return r.opcode == sim::op::SET_MODE; }),
                  1);
    }

    // Away from the first page the window stays open; coming back starts
    // the acquisition again, which now succeeds, and the window stays.
    analyser.withModel([](sim::Model& m) { m.statisticsRunning = false; });
    EXPECT_SHEET(RunSheet(
        [&] { nResult = f->OpenStatisticsSheet(); },
        [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
        {
            return {
                {"on the second page", [] { return true; }, [s] { s->SetActivePage(1); }},
                {"the acquisition has ended", [s] { return s->Acquisition().m_bCloseRequest == 1; },
                 [&] { analyser.setRefused(sim::op::SET_MODE, false); }},
                {"some time on the second page", [s] { return s->Acquisition().m_bCloseRequest == 1; },
                 [s] { s->SetActivePage(0); }},
                {"data again", [s] { return StatusText(s->OverviewExtPage().Grid(), 1) == "    Green   "; },
                 [s]
                 {
                     EXPECT_TRUE(s->isVisible());
                     EXPECT_EQ(s->Acquisition().m_bCloseRequest, 0);
                     Button(s, pf::IDCANCEL)->click();
                 }},
            };
        }));
    EXPECT_EQ(nResult, pf::IDCANCEL);
}

TEST_F(StatisticsSheetWindow, TheOfflineWindowShowsALoadedFileWithoutTheAnalyser)
{
    // Statistics of a run, saved to a file.
    f->m_nDataexchange = f->m_nDataexchangeOnce = 0x0Eu;
    f->m_nDatapresent = f->m_nDatapresentOnce = 0x1Eu | uint64_t{1} << 40;
    f->m_anDifFlagExt[2] = 2;
    f->m_anDifFlagExt[3] = 1;
    f->m_anOldMReq[1] = 5000;
    // What the pages showed: the current lists and the held levels.
    f->m_nDataexchangeDisp = 0x0Eu;
    f->m_nDatapresentDisp = f->m_nDatapresent;
    f->m_nDatapresentHeldDisp = 0x0Eu;
    f->m_anDifFlag[2] = f->m_anDifFlagDisp[2] = 2;
    f->m_anDifFlag[3] = f->m_anDifFlagDisp[3] = 1;
    const std::string strPath = (m_dir.path() + "/line 7.stx").toStdString();
    ASSERT_TRUE(f->SaveStatisticsFile(strPath));
    f->ClearStatistics();
    analyser.clearLog();

    std::string strTitle;
    EXPECT_SHEET(RunSheet(
        [&] { f->LoadStatisticsFile(strPath); },
        [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
        {
            const SOverviewGrid& g0 = s->OverviewExtPage().Grid();
            return {
                {"the file's levels", [&] { return StatusText(g0, 2) == "     Error    "; },
                 [&, s]
                 {
                     strTitle = s->windowTitle().toStdString();
                     EXPECT_EQ(StatusText(g0, 1), "    Green   ");
                     EXPECT_EQ(StatusText(g0, 3), "  Warning ");
                     EXPECT_EQ(StatusText(g0, 4), "  Inactive  ");
                     EXPECT_EQ(StatusText(g0, 40), "  Inactive  ");
                     EXPECT_FALSE(g0.pClear->isEnabled());
                     EXPECT_FALSE(Button(s, pf::IDOK)->isVisible());
                     EXPECT_EQ(s->GetTabControl()->tabText(1).toStdString(), "Overview   Hold Time: ");
                     Shot(s, "statistics_offline");
                     s->SetActivePage(1);
                 }},
                {"the second page",
                 [s] { return StatusText(s->OverviewPage().Grid(), 2) == "     Error    "; },
                 [s]
                 {
                     const SOverviewGrid& g1 = s->OverviewPage().Grid();
                     EXPECT_EQ(StatusText(g1, 1), "    Green   ");
                     EXPECT_EQ(StatusText(g1, 3), "  Warning ");
                     EXPECT_EQ(StatusText(g1, 4), "") << "never held";
                     EXPECT_FALSE(g1.pClear->isEnabled());
                     Shot(s, "statistics_offline_hold_time");
                     Button(s, pf::IDCANCEL)->click();
                 }},
            };
        }));
    EXPECT_EQ(strTitle, "Offline Statistics  - " + f->m_strStatisticsFile);
    EXPECT_EQ(analyser.requestCount(), 0u) << "no word to the analyser";
    EXPECT_EQ(f->m_anOldMReq[1], 5000u);
    EXPECT_EQ(f->m_pStatisticsSheet, nullptr);
}
TEST_F(StatisticsSheetWindow, TheLiveStatisticsGoOnAfterAStatisticsFileWasShown)
{
    // The calendar is the test's, and the acquisition's waits pass at once.
    int32_t nNow = 1'800'000'000;
    f->m_StatisticsClock.fnTimeNow = [&] { return nNow; };
    f->m_StatisticsClock.fnSleep = [](uint32_t) {};
    // A file of other statistics; no statistics window has ended with OK yet.
    const std::string strFile = (m_dir.path() + "/other line.stx").toStdString();
    ASSERT_TRUE(SaveOldStatisticsFile(*f, strFile));
    f->ClearStatistics();
    ZeroRecord(f->m_StatisticRecord);
    f->m_TestProtocol.m_bStatisticsSaved = 1;
    StartBus("2.20");

    struct Case
    {
        const char* what;
        bool bClear;      // Clear, then count on
        unsigned nButton; // how the first window ends
    } cases[] = {
        {"Cancel", false, pf::IDCANCEL},
        {"OK", false, pf::IDOK},
        {"Clear, then Cancel", true, pf::IDCANCEL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        uint64_t nCounted = 0;
        EXPECT_SHEET(RunSheet([&] { f->DispatchCommand(ID_ONLINE_STATISTICS); },
                              [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
                              {
                                  return {
                                      {"ticking", [] { return true; }, [s] { TickFast(s); }},
                                      {"counting",
                                       [&] { return f->m_anOldMReq[1] > 0 && f->m_bOfflineStatistics == 0; },
                                       [&, s]
                                       {
                                           nNow += 100;
                                           if (c.bClear)
                                               s->OverviewExtPage().Grid().pClear->click();
                                           nCounted = f->m_anOldMReq[1];
                                       }},
                                      // A second cycle: the pages have taken the first.
                                      {"counting on", [&] { return f->m_anOldMReq[1] > nCounted; },
                                       [&, s]
                                       {
                                           nNow += 50;
                                           Button(s, c.nButton)->click();
                                       }},
                                  };
                              }));
        const uint64_t nCount = f->m_anOldMReq[1];
        const uint64_t nAnswers = f->m_anGoodAnswers[1];
        const int32_t nStart = f->m_nStartTime;
        const int32_t nMeasured = f->m_nMeasuringTime;
        ASSERT_GT(nCount, 0u);
        EXPECT_EQ(nMeasured, c.bClear ? 50 : nNow - nStart);
        if (c.bClear)
        {
            EXPECT_EQ(nStart, nNow - 50) << "measured from the Clear";
        }

        // File > Testprotocol open: the file's statistics in the offline window.
        pf::FileDialogScript::Begin({strFile});
        if (c.nButton == pf::IDOK)
            pf::MessageBoxScript::Push(pf::IDNO); // the statistics taken by OK are not saved
        EXPECT_SHEET(RunSheet([&] { f->DispatchCommand(ID_TESTPROTOCOL_OPEN_CMD); },
                              [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
                              {
                                  return {{"the file's statistics", [s] { return s->IsOffline(); },
                                           [&, s]
                                           {
                                               EXPECT_EQ(f->m_anOldMReq[1], 7u);
                                               Button(s, pf::IDCANCEL)->click();
                                           }}};
                              }));
        pf::FileDialogScript::End();
        EXPECT_EQ(f->m_bOfflineStatistics, 1u);

        // Online again: the first cycle brings the kept statistics back, and
        // they count on.
        std::string strShownTime;
        EXPECT_SHEET(
            RunSheet([&] { f->DispatchCommand(ID_ONLINE_STATISTICS); },
                     [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
                     {
                         return {
                             {"ticking", [] { return true; }, [s] { TickFast(s); }},
                             {"the kept statistics back",
                              [&] { return f->m_bOfflineStatistics == 0 && f->m_anOldMReq[1] > nCount; },
                              [&, s]
                              {
                                  EXPECT_GT(f->m_anGoodAnswers[1], nAnswers);
                                  EXPECT_EQ(f->m_nStartTime, nStart);
                                  nNow += 30;
                                  s->SetActivePage(3);
                              }},
                             {"the measuring time on the advanced page",
                              [&, s] { return CellText(s->AdvPage().TimeField()) == MeasuredSpan(nMeasured + 30); },
                              [&, s]
                              {
                                  strShownTime = CellText(s->AdvPage().TimeField());
                                  if (!c.bClear && c.nButton == pf::IDCANCEL)
                                      Shot(s, "statistics_online_after_file");
                                  Button(s, pf::IDCANCEL)->click();
                              }},
                         };
                     }));
        EXPECT_FALSE(strShownTime.empty());
        EXPECT_EQ(f->m_nMeasuringTime, nMeasured + 30) << "the measuring time goes on";
        EXPECT_EQ(f->FormatMeasuringTime(false), strShownTime);
    }
}

TEST_F(StatisticsSheetWindow, TheOnlineRunAfterAStatisticsFileMeasuresFromItsOwnStart)
{
    int32_t nNow = 1'800'000'000;
    f->m_StatisticsClock.fnTimeNow = [&] { return nNow; };
    f->m_StatisticsClock.fnSleep = [](uint32_t) {};
    // A file measured long ago, and the line the program measures now.
    const std::string strFile = (m_dir.path() + "/old line.stx").toStdString();
    ASSERT_TRUE(SaveOldStatisticsFile(*f, strFile));
    f->m_TestProtocol.m_bStatisticsSaved = 1;
    StartBus("2.20");

    struct Case
    {
        const char* what;
        bool bClosedEarly; // a window closed before its first refresh came first
    } cases[] = {
        {"a fresh program", false},
        {"after a window closed before its first refresh", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Nothing measured yet, and the analyser out of its statistics mode.
        f->ClearStatistics();
        ZeroRecord(f->m_StatisticRecord);
        analyser.withModel([](sim::Model& m) { m.statisticsRunning = false; });
        int32_t nRunStart = 0; // the start the run is measured from
        if (c.bClosedEarly)
        {
            EXPECT_SHEET(RunSheet([&] { f->DispatchCommand(ID_ONLINE_STATISTICS); },
                                  [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
                                  {
                                      return {{"the start stamped", [&] { return f->m_nStartTime != 0; },
                                               [&, s]
                                               {
                                                   EXPECT_EQ(f->m_nRunStartTime, 0) << "refreshed already";
                                                   Button(s, pf::IDCANCEL)->click();
                                               }}};
                                  }));
            nRunStart = f->m_nStartTime;
            EXPECT_EQ(nRunStart, nNow);
            nNow += 1000;
        }

        pf::FileDialogScript::Begin({strFile});
        EXPECT_SHEET(RunSheet([&] { f->DispatchCommand(ID_TESTPROTOCOL_OPEN_CMD); },
                              [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
                              {
                                  return {{"the file's statistics", [s] { return s->IsOffline(); },
                                           [s] { Button(s, pf::IDCANCEL)->click(); }}};
                              }));
        pf::FileDialogScript::End();
        ASSERT_EQ(f->m_bOfflineStatistics, 1u);
        ASSERT_EQ(f->m_nStartTime, 1000) << "the file's start in the live statistics";

        nNow += 500;
        if (!c.bClosedEarly)
            nRunStart = nNow; // the status answer of the online run
        std::string strShownTime;
        EXPECT_SHEET(RunSheet(
            [&] { f->DispatchCommand(ID_ONLINE_STATISTICS); },
            [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
            {
                return {
                    {"ticking", [] { return true; }, [s] { TickFast(s); }},
                    {"the live statistics back",
                     [&] { return f->m_bOfflineStatistics == 0 && f->m_anOldMReq[1] > 0; },
                     [&, s]
                     {
                         EXPECT_NE(f->m_nStartTime, 1000) << "not the file's start";
                         if (!c.bClosedEarly)
                         {
                             EXPECT_EQ(f->m_nStartTime, nRunStart);
                         }
                         nNow += 30;
                         s->SetActivePage(3);
                     }},
                    {"the measuring time on the advanced page",
                     [&, s] { return CellText(s->AdvPage().TimeField()) == MeasuredSpan(nNow - nRunStart); },
                     [&, s]
                     {
                         strShownTime = CellText(s->AdvPage().TimeField());
                         if (!c.bClosedEarly)
                             Shot(s, "statistics_online_after_file_fresh");
                         Button(s, pf::IDCANCEL)->click();
                     }},
                };
            }));
        EXPECT_FALSE(strShownTime.empty());
        EXPECT_EQ(f->m_nMeasuringTime, nNow - nRunStart);
        EXPECT_EQ(f->FormatMeasuringTime(false), strShownTime);
    }
}

TEST_F(StatisticsSheetWindow, ConfigurationAndAdvancedPagesOnARunningBus)
{
    StartBus("2.20");
    SkipTheAnalyserWaits();
    std::string strHeldCount;
    int32_t nStopTime = 0, nHeldTime = 0;
    EXPECT_SHEET(RunSheet(
        [&] { f->DispatchCommand(ID_ONLINE_STATISTICS); },
        [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
        {
            CStatConf& conf = s->ConfPage();
            CStatAdvPage& adv = s->AdvPage();
            return {
                {"counting with the configuration page never shown",
                 [&] { return f->m_anOldMReq[1] > 0 && f->m_astrSlaveConfig[57] == "7A7F"; },
                 [&, s]
                 {
                     EXPECT_FALSE(conf.IsCreated());
                     // The record has every slave's texts, the B slaves' too.
                     EXPECT_EQ(f->m_astrSlaveConfig[1], "71FF");
                     EXPECT_EQ(f->m_astrSlaveConfig[44], "7A7F") << "the B slave of the pair";
                     EXPECT_EQ(f->m_astrSlaveConfig[30], "No Slave");
                     EXPECT_EQ(f->m_astrSlaveAdv[30], "No Slave");
                     EXPECT_FALSE(f->m_astrSlaveAdv[1].empty());
                     EXPECT_EQ(s->GetPageIndex(&conf), 2);
                     EXPECT_EQ(s->GetPageIndex(&adv), 3);
                     s->SetActivePage(&conf);
                 }},
                {"the codes", [&] { return Codes(conf, 1) == "71FF" && Codes(conf, 57) == "7A7F"; },
                 [&, s]
                 {
                     EXPECT_EQ(s->GetTabControl()->tabText(2).toStdString(), "Configuration");
                     EXPECT_EQ(Codes(conf, 12), "7AFF") << "the A slave of the pair";
                     EXPECT_EQ(Codes(conf, 44), "7A7F");
                     EXPECT_EQ(Codes(conf, 30), "");
                     EXPECT_EQ(CellText(conf.AddressLabel(0)), "0:");
                     EXPECT_EQ(CellText(conf.AddressLabel(32)), "");
                     EXPECT_EQ(CellText(conf.AddressLabel(33)), "1:");
                     EXPECT_EQ(pf::ControlText(conf.ClearButton()), "&Clear All");
                     EXPECT_TRUE(conf.ClearButton()->isEnabled());
                     Shot(s, "statistics_configuration");
                     s->SetActivePage(&adv);
                 }},
                {"the counts",
                 [&]
                 {
                     return !CellText(adv.CountField(1)).empty() && CellText(adv.MissingField(3)) != "0" &&
                            CellText(adv.CycleField()).ends_with(" ms") &&
                            CellText(adv.TimeField()) != "no Value";
                 },
                 [&, s]
                 {
                     EXPECT_EQ(s->GetTabControl()->tabText(3).toStdString(), "Advanced Statistics");
                     EXPECT_EQ(CellText(adv.CountField(30)), "");
                     EXPECT_FALSE(CellText(adv.CountField(57)).empty());
                     EXPECT_EQ(CellText(adv.UasiField()), "29.5 V");
                     EXPECT_EQ(CellText(adv.NumberLabel(40)), "8:");
                     EXPECT_EQ(pf::ControlText(adv.HoldButton()), "H&old");
                     EXPECT_EQ(pf::ControlText(adv.ClearButton()), "&Clear All");
                     Shot(s, "statistics_advanced");
                     adv.HoldButton()->click();
                     EXPECT_EQ(f->m_bStatisticsHold, 1);
                     EXPECT_EQ(pf::ControlText(adv.HoldButton()), "G&o");
                     nStopTime = f->m_nStopTime;
                     nHeldTime = f->m_nMeasuringTime;
                     strHeldCount = CellText(adv.CountField(1));
                     EXPECT_EQ(strHeldCount, std::to_string(f->m_anOldMReqDisp[1]));
                 }},
                {"counting on behind the hold",
                 [&, s] {
                     return f->m_anOldMReq[1] > f->m_anOldMReqDisp[1] + 100 &&
                            s->Timer().m_nHoldIconState == 1;
                 },
                 [&, s]
                 {
                     EXPECT_EQ(CellText(adv.CountField(1)), strHeldCount);
                     EXPECT_EQ(f->m_nMeasuringTime, nHeldTime);
                     Shot(s, "statistics_advanced_hold");
                     adv.HoldButton()->click();
                     EXPECT_EQ(f->m_bStatisticsHold, 0);
                     EXPECT_EQ(f->m_nStopTime, nStopTime) << "the stop time of the first press";
                     EXPECT_EQ(pf::ControlText(adv.HoldButton()), "H&old");
                 }},
                {"running again", [&] { return CellText(adv.CountField(1)) != strHeldCount; },
                 [&, s]
                 {
                     adv.ClearButton()->click();
                     EXPECT_EQ(f->m_anOldMReq[1], 0u);
                     EXPECT_EQ(f->m_astrSlaveConfig[1], "") << "cleared until the next cycle";
                     // Leaving the page stops its timer, not the window's of the same id.
                     s->SetActivePage(&conf);
                 }},
                {"counting again after the Clear",
                 [&] {
                     return f->m_anOldMReq[1] > 0 && f->m_astrSlaveConfig[1] == "71FF" &&
                            Codes(conf, 1) == "71FF";
                 },
                 [&, s]
                 {
                     EXPECT_FALSE(adv.TimerRunning());
                     conf.ClearButton()->click();
                     EXPECT_EQ(f->m_anOldMReq[1], 0u);
                     EXPECT_EQ(f->m_nMeasuringTime, 0);
                 }},
                {"the codes back after the page's own Clear", [&] { return Codes(conf, 1) == "71FF"; },
                 [s] { Button(s, pf::IDCANCEL)->click(); }},
            };
        }, true));
    EXPECT_EQ(f->m_bStatisticsHold, 0);
}

TEST_F(StatisticsSheetWindow, TheOfflineWindowShowsTheStoredCodesWithClearDisabled)
{
    f->m_nDataexchange = f->m_nDataexchangeOnce = 0x06u;
    f->m_nDatapresent = f->m_nDatapresentOnce = 0x06u | uint64_t{1} << 40;
    f->m_nDataexchangeDisp = 0x06u;
    f->m_nDatapresentDisp = f->m_nDatapresent;
    f->m_astrSlaveConfig[1] = "7F3-";
    f->m_astrSlaveConfig[2] = "B0FE";
    f->m_astrSlaveConfig[40] = "7A7E";
    f->m_anOldMReq[1] = 5000;
    f->m_anError[1] = 17;
    f->m_anOldMReq[2] = 4000;
    const std::string strPath = (m_dir.path() + "/line 8.stx").toStdString();
    ASSERT_TRUE(f->SaveStatisticsFile(strPath));
    f->ClearStatistics();
    analyser.clearLog();

    EXPECT_SHEET(
        RunSheet([&] { f->LoadStatisticsFile(strPath); },
                 [&](CStatisticsSheet* s) -> std::vector<SheetScript::Step>
                 {
                     return {
                         {"the window", [] { return true; }, [s] { s->SetActivePage(&s->ConfPage()); }},
                         {"the stored codes", [s] { return Codes(s->ConfPage(), 1) == "7F3-"; },
                          [s]
                          {
                              CStatConf& conf = s->ConfPage();
                              EXPECT_EQ(Codes(conf, 2), "B0FE");
                              EXPECT_EQ(Codes(conf, 40), "7A7E");
                              EXPECT_EQ(Codes(conf, 3), "");
                              EXPECT_FALSE(conf.ClearButton()->isEnabled());
                              Shot(s, "statistics_offline_configuration");
                              s->SetActivePage(&s->AdvPage());
                          }},
                         {"the stored counts", [s] { return CellText(s->AdvPage().CountField(1)) == "5000"; },
                          [s]
                          {
                              CStatAdvPage& adv = s->AdvPage();
                              EXPECT_EQ(CellText(adv.MissingField(1)), "17");
                              EXPECT_EQ(CellText(adv.CountField(2)), "4000");
                              EXPECT_FALSE(adv.ClearButton()->isEnabled());
                              EXPECT_FALSE(adv.HoldButton()->isEnabled());
                              Shot(s, "statistics_offline_advanced");
                              Button(s, pf::IDCANCEL)->click();
                          }},
                     };
                 }));
    EXPECT_EQ(analyser.requestCount(), 0u) << "no word to the analyser";
}
} // namespace
