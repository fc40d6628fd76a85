// The trace list's cells, colours, caption and its activation, scroll and
// selection arithmetic, without a window.
#include "TraceTestWords.h"

#include "base/StringTable.h"
#include "store/MainFrameData.h"
#include "trace/TraceListModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

using namespace tracetest;

namespace
{
STraceRow Row(SRawTraceWord w, uint64_t nPosition, ERequestKind eReq = REQ_DATA_EXCHANGE,
              uint32_t nTimeUs = 0, uint8_t nSlaveType = SLAVE_SINGLE, bool bNoRequest = false,
              bool bNoResponse = false, const char* pszAnalysis = "No Error")
{
    STraceRow r{};
    r.frame = w;
    r.pszRequest = g_apszTraceText[eReq];
    r.pszAnalysis = pszAnalysis;
    r.nSlaveType = nSlaveType;
    r.bNoRequest = bNoRequest;
    r.bNoResponse = bNoResponse;
    r.nTimeUs = nTimeUs;
    r.nPosition = nPosition;
    return r;
}

struct CellCase
{
    const char* pszName;
    STraceRow row;
    const char* apszCells[TRACE_LIST_COLUMNS];
};

TEST(TraceListCells, EachColumnIsFormattedAsTheListShowsIt)
{
    STraceRow placeholder{};
    placeholder.nPosition = TRACE_PLACEHOLDER_POSITION;
    const CellCase cases[] = {
        {"complete word, A slave",
         Row(Complete(true, 21, true, 0b1010, 0b0110, 200), 12345, REQ_DATA_EXCHANGE, 157, SLAVE_A),
         {"12345", "157", "21 A", "Data_Exchange", "1    1         1   0   1   0", "108", "0   1   1   0",
          "No Error"}},
        {"single slave, no time",
         Row(Complete(false, 5, false, 0, 0xF, 1), 0, REQ_DATA_EXCHANGE, 0, SLAVE_SINGLE),
         {"0", "-", "5  ", "Data_Exchange", "0    0         0   0   0   0", "0", "1   1   1   1",
          "No Error"}},
        {"B slave without response",
         Row(Complete(false, 7, true, 3, 0, 255), 9, REQ_DATA_EXCHANGE, 42, SLAVE_B, false, true,
             "No Slave Response"),
         {"9", "42", "7 B", "Data_Exchange", "0    1         0   0   1   1", "  -", "-    -    -    -",
          "No Slave Response"}},
        {"broadcast",
         Row(Complete(true, 31, true, 5, 0), 3, REQ_BROADCAST_RESET, 10, SLAVE_SINGLE, false, true),
         {"3", "10", " - ", "Broadcast(Reset)", "1    1         0   1   0   1", "  -", "-    -    -    -",
          "No Error"}},
        {"wrong length event",
         Row(Event(FEV_WRONG_LENGTH, 3, 0, 0, 2), 4, REQ_NO_CORRECT_DATA, 77, SLAVE_SINGLE, true, true,
             "Wrong Framelength"),
         {"4", "77", " - ", "No correct Data", "-     -         -    -    -    -", "  -", "-    -    -    -",
          "Wrong Framelength"}},
        {"position beyond 32 bits shows its low 32 bits as signed",
         Row(Complete(false, 1, false, 0, 0), 0x1FFFFFFFFull, REQ_DATA_EXCHANGE, 4000000000u),
         {"-1", "4000000000", "1  ", "Data_Exchange", "0    0         0   0   0   0", "0", "0   0   0   0",
          "No Error"}},
        {"trigger placeholder",
         placeholder,
         {" -", " -", " -", " -", "-     -         -    -    -    -", " -", "-    -    -    -", " -"}},
    };
    for (const CellCase& c : cases)
        for (unsigned col = 0; col < TRACE_LIST_COLUMNS; ++col)
            EXPECT_EQ(FormatTraceCell(c.row, col), c.apszCells[col]) << c.pszName << ", column " << col;
}

TEST(TraceListCells, ATextLongerThanTheBufferIsCutToFit)
{
    const STraceRow r = Row(Complete(false, 1, false, 0, 0), 1, REQ_DATA_EXCHANGE, 0, SLAVE_SINGLE, false,
                            false, "Wrong Slave Response");
    char sz[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(FormatTraceCell(r, 7, sz, sizeof sz), 5u);
    EXPECT_STREQ(sz, "Wrong");
    EXPECT_EQ(FormatTraceCell(r, 7, sz, 1), 0u);
    EXPECT_STREQ(sz, "");
}

TEST(TraceListCells, HeadersWidthsAndColours)
{
    SetStringTable({{186, "Master Requests"}, {40045, "Analysis"}});
    EXPECT_EQ(TraceListHeader(0), "Pos.   ");
    EXPECT_EQ(TraceListHeader(1), "Time (\xC2\xB5s)");
    EXPECT_EQ(TraceListHeader(3), "Master Requests               ");
    EXPECT_EQ(TraceListHeader(5), "Master Pause (\xC2\xB5s)");
    EXPECT_EQ(TraceListHeader(7), "Analysis");
    const int anWidths[] = {75, 125, 125, 75, 75, 150, 150, 150};
    for (unsigned c = 0; c < TRACE_LIST_COLUMNS; ++c)
        EXPECT_EQ(TraceListInitialWidth(c), anWidths[c]);
    EXPECT_EQ(TraceRowColour(7, 7), (SRgb{255, 30, 30}));
    EXPECT_EQ(TraceRowColour(0, 7), (SRgb{230, 230, 230}));
    EXPECT_EQ(TraceRowColour(1, -1), (SRgb{255, 255, 255}));
    SetStringTable({});
}

TEST(TraceListCaption, LatestTriggerTimeDayFirstOrYearFirst)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const int32_t anNone[3] = {0, 0, 0};
    EXPECT_EQ(TraceWindowCaption("trace.trc", anNone, "Trace Trigger", false), "trace.trc");
    // 2024-03-05 14:07:09 UTC is the latest of the three.
    const int32_t anTimes[3] = {1709647629 - 100, 1709647629, 0};
    EXPECT_EQ(TraceWindowCaption("trace.trc", anTimes, "Trace Trigger", false),
              "trace.trc ( Trace Trigger -  05/03/2024   14:07:09 )");
    EXPECT_EQ(TraceWindowCaption("trace.trc", anTimes, "Trace Trigger", true),
              "trace.trc ( Trace Trigger -  2024/03/05   14:07:09 )");
}

class TraceListState : public ::testing::Test
{
  protected:
    std::unique_ptr<CMainFrameData> m_pData = std::make_unique<CMainFrameData>();
    CMainFrameData& data = *m_pData;
    CTraceListState state;

    void SetRows(const std::vector<STraceRow>& rows, const std::vector<double>& times)
    {
        for (size_t i = 0; i < rows.size(); ++i)
        {
            data.m_aTraceRows[i] = rows[i];
            data.m_adRowTime[i] = times[i];
        }
        data.m_nTraceRowCount = uint32_t(rows.size());
    }
};

TEST_F(TraceListState, ActivationRebuildsOnEitherFlagButScrollsOnlyAfterARefresh)
{
    data.m_bTraceListRefresh = 0;
    data.m_bTraceOptionsChanged = 1;
    state.m_rebuild.m_nGotoRow = 5;
    EXPECT_TRUE(state.OnActivate(data));
    EXPECT_EQ(data.m_bTraceOptionsChanged, 0);
    EXPECT_EQ(data.m_nActiveViews & 1, 1);
    EXPECT_FALSE(state.m_bScrollPending);
    EXPECT_EQ(state.m_rebuild.m_nGotoRow, 5) << "an options change keeps the selection";
    bool bScroll = true;
    state.TakeScrollTarget(data, bScroll);
    EXPECT_FALSE(bScroll);

    EXPECT_FALSE(state.OnActivate(data)) << "nothing changed";

    data.m_bTraceListRefresh = 1;
    EXPECT_TRUE(state.OnActivate(data));
    EXPECT_TRUE(state.m_bScrollPending);
    EXPECT_EQ(state.m_rebuild.m_nGotoRow, -1);
    state.OnDeactivate(data);
    EXPECT_FALSE(state.m_bScrollPending);
    EXPECT_EQ(data.m_nActiveViews & 1, 0);
}

TEST_F(TraceListState, TheFirstScrollGoesToTheTriggerRowLaterOnesToTheGotoRow)
{
    data.m_bTraceListRefresh = 1;
    state.OnActivate(data);
    state.m_rebuild.m_nTriggerRow = 40;
    state.m_rebuild.m_nGotoRow = 7;
    bool bScroll = false;
    EXPECT_EQ(state.TakeScrollTarget(data, bScroll), 40);
    EXPECT_TRUE(bScroll);
    EXPECT_EQ(state.m_rebuild.m_nGotoRow, 40);
    EXPECT_EQ(data.m_bTraceListRefresh, 0);

    data.m_bTraceListRefresh = 1;
    state.OnActivate(data);
    state.m_rebuild.m_nTriggerRow = 40;
    state.m_rebuild.m_nGotoRow = 7;
    EXPECT_EQ(state.TakeScrollTarget(data, bScroll), 7);

    // No trigger row and nothing to go to: scrolled to the top (-30 px).
    data.m_bTraceListRefresh = 1;
    state.OnActivate(data);
    EXPECT_EQ(state.TakeScrollTarget(data, bScroll), -1);
    EXPECT_TRUE(bScroll);
}

TEST_F(TraceListState, SelectionGivesTheGotoPositionAndTheTimeToTheTrigger)
{
    STraceRow placeholder{};
    placeholder.nPosition = TRACE_PLACEHOLDER_POSITION;
    SetRows({placeholder, Row(Complete(false, 1, false, 0, 0), 17), placeholder,
             Row(Complete(false, 2, false, 0, 0), 18)},
            {0.0, 1.5, 1.5, 4.0});
    state.m_rebuild.m_nTriggerRow = 2;
    EXPECT_EQ(state.OnSelectionChanged(data, 3), 18);
    EXPECT_DOUBLE_EQ(data.m_dDeltaTime, 2.5);
    EXPECT_EQ(state.m_rebuild.m_nGotoRow, 3);
    // The placeholder takes the position of the row before it ...
    EXPECT_EQ(state.OnSelectionChanged(data, 2), 17);
    // ... and as the first row gives 0.
    EXPECT_EQ(state.OnSelectionChanged(data, 0), 0);
    EXPECT_EQ(state.OnSelectionChanged(data, -1), -1);
    EXPECT_EQ(data.m_dDeltaTime, TRACE_NO_DELTA_TIME);
    // Without a trigger row there is no dT.
    state.m_rebuild.m_nTriggerRow = -1;
    state.OnSelectionChanged(data, 1);
    EXPECT_EQ(data.m_dDeltaTime, TRACE_NO_DELTA_TIME);
}
} // namespace
