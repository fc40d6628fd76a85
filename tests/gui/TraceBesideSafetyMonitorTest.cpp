// A trace recorded from the analyser, then its safety monitor: the trace
// window keeps the place its list gave it, top left and not maximised, and
// stays in sight beside the monitor at the bottom right.
#include "gui/FailingAnalyser.h"
#include "trace/TraceListModel.h"
#include "trace/TraceRecorder.h"
#include "trace/ui/TraceDlg.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace
{
constexpr uint32_t kRecorded = 500;

class TraceBesideSafetyMonitor : public FailingAnalyser
{
  protected:
    void SetUp() override
    {
        ResetTraceRecorderForTests();
        FailingAnalyser::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The analyser holds an ended recording, which the dialog takes over.
        analyser.setTraceFrames(sim::BusFrames(kRecorded));
    }
    void TearDown() override
    {
        FailingAnalyser::TearDown();
        ResetTraceRecorderForTests();
    }
};
} // namespace

TEST_F(TraceBesideSafetyMonitor, TheTraceWindowKeepsItsPlaceAndStaysInSight)
{
    const bool bCame = RunModal<CTraceDlg>([this] { f->DispatchCommand(ID_MEASURE_TRACE); },
                                           [](CTraceDlg*) { return std::vector<Step>{}; },
                                           [](CTraceDlg* d) { d->EndDialog(pf::IDCANCEL); });
    ASSERT_TRUE(bCame) << "no trace dialog";
    ASSERT_EQ(f->m_nRawTraceCount, kRecorded);
    pf::MdiChildFrame* pTrace = f->m_pTraceFrame;
    ASSERT_NE(pTrace, nullptr) << "the recorded trace has its window";
    QApplication::processEvents();
    const QRect placed = pTrace->geometry();
    EXPECT_EQ(placed.topLeft(), QPoint(0, 0));
    EXPECT_EQ(placed.height(), TRACE_FRAME_HEIGHT);
    EXPECT_FALSE(pTrace->isMaximized());

    ASSERT_TRUE(f->DispatchCommand(ID_MEASURE_SAFETY_MONITOR)) << "the trace window offers the monitor";
    QApplication::processEvents();
    pf::MdiChildFrame* pSafety = f->m_pSafetyFrame;
    ASSERT_NE(pSafety, nullptr);
    Shot(f, "trace_beside_safety_monitor");

    const QSize client = f->MdiArea()->viewport()->size();
    const QRect monitor = pSafety->geometry();
    EXPECT_EQ(monitor.width(), 580);
    EXPECT_EQ(monitor.left(), client.width() - 580 - 5);
    EXPECT_EQ(monitor.bottom() + 1, client.height() - 50);
    EXPECT_FALSE(pSafety->isMaximized());

    EXPECT_EQ(pTrace->geometry(), placed) << "the trace window stays where it was";
    EXPECT_TRUE(pTrace->isVisible());
    EXPECT_FALSE(pTrace->isMinimized());
    EXPECT_FALSE(pTrace->isMaximized());
    EXPECT_FALSE(monitor.contains(pTrace->geometry())) << "the monitor does not hide the trace";
}
