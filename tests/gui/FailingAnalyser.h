#pragma once
// The program as a user runs it against an analyser that fails: the
// simulated analyser on a device name that stays its own across a stop and
// a start (as a serial port does), the main timer beating so that the status
// bar follows the analyser, and modal windows driven by a script of steps,
// each waiting for its condition with a generous deadline.
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "common/ProgramTest.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "sim/AnalyserSim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FailingAnalyser : public ProgramTest
{
  protected:
    void SetUp() override
    {
        const std::string strLink = m_dir.path().toStdString() + "/com1";
        analyser.linkAt(strLink);
        StartProgram(strLink);
        ASSERT_FALSE(HasFatalFailure());
        f = m_pFrame;
        // Connected without the search: every tick is an ordinary one.
        SkipMainTimerStartForTests();
        f->SetTimer(IDT_MAINFRAME, MAIN_TIMER_MS);
    }

    std::string StatusBar() const { return f->m_wndStatusBar.MessageText().toStdString(); }

    struct Step
    {
        std::string name;
        std::function<bool()> until;
        std::function<void()> then;
        int nTimeoutMs = 15000;
    };

    // Runs fnOpen, which shows a modal window; fnSteps gets that window and
    // gives the steps to take in it. A step that times out fails the test
    // and ends the window with fnAbort. fnTick, if given, runs on every pass
    // of the script before the step's condition is asked (to tick the
    // window's timers by hand beside their own).
    template <class W>
    bool RunModal(const std::function<void()>& fnOpen, const std::function<std::vector<Step>(W*)>& fnSteps,
                  const std::function<void(W*)>& fnAbort, const std::function<void(W*)>& fnTick = {})
    {
        bool bCame = false;
        auto steps = std::make_shared<std::vector<Step>>();
        auto nStep = std::make_shared<std::size_t>(0);
        auto clock = std::make_shared<QElapsedTimer>();
        QTimer timer;
        W* pWindow = nullptr;
        QObject::connect(&timer, &QTimer::timeout,
                         [&]
                         {
                             if (!pWindow)
                             {
                                 pWindow = dynamic_cast<W*>(QApplication::activeModalWidget());
                                 if (!pWindow)
                                     return;
                                 bCame = true;
                                 *steps = fnSteps(pWindow);
                                 clock->start();
                             }
                             if (*nStep >= steps->size())
                                 return;
                             if (fnTick)
                                 fnTick(pWindow);
                             Step& s = (*steps)[*nStep];
                             if (!s.until())
                             {
                                 if (clock->elapsed() < s.nTimeoutMs)
                                     return;
                                 ADD_FAILURE() << "timed out waiting: " << s.name << " (status bar \""
                                               << StatusBar() << "\")";
                                 *nStep = steps->size();
                                 fnAbort(pWindow);
                                 return;
                             }
                             ++*nStep;
                             clock->restart();
                             if (s.then)
                                 s.then();
                         });
        timer.start(20);
        fnOpen();
        timer.stop();
        EXPECT_EQ(*nStep, steps->size()) << "the window ended before its script did";
        return bCame;
    }

    static void Shot(QWidget* w, const std::string& strName)
    {
        QApplication::processEvents();
        SaveScreenshot(w, QString::fromStdString(strName + ".png"));
    }

    sim::AnalyserSim analyser;
    CMainFrame* f = nullptr;
};
