#pragma once
// The whole program started for a test as a user starts it: its own program
// folder with the language library, a fresh profile, the program's own
// window table and scripted message boxes, and optionally a simulated
// analyser on COM1. The main timer is stopped unless a test asks for the
// automatic connect; closing asks nothing. Fixtures derive from it and
// either call StartProgram in their SetUp, or PrepareProgram there and
// Start later, once the test has set up what the start should find.
#include "app/CommandWindows.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "app/StatusBarModel.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "platform/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

#include <memory>
#include <string>

struct SProgramSetup
{
    // The port COM1 opens (the simulator's path, or one that is not there);
    // empty: none set.
    std::string strCom1;
    // The program's own windows behind the commands; false: an empty table
    // that a test fills with the stand-ins it needs.
    bool bWindowTable = true;
};

class ProgramTest : public ::testing::Test
{
  protected:
    // strComPath: the analyser's port for COM1 (the simulator's path),
    // connected at once; empty: no analyser. Check HasFatalFailure()
    // afterwards.
    void StartProgram(const std::string& strComPath = {})
    {
        PrepareProgram({strComPath});
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_NE(Start(), nullptr);
        if (!strComPath.empty())
        {
            m_pFrame->SetComPort(1);
            m_pFrame->m_bConnected = 1;
        }
    }

    // Everything the program finds at its start, without starting it.
    void PrepareProgram(const SProgramSetup& setup = {})
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toUtf8());
        pf::Profile::SetRegistryKey("Korvane", "Korvane");
        // A program folder of its own: the language library beside the
        // program, and the settings file written there at the end.
        ASSERT_TRUE(QFile::link(KORVANE_BIN_DIR "/ressourcen.so", m_dir.path() + "/ressourcen.so"));
        SetProgramFolderForTests(m_dir.path().toStdString());
        DevResetForTests();
        ComResetForTests();
        if (!setup.strCom1.empty())
            SetPort(1, setup.strCom1);
        ResetMainTimerForTests();
        ResetStatusBarForTests();
        ResetCommandWindows();
        if (setup.bWindowTable)
            FillCommandWindows(CommandWindows());
        pf::MessageBoxScript::Begin();
    }

    // The program with its main window; without the automatic connect
    // unless asked for (the main timer is stopped at once).
    CMainFrame* Start(bool bAutoConnect = false)
    {
        m_app = std::make_unique<CKorvaneApp>();
        EXPECT_TRUE(m_app->InitInstance());
        m_pFrame = m_app->GetMainFrame();
        if (m_pFrame && !bAutoConnect)
            m_pFrame->KillTimer(IDT_MAINFRAME);
        return m_pFrame;
    }

    // The port that COMn opens from the next connect on.
    static void SetPort(unsigned nPort, const std::string& path)
    {
        setenv(("KORVANE_COM" + std::to_string(nPort)).c_str(), path.c_str(), 1);
    }

    // The main timer's per-slave error levels, without its connect, on the
    // main timer's beat until the test ends.
    void RunErrorLevels()
    {
        QObject::connect(&m_levels, &QTimer::timeout,
                         [this]
                         {
                             UpdateErrorLevels(*m_pFrame);
                             m_pFrame->UpdateSlaveErrorStates();
                         });
        m_levels.start(static_cast<int>(MAIN_TIMER_MS));
    }

    void TearDown() override
    {
        m_levels.stop();
        if (m_app)
        {
            if (CMainFrame* f = m_app->GetMainFrame())
            {
                f->m_pStatisticsSheet = nullptr;
                f->m_TestProtocol.m_bStatisticsSaved = 1;
                f->m_bTraceUnsaved = 0;
                f->close();
            }
            m_app->ExitInstance();
            m_app.reset();
        }
        m_pFrame = nullptr;
        pf::MessageBoxScript::End();
        SetProgramFolderForTests("");
        DevResetForTests();
        ComResetForTests();
        for (unsigned n = 1; n <= 8; ++n)
            unsetenv(("KORVANE_COM" + std::to_string(n)).c_str());
        ResetMainTimerForTests();
        ResetCommandWindows();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CKorvaneApp> m_app;
    CMainFrame* m_pFrame = nullptr;

  private:
    QTimer m_levels;
};
