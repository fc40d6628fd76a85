// The I/O data window end to end: the program with its main window against
// the simulated analyser and a bus of digital, analog and safety slaves;
// Measure > I/O Data, the three pages as they fill cycle after cycle, a
// picture of each page, and the connect at start-up that finds the analyser
// in its I/O-data mode.
#include "app/CommandWindows.h"
#include "app/Connect.h"
#include "app/DeviceSearchDlg.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "app/StatusBarModel.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "common/ProgramTest.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "iodata/ui/DataInOutSheet.h"
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "platform/Profile.h"
#include "sim/AnalyserSim.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
constexpr int CYCLE_WAIT_MS = 15000;

class IoDataSheet : public ProgramTest
{
  protected:
    void SetUp() override
    {
        PrepareProgram({analyser.path()});
        analyser.withModel(
            [](sim::Model& m)
            {
                m.bus.emplace();
                m.bus->realTime = false;
                sim::BusModel& b = *m.bus;
                // Digital slaves: a single slave, an A/B pair.
                sim::BusSlave& s1 = b.AddSingle(1);
                s1.inputs = 0x5;
                s1.outputs = 0x3;
                b.AddSingle(4).inputs = 0xF;
                b.AddPair(7);
                b.slaves[7].inputs = 0x1;
                b.slaves[32 + 7].outputs = 0xC;
                // Analog slaves: four inputs in range, at the overflow and
                // underflow ends, one flagged; two outputs with two channels
                // not present; one input channel.
                b.AddAnalog(10, 0xA, {1200, 16384, 32767, -32768}, 0x04);
                b.AddAnalog(11, 0x5, {-8000, 24000, 0, 0});
                b.AddAnalog(12, 0x8, {500, 0, 0, 0});
                // Safety slaves in each state, and a slave of another kind.
                b.AddSafety(20, 0x00);
                b.AddSafety(21, 0x03);
                b.AddSafety(22, 0x0C, 0x0);
                b.AddSafety(23, 0x0F);
                b.AddSingle(24).id = 0xA;
            });
    }

    template <class F> void Bus(F&& f)
    {
        analyser.withModel([&](sim::Model& m) { f(*m.bus); });
    }

    std::size_t Count(uint8_t nOpcode) const
    {
        std::size_t k = 0;
        for (const sim::Request& r : analyser.requests())
            k += r.opcode == nOpcode ? 1 : 0;
        return k;
    }
    // Waits until the sheet has refreshed its pages after n more digital
    // reads: the refresh comes at the end of the cycle, before the next
    // status request. The sheet is ticked by hand between passes of the
    // event loop (its own timer keeps running too), so that a cycle takes
    // as long as its exchanges rather than eight timer periods.
    bool WaitForCycles(CDataInOutSheet* sheet, int n)
    {
        const auto until = [&](uint8_t nOpcode, std::size_t nCount)
        {
            return WaitUntil(
                [&]
                {
                    if (Count(nOpcode) >= nCount)
                        return true;
                    sheet->OnTimer(IDT_IO_SHEET);
                    return Count(nOpcode) >= nCount;
                },
                CYCLE_WAIT_MS);
        };
        if (!until(sim::op::READ_DIGITAL_DATA, Count(sim::op::READ_DIGITAL_DATA) + static_cast<std::size_t>(n)))
            return false;
        return until(sim::op::GET_STATUS, Count(sim::op::GET_STATUS) + 1);
    }

    sim::AnalyserSim analyser;
};

std::string ButtonText(pf::PropertySheet* s, unsigned nId)
{
    auto* b = qobject_cast<QAbstractButton*>(s->GetDlgItem(nId));
    return b ? b->text().toStdString() : std::string("(none)");
}
} // namespace

TEST_F(IoDataSheet, MeasureIoDataShowsTheLiveDataOfEveryPage)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    f->m_bConnected = 1;
    f->UpdateAllActions();
    ASSERT_TRUE(f->CommandAction(ID_MEASURE_IO_DATA)->isEnabled());

    bool bRan = false;
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* sheet = dynamic_cast<CDataInOutSheet*>(w);
                            ASSERT_NE(sheet, nullptr);
                            bRan = true;
                            EXPECT_EQ(f->m_pIoDataSheet, sheet);
                            EXPECT_EQ(w->windowTitle().toStdString(), "I/O Data");
                            ASSERT_EQ(sheet->GetPageCount(), 3);
                            QTabBar* tabs = sheet->GetTabControl();
                            EXPECT_EQ(tabs->tabText(0).toStdString(), "Digital");
                            EXPECT_EQ(tabs->tabText(1).toStdString(), "Analog");
                            EXPECT_EQ(tabs->tabText(2).toStdString(), "Safety");
                            EXPECT_FALSE(sheet->GetDlgItem(pf::IDOK)->isVisible());
                            EXPECT_EQ(ButtonText(sheet, pf::IDCANCEL), "C&ancel");
                            EXPECT_EQ(ButtonText(sheet, pf::IDHELP), "&Help");

                            // Digital: outputs inverted in the process-image mode.
                            CDataDigital& dig = sheet->m_pageDigital;
                            ASSERT_TRUE(WaitForCycles(sheet, 1));
                            EXPECT_EQ(dig.OutputModeText(), "Process Image Output");
                            EXPECT_EQ(dig.OutputBits(1), "1 1 0 0");
                            EXPECT_EQ(dig.InputBits(1), "0 1 0 1");
                            EXPECT_EQ(dig.InputBits(4), "1 1 1 1");
                            EXPECT_EQ(dig.InputBits(7), "0 0 0 1");
                            EXPECT_EQ(dig.OutputBits(39), "0 0 1 1"); // B slave 7, outputs 1100 inverted
                            EXPECT_EQ(dig.AddressLabel(39), "7:");
                            EXPECT_EQ(dig.InputBits(2), "");
                            // The bits change on the bus; the next cycle shows them.
                            Bus([](sim::BusModel& b) { b.slaves[1].inputs = 0xA; });
                            ASSERT_TRUE(WaitForCycles(sheet, 1));
                            EXPECT_EQ(dig.InputBits(1), "1 0 1 0");
                            SaveScreenshot(w, "iodata_digital.png");

                            // Analog.
                            ASSERT_TRUE(sheet->SetActivePage(1));
                            CDataAnalog& ana = sheet->m_pageAnalog;
                            ASSERT_TRUE(WaitForCycles(sheet, 1));
                            CAnalogSlaveDisplay& in10 = ana.m_aInputDisplay[10];
                            const int16_t expected[4] = {1200, 16384, 32767, -32768};
                            for (int k = 0; k < 4; ++k)
                            {
                                EXPECT_EQ(in10.m_aChannel[k].m_bar.m_nValue, expected[k]);
                                EXPECT_EQ(in10.m_aChannel[k].m_bar.m_bActive, 1);
                                EXPECT_EQ(in10.m_aChannel[k].m_bar.m_bAlarm, k == 2 ? 1 : 0);
                            }
                            EXPECT_EQ(in10.m_aChannel[3].m_text.m_strText, "-32768 ");
                            EXPECT_EQ(ana.m_aOutputDisplay[10].m_aChannel[0].m_bar.m_bActive, 0);
                            CAnalogSlaveDisplay& out11 = ana.m_aOutputDisplay[11];
                            EXPECT_EQ(out11.m_aChannel[1].m_bar.m_nValue, 24000);
                            EXPECT_EQ(out11.m_aChannel[1].m_bar.m_bActive, 1);
                            EXPECT_EQ(out11.m_aChannel[2].m_bar.m_bActive, 0) << "channel not present";
                            EXPECT_EQ(ana.m_aInputDisplay[11].m_aChannel[0].m_bar.m_bActive, 0);
                            EXPECT_EQ(ana.m_aInputDisplay[12].m_aChannel[0].m_bar.m_nValue, 500);
                            EXPECT_EQ(ana.m_aInputDisplay[12].m_aChannel[1].m_bar.m_bActive, 0);
                            EXPECT_EQ(ana.m_aInputDisplay[1].m_aChannel[0].m_bar.m_bActive, 0)
                                << "a digital slave is blank here";
                            SaveScreenshot(w, "iodata_analog.png");
                            // A slave that leaves the bus is blank at the next cycle.
                            Bus([](sim::BusModel& b) { b.slaves[12].present = false; });
                            ASSERT_TRUE(WaitForCycles(sheet, 1));
                            EXPECT_EQ(ana.m_aInputDisplay[12].m_aChannel[0].m_bar.m_bActive, 0);

                            // Safety.
                            ASSERT_TRUE(sheet->SetActivePage(2));
                            CDataSafety& saf = sheet->m_pageSafety;
                            ASSERT_TRUE(WaitForCycles(sheet, 1));
                            EXPECT_EQ(saf.GroupText(), "Safety Slaves");
                            EXPECT_EQ(saf.StateText(20), "'00'=both safety inputs: contacts open");
                            EXPECT_EQ(saf.StateText(21), "'01'=safety inputs 2: contact open");
                            EXPECT_EQ(saf.StateText(22), "'10'=safety inputs 1: contact open");
                            EXPECT_EQ(saf.StateText(23), "'11'=both safety inputs: contacts closed");
                            EXPECT_EQ(saf.StateText(24), "") << "present, not a safety slave";
                            EXPECT_EQ(saf.StateText(25), "   ");
                            EXPECT_EQ(saf.AddressLabel(0), "");
                            EXPECT_EQ(saf.AddressLabel(21), "21:");
                            SaveScreenshot(w, "iodata_safety.png");

                            // Back on the digital page, its texts follow again.
                            Bus([](sim::BusModel& b) { b.slaves[4].inputs = 0x0; });
                            ASSERT_TRUE(sheet->SetActivePage(0));
                            ASSERT_TRUE(WaitForCycles(sheet, 1));
                            EXPECT_EQ(dig.InputBits(4), "0 0 0 0");

                            qobject_cast<QAbstractButton*>(sheet->GetDlgItem(pf::IDCANCEL))->click();
                        }});
    f->DispatchCommand(ID_MEASURE_IO_DATA);
    EXPECT_TRUE(bRan);
    EXPECT_EQ(f->m_pIoDataSheet, nullptr);
    // The analyser stays in its I/O-data mode; the next statistics run knows.
    EXPECT_TRUE(analyser.model().ioDataRunning);
    EXPECT_EQ(analyser.model().lastMode, sim::MODE_IO_DATA);
    EXPECT_EQ(f->m_bStatInterrupted, 1u);
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
    // The poll stopped with the window.
    const std::size_t n = analyser.requestCount();
    WaitUntil([] { return false; }, 600);
    EXPECT_EQ(analyser.requestCount(), n);
}

TEST_F(IoDataSheet, AnExtendedAnalyserShowsItsSafetySlavesFromTheirInputBits)
{
    analyser.withModel([](sim::Model& m) { m.identity.version = "2.10"; });
    Bus(
        [](sim::BusModel& b)
        {
            b.slaves[20].inputs = 0x0;
            b.slaves[23].inputs = 0x2;
            b.slaves[21].inputs = 0x0;
        });
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    f->m_bConnected = 1;
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* sheet = dynamic_cast<CDataInOutSheet*>(w);
                            ASSERT_NE(sheet, nullptr);
                            ASSERT_EQ(sheet->GetPageCount(), 3);
                            ASSERT_TRUE(sheet->SetActivePage(2));
                            ASSERT_TRUE(WaitForCycles(sheet, 1));
                            CDataSafety& saf = sheet->m_pageSafety;
                            EXPECT_EQ(saf.StateText(20), "'00'=both safety inputs: contacts open");
                            EXPECT_EQ(saf.StateText(21), "'00'=both safety inputs: contacts open");
                            EXPECT_EQ(saf.StateText(23), "'11'=both safety inputs: contacts closed");
                            static_cast<QDialog*>(sheet)->reject(); // Escape or the close box
                        }});
    f->DispatchCommand(ID_MEASURE_IO_DATA);
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(f->m_nFirmwareLevel, 1);
    for (const sim::Request& r : analyser.requests())
        EXPECT_NE(r.opcode, sim::op::READ_SAFETY_DATA);
}

TEST_F(IoDataSheet, TheConnectAtStartUpOpensItForAnAnalyserInItsIoDataMode)
{
    analyser.withModel([](sim::Model& m) { m.ioDataRunning = true; });
    bool bSearchShown = false;
    bool bSheetShown = false;
    ModalDriver driver({[&](QWidget* w) { bSearchShown = dynamic_cast<CDeviceSearchDlg*>(w) != nullptr; },
                        [&](QWidget* w)
                        {
                            auto* sheet = dynamic_cast<CDataInOutSheet*>(w);
                            ASSERT_NE(sheet, nullptr);
                            bSheetShown = true;
                            ASSERT_TRUE(WaitForCycles(sheet, 1));
                            EXPECT_EQ(sheet->m_pageDigital.InputBits(1), "0 1 0 1");
                            static_cast<QDialog*>(sheet)->reject();
                        }});
    CMainFrame* f = Start(true);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return bSheetShown && f->m_pIoDataSheet == nullptr; }, 40000));
    EXPECT_TRUE(bSearchShown);
    EXPECT_EQ(f->m_nAnalyserState, AST_IO_DATA);
    // An analyser already in the mode gets no mode command.
    for (const sim::Request& r : analyser.requests())
        EXPECT_NE(r.opcode, sim::op::SET_MODE);
}
