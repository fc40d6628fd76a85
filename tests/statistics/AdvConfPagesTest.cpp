// What the advanced statistics page and the configuration page show and keep,
// without the windows: the configuration codes of the answer, the record's
// per-slave texts, the fields of a known data store, the measuring time, the
// Hold/Go toggle and the two pages' layouts.
#include "base/StringTable.h"
#include "protocol/StatisticRecord.h"
#include "statistics/AdvConfLayout.h"
#include "statistics/AdvConfPageModels.h"
#include "statistics/StatisticsStrings.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The one is 64 bits wide before the shift because B slaves sit at entries 33 to 63: Bit(37), B
// slave 5, would be undefined on a 32-bit int. n must stay below 64.
constexpr uint64_t Bit(unsigned n)
{
    return uint64_t{1} << n;
}

// gtest builds a new fixture object for each test, so every test begins with a new store and a
// zeroed reply buffer, and nothing carries over between tests.
class AdvConfPages : public ::testing::Test
{
  protected:
    // The string table has to be loaded first because the expected texts, such as those of
    // IDS_HOLD and IDS_GO, come from it. A failed ASSERT here skips the test body, so no test runs
    // with a null store.
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        d = std::make_unique<CMainFrameData>();
    }
    // The three configuration bytes of slave entry nEntry in the answer.
    void SetConfig(unsigned nEntry, uint8_t b0, uint8_t b1, uint8_t nValid)
    {
        // SlavePlace turns an entry number into its position in the answer. Places are not entry
        // numbers: entry 33 directly follows entry 31, as entry 32 is no slave and has no place.
        uint8_t* p = reply + STAT_FRAME_HEADER + CONFIG_ENTRY * SlavePlace(nEntry);
        p[0] = b0;
        p[1] = b1;
        p[2] = nValid;
    }
    // An empty field vanishes in the joined text, so this can't tell which field was empty. Tests
    // that care about the position look at the single fields as well.
    static std::string Joined(const std::array<std::string, 4>& a) { return a[0] + a[1] + a[2] + a[3]; }

    std::unique_ptr<CMainFrameData> d;
    uint8_t reply[SLAVE_CONFIG_REPLY_SIZE] = {};
};

// The right and bottom edges may equal the page size, and an empty or inverted rectangle fails, so
// a control that was never placed is caught too.
bool Inside(const SGridRect& r, int W, int H)
{
    return r.left >= 0 && r.top >= 0 && r.right <= W && r.bottom <= H && r.left < r.right && r.top < r.bottom;
}

// The comparisons are strict, so rectangles that only share an edge do not count as overlapping.
bool Overlap(const SGridRect& a, const SGridRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Shared edges are allowed. Unlike Inside, this doesn't reject an empty rectangle that lies within
// the bounds.
bool Contains(const SGridRect& outer, const SGridRect& r)
{
    return r.left >= outer.left && r.right <= outer.right && r.top >= outer.top && r.bottom <= outer.bottom;
}

// ------------------------------------------------------------ configuration codes

TEST_F(AdvConfPages, ConfigurationCodesByValidityAndSlaveKind)
{
    // b0 holds IO in its high and ID in its low half, b1 holds ID1 and ID2 the same way. Validity
    // bits 3, 2, 1 and 0 belong to IO, ID, ID2 and ID1. With 0x73, 0xFD and 0x0C only bits 3 and 2
    // are set, which gives "73--". For a B slave ID1 loses its top bit: F & 7 is 7, hence "737D".
    struct Case
    {
        unsigned nEntry;
        uint8_t b0, b1, nValid;
        const char* pszExpected;
    } cases[] = {
        {5, 0x73, 0xFD, 0x0F, "73FD"},  // a single slave: all four codes
        {37, 0x73, 0xFD, 0x0F, "737D"}, // B slave 5: ID1 by its low three bits
        {63, 0x7A, 0x8E, 0x0F, "7A0E"}, // B slave 31, ID1 8 -> 0
        {5, 0x73, 0xFD, 0x0C, "73--"},  // IO and ID valid only
        {5, 0x73, 0xFD, 0x00, "----"},
        {5, 0x73, 0xFD, 0x01, "--F-"}, // bit 0 is ID1
        {5, 0x73, 0xFD, 0x02, "---D"}, // bit 1 is ID2
        {5, 0x73, 0xFD, 0x08, "7---"}, // bit 3 is IO
        {0, 0xAB, 0xCD, 0x0F, "ABCD"}, // uppercase digits
        {31, 0x01, 0x23, 0xFF, "0123"},
        {33, 0x7E, 0xF0, 0x0F, "7E70"}, // B slave 1 reads the place after entry 31
    };
    for (const Case& c : cases)
    {
        // Without clearing, the bytes of earlier cases would stay in the buffer, and a read from
        // the wrong place could still find plausible codes.
        std::memset(reply, 0, sizeof reply);
        SetConfig(c.nEntry, c.b0, c.b1, c.nValid);
        EXPECT_EQ(ConfigCodeText(reply, c.nEntry), c.pszExpected) << "entry " << c.nEntry;
    }
    // B slave 1 and single slave 31 have neighbouring places.
    std::memset(reply, 0, sizeof reply);
    // Two different fillings make an off-by-one in the place visible: either slave would show the
    // other's digits.
    SetConfig(31, 0x11, 0x11, 0x0F);
    SetConfig(33, 0x22, 0x22, 0x0F);
    EXPECT_EQ(ConfigCodeText(reply, 31), "1111");
    EXPECT_EQ(ConfigCodeText(reply, 33), "2222");
    // Entry 32 gives an empty text, not "----", which would mean a slave without valid codes.
    EXPECT_EQ(ConfigCodeText(reply, 32), "");
}

// One refresh serves three targets: the returned view for the fields, m_aszSlaveCode for the
// displayed codes and m_astrSlaveConfig for the record. The two display lists decide which slaves
// get codes.
TEST_F(AdvConfPages, ConfigurationRefreshOnline)
{
    SetConfig(1, 0x7F, 0xFF, 0x0F);
    SetConfig(37, 0x73, 0xFD, 0x0F);
    SetConfig(2, 0x70, 0x00, 0x0C);
    // 1 and B slave 5 displayed; 2 present once but not yet displayed.
    d->m_nDatapresentOnce = Bit(1) | Bit(2) | Bit(37);
    d->m_nDatapresentOnceDisp = Bit(1) | Bit(37);
    // A leftover text in the unused entry must be emptied by the refresh, not merely skipped.
    d->m_astrSlaveConfig[32] = "stale";

    // The flags are offline and page active, in this order. An inactive page yields no view, which
    // is why the result is tested before use.
    const auto view = RefreshConfigPage(*d, reply, false, true);
    ASSERT_TRUE(view);
    EXPECT_EQ(Joined(view->aCodes[1]), "7FFF");
    // Joined would accept "7FFF" however it was split, so one field is checked alone.
    EXPECT_EQ(view->aCodes[1][2], "F") << "one character a field";
    EXPECT_EQ(Joined(view->aCodes[37]), "737D");
    EXPECT_EQ(Joined(view->aCodes[2]), "") << "not displayed";
    EXPECT_EQ(Joined(view->aCodes[32]), "");
    EXPECT_STREQ(d->m_aszSlaveCode[1], "7FFF");
    EXPECT_STREQ(d->m_aszSlaveCode[37], "737D");
    EXPECT_EQ(d->m_astrSlaveConfig[1], "7FFF");
    EXPECT_EQ(d->m_astrSlaveConfig[37], "737D");
    // Its code text in the first step, then "No Slave": it is not displayed.
    EXPECT_EQ(d->m_astrSlaveConfig[2], "No Slave");
    EXPECT_EQ(d->m_astrSlaveConfig[3], "No Slave") << "never detected";
    EXPECT_EQ(d->m_astrSlaveConfig[50], "No Slave");
    EXPECT_EQ(d->m_astrSlaveConfig[32], "");

    // Displayed now: the codes of the answer, "-" where not valid.
    d->m_nDatapresentOnceDisp |= Bit(2);
    // The answer is unchanged; only the display list has grown. 0x70 with validity 0x0C gives
    // "70", and the two invalid codes become dashes.
    const auto view2 = RefreshConfigPage(*d, reply, false, true);
    ASSERT_TRUE(view2);
    EXPECT_EQ(Joined(view2->aCodes[2]), "70--");
    EXPECT_EQ(d->m_astrSlaveConfig[2], "70--");
}

// Hold freezes m_aszSlaveCode and the fields drawn from it, while m_astrSlaveConfig is still
// written from each answer.
TEST_F(AdvConfPages, ConfigurationOnHoldShowsTheCodesOfBeforeWhileTheRecordFollows)
{
    SetConfig(4, 0x7F, 0xFF, 0x0F);
    d->m_nDatapresentOnce = d->m_nDatapresentOnceDisp = Bit(4);
    // This refresh before the hold is needed to fill m_aszSlaveCode; it is the source of the
    // "7FFF" expected later.
    ASSERT_TRUE(RefreshConfigPage(*d, reply, false, true));
    d->m_bStatisticsHold = 1;
    SetConfig(4, 0x31, 0x20, 0x0F); // the slave was exchanged meanwhile
    const auto view = RefreshConfigPage(*d, reply, false, true);
    ASSERT_TRUE(view);
    EXPECT_EQ(Joined(view->aCodes[4]), "7FFF");
    EXPECT_STREQ(d->m_aszSlaveCode[4], "7FFF");
    EXPECT_EQ(d->m_astrSlaveConfig[4], "3120");
    // Releasing the hold changes no code by itself; the next refresh brings the fields up to the
    // current answer.
    d->m_bStatisticsHold = 0;
    EXPECT_EQ(Joined(RefreshConfigPage(*d, reply, false, true)->aCodes[4]), "3120");
}

// The page being inactive only suppresses the view. The texts and the displayed codes are still
// renewed, for entries above 32 as well.
TEST_F(AdvConfPages, InactiveConfigurationPageRenewsTheRecordTextsOfAllSlaves)
{
    SetConfig(3, 0x7F, 0xFF, 0x0F);
    SetConfig(40, 0x7A, 0xFE, 0x0F);
    d->m_nDatapresentOnce = d->m_nDatapresentOnceDisp = Bit(3) | Bit(40);
    EXPECT_FALSE(RefreshConfigPage(*d, reply, false, false));
    EXPECT_EQ(d->m_astrSlaveConfig[3], "7FFF");
    // B slaves too, so that a record stored meanwhile has them.
    EXPECT_EQ(d->m_astrSlaveConfig[40], "7A7E");
    EXPECT_STREQ(d->m_aszSlaveCode[40], "7A7E");
    // Storing copies the texts into the record's Cdi entries, so they have to be current before
    // this call.
    d->StoreStatisticsRecord();
    EXPECT_EQ(GetRecordText(d->m_StatisticRecord.Cdi[40]), "7A7E");
}

// Offline the source is the record's Cdi texts, not the answer. Neither the answer's codes nor the
// record's end up in m_aszSlaveCode, which stays empty.
TEST_F(AdvConfPages, OfflineConfigurationShowsTheStoredCodes)
{
    SetConfig(6, 0x11, 0x11, 0x0F); // whatever the buffer holds, offline it is not read
    d->m_nDatapresentOnce = d->m_nDatapresentOnceDisp = Bit(6) | Bit(7) | Bit(45);
    SetRecordText(d->m_StatisticRecord.Cdi[6], "7F3-");
    SetRecordText(d->m_StatisticRecord.Cdi[7], "7F"); // a damaged file: short text
    SetRecordText(d->m_StatisticRecord.Cdi[45], "7A7F");
    d->m_astrSlaveConfig[6] = "7F3-";
    const auto view = RefreshConfigPage(*d, reply, true, true);
    ASSERT_TRUE(view);
    EXPECT_EQ(Joined(view->aCodes[6]), "7F3-");
    EXPECT_EQ(view->aCodes[7][0], "7");
    // The two-character text fills the first two fields, and the rest stay empty instead of
    // reading past its end.
    EXPECT_EQ(view->aCodes[7][2], "");
    EXPECT_EQ(Joined(view->aCodes[45]), "7A7F");
    EXPECT_EQ(d->m_astrSlaveConfig[6], "7F3-") << "the loaded text stays";
    EXPECT_EQ(d->m_aszSlaveCode[6][0], 0);
}

TEST_F(AdvConfPages, FirstFourCharactersKeepMultiByteCharactersWhole)
{
    // Characters after the fourth are dropped, here the "x".
    EXPECT_EQ(FirstFourCharacters("7F3-x"), (std::array<std::string, 4>{"7", "F", "3", "-"}));
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one. The two bytes C3 A4 form one UTF-8 character and must share a field, which leaves the
    // last two fields empty.
    EXPECT_EQ(FirstFourCharacters("\xC3\xA4"
                                  "b"),
              (std::array<std::string, 4>{"\xC3\xA4", "b", "", ""}));
    EXPECT_EQ(FirstFourCharacters(""), (std::array<std::string, 4>{}));
}

// ------------------------------------------------------------ advanced page

TEST_F(AdvConfPages, AdvancedRecordTextsFromTheLiveCounts)
{
    // The count exceeds 32 bits, so a narrowing on the way to the text would show.
    d->m_anOldMReq[1] = 123456789012ull;
    d->m_nDatapresentOnce = Bit(1) | Bit(2);
    d->m_astrSlaveAdv[2] = "77"; // present once, no requests now: stays
    d->m_astrSlaveAdv[32] = "untouched";
    d->m_anOldMReqDisp[1] = 5; // the display copy is not what the record keeps
    RenewAdvancedRecordTexts(*d);
    EXPECT_EQ(d->m_astrSlaveAdv[1], "123456789012");
    EXPECT_EQ(d->m_astrSlaveAdv[2], "77");
    EXPECT_EQ(d->m_astrSlaveAdv[3], "No Slave");
    EXPECT_EQ(d->m_astrSlaveAdv[63], "No Slave");
    EXPECT_EQ(d->m_astrSlaveAdv[32], "untouched");
}

// A slave's fields are filled if it is in the present-once display list or in data exchange. Slave
// 7 qualifies by data exchange alone, slave 8 by neither, and slave 45 shows "0" because it is
// listed although it has no requests.
TEST_F(AdvConfPages, AdvancedFieldsFromAKnownStore)
{
    d->m_nDatapresentOnceDisp = Bit(1) | Bit(45);
    d->m_nDatapresentDisp = Bit(7) | Bit(8);
    d->m_nDataexchangeDisp = Bit(7);
    d->m_anOldMReqDisp[1] = 1000;
    d->m_anErrorDisp[1] = 12;
    d->m_anOldMReqDisp[7] = 50;
    d->m_anOldMReqDisp[8] = 99; // detected, not in data exchange, not in the list: hidden
    d->m_anOldMReqDisp[45] = 0;
    d->m_nSnokDisp = 4;
    d->m_fUasiDisp = 29.46f;
    d->m_fCycleTimeDisp = 5.126f;
    const SAdvancedPageView v = AdvancedPageView(*d, false);
    EXPECT_EQ(v.astrCount[1], "1000");
    EXPECT_EQ(v.astrMissing[1], "12");
    EXPECT_EQ(v.astrCount[7], "50");
    EXPECT_EQ(v.astrMissing[7], "0");
    EXPECT_EQ(v.astrCount[8], "");
    EXPECT_EQ(v.astrMissing[8], "");
    EXPECT_EQ(v.astrCount[45], "0");
    EXPECT_EQ(v.astrCount[2], "") << "a slave never seen shows empty fields";
    EXPECT_EQ(v.astrCount[32], "");
    EXPECT_EQ(v.strSnok, "4");
    EXPECT_EQ(v.strCycle, "5.13 ms");
    EXPECT_EQ(v.strUasi, "29.5 V");
    EXPECT_EQ(v.strTime, "no Value");

    // Zero and negative cycle times mean no measurement. 0.004 is positive, so it is shown,
    // rounded to "0.00 ms".
    struct Case
    {
        float fCycle;
        const char* pszExpected;
    } cycles[] = {{0.0f, "no Value"}, {-1.0f, "no Value"}, {0.004f, "0.00 ms"}, {12.0f, "12.00 ms"}};
    for (const Case& c : cycles)
    {
        d->m_fCycleTimeDisp = c.fCycle;
        EXPECT_EQ(AdvancedPageView(*d, false).strCycle, c.pszExpected) << c.fCycle;
    }
}

TEST_F(AdvConfPages, MeasuringTimeRunsOnlineAndStandsOnHoldAndOffline)
{
    constexpr int32_t nNow = 1'700'000'000;
    struct Case
    {
        const char* what;
        bool bOffline, bHold;
        int32_t nRunStart, nStart;
        int32_t nExpected;
    } cases[] = {
        {"running", false, false, nNow - 65, nNow - 80, 65},
        {"no measurement started", false, false, 0, 0, 0},
        // The first window after start-up: its books came before the start.
        {"run start not taken", false, false, 0, nNow - 30, 30},
        {"started in the future", false, false, nNow + 5, nNow - 80, 0},
        {"started now", false, false, nNow, nNow, 0},
        {"on hold", false, true, nNow - 65, nNow - 80, 42},
        {"offline", true, false, nNow - 65, nNow - 80, 42},
    };
    for (const Case& c : cases)
    {
        d->m_nMeasuringTime = 42;
        d->m_nRunStartTime = c.nRunStart;
        d->m_nStartTime = c.nStart;
        d->m_bStatisticsHold = c.bHold ? 1 : 0;
        AdvanceMeasuringTime(*d, c.bOffline, nNow);
        EXPECT_EQ(d->m_nMeasuringTime, c.nExpected) << c.what;
    }

    // The field shows it once a measurement has started.
    d->m_bStatisticsHold = 0;
    d->m_nStartTime = d->m_nRunStartTime = nNow - 3725;
    const auto view = RefreshAdvancedPage(*d, false, true, false, nNow);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->strTime, "  0001:02:05");
    EXPECT_EQ(d->m_nMeasuringTime, 3725);

    // Held figures (the analyser stopped answering): the time stands still.
    const auto held = RefreshAdvancedPage(*d, false, true, true, nNow + 20);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->strTime, "  0001:02:05");
    EXPECT_EQ(d->m_nMeasuringTime, 3725);
}

TEST_F(AdvConfPages, InactiveAdvancedPageKeepsItsFieldsButTheRecordAndTimeMoveOn)
{
    constexpr int32_t nNow = 1'700'000'000;
    d->m_anOldMReq[5] = 300;
    d->m_nDatapresentOnce = d->m_nDatapresentOnceDisp = Bit(5);
    d->m_nRunStartTime = nNow - 10;
    EXPECT_FALSE(RefreshAdvancedPage(*d, false, false, false, nNow));
    EXPECT_EQ(d->m_astrSlaveAdv[5], "300");
    EXPECT_EQ(d->m_astrSlaveAdv[6], "No Slave");
    EXPECT_EQ(d->m_nMeasuringTime, 10);
}

// ToggleStatisticsHold returns the string id of the button's new label, which names the next
// action: Go while on hold, Hold while running.
TEST_F(AdvConfPages, HoldGoTwiceResumesAndKeepsTheFirstStopTime)
{
    d->m_nStopTime = 5;
    EXPECT_EQ(HoldButtonStringId(*d), IDS_HOLD);
    EXPECT_EQ(ToggleStatisticsHold(*d, 1000), IDS_GO);
    EXPECT_EQ(d->m_bStatisticsHold, 1);
    EXPECT_EQ(d->m_nStopTime, 1000);
    // Resuming at 1030 leaves the stop time at 1000; only going on hold writes it.
    EXPECT_EQ(ToggleStatisticsHold(*d, 1030), IDS_HOLD);
    EXPECT_EQ(d->m_bStatisticsHold, 0);
    EXPECT_EQ(d->m_nStopTime, 1000);
    EXPECT_EQ(LoadResString(IDS_HOLD), "H&old");
    EXPECT_EQ(LoadResString(IDS_GO), "G&o");
}

// ------------------------------------------------------------ layouts

TEST_F(AdvConfPages, AdvancedLayoutByTheGridUnits)
{
    // The page as the window gives it, and the width the units are made for.
    const SAdvancedLayout l = AdvancedLayout(800, 460, false);
    const SSlaveGridMetrics& m = l.m;
    EXPECT_EQ(m.u, 1);
    EXPECT_EQ(l.s, m.colW / 13);
    EXPECT_EQ(l.x[2], 400 + 18);
    EXPECT_EQ(l.x[0], m.x[0]);
    EXPECT_EQ(l.x[3], m.x[3]);
    // With s as the unit the count field is 5 * s + 12 wide. It ends at 9 * s - 8 and the missing
    // field starts at 10 * s - 10 from the column's edge, a gap of s - 2.
    EXPECT_EQ(l.count[0],
              (SGridRect{l.x[0] + 4 * l.s - 20, l.number[0].top, l.x[0] + 9 * l.s - 8, l.number[0].bottom}));
    // Each column holds 16 entries, so entry 47 is the last one of the third column, x[2].
    EXPECT_EQ(l.missing[47].left, l.x[2] + 10 * l.s - 10);
    EXPECT_EQ(l.number[17].top, l.number[1].top);
    EXPECT_EQ(l.number[2].top - l.number[1].top, m.pitch);
    // The cycle time and the measuring time share their column, the voltage
    // and the telegrams without a master call theirs.
    EXPECT_EQ(l.cycle.left, l.time.left);
    EXPECT_EQ(l.cycle.right, l.time.right);
    // The height is the sum of two parts scaled separately, which need not equal V(25) once
    // scaling rounds.
    EXPECT_EQ(l.clear, (SGridRect{14, l.nYB, 90, l.nYB + m.V(20) + m.V(5)}));
    EXPECT_EQ(l.hold, (SGridRect{100, l.nYB, 170, l.clear.bottom}));
    EXPECT_EQ(l.snok.top, l.nYB + 35);
    EXPECT_LE(l.snok.bottom, 460) << "the lowest row ends inside the page";
    EXPECT_FALSE(Overlap(l.clear, l.hold));
    for (const SGridRect* r : {&l.snok, &l.time, &l.cycle, &l.uasi, &l.clear, &l.hold, &l.groupB})
        EXPECT_TRUE(Inside(*r, 800, 460));
    // The loop covers entries 0 and 32 too, so their label places must also lie in their group
    // boxes.
    for (int e = 0; e < 64; ++e)
    {
        EXPECT_FALSE(Overlap(l.count[e], l.missing[e])) << e;
        EXPECT_TRUE(Contains(e < 32 ? l.groupA : l.groupB, l.number[e])) << e;
    }

    // The wider Clear button goes below Hold/Go.
    const SAdvancedLayout w = AdvancedLayout(800, 460, true);
    // 76 * 1.2 is 91.2, cut to 91, so the wide button ends at 181. It would run into Hold/Go at
    // its usual place, which starts at 100.
    EXPECT_EQ(w.clear.right, 90 + static_cast<int>(76 * 1.2));
    EXPECT_EQ(w.hold.right, 14 + 80);
    EXPECT_GT(w.clear.top, w.hold.bottom);
    EXPECT_LE(w.clear.bottom, 460);
}

TEST_F(AdvConfPages, ConfigurationLayoutInsideItsGroupBoxes)
{
    // 558 x 384 is the size the proportions refer to: there the widths come out as exactly 76 and
    // 167. At 800 wide, integer division gives 108 and 239.
    for (const auto& [W, H] : {std::pair{800, 460}, std::pair{558, 384}, std::pair{1200, 700}})
    {
        for (bool bWide : {false, true})
        {
            const SConfigLayout l = ConfigLayout(W, H, bWide);
            EXPECT_TRUE(Inside(l.clear, W, H)) << W;
            EXPECT_EQ(l.clear.left, l.groupA.left);
            EXPECT_GT(l.clear.top, l.groupA.bottom);
            EXPECT_EQ(l.clear.Height(), l.nHeight * 25 / 384);
            EXPECT_EQ(l.clear.Width(), bWide ? W * 167 / 558 : W * 76 / 558);
            EXPECT_FALSE(Overlap(l.groupA, l.groupB));
            for (int e = 0; e < 64; ++e)
            {
                const SGridRect& g = e < 32 ? l.groupA : l.groupB;
                EXPECT_TRUE(Contains(g, l.number[e])) << e;
                EXPECT_EQ(l.number[e].Width(), 3 * l.a);
                for (int j = 0; j < 4; ++j)
                {
                    EXPECT_TRUE(Contains(g, l.code[e][j])) << e << " " << j;
                    EXPECT_EQ(l.code[e][j].Width(), 3 * l.a);
                    // The first code is measured from the label and the others from the code
                    // before. A label and four codes of 3 * a each with four gaps of a take 19 *
                    // a.
                    EXPECT_EQ(l.code[e][j].left - (j ? l.code[e][j - 1].right : l.number[e].right), l.a);
                }
            }
            // Columns side by side, rows apart, headers above the first row.
            EXPECT_FALSE(Overlap(l.code[15][3], l.number[16]));
            EXPECT_FALSE(Overlap(l.number[0], l.number[1]));
            EXPECT_LE(l.header[0][0].bottom, l.code[0][0].top);
            // The first header index is the column and the second the code, so header[2] stands
            // above entries 32 to 47.
            EXPECT_EQ(l.header[2][3].left, l.code[32][3].left);
        }
    }
}
} // namespace
