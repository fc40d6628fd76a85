// An analyser that answers with bad checksums only: once the driver gives
// up, the status bar says "No Analyser" instead of "Ready", and says
// "Ready" again when good answers come.
#include "gui/FailingAnalyser.h"
#include "app/Connect.h"
#include "link/DevExecute.h"

namespace
{
class GarbledAnswers : public FailingAnalyser
{
};
} // namespace

TEST_F(GarbledAnswers, TheStatusBarSaysNoAnalyserOnceTheDriverGivesUp)
{
    ASSERT_TRUE(WaitUntil([this] { return StatusBar() == "Ready"; }, 15000));
    analyser.injectFault(sim::Fault::BadChecksum);
    EXPECT_FALSE(f->ConnectAnalyser());
    EXPECT_EQ(f->m_nAnalyserState, AST_LINK_ERROR);
    EXPECT_TRUE(DevGaveUp());
    EXPECT_TRUE(WaitUntil([this] { return StatusBar() == "No Analyser"; }, 15000));
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty()) << "the main timer stays silent for a link error";

    analyser.clearFaults();
    EXPECT_TRUE(f->ConnectAnalyser());
    EXPECT_TRUE(WaitUntil([this] { return StatusBar() == "Ready"; }, 15000));
}
