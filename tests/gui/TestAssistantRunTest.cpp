// The test assistant as a commissioning engineer uses it: Measure > Test
// assistant on a running simulated bus, one minute entered in the wizard,
// the timed statistics run, and the test-protocol window it ends in. The
// sheet's calendar clock is the test's own, so the minute passes at once;
// the analyser and its answers run in real time, the sheet ticked by hand
// beside its timers.
#include "app/MainTimer.h"
#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "common/ProgramTest.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "gui/OldStatisticsFile.h"
#include "gui/StatisticsTicks.h"
#include "platform/ControlIds.h"
#include "platform/MdiFrame.h"
#include "platform/PropertySheet.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/StatisticRecord.h"
#include "protocol/ui/ProtokolView.h"
#include "sim/AnalyserSim.h"
#include "statistics/ui/StatisticWizard.h"
#include "statistics/ui/StatisticsSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr unsigned ID_MEASURE_TEST_ASSISTANT = 32798;
constexpr int32_t kFakeStart = 1'800'000'000; // 2027-01-15 08:00:00 UTC

class TestAssistantRun : public ProgramTest
{
  protected:
    void SetUp() override
    {
        StartProgram(analyser.path());
        ASSERT_FALSE(HasFatalFailure());
        f = m_pFrame;
        f->m_StatisticsClock.fnTimeNow = [this] { return m_nNow; };
        // The analyser's waits after the start of its statistics mode and
        // after a Clear are the program's own; the simulator needs neither.
        f->m_StatisticsClock.fnSleep = [](uint32_t) {};
        RunErrorLevels();

        sim::Identity id;
        id.version = "2.20";
        analyser.setIdentity(id);
        analyser.withModel(
            [](sim::Model& m)
            {
                m.statisticsRunning = false;
                m.bus.emplace();
                for (unsigned a = 1; a <= 6; ++a)
                    m.bus->AddSingle(a);
                m.bus->slaves[3].faultEvery = 15;
                m.bus->AddPair(12);
            });
    }

    static QLineEdit* Edit(QWidget* w, unsigned nId)
    {
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (pf::ControlId(e) == nId)
                return e;
        return nullptr;
    }

    sim::AnalyserSim analyser;
    CMainFrame* f = nullptr;
    int32_t m_nNow = kFakeStart;
};

TEST_F(TestAssistantRun, OneMinuteOnTheBusEndsInTheTestProtocolWindow)
{
    // Statistics of an earlier run are still unsaved: the assistant offers
    // them for saving before its run clears them; No lets it go on.
    f->m_TestProtocol.m_bStatisticsSaved = 0;
    pf::MessageBoxScript::Push(pf::IDNO);

    bool bWizard = false, bSheet = false, bSlavesSeen = false;
    ModalDriver driver;
    driver.Add(
        [&](QWidget* w)
        {
            auto* wizard = dynamic_cast<CStatisticWizard*>(w);
            ASSERT_NE(wizard, nullptr);
            bWizard = true;
            QLineEdit* h = Edit(w, 1117);
            QLineEdit* m = Edit(w, 1118);
            ASSERT_TRUE(h && m);
            h->setText("0");
            m->setText("1");
            qobject_cast<QAbstractButton*>(wizard->GetDlgItem(pf::ID_WIZFINISH))->click();
        });
    driver.Add(
        [&](QWidget* w)
        {
            auto* sheet = dynamic_cast<CStatisticsSheet*>(w);
            ASSERT_NE(sheet, nullptr);
            bSheet = true;
            // Once the bus has been seen, the minute goes by on the clock.
            RepeatLater(
                [&, sheet](bool bLast)
                {
                    TickStatisticsByHand(sheet);
                    // Every slave seen, and slave 3's lost telegrams rated.
                    const bool bSeen =
                        (f->m_nDatapresentOnce & 0x7Eu) == 0x7Eu && f->m_anDifFlagExtDisp[3] != 0;
                    // The page was ticked just now, after the acquisition:
                    // it already shows what was seen.
                    if (!bSeen && !bLast)
                        return false;
                    bSlavesSeen = bSeen;
                    SaveScreenshot(sheet, "test_assistant_run.png");
                    m_nNow = f->m_nStartTime + 60;
                    return true;
                },
                20000);
        });

    f->DispatchCommand(ID_MEASURE_TEST_ASSISTANT);

    ASSERT_TRUE(bWizard);
    ASSERT_TRUE(bSheet);
    EXPECT_TRUE(bSlavesSeen) << "the bus was never seen";
    const auto asked = pf::MessageBoxScript::Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, LoadResString(IDS_STATISTICS_NOT_SAVED));

    EXPECT_EQ(f->m_nTestHours, 0u);
    EXPECT_EQ(f->m_nTestMinutes, 1u);
    EXPECT_EQ(f->m_pStatisticsSheet, nullptr);
    // The run is timed from its last Clear; the record holds the minute.
    EXPECT_GE(f->m_nStartTime, kFakeStart);
    EXPECT_EQ(f->m_nMeasuringTime, 60);
    const SStatisticRecord& r = f->m_TestProtocol.m_Record;
    EXPECT_EQ(r.MeasuringTime, 60);
    EXPECT_EQ(r.StartSeconds, f->m_nStartTime);
    EXPECT_EQ(r.StopSeconds, f->m_nStartTime + 60);
    EXPECT_EQ(f->m_TestProtocol.m_bStatisticsSaved, 0u) << "a fresh run is unsaved";
    for (unsigned a = 1; a <= 6; ++a)
        EXPECT_NE(f->m_nDatapresentOnce & (uint64_t(1) << a), 0u) << a;

    // The protocol window shows the run.
    pf::MdiChildFrame* pFrame = f->m_pProtocolFrame;
    ASSERT_NE(pFrame, nullptr);
    auto* pView = dynamic_cast<CProtokolView*>(pFrame->GetActiveView());
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(f->MDIGetActive(), pFrame);
    // Six singles and both halves of the pair; slave 3 lost telegrams.
    const CTestProtocol& p = f->m_TestProtocol;
    EXPECT_EQ(p.m_strSlaveCountLine, "8" + LoadResString(IDS_SLAVES_EXISTING));
    EXPECT_EQ(p.m_strExistingSlavesLine, LoadResString(IDS_EXISTING_SLAVES_NOT_OK));
    QApplication::processEvents();
    SaveScreenshot(f, "test_assistant_protocol.png");
    EXPECT_GT(pView->FieldRects()[FieldClickIndex(PROTOCOL_FIELD_FACILITY)].right, 0)
        << "the page was painted";
}

TEST_F(TestAssistantRun, AfterAStatisticsFileTheRunIsTimedFromItsOwnClear)
{
    // A file of other statistics, opened over those of an earlier run.
    const std::string strFile = (m_dir.path() + "/old line.stx").toStdString();
    ASSERT_TRUE(SaveOldStatisticsFile(*f, strFile));
    f->m_anOldMReq[1] = f->m_anGoodAnswers[1] = 99999;
    f->m_nStartTime = kFakeStart - 3600;
    f->m_nStopTime = kFakeStart - 100;
    f->m_nMeasuringTime = 3500;
    f->m_TestProtocol.m_bStatisticsSaved = 1;
    {
        ModalDriver offline({[](QWidget* w)
                             {
                                 auto* sheet = dynamic_cast<CStatisticsSheet*>(w);
                                 ASSERT_NE(sheet, nullptr);
                                 EXPECT_TRUE(sheet->IsOffline());
                                 sheet->EndDialog(pf::IDCANCEL);
                             }});
        f->LoadStatisticsFile(strFile);
        ASSERT_EQ(offline.Handled(), 1);
    }
    ASSERT_EQ(f->m_bOfflineStatistics, 1u);

    bool bSeen = false;
    ModalDriver driver;
    driver.Add(
        [&](QWidget* w)
        {
            Edit(w, 1117)->setText("0");
            Edit(w, 1118)->setText("1");
            qobject_cast<QAbstractButton*>(dynamic_cast<CStatisticWizard*>(w)->GetDlgItem(pf::ID_WIZFINISH))
                ->click();
        });
    driver.Add(
        [&](QWidget* w)
        {
            QPointer<QWidget> sheet(w);
            // Once the first cycles have counted, the minute goes by.
            RepeatLater(
                [&, sheet](bool bLast)
                {
                    if (!sheet)
                        return true; // ended before its minute
                    bSeen = f->m_bOfflineStatistics == 0 && (f->m_nDatapresentOnce & 0x7Eu) == 0x7Eu &&
                            f->m_anOldMReq[1] > 0;
                    if (!bSeen && !bLast)
                        return false;
                    m_nNow = f->m_nStartTime + 60;
                    return true;
                },
                20000);
        });
    f->DispatchCommand(ID_MEASURE_TEST_ASSISTANT);

    EXPECT_EQ(driver.Handled(), 2);
    EXPECT_TRUE(bSeen) << "the bus was never seen, or the window ended before";
    const SStatisticRecord& r = f->m_TestProtocol.m_Record;
    EXPECT_GE(r.StartSeconds, kFakeStart) << "timed from the run's Clear, not the earlier run's start";
    EXPECT_EQ(r.MeasuringTime, 60);
    EXPECT_GT(r.OldMReq[1], 0u);
    EXPECT_LT(r.OldMReq[1], 99999u) << "counted from the Clear on, without the earlier run's";
}
} // namespace
