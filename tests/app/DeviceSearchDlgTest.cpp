// The device search dialog with its connect worker, as the start-up runs
// them: a real dialog on the offscreen platform, the worker on its own
// thread, the simulated analyser on the other side of the driver.
#include "app/DeviceSearchDlg.h"
#include "app/Connect.h"
#include "store/MainFrameData.h"
#include "base/StringTable.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "base/MessageBox.h"
#include "platform/Resources.h"
#include "sim/AnalyserSim.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
class DeviceSearch : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt");
        pf::InstallWindowMessageBoxes();
        DevResetForTests();
        ComResetForTests();
        setenv("KORVANE_COM1", analyser.path().c_str(), 1);
        data = std::make_unique<CMainFrameData>();
        data->SetComPort(1);
        InstallConnectHooks(*data);
    }
    void TearDown() override
    {
        JoinConnectWorker();
        DevResetForTests();
        ComResetForTests();
        unsetenv("KORVANE_COM1");
    }

    // Runs the search as the main timer's first tick does and lets the
    // user-interface thread work (observer on every 20 ms) until the dialog
    // has closed and the connect has ended, as the main window's destruction
    // waits for it.
    void RunSearch(CDeviceSearchDlg& dlg, const std::function<void()>& observer)
    {
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, observer);
        watch.start(20);
        StartAnalyserSearch(*data, dlg);
        EXPECT_EQ(data->m_bConnectBusy.load(), 1u);
        EXPECT_EQ(data->m_bSearchActive.load(), 1u);
        QElapsedTimer t;
        t.start();
        bool bStarted = false;
        while (t.elapsed() < 20000)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            bStarted = bStarted || data->m_bConnectBusy == 0 || dlg.result() != 0;
            if (bStarted && !dlg.m_bRunning && data->m_bConnectBusy == 0)
                break;
            QThread::msleep(5);
        }
        EXPECT_FALSE(dlg.m_bRunning.load());
        EXPECT_EQ(data->m_bConnectBusy.load(), 0u);
        JoinConnectWorker();
    }

    static QAbstractButton* CancelButton(CDeviceSearchDlg& dlg)
    {
        return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(2));
    }

    sim::AnalyserSim analyser;
    std::unique_ptr<CMainFrameData> data;
};

TEST_F(DeviceSearch, DialogShowsWhileTheWorkerConnectsAndClosesItself)
{
    analyser.withModel(
        [](sim::Model& m)
        {
            m.traceState = 2;
            m.identity.version = "2.10";
        });
    CDeviceSearchDlg dlg(nullptr, data.get());
    bool bSeenModal = false;
    std::string strText, strCaption;
    RunSearch(dlg,
              [&]
              {
                  if (QApplication::activeModalWidget() == &dlg && dlg.m_bRunning)
                  {
                      bSeenModal = true;
                      strCaption = dlg.windowTitle().toStdString();
                      for (QLabel* l : dlg.findChildren<QLabel*>())
                          if (l->text().startsWith("Searching"))
                              strText = l->text().toStdString();
                  }
              });
    EXPECT_TRUE(bSeenModal) << "the dialog was modal on the user-interface thread";
    EXPECT_EQ(strCaption, "Korvane");
    EXPECT_EQ(strText, "Searching for Korvane...");
    ASSERT_NE(CancelButton(dlg), nullptr);
    EXPECT_EQ(CancelButton(dlg)->text().toStdString(), "&Cancel");
    EXPECT_EQ(dlg.result(), 1) << "closed by its own timer";
    EXPECT_EQ(data->m_bConnectOk.load(), 1u);
    EXPECT_EQ(data->m_bSearchActive.load(), 0u);
    EXPECT_EQ(data->m_nAnalyserState.load(), AST_WAIT_TRIGGER2);
    EXPECT_EQ(data->m_nFirmwareLevel, FWLEVEL_EXTENDED);
}

TEST_F(DeviceSearch, CancelStopsTheWorkerAndItsWarningShowsOnTheUserInterfaceThread)
{
    analyser.injectFault(sim::Fault::Silence, -1, sim::op::GET_STATUS);
    analyser.withModel([](sim::Model& m) { m.identity.version = "1.50"; });
    CDeviceSearchDlg dlg(nullptr, data.get());
    bool bCancelled = false;
    bool bBoxOnUiThread = false;
    bool bTimerWorkDuringBox = true;
    std::string strBox;
    RunSearch(dlg,
              [&]
              {
                  if (!bCancelled && dlg.m_bRunning && analyser.requestCount() >= 1)
                  {
                      bCancelled = true;
                      CancelButton(dlg)->click();
                      EXPECT_FALSE(dlg.m_bRunning.load()) << "Cancel closes the dialog at once";
                      EXPECT_EQ(data->m_bSearchActive.load(), 0u);
                  }
                  for (QWidget* w : QApplication::topLevelWidgets())
                      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                      {
                          strBox = box->text().toStdString();
                          bBoxOnUiThread = box->thread() == QApplication::instance()->thread() &&
                                           QThread::currentThread() == QApplication::instance()->thread();
                          bTimerWorkDuringBox = data->m_bTimerWorkEnabled != 0;
                          EXPECT_EQ(box->icon(), QMessageBox::Warning);
                          box->accept();
                      }
              });
    EXPECT_TRUE(bCancelled);
    EXPECT_EQ(dlg.result(), pf::IDCANCEL);
    EXPECT_EQ(strBox, "The connected Korvane\nis not supporting the complete functionality.");
    EXPECT_TRUE(bBoxOnUiThread);
    EXPECT_FALSE(bTimerWorkDuringBox);
    EXPECT_EQ(data->m_bTimerWorkEnabled.load(), 1u);
    EXPECT_EQ(data->m_bConnectOk.load(), 1u);
    EXPECT_EQ(data->m_bConnected.load(), 1u);
    EXPECT_EQ(data->m_nFirmwareLevel, FWLEVEL_BASIC);
    std::size_t nStatus = 0;
    for (const sim::Request& r : analyser.requests())
        nStatus += r.opcode == sim::op::GET_STATUS;
    EXPECT_EQ(nStatus, 1u) << "the worker stopped at its next pending result";
}

TEST_F(DeviceSearch, UserInterfaceCallsWaitForTheWorkerWhileEventsRun)
{
    // While the worker holds the driver, an identify on the user-interface
    // thread waits for it with the events running, then takes its turn.
    analyser.injectFault(sim::Fault::Silence, 1, sim::op::GET_STATUS);
    CDeviceSearchDlg dlg(nullptr, data.get());
    bool bAsked = false;
    bool bResult = false;
    uint32_t nState = 0;
    RunSearch(dlg,
              [&]
              {
                  if (!bAsked && dlg.m_bRunning && analyser.requestCount() >= 1)
                  {
                      bAsked = true;
                      data->m_bSearchActive = 1; // as the main timer keeps it
                      bResult = data->ConnectAnalyser();
                      nState = data->m_nAnalyserState;
                  }
              });
    EXPECT_TRUE(bAsked);
    EXPECT_TRUE(bResult);
    EXPECT_EQ(nState, AST_STATISTICS);
}
TEST_F(DeviceSearch, TemplateComesFromTheLanguageLibrary)
{
    std::string strError;
    ASSERT_TRUE(pf::LoadLanguageLibrary(KORVANE_BIN_DIR "/ressourcen.so", &strError)) << strError;
    {
        CDeviceSearchDlg dlg(nullptr, data.get());
        EXPECT_NE(dlg.TemplateWidget(), nullptr);
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Korvane");
        EXPECT_EQ(dlg.GetDlgItemText(1000), "Searching for Korvane...");
        EXPECT_EQ(dlg.GetDlgItemText(2), "&Cancel");
    }
    pf::FreeLanguageLibrary();
}
} // namespace
