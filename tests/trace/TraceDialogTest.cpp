// The trace and trigger point dialogs as the user meets them: the program's
// main window, Measure > Trace and Options > Trigger Point, the real dialogs
// on the offscreen platform and the simulated analyser on the line. The
// dialogs' pictures go to the build output for review.
#include "app/CommandWindows.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "common/ProgramTest.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "platform/Profile.h"
#include "sim/AnalyserSim.h"
#include "trace/TraceRecorder.h"
#include "trace/ui/TraceDlg.h"
#include "trace/ui/TriggerPointDlg.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace
{
class TraceDialogs : public ProgramTest
{
  protected:
    void SetUp() override
    {
        ResetTraceRecorderForTests();
        // No automatic connect: the analyser counts as connected.
        StartProgram(analyser.path());
        ASSERT_FALSE(HasFatalFailure());
        f = m_pFrame;
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        ResetTraceRecorderForTests();
    }

    sim::AnalyserSim analyser;
    CMainFrame* f = nullptr;
};

TEST_F(TraceDialogs, MeasureTraceRecordsATraceAndOpensTheTraceWindow)
{
    // A line of real speed, so that each state lasts long enough to be seen.
    analyser.setLineSpeed(115200);
    analyser.withModel(
        [](sim::Model& m)
        {
            m.recording.pollsPerLevel = 4;
            m.recording.framesPerPoll = 500;
            m.recording.limit = 3000;
        });
    f->UpdateAllActions();
    ASSERT_TRUE(f->CommandAction(ID_MEASURE_TRACE)->isEnabled());
    ASSERT_TRUE(f->CommandAction(ID_OPTIONS_TRIGGER_POINT)->isEnabled());

    std::set<std::string> shots;
    std::vector<std::string> seen;
    bool bClicked = false;
    RepeatLater(
        [&](bool)
        {
            auto* dlg = dynamic_cast<CTraceDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return bClicked && !QApplication::activeModalWidget();
            // Ticked by hand beside its own timer: each state still shows
            // after a tick of its own, the waits between them are shorter.
            dlg->OnTimer(IDT_TRACE);
            if (QApplication::activeModalWidget() != dlg)
                return false;
            const std::string status = dlg->GetDlgItemText(IDC_TRACE_STATUS);
            if (seen.empty() || seen.back() != status)
                seen.push_back(status);
            if (!bClicked && status == "Connected" && dlg->GetDlgItemText(1) == "&Start Trace")
            {
                // The edits are taken when they lose the focus.
                auto* max = dlg->Item<QLineEdit>(IDC_MAX_FRAMES);
                auto* before = dlg->Item<QLineEdit>(IDC_FRAMES_BEFORE_TRIGGER);
                max->setText("300000");
                before->setText("abc");
                QFocusEvent out(QEvent::FocusOut);
                QApplication::sendEvent(max, &out);
                QApplication::sendEvent(before, &out);
                EXPECT_EQ(max->text(), "256000");
                EXPECT_EQ(before->text(), "1000");
                SaveScreenshot(dlg, "trace_dialog_connected.png");
                dlg->Item<QAbstractButton>(1)->click();
                bClicked = true;
            }
            const std::pair<const char*, const char*> wanted[] = {
                {"Waiting for Trigger 1", "trace_dialog_waiting.png"},
                {"Tracing", "trace_dialog_tracing.png"},
                {"Loading", "trace_dialog_loading.png"},
            };
            // Loading is shown once a few chunks have come.
            const bool bLoadingShown =
                status != "Loading" || (dlg->GetDlgItemText(IDC_TRACE_FRAMES_LABEL) == "Loaded Frames" &&
                                        std::atoi(dlg->GetDlgItemText(IDC_TRACE_FRAMES).c_str()) >= 1000);
            for (const auto& [text, file] : wanted)
            {
                if (status != text || !bLoadingShown || !shots.insert(file).second)
                    continue;
                SaveScreenshot(dlg, file);
                if (status == "Waiting for Trigger 1")
                {
                    EXPECT_EQ(dlg->GetDlgItemText(1), "&Stop Trace");
                    EXPECT_EQ(dlg->GetDlgItemText(IDC_TRACE_FRAMES_LABEL), "Traced Frames");
                    dlg->Item<QAbstractButton>(IDC_TRACE_TRIGGER_OPTIONS)->click();
                }
                if (status == "Loading")
                {
                    EXPECT_EQ(dlg->GetDlgItemText(1), "&Stop Loading");
                    EXPECT_GT(dlg->Item<QProgressBar>(IDC_TRACE_PROGRESS)->value(), 0);
                }
            }
            return false;
        },
        30000, 10);
    f->DispatchCommand(ID_MEASURE_TRACE);

    EXPECT_EQ(shots.size(), 3u);
    EXPECT_TRUE(bClicked);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "Connecting");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Loading"), seen.end());
    // The request for the trigger sheet waits for the main timer.
    EXPECT_EQ(f->m_bOpenTriggerOptions, 1u);
    f->m_bOpenTriggerOptions = 0;

    ASSERT_EQ(f->m_nRawTraceCount, 3000u);
    const auto bus = sim::BusFrames(3000);
    EXPECT_EQ(std::memcmp(f->m_aRawTrace[2999].abByte, bus[2999].data(), 4), 0);
    EXPECT_EQ(f->m_bTraceUnsaved, 1);
    EXPECT_EQ(f->m_bRecordedTrace, 1);
    EXPECT_EQ(f->m_bTraceOptionsChanged, 1);
    EXPECT_EQ(analyser.model().lastMode, sim::MODE_STATISTICS);
    // The trace window is open on the new words.
    EXPECT_EQ(f->ChildFrames().size(), 1u);
}

TEST_F(TraceDialogs, TriggerPointEditsTakeNumbersOnlyAndCancelRestoresBoth)
{
    f->m_nFramesBeforeTrigger = 1000;
    f->m_strMaxFrames = "5000";
    struct Typed
    {
        const char* text;
        const char* maxShown;   // what the maximum edit then shows
        uint32_t nFramesBefore; // and the frames before the trigger then hold
    };
    const Typed table[] = {
        {"", "", 1000},
        {"12x", "5000", 1000},
        {"300000", "256000", 300000},
        {"-1", "256000", 300000},
        {"99999999999", "256000", 300000},
        {"4294967295", "256000", 4294967295u},
        {"1234", "1234", 1234},
    };
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        const bool bOk = nRun == 1;
        SCOPED_TRACE(bOk ? "OK" : "Cancel");
        bool bDone = false;
        ModalDriver driver({[&](QWidget* w)
                            {
                                auto* dlg = dynamic_cast<CTriggerPointDlg*>(w);
                                ASSERT_NE(dlg, nullptr);
                                EXPECT_EQ(dlg->windowTitle(), "Trigger Point");
                                auto* max = dlg->Item<QLineEdit>(IDC_MAX_FRAMES);
                                auto* before = dlg->Item<QLineEdit>(IDC_FRAMES_BEFORE_TRIGGER);
                                ASSERT_TRUE(max && before);
                                EXPECT_EQ(max->text(), "5000");
                                EXPECT_EQ(before->text(), "1000");
                                if (!bOk)
                                    SaveScreenshot(dlg, "trigger_point_dialog.png");
                                for (const Typed& t : table)
                                {
                                    max->setText(t.text);
                                    before->setText(t.text);
                                    EXPECT_EQ(max->text().toStdString(), t.maxShown) << t.text;
                                    EXPECT_EQ(before->text().toStdString(), t.text) << "left as typed";
                                    EXPECT_EQ(f->m_nFramesBeforeTrigger, t.nFramesBefore) << t.text;
                                }
                                dlg->Item<QAbstractButton>(bOk ? 1 : 2)->click();
                                bDone = true;
                            }});
        // With the trace list active, OK opens the trace window again.
        f->m_nActiveViews = bOk ? 1 : 0;
        f->DispatchCommand(ID_OPTIONS_TRIGGER_POINT);
        EXPECT_TRUE(bDone);
        EXPECT_EQ(f->ChildFrames().size(), bOk ? 1u : 0u);
        f->m_nActiveViews = 0;
        EXPECT_EQ(f->m_nFramesBeforeTrigger, bOk ? 1234u : 1000u);
        EXPECT_EQ(f->m_strMaxFrames, bOk ? "1234" : "5000");
        if (bOk)
        {
            // Back for the second run.
            f->m_nFramesBeforeTrigger = 1000;
            f->m_strMaxFrames = "5000";
        }
    }
}
} // namespace
