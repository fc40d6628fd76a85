// The slave button's boxes and tooltip, and the test assistant's time entry,
// without a window.
#include "statistics/SlaveButtonModel.h"
#include "statistics/StatisticsStore.h"
#include "statistics/WizardTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct Colour
{
    int r, g, b;
    bool operator==(const Colour&) const = default;
};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kRuns[6] = {{80, 200, 0},  {160, 200, 0}, {200, 200, 0},
                             {250, 160, 0}, {250, 110, 0}, {250, 0, 0}};

// Each box as its position (0..6) and fill colour, in a 120 x 12 control.
std::vector<std::pair<int, Colour>> Boxes(unsigned nSlave, bool bPresent, const SSlaveRuns& runs)
{
    std::vector<std::pair<int, Colour>> v;
    for (const SSlaveBox& b : SlaveButtonBoxes(0, 0, 120, 12, nSlave, bPresent, runs))
        v.push_back({(b.left - 1) / 17, Colour{b.r, b.g, b.b}});
    return v;
}

SSlaveRuns Runs(std::vector<uint64_t> an)
{
    SSlaveRuns r;
    for (size_t k = 0; k < an.size(); ++k)
        r.an[k] = an[k];
    return r;
}

TEST(SlaveButton, BoxesForEachRunLengthPresenceAndLegend)
{
    struct Case
    {
        const char* pszName;
        unsigned nSlave;
        bool bPresent;
        SSlaveRuns runs;
        std::vector<std::pair<int, Colour>> expected;
    };
    const Case cases[] = {
        {"present, no errors", 5, true, Runs({}), {{0, kWhite}}},
        {"not present, no errors", 5, false, Runs({}), {}},
        {"only 3-in-a-row runs",
         5,
         true,
         Runs({0, 0, 4}),
         {{0, kWhite}, {1, kRuns[0]}, {2, kRuns[1]}, {3, kRuns[2]}}},
        {"1x and 6x",
         33,
         true,
         Runs({1, 0, 0, 0, 0, 2}),
         {{0, kWhite},
          {1, kRuns[0]},
          {2, kRuns[1]},
          {3, kRuns[2]},
          {4, kRuns[3]},
          {5, kRuns[4]},
          {6, kRuns[5]}}},
        {"gone but with counts", 7, false, Runs({0, 9}), {{1, kRuns[0]}, {2, kRuns[1]}}},
        {"legend A", 'A', true, Runs({}), {{0, kWhite}}},
        {"legend B", 'B', true, Runs({}), {{0, kRuns[0]}}},
        {"legend G",
         'G',
         false,
         Runs({}),
         {{0, kRuns[0]}, {1, kRuns[1]}, {2, kRuns[2]}, {3, kRuns[3]}, {4, kRuns[4]}, {5, kRuns[5]}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Boxes(c.nSlave, c.bPresent, c.runs), c.expected) << c.pszName;

    // Box n from the left edge X of a 120-pixel control: outline X + 1 + 17n
    // to X - 1 + 17(n + 1), the fill one pixel inside; a slave's run boxes
    // start one box width in.
    const auto b = SlaveButtonBoxes(10, 20, 130, 32, 5, true, Runs({1}));
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ((std::vector<int>{b[1].left, b[1].top, b[1].right, b[1].bottom}),
              (std::vector<int>{10 + 17 + 1, 20, 10 + 17 - 1 + 17, 32}));
    EXPECT_EQ((std::vector<int>{b[1].fillLeft, b[1].fillTop, b[1].fillRight, b[1].fillBottom}),
              (std::vector<int>{10 + 17 + 2, 21, 10 + 17 - 2 + 17, 31}));
}

TEST(SlaveButton, TooltipTextCountsAndNumbering)
{
    SSlaveRuns r;
    r.nMasterTelegrams = 1200;
    EXPECT_EQ(SlaveButtonTipText(5, r, "Slave-", "Master.Tel.", "Missing"),
              "Slave  5: \n 1x:   0\n 2x:   0\n 3x:   0\n 4x:   0\n 5x:   0\n 6x:   0\nMaster.Tel. : "
              "1200\nMissing : 0");
    SSlaveRuns e = Runs({3, 2, 1, 0, 0, 1});
    e.nMasterTelegrams = 99999999999ull;
    const std::string s = SlaveButtonTipText(33, e, "Esclave", "Tel.", "Manque");
    EXPECT_EQ(s.substr(0, s.find('\n')), "Esclave   1 B: ") << "a prefix without hyphen keeps its blank";
    EXPECT_NE(s.find("Tel. : 99999999999\n"), std::string::npos);
    EXPECT_NE(s.find("Manque : 16"), std::string::npos) << "3 + 2x2 + 3x1 + 6x1";
}

TEST(SlaveButton, RunsComeFromTheDisplayCopies)
{
    auto p = std::make_unique<CStatisticsStore>();
    p->m_anInheritedError4xDisp[40] = 7;
    p->m_anInheritedError4x[40] = 99; // the live counts are not what is shown
    p->m_anOldMReqDisp[40] = 12;
    const SSlaveRuns r = SlaveRunsOf(*p, 40);
    EXPECT_EQ(r.an[3], 7u);
    EXPECT_EQ(r.nMasterTelegrams, 12u);
    EXPECT_EQ(SlaveRunsOf(*p, 'A').nMasterTelegrams, 0u);
}

TEST(WizardTime, EntriesOutOfRangeAreUndoneAndNonIntegersAsked)
{
    struct Case
    {
        long nPrevious;
        const char* pszText;
        long nMax;
        STimeEntry expected;
    };
    const Case cases[] = {
        {12, "120", WIZARD_MAX_HOURS, {120, false, false}},
        {1234, "12345", WIZARD_MAX_HOURS, {1234, true, false}},
        {1234, "9999", WIZARD_MAX_HOURS, {9999, false, false}},
        {5, "60", WIZARD_MAX_MINUTES, {5, true, false}},
        {5, "59", WIZARD_MAX_MINUTES, {59, false, false}},
        {5, "0", WIZARD_MAX_MINUTES, {0, false, false}},
        {5, "-1", WIZARD_MAX_MINUTES, {5, true, false}},
        {5, "", WIZARD_MAX_MINUTES, {5, true, true}},
        {5, "4x", WIZARD_MAX_MINUTES, {5, true, true}},
        {5, " 7 ", WIZARD_MAX_MINUTES, {7, false, false}},
        {5, "99999999999999999999", WIZARD_MAX_HOURS, {5, true, true}},
    };
    for (const Case& c : cases)
    {
        const STimeEntry e = ApplyTimeEntry(c.nPrevious, c.pszText, c.nMax);
        EXPECT_EQ(e.nValue, c.expected.nValue) << c.pszText;
        EXPECT_EQ(e.bRewrite, c.expected.bRewrite) << c.pszText;
        EXPECT_EQ(e.bNotInteger, c.expected.bNotInteger) << c.pszText;
    }
}
} // namespace
