#pragma once
// The whole program started for a test as a user starts it: its own program
// folder with the language library, a fresh profile, the program's own
// window table and scripted message boxes, and optionally a simulated
// analyser on COM1. The main timer is stopped, so a test drives what it
// needs; closing asks nothing. Fixtures derive from it and call
// StartProgram in their SetUp.
#include "app/CommandWindows.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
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

class ProgramTest : public ::testing::Test
{
  protected:
    // strComPath: the analyser's port for COM1 (the simulator's path);
    // empty: no analyser. Check HasFatalFailure() afterwards.
    void StartProgram(const std::string& strComPath = {})
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toUtf8());
        pf::Profile::SetRegistryKey("Korvane", "Korvane");
        ASSERT_TRUE(QFile::link(KORVANE_BIN_DIR "/ressourcen.so", m_dir.path() + "/ressourcen.so"));
        SetProgramFolderForTests(m_dir.path().toStdString());
        if (!strComPath.empty())
        {
            m_bAnalyser = true;
            DevResetForTests();
            ComResetForTests();
            setenv("KORVANE_COM1", strComPath.c_str(), 1);
        }
        ResetMainTimerForTests();
        ResetCommandWindows();
        FillCommandWindows(CommandWindows());
        pf::MessageBoxScript::Begin();
        m_app = std::make_unique<CKorvaneApp>();
        ASSERT_TRUE(m_app->InitInstance());
        m_pFrame = m_app->GetMainFrame();
        ASSERT_NE(m_pFrame, nullptr);
        m_pFrame->KillTimer(IDT_MAINFRAME);
        if (m_bAnalyser)
        {
            m_pFrame->SetComPort(1);
            m_pFrame->m_bConnected = 1;
        }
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
                f->m_TestProtocol.m_bStatisticsSaved = 1;
                f->m_bTraceUnsaved = 0;
                f->close();
            }
            m_app->ExitInstance();
            m_app.reset();
        }
        pf::MessageBoxScript::End();
        SetProgramFolderForTests("");
        if (m_bAnalyser)
        {
            DevResetForTests();
            ComResetForTests();
            unsetenv("KORVANE_COM1");
        }
        ResetMainTimerForTests();
        ResetCommandWindows();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CKorvaneApp> m_app;
    CMainFrame* m_pFrame = nullptr;

  private:
    bool m_bAnalyser = false;
    QTimer m_levels;
};
