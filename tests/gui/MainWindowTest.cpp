#include "app/AboutDlg.h"
#include "app/CommandWindows.h"
#include "app/Connect.h"
#include "app/ErrorMsgDlg.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "app/OptHardwareDlg.h"
#include "app/StatusBarModel.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "common/ProgramTest.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "platform/FileDialog.h"
#include "platform/Profile.h"
#include "protocol/ProtocolHost.h"
#include "sim/AnalyserSim.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
constexpr const char* kMissingPort = "/dev/korvane-no-such-port";

// A stand-in for a sheet that runs: only its address is used.
int g_nSheetStandIn = 0;
CStatisticsSheet* RunningSheet()
{
    return reinterpret_cast<CStatisticsSheet*>(&g_nSheetStandIn);
}

class MainWindow : public ProgramTest
{
  protected:
    // COM1 leads to the simulator; the commands' windows are stand-ins that
    // each test registers as it needs them.
    void SetUp() override { PrepareProgram({analyser.path(), false}); }

    // A window wide enough for the status bar's run times and dT.
    static void MakeWide(CMainFrame* f)
    {
        f->showNormal();
        f->resize(1600, 700);
        QApplication::processEvents();
    }

    static std::vector<std::string> AskedTexts()
    {
        std::vector<std::string> texts;
        for (const auto& r : pf::MessageBoxScript::Asked())
            texts.push_back(r.text);
        return texts;
    }

    // Every command window as a stand-in that counts its runs.
    void RegisterStandIns()
    {
        SCommandWindows& w = CommandWindows();
        w.RunStatisticsSheet = [this](CMainFrameData&, QWidget*, const SStatisticsSheetRun& run)
        {
            m_runs.push_back(run);
            return m_nSheetResult;
        };
        w.RunIoDataSheet = [this](CMainFrameData&, QWidget*) { ++m_nOtherRuns; };
        w.RunTraceDialog = [this](CMainFrameData&, QWidget*) { ++m_nOtherRuns; };
        w.RunTestAssistant = [this](CMainFrameData&, QWidget*, uint32_t& h, uint32_t& m)
        {
            h = 0;
            m = 1;
            ++m_nOtherRuns;
            return true;
        };
        w.RunTraceTriggerSheet = w.RunTraceViewFilterSheet = w.RunTriggerOutputSheet =
            w.RunTraceRecFilterSheet =
                w.RunTriggerPointDialog = [this](CMainFrameData&, QWidget*) { ++m_nOtherRuns; };
        w.bProtocolView = true;
    }

    static void Click(QWidget* dlg, unsigned nId)
    {
        auto* b = qobject_cast<QAbstractButton*>(static_cast<pf::Dialog*>(dlg)->GetDlgItem(nId));
        ASSERT_NE(b, nullptr) << nId;
        b->click();
    }

    sim::AnalyserSim analyser;
    std::vector<SStatisticsSheetRun> m_runs;
    int m_nSheetResult = 0;
    int m_nOtherRuns = 0;
};
} // namespace

TEST_F(MainWindow, ClosingAsksAboutStatisticsThenTheTraceAndCancelKeepsTheProgramRunning)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    f->m_TestProtocol.m_bStatisticsSaved = 0;
    f->m_bTraceUnsaved = 1;

    pf::MessageBoxScript::Begin({pf::IDNO, pf::IDCANCEL});
    f->close();
    EXPECT_EQ(AskedTexts(),
              (std::vector<std::string>{"The data on statistics are not saved yet. Do you want to save?",
                                        "The data on trace are not saved yet. Do you want to save?"}));
    for (const auto& r : pf::MessageBoxScript::Asked())
        EXPECT_EQ(r.buttons, pf::MbButtons::YesNoCancel);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->m_TestProtocol.m_bStatisticsSaved, 1u);
    EXPECT_EQ(f->m_bTraceUnsaved, 1);

    // Now only the trace is asked about; No closes the program.
    pf::MessageBoxScript::Begin({pf::IDNO});
    f->close();
    EXPECT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
    EXPECT_FALSE(f->isVisible());
    // The settings were written on the way out.
    EXPECT_TRUE(QFile::exists(m_dir.path() + "/tolvek.ini"));
}

TEST_F(MainWindow, YesWithASaveThatWroteNothingStopsTheCloseAndKeepsTheDataUnsaved)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    const std::string folder = m_dir.path().toStdString();
    using Answer = std::optional<std::string>;
    struct Case
    {
        std::deque<Answer> files; // the save dialogs' answers, in order
        std::deque<int> boxes;    // the questions' and any error box's answers
        size_t nAsked;
        uint32_t bStatisticsSaved;
        uint8_t bTraceUnsaved;
        bool bClosed;
    } cases[] = {
        {{std::nullopt}, {pf::IDYES}, 1, 0, 1, false}, // the dialog was cancelled
        {{Answer("/nonexistent/folder/data.stx")}, {pf::IDYES, pf::IDOK}, 2, 0, 1, false},      // not written
        {{Answer(folder + "/data.stx"), std::nullopt}, {pf::IDYES, pf::IDYES}, 2, 1, 1, false}, // the trace
                                                                                                // not
        {{Answer(folder + "/data.stx"), Answer(folder + "/rec.trc")}, {pf::IDYES, pf::IDYES}, 2, 1, 0, true},
    };
    for (const auto& c : cases)
    {
        f->m_TestProtocol.m_bStatisticsSaved = 0;
        f->m_bTraceUnsaved = 1;
        pf::FileDialogScript::Begin(c.files);
        pf::MessageBoxScript::Begin(c.boxes);
        f->close();
        pf::FileDialogScript::End();
        EXPECT_EQ(pf::MessageBoxScript::Asked().size(), c.nAsked) << c.nAsked;
        EXPECT_EQ(f->m_TestProtocol.m_bStatisticsSaved, c.bStatisticsSaved);
        EXPECT_EQ(f->m_bTraceUnsaved, c.bTraceUnsaved);
        EXPECT_EQ(f->isVisible(), !c.bClosed);
    }
    EXPECT_TRUE(QFile::exists(m_dir.path() + "/data.stx"));
    EXPECT_TRUE(QFile::exists(m_dir.path() + "/rec.trc"));
}

TEST_F(MainWindow, CommandsWithoutTheirWindowsStayDisabled)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    f->m_bOfflineStatistics = 1;
    const unsigned waiting[] = {22780, 32793, 32797, 22772, 32798, 22775, 22776, 22777, 22778, 22781, 22785};
    f->UpdateAllActions();
    for (unsigned nId : waiting)
    {
        ASSERT_NE(f->CommandAction(nId), nullptr) << nId;
        EXPECT_FALSE(f->CommandAction(nId)->isEnabled()) << nId;
    }
    EXPECT_TRUE(f->CommandAction(22779)->isEnabled()); // Options > Korvane Hardware
    EXPECT_TRUE(f->CommandAction(22774)->isEnabled()); // Options > Statistics

    RegisterStandIns();
    f->UpdateAllActions();
    for (unsigned nId : waiting)
        EXPECT_TRUE(f->CommandAction(nId)->isEnabled()) << nId;
    // The safety monitor is offered by the trace list only.
    pf::CmdUI safety(ID_MEASURE_SAFETY_MONITOR);
    EXPECT_TRUE(f->UpdateCommand(safety));
    EXPECT_FALSE(safety.m_bEnabled);
    // Offline statistics only with loaded statistics and no sheet running.
    f->m_bOfflineStatistics = 0;
    f->UpdateAllActions();
    EXPECT_FALSE(f->CommandAction(32793)->isEnabled());
    f->m_bOfflineStatistics = 1;
    f->m_pStatisticsSheet = RunningSheet();
    f->UpdateAllActions();
    EXPECT_FALSE(f->CommandAction(32793)->isEnabled());
    f->m_pStatisticsSheet = nullptr;
}

TEST_F(MainWindow, MeasurementCommandsRefuseWithTheErrorBoxWhileNotConnected)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    RegisterStandIns();
    f->m_bConnected = 0;
    for (unsigned nId : {22772u, 32797u, 22780u})
    {
        std::string strText;
        std::string strTitle;
        ModalDriver driver({[&](QWidget* w)
                            {
                                auto* dlg = dynamic_cast<CErrorMsgDlg*>(w);
                                ASSERT_NE(dlg, nullptr);
                                strText = dlg->GetDlgItemText(IDC_MESSAGE_TEXT);
                                strTitle = w->windowTitle().toStdString();
                                Click(w, 1);
                            }});
        f->DispatchCommand(nId);
        EXPECT_EQ(driver.Handled(), 1) << nId;
        EXPECT_EQ(strText, "Unable to open this COM Port") << nId;
        EXPECT_EQ(strTitle, "Korvane") << nId;
    }
    EXPECT_TRUE(m_runs.empty());
    EXPECT_EQ(m_nOtherRuns, 0);
    // Nothing was sent to the analyser: the firmware check needs a connection.
    EXPECT_EQ(analyser.requestCount(), 0u);
}

TEST_F(MainWindow, OnlineStatisticsWhileASheetRunsReturnsSilently)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    RegisterStandIns();
    f->m_bConnected = 1;
    f->m_pStatisticsSheet = RunningSheet();
    ModalDriver driver({[](QWidget* w) { static_cast<QDialog*>(w)->reject(); }});
    f->DispatchCommand(22780);
    QApplication::processEvents();
    EXPECT_EQ(driver.Handled(), 0);
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
    EXPECT_TRUE(m_runs.empty());
    EXPECT_EQ(f->OpenStatisticsSheet(), 3);
    f->m_pStatisticsSheet = nullptr;
}

TEST_F(MainWindow, OnlineStatisticsEndedWithOkTakesTheRecordIntoTheTestProtocol)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    RegisterStandIns();
    f->m_bConnected = 1;
    m_nSheetResult = pf::IDOK;
    f->m_nDataexchange = 0x6;
    f->DispatchCommand(22780);
    ASSERT_EQ(m_runs.size(), 1u);
    EXPECT_FALSE(m_runs[0].bOffline);
    EXPECT_FALSE(m_runs[0].bTimedRun);
    EXPECT_EQ(f->m_TestProtocol.m_bStatisticsSaved, 0u);
    EXPECT_EQ(f->m_StatisticRecord.Dataexchange, 0x6u);
    EXPECT_EQ(f->m_TestProtocol.m_Record.Dataexchange, 0x6u);
    // The firmware check read the identity: "2.20" is the full level.
    EXPECT_EQ(f->m_nFirmwareLevel, 2);
    EXPECT_EQ(f->m_pStatisticsSheet, nullptr);
}

TEST_F(MainWindow, OfflineStatisticsRunWithInfiniteHoldAndTheStoredFirmwareLevel)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    RegisterStandIns();
    f->m_bOfflineStatistics = 1;
    f->m_nHoldTime = 2;
    f->m_nFirmwareLevel = 1;
    std::snprintf(f->m_StatisticRecord.HardwareVersion, sizeof f->m_StatisticRecord.HardwareVersion,
                  "1.05 7");
    uint32_t nHoldDuringRun = 0;
    int nLevelDuringRun = -1;
    CommandWindows().RunStatisticsSheet = [&](CMainFrameData& data, QWidget*, const SStatisticsSheetRun& run)
    {
        auto& frame = static_cast<CMainFrame&>(data);
        EXPECT_TRUE(run.bOffline);
        nHoldDuringRun = frame.m_nHoldTime;
        nLevelDuringRun = frame.m_nFirmwareLevel;
        return 2;
    };
    f->DispatchCommand(32793);
    EXPECT_EQ(nHoldDuringRun, 0xFFFFFFFFu);
    EXPECT_EQ(nLevelDuringRun, 0);
    EXPECT_EQ(f->m_nHoldTime, 2u);
    EXPECT_EQ(f->m_nFirmwareLevel, 1);
    EXPECT_EQ(analyser.requestCount(), 0u);
}

TEST_F(MainWindow, ATimedRunThatRanOutOpensTheTestProtocolAndShowsItsTimesOnTheStatusBar)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    RegisterStandIns();
    f->m_bConnected = 1;
    f->m_bStatisticsHold = 1;
    f->m_TestProtocol.m_strLabelStart = "Start of measuring";
    f->m_TestProtocol.m_strLabelMeasuringTime = "Measuring Time";
    f->m_TestProtocol.m_strLabelStop = "Stop of measuring";
    MakeWide(f);
    std::vector<SBarText> drawn;
    CommandWindows().RunStatisticsSheet = [&](CMainFrameData& data, QWidget*, const SStatisticsSheetRun& run)
    {
        auto& frame = static_cast<CMainFrame&>(data);
        m_runs.push_back(run);
        frame.m_pStatisticsSheet = RunningSheet();
        frame.m_nStartTime = 1089886830;
        frame.m_nMeasuringTime = 5;
        frame.UpdateStatusBar(1);
        drawn = frame.m_wndStatusBar.DrawnTexts();
        frame.m_pStatisticsSheet = nullptr;
        return 4; // the time ran out
    };
    f->DispatchCommand(32798);
    ASSERT_EQ(m_runs.size(), 1u);
    EXPECT_TRUE(m_runs[0].bTimedRun);
    EXPECT_EQ(m_runs[0].nRunSeconds, 60u);
    EXPECT_EQ(f->m_nTestHours, 0u);
    EXPECT_EQ(f->m_nTestMinutes, 1u);
    EXPECT_EQ(f->m_bStatisticsHold, 0);
    EXPECT_EQ(f->m_TestProtocol.m_bStatisticsSaved, 0u);
    EXPECT_NE(f->m_pProtocolFrame, nullptr);
    // The bar is wide enough: the run's three texts.
    bool bStart = false, bTime = false, bStop = false;
    for (const auto& t : drawn)
    {
        bStart = bStart || t.text.rfind("Start of measuring: ", 0) == 0;
        bTime = bTime || t.text == "Measuring Time:   0000:00:05   ";
        bStop = bStop || t.text.rfind("Stop of measuring: ", 0) == 0;
    }
    EXPECT_TRUE(bStart && bTime && bStop) << drawn.size();
}

TEST_F(MainWindow, TheTestAssistantOffersUnsavedStatisticsBeforeItsRunAndCancelRunsNothing)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    RegisterStandIns();
    f->m_bConnected = 1;
    f->m_TestProtocol.m_bStatisticsSaved = 0;
    f->m_nDatapresentOnce = 0x6;
    pf::MessageBoxScript::Push(pf::IDCANCEL);
    f->DispatchCommand(32798);
    ASSERT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
    EXPECT_EQ(pf::MessageBoxScript::Asked()[0].text,
              "The data on statistics are not saved yet. Do you want to save?");
    EXPECT_TRUE(m_runs.empty()) << "no run after Cancel";
    EXPECT_EQ(f->m_nDatapresentOnce, 0x6u) << "nothing cleared";
    EXPECT_EQ(f->m_TestProtocol.m_bStatisticsSaved, 0u);
    EXPECT_EQ(f->m_pProtocolFrame, nullptr);
}

TEST_F(MainWindow, HardwareOptionsWithASilentAnalyserShowsNoAnalyser)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    f->m_bConnected = 1;
    analyser.injectFault(sim::Fault::Silence);
    QStringList ports;
    QStringList bauds;
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* dlg = dynamic_cast<COptHardwareDlg*>(w);
                            ASSERT_NE(dlg, nullptr);
                            EXPECT_EQ(w->windowTitle().toStdString(), "Options Korvane");
                            for (int i = 0; i < dlg->PortList()->count(); ++i)
                                ports << dlg->PortList()->itemText(i);
                            for (int i = 0; i < dlg->BaudList()->count(); ++i)
                                bauds << dlg->BaudList()->itemText(i);
                            EXPECT_EQ(dlg->PortList()->currentIndex(), 0);
                            Click(w, 1);
                        }});
    f->DispatchCommand(22779);
    EXPECT_EQ(ports, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
    EXPECT_EQ(bauds, QStringList{"115200"});
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{"No Analyser"});
    EXPECT_EQ(f->m_bConnected, 0u);
    EXPECT_EQ(f->m_nAnalyserState, AST_NO_ANSWER);
}

TEST_F(MainWindow, HardwareGetPropertiesReadsTheIdentityAndCancelRestoresThePort)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    SetPort(1, kMissingPort);
    SetPort(2, analyser.path());
    ASSERT_EQ(m_app->GetComPort(), 1u);
    std::string strName, strVersion, strDatecode, strFeatures;
    uint32_t nPortDuringRun = 0;
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* dlg = dynamic_cast<COptHardwareDlg*>(w);
                            ASSERT_NE(dlg, nullptr);
                            dlg->PortList()->setCurrentIndex(1); // COM2
                            Click(w, IDC_GET_PROPERTIES);
                            nPortDuringRun = m_app->GetComPort();
                            RepeatLater(
                                [dlg, &strName, &strVersion, &strDatecode, &strFeatures](bool)
                                {
                                    strName = dlg->GetDlgItemText(IDC_IDENT_NAME);
                                    if (strName.empty())
                                        return false;
                                    strVersion = dlg->GetDlgItemText(IDC_IDENT_VERSION);
                                    strDatecode = dlg->GetDlgItemText(IDC_IDENT_DATECODE);
                                    strFeatures = dlg->GetDlgItemText(IDC_IDENT_FEATURES);
                                    static_cast<QDialog*>(dlg)->reject();
                                    return true;
                                },
                                10000);
                        }});
    f->DispatchCommand(22779);
    EXPECT_EQ(nPortDuringRun, 2u);
    EXPECT_EQ(strName, "Korvane");
    EXPECT_EQ(strVersion, "2.20 1001");
    EXPECT_EQ(strDatecode, "2006/04/12");
    EXPECT_EQ(strFeatures, "SAFETY");
    // Cancel: the port from before; the identify then fails on it, which the
    // driver reports itself, and the program counts as not connected.
    EXPECT_EQ(m_app->GetComPort(), 1u);
    EXPECT_EQ(m_app->GetComPortIndex(), 0u);
    auto asked = pf::MessageBoxScript::Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "COM Port open");
    EXPECT_EQ(asked[0].text.rfind("Unable to open this COM Port\n\n", 0), 0u) << asked[0].text;
    EXPECT_NE(asked[0].text.find(": No such file or directory"), std::string::npos) << "the reason is given";
    EXPECT_TRUE(asked[0].topmost);
    EXPECT_EQ(f->m_bConnected, 0u);
    EXPECT_EQ(f->m_nAnalyserState, AST_LINK_ERROR);
}

TEST_F(MainWindow, HardwareOkKeepsTheChosenPortAndAPortIndexOutsideTheListSelectsTheFirst)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    f->SetComPortIndex(11);
    f->SetComPort(3);
    SetPort(1, analyser.path());
    int nShown = -1;
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* dlg = dynamic_cast<COptHardwareDlg*>(w);
                            ASSERT_NE(dlg, nullptr);
                            nShown = dlg->PortList()->currentIndex();
                            Click(w, 1);
                        }});
    f->DispatchCommand(22779);
    EXPECT_EQ(nShown, 0);
    EXPECT_EQ(m_app->GetComPort(), 1u);
    EXPECT_EQ(m_app->GetComPortIndex(), 0u);
    EXPECT_EQ(f->m_bConnected, 1u); // the analyser on COM1 answered
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

TEST_F(MainWindow, AboutShowsTheIdentityOnlyWhenConnected)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    for (bool bConnected : {false, true})
    {
        f->m_bConnected = bConnected;
        analyser.clearLog();
        std::string strName = "unset";
        std::string strTitle;
        ModalDriver driver({[&](QWidget* w)
                            {
                                auto* dlg = dynamic_cast<CAboutDlg*>(w);
                                ASSERT_NE(dlg, nullptr);
                                strTitle = w->windowTitle().toStdString();
                                RepeatLater(
                                    [dlg, &strName, bConnected](bool bLast)
                                    {
                                        strName = dlg->GetDlgItemText(IDC_IDENT_NAME);
                                        // Without an analyser: a few ticks go by and nothing shows.
                                        if ((bConnected && !strName.empty()) || (!bConnected && bLast))
                                        {
                                            static_cast<QDialog*>(dlg)->accept();
                                            return true;
                                        }
                                        return false;
                                    },
                                    bConnected ? 10000 : 700);
                            }});
        f->DispatchCommand(57664);
        EXPECT_EQ(strTitle, "About Korvane");
        if (bConnected)
            EXPECT_EQ(strName, "Korvane");
        else
        {
            EXPECT_EQ(strName, "");
            EXPECT_EQ(analyser.requestCount(), 0u);
        }
    }
}

TEST_F(MainWindow, StatusBarShowsThePortAndTheSpinnerMovesOnAnswers)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    MakeWide(f);
    SBarRect rcPane3 = f->m_wndStatusBar.PaneRect(3);
    ASSERT_GT(rcPane3.Width(), 0);
    ResetStatusBarForTests();
    f->UpdateStatusBar(1);
    const auto& drawn = f->m_wndStatusBar.DrawnTexts();
    bool bCom = false;
    for (const auto& t : drawn)
        bCom = bCom || (t == SBarText{rcPane3.left + 1, rcPane3.top + 1, "COM1"});
    EXPECT_TRUE(bCom);

    // The trace list with a selected row: dT left of pane 3.
    f->m_nActiveViews = 1;
    f->m_dDeltaTime = 1.5;
    for (int i = 0; i < 5; ++i)
        f->UpdateStatusBar(1);
    bool bDelta = false;
    for (const auto& t : f->m_wndStatusBar.DrawnTexts())
        bDelta = bDelta || t.text == "dT = 1.500 ms             ";
    EXPECT_TRUE(bDelta);

    SBarRect rcInfo = f->m_wndStatusBar.PaneRect(f->m_nInfoPane);
    f->UpdateStatusBar(3);
    bool bSpin = false;
    for (const auto& t : f->m_wndStatusBar.DrawnTexts())
        bSpin = bSpin || (t == SBarText{rcInfo.left + 1, rcInfo.top + 1, " | "});
    EXPECT_TRUE(bSpin);

    // A picture for the reviewer.
    SaveScreenshot(f, "main_window.png");
}

TEST_F(MainWindow, MessagesGoToTheStatusBarsTextControlLeavingRoomForThePanes)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    MakeWide(f);
    CMainStatusBar& bar = f->m_wndStatusBar;
    ASSERT_NE(bar.TextControl(), nullptr);
    bar.showMessage("Opens a trace file");
    EXPECT_EQ(bar.TextControl()->text().toStdString(), " Opens a trace file");
    EXPECT_TRUE(bar.currentMessage().isEmpty()); // the bar itself draws nothing over the panes
    EXPECT_EQ(bar.TextControl()->geometry().width(), bar.width() - 130);

    // A narrow bar has no room for it.
    f->resize(340, 300);
    QApplication::processEvents();
    ASSERT_LE(bar.width(), 350);
    EXPECT_EQ(bar.TextControl()->geometry().width(), 0);
    EXPECT_TRUE(bar.TextControl()->text().isEmpty());
}

// Fly-by help: a hovered menu item or toolbar button puts its command's
// prompt from the string table into the message pane; the idle text follows
// when the pointer has left it.
TEST_F(MainWindow, HoveredCommandsShowTheirPromptAndTheIdleTextOtherwise)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    MakeWide(f);
    CMainStatusBar& bar = f->m_wndStatusBar;
    EXPECT_EQ(bar.TextControl()->text().toStdString(), " Ready");

    QAction* pOpen = f->CommandAction(ID_TRACE_OPEN);
    ASSERT_NE(pOpen, nullptr);
    pOpen->showStatusText(f->menuBar()); // what a menu does for its hovered item
    EXPECT_EQ(bar.TextControl()->text().toStdString(), " Opens a trace file");
    QStatusTipEvent left{QString()};
    QApplication::sendEvent(f->menuBar(), &left);
    EXPECT_EQ(bar.TextControl()->text().toStdString(), " Ready");

    QWidget* pButton = nullptr;
    for (QAction* a : f->m_wndToolBar.actions())
        if (a->property("cmdId").toUInt() == ID_MEASURE_ONLINE_STATISTICS)
            pButton = f->m_wndToolBar.widgetForAction(a);
    ASSERT_NE(pButton, nullptr);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(pButton, &enter);
    EXPECT_EQ(bar.TextControl()->text().toStdString(), " Measures the statistics of the running network");
    EXPECT_TRUE(bar.currentMessage().isEmpty()) << "the bar itself draws nothing over the panes";
    SaveScreenshot(f, "main_window_fly_by_help.png");
}

// The analyser's line hangs up while the program runs: the status bar says
// so, the next exchange finds no analyser, and once it is back on the same
// device the next identify reconnects without a restart.
TEST_F(MainWindow, LostAnalyserIsSaidAndTheNextExchangeReconnects)
{
    const std::string strLink = m_dir.path().toStdString() + "/com1";
    ASSERT_EQ(symlink(analyser.path().c_str(), strLink.c_str()), 0);
    SetPort(1, strLink);
    analyser.withModel([](sim::Model& m) { m.statisticsRunning = true; });
    RegisterStandIns();
    CMainFrame* f = Start(true);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WaitUntil([this] { return !m_runs.empty(); }, 20000)) << "connected after start-up";
    EXPECT_EQ(f->m_nAnalyserState, AST_STATISTICS);

    // The analyser stops: its line closes and its link goes with it.
    analyser.hangUp();
    unlink(strLink.c_str());
    EXPECT_TRUE(f->ConnectAnalyser());
    EXPECT_EQ(f->m_nAnalyserState, AST_NO_ANSWER) << "as with a silent analyser";
    EXPECT_TRUE(AskedTexts().empty()) << "no port box for an analyser that went away";
    EXPECT_TRUE(WaitUntil([f] { return f->m_wndStatusBar.MessageText() == "No Analyser"; }, 3000));

    // It is started again on the same device.
    sim::AnalyserSim restarted;
    restarted.withModel([](sim::Model& m) { m.statisticsRunning = true; });
    ASSERT_EQ(symlink(restarted.path().c_str(), strLink.c_str()), 0);
    EXPECT_TRUE(f->ConnectAnalyser());
    EXPECT_EQ(f->m_nAnalyserState, AST_STATISTICS);
    EXPECT_GE(restarted.requestCount(), 1u);
    EXPECT_TRUE(WaitUntil([f] { return f->m_wndStatusBar.MessageText() == "Ready"; }, 3000));
    unlink(strLink.c_str());
}

TEST_F(MainWindow, StartUpConnectsAndOpensTheOnlineStatisticsWhileTheTimerGoesOn)
{
    analyser.withModel([](sim::Model& m) { m.statisticsRunning = true; });
    RegisterStandIns();
    bool bSearchShown = false;
    ModalDriver driver({[&](QWidget* w) { bSearchShown = dynamic_cast<CDeviceSearchDlg*>(w) != nullptr; }});
    bool bLevelsWhileOpen = false;
    CommandWindows().RunStatisticsSheet = [&](CMainFrameData& data, QWidget*, const SStatisticsSheetRun& run)
    {
        auto& frame = static_cast<CMainFrame&>(data);
        m_runs.push_back(run);
        // The main timer keeps deriving the error levels while the sheet shows.
        frame.m_nDataexchangeSeen = 1;
        bLevelsWhileOpen = WaitUntil([&frame] { return frame.m_anDifFlag[0] == 2; }, 3000);
        return 2;
    };
    CMainFrame* f = Start(true);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WaitUntil([this] { return !m_runs.empty(); }, 20000));
    EXPECT_TRUE(bSearchShown);
    EXPECT_TRUE(bLevelsWhileOpen);
    EXPECT_EQ(f->m_nAnalyserState, AST_STATISTICS);
    EXPECT_EQ(f->m_bConnected, 1u);
    // Once only.
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(m_runs.size(), 1u);
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

TEST_F(MainWindow, ATestProtocolWindowClosedByItsCloseBoxIsMadeAgainNextTime)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    m_app->ShowProtocolWindow();
    pf::MdiChildFrame* pFirst = f->m_pProtocolFrame;
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(f->MDIGetActive(), pFirst);

    // The close box, not the File menu's Close: the frame goes all the same.
    pFirst->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_EQ(f->m_pProtocolFrame, nullptr);
    EXPECT_TRUE(f->ChildFrames().empty());

    // Loading a protocol or statistics file shows the window again.
    m_app->ShowProtocolWindow();
    ASSERT_NE(f->m_pProtocolFrame, nullptr);
    EXPECT_EQ(f->ChildFrames().size(), 1u);
    EXPECT_EQ(f->MDIGetActive(), f->m_pProtocolFrame);
}

TEST_F(MainWindow, ASafetyMonitorClosedByItsCloseBoxLeavesOtherWindowsAlone)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    m_app->ShowSafetyMonitor();
    ASSERT_NE(f->m_pSafetyFrame, nullptr);
    f->m_pSafetyFrame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(f->m_pSafetyFrame, nullptr);

    // The test-protocol window is active now; closing "the safety monitor"
    // again (as a trace load does) must not take it down.
    m_app->ShowProtocolWindow();
    ASSERT_NE(f->m_pProtocolFrame, nullptr);
    m_app->CloseSafetyMonitor();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_NE(f->m_pProtocolFrame, nullptr);
    EXPECT_EQ(f->ChildFrames().size(), 1u);
}
