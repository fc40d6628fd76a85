// A trace download that the analyser breaks off: the dialog says that the
// download was abandoned and nothing loaded, one message says it too, the
// trace on screen and whether it is saved stay as they were, and the next
// Trace dialog takes the recording the analyser still holds over and
// downloads it frame for frame.
#include "gui/FailingAnalyser.h"
#include "trace/TraceRecorder.h"
#include "trace/ui/TraceDlg.h"

#include <QAbstractButton>
#include <cstring>

namespace
{
constexpr uint32_t kRecorded = 6000;

// How the analyser goes away during the download, and comes back.
struct SOutage
{
    const char* name;
    void (*fnFail)(sim::AnalyserSim&);
    void (*fnBack)(sim::AnalyserSim&);
};

void PrintTo(const SOutage& o, std::ostream* os)
{
    *os << o.name;
}

class AbandonedDownload : public FailingAnalyser, public ::testing::WithParamInterface<SOutage>
{
  protected:
    void SetUp() override
    {
        ResetTraceRecorderForTests();
        FailingAnalyser::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // A line of real speed, so that the download takes a while; the
        // analyser holds an ended recording.
        analyser.setLineSpeed(115200);
        analyser.setTraceFrames(sim::BusFrames(kRecorded));
        // The trace on screen: ten words of before, saved.
        for (uint32_t i = 0; i < 10; ++i)
            f->m_aRawTrace[i] = SRawTraceWord{{0xAA, static_cast<uint8_t>(i), 0x55, 0x11}};
        f->m_nRawTraceCount = f->m_nTraceRowCount = 10;
        f->m_bTraceUnsaved = 0;
    }
    void TearDown() override
    {
        FailingAnalyser::TearDown();
        ResetTraceRecorderForTests();
    }

    static std::string Status(CTraceDlg* d) { return d->GetDlgItemText(IDC_TRACE_STATUS); }
};
} // namespace

TEST_P(AbandonedDownload, IsSaidKeepsTheTraceAndTheNextDialogFetchesTheRecording)
{
    const SOutage& outage = GetParam();
    std::string strFramesAfter;
    const bool bFirst = RunModal<CTraceDlg>(
        [this] { f->DispatchCommand(ID_MEASURE_TRACE); },
        [&](CTraceDlg* d) -> std::vector<Step>
        {
            return {
                {"the take-over downloads",
                 [d] { return d->Recorder().m_nState == TDS_LOADING && d->Recorder().m_nLoadedFrames >= 1000; },
                 [this, &outage] { outage.fnFail(analyser); }},
                {"the download abandoned",
                 [d] { return Status(d) == "Download Abandoned" && d->Recorder().m_nState == TDS_UNCONNECTED; },
                 [&, d]
                 {
                     strFramesAfter = d->GetDlgItemText(IDC_TRACE_FRAMES);
                     Shot(d, "trace_download_abandoned_" + std::string(outage.name));
                     qobject_cast<QAbstractButton*>(d->GetDlgItem(pf::IDCANCEL))->click();
                 }},
            };
        },
        [](CTraceDlg* d) { d->EndDialog(pf::IDCANCEL); });
    ASSERT_TRUE(bFirst) << "no trace dialog";
    EXPECT_EQ(strFramesAfter, "0") << "nothing loaded";

    std::vector<std::string> messages;
    for (const pf::MessageBoxRequest& r : pf::MessageBoxScript::Asked())
        messages.push_back(r.text);
    ASSERT_EQ(messages.size(), 1u) << "one message";
    EXPECT_NE(messages[0].find("Nothing was loaded"), std::string::npos) << messages[0];
    EXPECT_EQ(f->m_nRawTraceCount, 10u) << "the trace on screen is unchanged";
    EXPECT_EQ(f->m_aRawTrace[9].abByte[1], 9);
    EXPECT_EQ(f->m_bTraceUnsaved, 0) << "no question about a trace never loaded";
    EXPECT_TRUE(f->ChildFrames().empty());

    // The analyser is back with its recording: the next dialog takes it over.
    outage.fnBack(analyser);
    analyser.setLineSpeed(0);
    const bool bSecond = RunModal<CTraceDlg>([this] { f->DispatchCommand(ID_MEASURE_TRACE); },
                                             [](CTraceDlg*) { return std::vector<Step>{}; },
                                             [](CTraceDlg* d) { d->EndDialog(pf::IDCANCEL); });
    ASSERT_TRUE(bSecond) << "no second trace dialog";
    EXPECT_EQ(pf::MessageBoxScript::Asked().size(), 1u) << "no question to save the trace that never came";
    ASSERT_EQ(f->m_nRawTraceCount, kRecorded);
    const auto frames = sim::BusFrames(kRecorded);
    for (uint32_t i = 0; i < kRecorded; ++i)
        ASSERT_EQ(std::memcmp(f->m_aRawTrace[i].abByte, frames[i].data(), 4), 0) << "frame " << i;
    EXPECT_EQ(f->m_bTraceUnsaved, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Outages, AbandonedDownload,
    ::testing::Values(SOutage{"Silent", [](sim::AnalyserSim& a) { a.injectFault(sim::Fault::Silence); },
                              [](sim::AnalyserSim& a) { a.clearFaults(); }},
                      SOutage{"StoppedAndStartedAgain", [](sim::AnalyserSim& a) { a.hangUp(); },
                              [](sim::AnalyserSim& a) { a.startAgain(); }}),
    [](const ::testing::TestParamInfo<SOutage>& info) { return std::string(info.param.name); });
