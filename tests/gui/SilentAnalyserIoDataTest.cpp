// The I/O data window while the analyser stops answering: silent on an open
// line, then stopped and started again on the same device. Values that are
// no longer refreshed are drawn grey with the status bar saying
// "No Analyser", keep what they showed, and come back to life when the
// analyser answers again.
#include "gui/FailingAnalyser.h"
#include "iodata/ui/DataInOutSheet.h"

#include <cstring>

namespace
{
class SilentAnalyserIoData : public FailingAnalyser
{
  protected:
    void SetUp() override
    {
        FailingAnalyser::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        analyser.withModel(
            [](sim::Model& m)
            {
                m.bus.emplace();
                m.bus->realTime = false;
                m.bus->AddSingle(1).inputs = 0x5;
                m.bus->AddSingle(4).inputs = 0xF;
                m.bus->AddAnalog(10, 0xA, {1200, 16384, 32767, -32768});
            });
    }

    static bool Grey(CDataInOutSheet* s) { return s->m_pageDigital.graphicsEffect() != nullptr; }
};
} // namespace

TEST_F(SilentAnalyserIoData, ValuesNotRefreshedAreShownAsSuchUntilTheAnalyserAnswers)
{
    struct Fault
    {
        const char* name;
        std::function<void()> fnFail;
        std::function<void()> fnBack;
    };
    const Fault faults[] = {
        {"silent", [this] { analyser.injectFault(sim::Fault::Silence); }, [this] { analyser.clearFaults(); }},
        {"stopped", [this] { analyser.hangUp(); }, [this] { analyser.startAgain(); }},
    };
    const bool bCame = RunModal<CDataInOutSheet>(
        [this] { f->DispatchCommand(ID_MEASURE_IO_DATA); },
        [&](CDataInOutSheet* s)
        {
            auto digital = std::make_shared<std::vector<uint8_t>>();
            std::vector<Step> steps;
            for (const Fault& fault : faults)
            {
                const std::string name = fault.name;
                steps.push_back({name + ": live values",
                                 [this, s]
                                 { return s->Poll().m_bLastCycleClean && !Grey(s) && StatusBar() == "Ready"; },
                                 fault.fnFail});
                steps.push_back(
                    {name + ": held", [this, s] { return s->Poll().m_bDataHeld && Grey(s) && StatusBar() == "No Analyser"; },
                     [s, digital, name]
                     {
                         const auto& r = s->Poll().m_abIoDigitalReply;
                         digital->assign(std::begin(r), std::end(r));
                         if (name == "silent")
                             Shot(s, "iodata_silent_analyser_held");
                     }});
                steps.push_back({name + ": still held", [s] { return s->Poll().m_bDataHeld; },
                                 [s, digital, back = fault.fnBack]
                                 {
                                     const auto& r = s->Poll().m_abIoDigitalReply;
                                     EXPECT_TRUE(std::equal(std::begin(r), std::end(r), digital->begin()))
                                         << "the values shown are those of before";
                                     back();
                                 }});
            }
            steps.push_back({"live again",
                             [this, s] { return !s->Poll().m_bDataHeld && !Grey(s) && StatusBar() == "Ready"; },
                             [s] { s->EndDialog(pf::IDCANCEL); }});
            return steps;
        },
        [](CDataInOutSheet* s) { s->EndDialog(pf::IDCANCEL); },
        // A poll cycle as fast as its exchanges: the sheet's own timer would
        // take eight of its periods.
        [](CDataInOutSheet* s) { s->OnTimer(IDT_IO_SHEET); });
    EXPECT_TRUE(bCame) << "no I/O data window";
}
