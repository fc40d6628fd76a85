// The statistics window while the analyser stops answering: silent on an
// open line, then stopped and started again on the same device. The user
// sees within seconds that the figures are held (the status bar says
// "No Analyser", the measuring time stands, the overview fields and the
// slave buttons lose their colours and keep their texts) and sees them live
// again, without a restart, once the analyser answers.
#include "gui/FailingAnalyser.h"
#include "gui/StatisticsTicks.h"
#include "statistics/StatisticsPageModels.h"
#include "statistics/ui/SlaveButton.h"
#include "statistics/ui/StatCell.h"
#include "statistics/ui/StatisticsSheet.h"

#include <cstring>

namespace
{
constexpr unsigned kGreen = 1; // a slave that stays green

class SilentAnalyserStatistics : public FailingAnalyser
{
  protected:
    void SetUp() override
    {
        FailingAnalyser::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        RunErrorLevels();
        // The analyser's waits after the start of its statistics mode and
        // after a Clear are the program's own; the simulator needs neither.
        f->m_StatisticsClock.fnSleep = [](uint32_t) {};
        // The measuring time runs five seconds to each real one; while the
        // figures are held it stands all the same.
        f->m_StatisticsClock.fnTimeNow = FastStatisticsTime(5);
        sim::Identity id;
        id.version = "2.20";
        analyser.setIdentity(id);
        analyser.withModel(
            [](sim::Model& m)
            {
                m.bus.emplace();
                for (unsigned a = 1; a <= 6; ++a)
                    m.bus->AddSingle(a);
                // Runs of faulty telegrams: a slave button with coloured boxes.
                m.bus->slaves[3].faultEvery = 12;
            });
    }

    static const CStatCell* Field(CStatisticsSheet* s, unsigned e)
    {
        return s->OverviewExtPage().Grid().apStatus[e];
    }
    static bool Shows(CStatisticsSheet* s, uint32_t nBack)
    {
        const CStatCell* p = Field(s, kGreen);
        return p && p->Text() == "    Green   " && p->Colours().nBack == nBack;
    }

    // The steps of one failure: fnFail stops the answers, fnBack brings them
    // back. While held nothing moves: counts, measuring time, the fields'
    // texts; afterwards counting goes on.
    std::vector<Step> FailAndRecover(CStatisticsSheet* s, const char* pszShot, std::function<void()> fnFail,
                                     std::function<void()> fnBack)
    {
        struct Held
        {
            uint32_t nRequests = 0;
            int32_t nMeasuringTime = 0;
            int32_t nHeldAt = 0; // on the statistics clock
        };
        auto held = std::make_shared<Held>();
        return {
            {"live figures on the overview",
             [this, s] { return Shows(s, OVERVIEW_GREEN) && StatusBar() == "Ready" && f->m_anOldMReq[kGreen] > 0; },
             [s] { s->SetActivePage(4); }},
            {"the slave buttons",
             [s]
             {
                 const CSlaveButton* p = s->ConsecutivePage().SlaveButton(kGreen);
                 return p && p->IsVisible() && !p->Held();
             },
             [s] { s->SetActivePage(3); }},
            {"the measuring time runs", [this] { return f->m_nMeasuringTime >= 2; }, fnFail},
            {"held within seconds of the last answer",
             [this, s] { return s->FiguresHeld() && StatusBar() == "No Analyser"; },
             [this, s, held, pszShot]
             {
                 held->nRequests = f->m_anOldMReq[kGreen];
                 held->nMeasuringTime = f->m_nMeasuringTime;
                 held->nHeldAt = f->m_StatisticsClock.fnTimeNow();
                 EXPECT_TRUE(s->ConsecutivePage().SlaveButton(kGreen)->Held());
                 s->SetActivePage(4);
                 Shot(s, std::string(pszShot) + "_buttons");
                 s->SetActivePage(3);
             }},
            // Long enough on the statistics clock for a running measuring
            // time to have moved on, the window ticked all the while.
            {"a while later", [this, held] { return f->m_StatisticsClock.fnTimeNow() >= held->nHeldAt + 10; },
             [this, s, held]
             {
                 EXPECT_TRUE(s->FiguresHeld());
                 EXPECT_EQ(f->m_nMeasuringTime, held->nMeasuringTime) << "the measuring time stands";
                 EXPECT_EQ(f->m_anOldMReq[kGreen], held->nRequests) << "the counts are those of before";
                 EXPECT_EQ(StatusBar(), "No Analyser");
                 s->SetActivePage(0);
             }},
            {"the overview held", [s] { return Shows(s, OVERVIEW_HELD_BACK); },
             [s, pszShot, fnBack]
             {
                 EXPECT_EQ(Field(s, 30)->Text(), "") << "an empty field stays empty";
                 Shot(s, pszShot);
                 fnBack();
             }},
            {"live again", [this, s] { return !s->FiguresHeld() && Shows(s, OVERVIEW_GREEN) && StatusBar() == "Ready"; },
             [] {}},
            {"counting again", [this, held] { return f->m_anOldMReq[kGreen] > held->nRequests; },
             [s] { EXPECT_FALSE(s->ConsecutivePage().SlaveButton(kGreen)->Held()); }},
        };
    }

    void Run(const char* pszShot, std::function<void()> fnFail, std::function<void()> fnBack)
    {
        const bool bCame = RunModal<CStatisticsSheet>(
            [this] { f->DispatchCommand(ID_MEASURE_ONLINE_STATISTICS); },
            [&](CStatisticsSheet* s)
            {
                std::vector<Step> steps = FailAndRecover(s, pszShot, fnFail, fnBack);
                steps.back().then = [s, then = steps.back().then]
                {
                    then();
                    s->EndDialog(pf::IDCANCEL);
                };
                return steps;
            },
            [](CStatisticsSheet* s) { s->EndDialog(pf::IDCANCEL); }, TickStatisticsByHand);
        EXPECT_TRUE(bCame) << "no statistics window";
    }
};
} // namespace

TEST_F(SilentAnalyserStatistics, ASilentAnalyserHoldsTheFiguresUntilItAnswersAgain)
{
    Run("statistics_silent_analyser_held", [this] { analyser.injectFault(sim::Fault::Silence); },
        [this] { analyser.clearFaults(); });
}

TEST_F(SilentAnalyserStatistics, AnAnalyserStoppedAndStartedAgainOnTheSameDevice)
{
    Run("statistics_stopped_analyser_held", [this] { analyser.hangUp(); }, [this] { analyser.startAgain(); });
}
