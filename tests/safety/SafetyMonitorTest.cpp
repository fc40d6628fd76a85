// The safety monitor's evaluation of recorded traces: finding the safety
// slaves, learning their code tables, the cycle time, classifying events
// and the report rows with their frame notes.
#include "SafetyTestTrace.h"

#include "base/StringTable.h"
#include "safety/SafetyMonitor.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace safetytest;

namespace
{
const std::string kClosed = "'11'=both safety inputs: contacts closed";
const std::string kBothOpen = "'00'=both safety inputs: contacts open";
const std::string kContact2Open = "'01'=safety inputs 2: contact open";
const std::string kContact1Open = "'10'=safety inputs 1: contact open";
const std::string kCodeLost = "warning: code lost";
const std::string kTransient = "transient state: monitor switches off";
const std::string kCodeError = "code sequence : error";
const std::string kNotPresent = "slave not present: monitor switches off";
const std::string kDetected = "detected code sequence 16  bd  47  ea  ";

class SafetyMonitor : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt")); }

    std::unique_ptr<CMainFrameData> m_pData = std::make_unique<CMainFrameData>();
    CMainFrameData& data = *m_pData;
    std::unique_ptr<CSafetyMonitor> m_pMonitor;

    CSafetyMonitor& Evaluate(const CTrace& trace, double dMsPerWord = 1.0)
    {
        trace.LoadInto(data, dMsPerWord);
        m_pMonitor = std::make_unique<CSafetyMonitor>(data);
        m_pMonitor->Evaluate();
        return *m_pMonitor;
    }
    std::vector<SSafetyReportRow> Rows() const { return m_pMonitor->Report().Rows(); }
};

SSafetyReportRow Row(uint32_t p, unsigned a, const std::string& strResponse, const std::string& strText)
{
    return {std::to_string(p), std::to_string(a), strResponse, strText};
}
SSafetyReportRow Header(unsigned a, const std::string& strText)
{
    return {"", std::to_string(a), "", strText};
}
std::string Bits(int v)
{
    return CSafetyMonitor::ResponseBitsText(v);
}

TEST(SafetyTexts, ResponseBits)
{
    EXPECT_EQ(Bits(6), "0    1    1    0");
    EXPECT_EQ(Bits(15), "1    1    1    1");
    EXPECT_EQ(Bits(0), "0    0    0    0");
    EXPECT_EQ(Bits(16), std::string(16, ' '));
    EXPECT_EQ(Bits(-1), "");
}

TEST(SafetyCodeTable, Validity)
{
    struct Case
    {
        const char* pszWhy;
        uint8_t t[8];
        bool bValid;
    };
    const Case aCases[] = {
        {"the sample table", {1, 6, 11, 13, 4, 7, 14, 10}, true},
        {"a value twice", {1, 6, 11, 13, 4, 7, 14, 6}, false},
        {"a zero", {0, 6, 11, 13, 4, 7, 14, 10}, false},
        {"a fifteen", {15, 6, 11, 13, 4, 7, 14, 10}, false},
        {"two values without D3 D2", {1, 6, 11, 13, 4, 7, 14, 3}, false},
        {"two values without D1 D0", {1, 6, 11, 13, 4, 7, 14, 8}, false},
        {"single bits two slots apart", {1, 6, 4, 13, 11, 7, 14, 10}, false},
        {"single bits three slots apart", {1, 6, 11, 4, 13, 7, 14, 10}, true},
        {"single bits at both ends (not cyclic)", {1, 6, 11, 13, 5, 7, 14, 8}, true},
        // bit 3 of every value set: a column without a 0
        {"a constant column", {9, 10, 11, 12, 13, 14, 8, 12}, false},
        // bits 0 and 1 always equal: 3, 7, 11 and friends
        {"two equal columns", {3, 7, 11, 15, 12, 0, 4, 8}, false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(CSafetyMonitor::IsValidCodeTable(c.t), c.bValid) << c.pszWhy;

    uint8_t t[8] = {13, 4, 7, 14, 10, 1, 6, 11};
    CSafetyMonitor::NormaliseCodeTable(t);
    EXPECT_EQ(std::vector<uint8_t>(t, t + 8), std::vector<uint8_t>(kTable, kTable + 8));
}

TEST_F(SafetyMonitor, RegistersInTheStoreForItsLifetime)
{
    {
        CSafetyMonitor monitor(data);
        EXPECT_EQ(data.m_pSafetyMonitor, &monitor);
        EXPECT_EQ(data.m_bSafetyMonitorOpen, 1u);
    }
    EXPECT_EQ(data.m_pSafetyMonitor, nullptr);
    EXPECT_EQ(data.m_bSafetyMonitorOpen, 0u);
}

TEST_F(SafetyMonitor, NoSafetySlaveGivesAnEmptyReport)
{
    CTrace t;
    // Read_ID_Code answered with another ID code, a B answer to another
    // request (Read_IO_Configuration) and plain data exchanges.
    t.ReadId(4, 0x3);
    t.words.push_back(tracetest::Complete(true, 5, true, 0, 0xB));
    t.Codes(4, 0, 30).Codes(5, 0, 30);
    CSafetyMonitor& m = Evaluate(t);
    for (unsigned a = 0; a < SAFETY_ENTRIES; ++a)
        EXPECT_FALSE(m.m_abSafetySlave[a]) << a;
    EXPECT_EQ(m.Report().GetRowCount(), 0u);
}

TEST_F(SafetyMonitor, FindsSafetySlavesWhateverTheABSelect)
{
    CTrace t;
    t.ReadId(3);
    t.words.push_back(tracetest::Complete(true, 9, true, 0x9, 0xB)); // I3 set: a B slave's request
    CSafetyMonitor& m = Evaluate(t);
    EXPECT_TRUE(m.m_abSafetySlave[3]);
    EXPECT_TRUE(m.m_abSafetySlave[9]);
    EXPECT_FALSE(m.m_abSafetySlave[4]);
}

TEST_F(SafetyMonitor, CleanSequenceIsLearnedAndReportsContactsClosedOnce)
{
    CTrace t;
    t.ReadId(5);
    // Something that is no code sequence first: the table is learned later.
    t.Values(5, {7, 7, 7, 3, 3, 12, 12});
    const uint32_t pFirst = t.NextPosition();
    t.Codes(5, 3, 40); // starts at 13
    CSafetyMonitor& m = Evaluate(t);

    EXPECT_EQ(m.m_abTeachCount[5], SAFETY_TAUGHT);
    EXPECT_EQ(std::vector<uint8_t>(m.m_aabCodeTable[5], m.m_aabCodeTable[5] + 8),
              std::vector<uint8_t>(kTable, kTable + 8));
    EXPECT_DOUBLE_EQ(m.m_adCycleTime[5], 1.0);
    // The prefix is no locked sequence: one transient row for all of it.
    EXPECT_EQ(Rows(), (std::vector<SSafetyReportRow>{Header(5, kDetected), Row(1, 5, Bits(7), kTransient),
                                                     Row(pFirst, 5, Bits(13), kClosed)}));
    EXPECT_EQ(data.m_astrFrameNote[pFirst], " / " + kClosed);
    EXPECT_EQ(data.m_astrFrameNote[pFirst + 1], "");
}

TEST_F(SafetyMonitor, BrokenSequence)
{
    CTrace t;
    t.ReadId(5).Codes(5, 0, 16);
    // One value skipped after eight matches: a warning, then on from the
    // value after the skipped-to one.
    const uint32_t pLost = t.NextPosition();
    t.Codes(5, 1, 9); // expected kTable[0], got kTable[1]
    // A code error, then the sequence again.
    const uint32_t pError = t.NextPosition();
    t.Data(5, 15);
    const uint32_t pBack = t.NextPosition();
    t.Codes(5, 4, 20);
    Evaluate(t);

    EXPECT_EQ(Rows(), (std::vector<SSafetyReportRow>{
                          Header(5, kDetected),
                          Row(1, 5, Bits(1), kClosed),
                          Row(pLost, 5, Bits(6), kCodeLost),
                          Row(pLost + 1, 5, Bits(11), kClosed),
                          Row(pError, 5, " ", kCodeError),
                          Row(pBack, 5, Bits(4), kClosed),
                      }));
    EXPECT_EQ(data.m_astrFrameNote[pLost], " / " + kCodeLost);
    EXPECT_EQ(data.m_astrFrameNote[pError], " / " + kCodeError);
}

TEST_F(SafetyMonitor, MissingResponses)
{
    CTrace t;
    t.ReadId(5).Codes(5, 0, 16);
    // One and two missing responses in a locked sequence are ignored.
    t.Missing(5).Codes(5, 0, 10).Missing(5, 2).Codes(5, 2, 10);
    // Three in a row: not present at the third.
    const uint32_t pThird = t.NextPosition() + 2;
    t.Missing(5, 3);
    const uint32_t pBack = t.NextPosition();
    t.Codes(5, 4, 20);
    Evaluate(t);

    EXPECT_EQ(Rows(), (std::vector<SSafetyReportRow>{
                          Header(5, kDetected),
                          Row(1, 5, Bits(1), kClosed),
                          Row(pThird, 5, " ", kNotPresent),
                          Row(pBack, 5, Bits(4), kClosed),
                      }));
}

TEST_F(SafetyMonitor, SlaveThatStopsAnsweringIsNotPresentOnce)
{
    CTrace t;
    t.ReadId(5).Codes(5, 0, 20);
    const uint32_t pThird = t.NextPosition() + 2;
    t.Missing(5, 12);
    Evaluate(t);
    EXPECT_EQ(Rows(), (std::vector<SSafetyReportRow>{Header(5, kDetected), Row(1, 5, Bits(1), kClosed),
                                                     Row(pThird, 5, " ", kNotPresent)}));
}

// From a locked sequence: zeros open both contacts; a zero followed by
// values of one bit pair only opens the other contact.
TEST_F(SafetyMonitor, ContactStates)
{
    CTrace t;
    t.ReadId(5).Codes(5, 0, 16);
    const uint32_t pOpen = t.NextPosition();
    t.Values(5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const uint32_t pClosed1 = t.NextPosition();
    t.Codes(5, 1, 16);
    const uint32_t pContact2 = t.NextPosition();
    t.Values(5, {0, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1});
    const uint32_t pClosed2 = t.NextPosition() + 1; // 1 keeps contact 2 open, 6 ends it
    t.Codes(5, 0, 16);
    const uint32_t pContact1 = t.NextPosition();
    t.Values(5, {0, 4, 8, 4, 8, 4, 8, 4, 8, 4, 8});
    Evaluate(t);

    EXPECT_EQ(Rows(), (std::vector<SSafetyReportRow>{
                          Header(5, kDetected),
                          Row(1, 5, Bits(1), kClosed),
                          Row(pOpen, 5, Bits(0), kBothOpen),
                          Row(pClosed1, 5, Bits(6), kClosed),
                          Row(pContact2, 5, Bits(0), kContact2Open),
                          Row(pClosed2, 5, Bits(6), kClosed),
                          Row(pContact1, 5, Bits(0), kContact1Open),
                      }));
    // Both open: every zero; contact 2 open: the zero and the values after it.
    const std::vector<SSafetyEvent>& ev = m_pMonitor->m_apEvents[5];
    for (uint32_t p = pOpen; p < pClosed1; ++p)
        EXPECT_EQ(ev[p - 1].nStatus, SAFE_BOTH_OPEN) << p;
    for (uint32_t p = pContact2; p < pClosed2; ++p)
        EXPECT_EQ(ev[p - 1].nStatus, SAFE_CONTACT2_OPEN) << p;
}

TEST_F(SafetyMonitor, ConsecutiveTransientStatesGiveOneRow)
{
    CTrace t;
    t.ReadId(5).Codes(5, 0, 16);
    // Values not in the table (stray), then the start of a sequence that
    // does not hold for eight values (synchronising): all transient.
    const uint32_t pStray = t.NextPosition();
    t.Values(5, {5, 9, 5, 9}).Codes(5, 0, 4).Values(5, {9, 5});
    const uint32_t pBack = t.NextPosition();
    t.Codes(5, 0, 16);
    Evaluate(t);
    EXPECT_EQ(Rows(), (std::vector<SSafetyReportRow>{Header(5, kDetected), Row(1, 5, Bits(1), kClosed),
                                                     Row(pStray, 5, Bits(5), kTransient),
                                                     Row(pBack, 5, Bits(1), kClosed)}));
}

TEST_F(SafetyMonitor, UntaughtSlaveHeaderTellsWhichPairsWereActive)
{
    struct Case
    {
        const char* pszWhy;
        std::vector<uint8_t> values;
        std::string strHeader;
    };
    const Case aCases[] = {
        {"only D3 D2 ever active", {4, 8, 4, 8, 0, 4}, "code sequence not detected: contact 1 open"},
        {"only D1 D0 ever active", {1, 2, 1, 3, 0}, "code sequence not detected: contact 2 open"},
        {"both active, no valid table", {5, 10, 5, 10, 5, 10}, "code sequence not detected"},
        {"never active", {0, 0, 0}, "code sequence not detected"},
    };
    for (const Case& c : aCases)
    {
        CTrace t;
        t.ReadId(7);
        for (uint8_t v : c.values)
            t.Data(7, v);
        CSafetyMonitor& m = Evaluate(t);
        EXPECT_NE(m.m_abTeachCount[7], SAFETY_TAUGHT) << c.pszWhy;
        EXPECT_EQ(Rows(), (std::vector<SSafetyReportRow>{Header(7, c.strHeader)})) << c.pszWhy;
    }
}

TEST_F(SafetyMonitor, UntaughtSlaveGetsAtMostOneRowOfEachKind)
{
    CTrace t;
    t.ReadId(7);
    for (int n = 0; n < 3; ++n)
        t.Values(7, {5, 10, 5, 15}).Missing(7, 4);
    Evaluate(t);
    EXPECT_EQ(Rows(),
              (std::vector<SSafetyReportRow>{Header(7, "code sequence not detected"),
                                             Row(4, 7, Bits(15), kCodeError), Row(7, 7, " ", kNotPresent)}));
    EXPECT_EQ(data.m_astrFrameNote[4], " / " + kCodeError);
    EXPECT_EQ(data.m_astrFrameNote[7], " / " + kNotPresent);
}

// The header is written at the first response of any safety slave; it must
// not take away another slave's one error row.
TEST_F(SafetyMonitor, EveryUntaughtSlaveGetsItsErrorRow)
{
    CTrace t;
    t.ReadId(3).ReadId(7);
    t.Values(7, {5, 10}).Values(3, {5, 10}).Data(7, 15).Data(3, 15).Data(7, 15);
    Evaluate(t);
    EXPECT_EQ(Rows(), (std::vector<SSafetyReportRow>{
                          Header(3, "code sequence not detected"), Header(7, "code sequence not detected"),
                          Row(6, 7, Bits(15), kCodeError), Row(7, 3, Bits(15), kCodeError)}));
}

TEST_F(SafetyMonitor, PositionsSkipLongPausesAndTwoSlavesKeepApart)
{
    CTrace t;
    t.ReadId(9).ReadId(2).Pause();
    for (int i = 0; i < 20; ++i)
    {
        t.Data(2, kTable[i % 8]).Data(9, kTable[(i + 5) % 8]);
        if (i == 10)
            t.Pause().Pause();
    }
    CSafetyMonitor& m = Evaluate(t);
    // Word 3 (after one long pause) is position 2; slave 9's first at position 3.
    EXPECT_EQ(Rows(),
              (std::vector<SSafetyReportRow>{Header(2, kDetected), Header(9, kDetected),
                                             Row(2, 2, Bits(1), kClosed), Row(3, 9, Bits(7), kClosed)}));
    EXPECT_DOUBLE_EQ(m.m_adCycleTime[2], 2.0);
    EXPECT_EQ(m.m_apEvents[9].back().nPosition, 2u + 39u);
}

TEST_F(SafetyMonitor, CycleTime)
{
    struct Case
    {
        const char* pszWhy;
        std::vector<double> times; // of the responses, in ms
        double dCycle;
    };
    const Case aCases[] = {
        {"the shortest gap inside the range", {1.0, 3.0, 4.5, 8.0}, 1.5},
        {"0.9 ms exactly is not taken", {0.1, 1.0, 3.0}, 2.0},
        {"5.0 ms exactly is not taken", {1.0, 6.0, 12.0}, -1.0},
        {"a time of 0 starts nothing", {0.0, 1.0, 3.0}, 2.0},
        {"no gap in range", {1.0, 1.5, 10.0}, -1.0},
    };
    for (const Case& c : aCases)
    {
        CTrace t;
        t.ReadId(1);
        for (size_t i = 0; i < c.times.size(); ++i)
            t.Data(1, 5);
        t.LoadInto(data);
        for (size_t i = 0; i < c.times.size(); ++i)
            data.m_adFrameTime[i + 1] = c.times[i];
        CSafetyMonitor m(data);
        m.Evaluate();
        EXPECT_DOUBLE_EQ(m.m_adCycleTime[1], c.dCycle) << c.pszWhy;
    }
}

// Without a measured cycle time every gap is long: one missing response in
// a locked sequence ends the lock; with one, it is ignored.
TEST_F(SafetyMonitor, WithoutCycleTimeEveryMissingResponseIsALongGap)
{
    CTrace t;
    t.ReadId(5).Codes(5, 0, 16).Missing(5).Codes(5, 0, 16);
    for (double dMsPerWord : {1.0, 10.0})
    {
        CSafetyMonitor& m = Evaluate(t, dMsPerWord);
        const bool bMeasured = dMsPerWord == 1.0;
        EXPECT_DOUBLE_EQ(m.m_adCycleTime[5], bMeasured ? 1.0 : -1.0);
        EXPECT_EQ(m.m_apEvents[5][16].nStatus, bMeasured ? SAFE_IGNORE : SAFE_NOT_PRESENT);
        // A single missing response is not reported either way.
        EXPECT_EQ(Rows(), (std::vector<SSafetyReportRow>{Header(5, kDetected), Row(1, 5, Bits(1), kClosed)}));
    }
}

// The classifier over lists of random events: it ends within a number of
// steps linear in the events and marks every event.
TEST_F(SafetyMonitor, ClassifierEndsOnRandomEvents)
{
    std::mt19937 rng(20240611);
    CSafetyMonitor m(data);
    std::copy(kTable, kTable + 8, m.m_aabCodeTable[4]);
    for (int nList = 0; nList < 2000; ++nList)
    {
        const size_t n = rng() % 200;
        std::vector<SSafetyEvent>& ev = m.m_apEvents[4];
        ev.assign(n, SSafetyEvent{});
        double dTime = 0;
        // Lists that follow the table for a while, with zeros, pairs,
        // strays and missing runs, so that every state is reached.
        unsigned k = rng() % 8;
        for (SSafetyEvent& e : ev)
        {
            dTime += 0.5 + (rng() % 40) / 10.0;
            e.dTime = dTime;
            const unsigned r = rng() % 20;
            e.bMissing = r == 0;
            e.nValue = r == 0   ? 0
                       : r < 12 ? kTable[k++ % 8]
                       : r < 14 ? 0
                       : r < 16 ? uint8_t(rng() % 4)
                       : r < 18 ? uint8_t((rng() % 4) << 2)
                                : uint8_t(rng() % 16);
        }
        m.m_adCycleTime[4] = (rng() % 3 == 0) ? -1.0 : 1.0;
        const size_t nSteps = m.ClassifyEvents(4);
        EXPECT_LE(nSteps, 6 * n + 1) << "list " << nList;
        for (size_t i = 0; i < n; ++i)
            ASSERT_NE(ev[i].nStatus, SAFE_UNMARKED) << "list " << nList << " event " << i;
    }
}
} // namespace
