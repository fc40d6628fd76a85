// Decoding of trace words into rows: kinds, texts, times, trigger and go-to
// rows and the view filter.
#include "TraceTestWords.h"

#include "store/MainFrameData.h"
#include "trace/TraceDecode.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tracetest;

namespace
{
class TraceDecode : public ::testing::Test
{
  protected:
    std::unique_ptr<CMainFrameData> m_pData = std::make_unique<CMainFrameData>();
    CMainFrameData& data = *m_pData;
    STraceRebuildState state;

    void SetUp() override { ViewFilter{}.ApplyTo(data); }

    void Load(const std::vector<SRawTraceWord>& words)
    {
        for (size_t i = 0; i < words.size(); ++i)
            data.m_aRawTrace[i] = words[i];
        data.m_nRawTraceCount = uint32_t(words.size());
    }
    void Rebuild(int64_t nGoto = -1) { RebuildTraceRows(data, state, nGoto); }
    const STraceRow& Row(uint32_t r) const { return data.m_aTraceRows[r]; }
    std::vector<uint64_t> Positions() const
    {
        std::vector<uint64_t> v;
        for (uint32_t r = 0; r < data.m_nTraceRowCount; ++r)
            v.push_back(Row(r).nPosition);
        return v;
    }
};

struct DecodeCase
{
    const char* pszName;
    SRawTraceWord word;
    ERequestKind eRequest;
    EAnalysisKind eAnalysis;
    const char* pszRequest;
    const char* pszAnalysis;
    bool bNoResponse;
    bool bNoRequest;
};

// Every request kind and every analysis kind that a word can be given.
const DecodeCase g_aCases[] = {
    {"data exchange", Complete(0, 5, 0, 9, 3), REQ_DATA_EXCHANGE, ANA_NO_ERROR, "Data_Exchange", "No Error",
     0, 0},
    {"write parameter", Complete(0, 5, 1, 2, 3), REQ_WRITE_PARAMETER, ANA_NO_ERROR, "Write_Parameter",
     "No Error", 0, 0},
    {"address assignment", Complete(0, 0, 1, 7, 6), REQ_ADDRESS_ASSIGNMENT, ANA_NO_ERROR, "Adress_Assignment",
     "No Error", 0, 0},
    {"write ext id1", Complete(1, 0, 0, 5, 0), REQ_WRITE_EXT_ID1, ANA_NO_ERROR, "Write_Extended_ID_Code1",
     "No Error", 0, 0},
    {"write ext id1 with I2..I0 zero", Complete(1, 0, 0, 8, 0), REQ_WRITE_EXT_ID1, ANA_NO_ERROR,
     "Write_Extended_ID_Code1", "No Error", 0, 0},
    {"delete address", Complete(1, 7, 0, 0, 0), REQ_DELETE_ADDRESS, ANA_NO_ERROR, "Delete_Adress", "No Error",
     0, 0},
    {"reset slave", Complete(1, 7, 1, 0xC, 6), REQ_RESET_SLAVE, ANA_NO_ERROR, "Reset_Slave", "No Error", 0,
     0},
    {"read io config", Complete(1, 7, 1, 0, 7), REQ_READ_IO_CONFIG, ANA_NO_ERROR, "Read_IO_Configuration",
     "No Error", 0, 0},
    {"read id code", Complete(1, 7, 1, 1, 0xA), REQ_READ_ID_CODE, ANA_NO_ERROR, "Read_ID_Code", "No Error", 0,
     0},
    {"read ext id1", Complete(1, 7, 1, 2, 0xF), REQ_READ_EXT_ID1, ANA_NO_ERROR, "Read_Extended_ID_Code1",
     "No Error", 0, 0},
    {"read ext id2", Complete(1, 7, 1, 3, 0xF), REQ_READ_EXT_ID2, ANA_NO_ERROR, "Read_Extended_ID_Code2",
     "No Error", 0, 0},
    {"read status", Complete(1, 7, 1, 0xE, 0), REQ_READ_STATUS, ANA_NO_ERROR, "Read_Status", "No Error", 0,
     0},
    {"r1", Complete(1, 7, 1, 0xF, 0), REQ_R1, ANA_NO_ERROR, "R1", "No Error", 0, 0},
    {"broadcast reset", Complete(1, 31, 1, 5, 0), REQ_BROADCAST_RESET, ANA_NO_ERROR, "Broadcast(Reset)",
     "No Error", 0, 0},
    {"unknown request", Complete(1, 7, 0, 3, 0), REQ_UNKNOWN, ANA_NO_ERROR, "Request_Type_unknown",
     "No Error", 0, 0},
    {"no slave response", Event(FEV_NO_RESPONSE, (5 << 1), 0x90, 20), REQ_DATA_EXCHANGE,
     ANA_NO_SLAVE_RESPONSE, "Data_Exchange", "No Slave Response", 1, 0},
    {"master parity", Event(FEV_MASTER_PARITY, 0x0B, 0x04, 20, 3), REQ_INCORRECT_MASTER_REQ,
     ANA_MASTER_PARITY, "Incorrect Master_Req", "Master Parity error", 0, 1},
    {"slave parity", Event(FEV_SLAVE_PARITY, 0x40 | (7 << 1) | 1, 0x01, 20, 3), REQ_READ_IO_CONFIG,
     ANA_SLAVE_PARITY, "Read_IO_Configuration", "Slave Parity error", 0, 0},
    {"response only", Event(FEV_RESPONSE_ONLY, 0, 0x05, 20), REQ_NO_MASTER_REQUEST,
     ANA_RESPONSE_WITHOUT_REQUEST, "No Master_Request", "S-Resp without M-Req", 0, 1},
    {"long pause", LongPause(0x10), REQ_NO_TRAFFIC, ANA_LONG_PAUSE, "No Traffic", "Long Pause", 1, 1},
    {"wrong length", Event(FEV_WRONG_LENGTH, 0x03, 0, 0, 0x02), REQ_NO_CORRECT_DATA, ANA_WRONG_FRAME_LENGTH,
     "No correct Data", "Wrong Framelength", 1, 1},
    {"event code 0", Event(0, 0x0A, 0x12, 0), REQ_NO_CORRECT_DATA, ANA_UNKNOWN_COMMAND, "No correct Data",
     "Unknown Command", 0, 0},
    {"event code 7", Event(7, 0x0A, 0x12, 0), REQ_NO_CORRECT_DATA, ANA_UNKNOWN_COMMAND, "No correct Data",
     "Unknown Command", 0, 0},
};

TEST_F(TraceDecode, EveryKindWithItsTexts)
{
    const SViewFilter vf = GetViewFilter(data);
    std::set<int> requestsSeen, analysesSeen;
    for (const DecodeCase& c : g_aCases)
    {
        SCOPED_TRACE(c.pszName);
        const SWordDecode d = DecodeTraceWord(c.word, vf);
        EXPECT_EQ(d.eRequest, c.eRequest);
        EXPECT_EQ(d.eAnalysis, c.eAnalysis);
        EXPECT_STREQ(GetRequestText(d.eRequest), c.pszRequest);
        EXPECT_STREQ(GetAnalysisText(d.eAnalysis), c.pszAnalysis);
        EXPECT_EQ(d.bNoResponse, c.bNoResponse);
        EXPECT_EQ(d.bNoRequest, c.bNoRequest);
        EXPECT_FALSE(d.bHidden); // the filter passes everything
        requestsSeen.insert(d.eRequest);
        analysesSeen.insert(d.eAnalysis);
    }
    // With the Error bit clear, undefined event codes are wrong markers and always hidden.
    SViewFilter vfNoError = vf;
    vfNoError.bError = false;
    const SWordDecode marker = DecodeTraceWord(Event(7), vfNoError);
    EXPECT_EQ(marker.eAnalysis, ANA_WRONG_MARKER);
    EXPECT_STREQ(GetAnalysisText(marker.eAnalysis), "Wrong Marker");
    EXPECT_TRUE(marker.bHidden);
    analysesSeen.insert(marker.eAnalysis);

    // Only the kinds the decoder never gives are missing.
    for (unsigned k = 0; k < REQUEST_KIND_COUNT; ++k)
        EXPECT_EQ(requestsSeen.count(k), k == REQ_HIDDEN ? 0u : 1u) << "request kind " << k;
    for (unsigned k = 0; k < ANALYSIS_KIND_COUNT; ++k)
        EXPECT_EQ(analysesSeen.count(k),
                  (k == ANA_HIDDEN || k == ANA_WRONG_SLAVE_RESPONSE || k == ANA_FILTERED_ROW) ? 0u : 1u)
            << "analysis kind " << k;
}

TEST_F(TraceDecode, TextTable)
{
    EXPECT_STREQ(GetRequestText(REQ_HIDDEN), "Don't show this line");
    EXPECT_STREQ(GetAnalysisText(ANA_HIDDEN), "Don't show this line");
    EXPECT_STREQ(GetAnalysisText(ANA_WRONG_SLAVE_RESPONSE), "Wrong Slave Response");
    EXPECT_STREQ(GetAnalysisText(ANA_FILTERED_ROW), "Filtered Row");
    EXPECT_STREQ(GetAnalysisText(12), "0");
    EXPECT_STREQ(GetAnalysisText(1000), "0");
    EXPECT_STREQ(GetRequestText(19), "No Error"); // the table runs on into the analysis texts
}

TEST_F(TraceDecode, RowsCarryAddressDataAndSlaveType)
{
    ViewFilter vf;
    vf.nSingle = ~(1u << 6);
    vf.ApplyTo(data);
    Load({Complete(0, 5, 0, 0x9, 0x3, 100, 50), Complete(0, 6, 0, 0x2, 0xC), Complete(1, 7, 1, 0x9, 0x1),
          Event(FEV_WRONG_LENGTH, 0x03, 0, 0, 0x02)});
    data.m_astrFrameNote[1] = " / note";
    Rebuild();
    ASSERT_EQ(data.m_nTraceRowCount, 4u);
    EXPECT_EQ(Row(0).frame.nAddress(), 5);
    EXPECT_EQ(Row(0).frame.nInfo(), 9);
    EXPECT_EQ(Row(0).frame.nResponse(), 3);
    EXPECT_EQ(Row(0).nSlaveType, SLAVE_SINGLE); // a single slave
    EXPECT_EQ(Row(1).nSlaveType, SLAVE_B);      // an A/B address, I3 = 0
    EXPECT_EQ(Row(2).nSlaveType, SLAVE_B);      // Read_ID_Code with I3 = 1 at a single address also in B
    EXPECT_STREQ(Row(1).pszAnalysis, "No Error / note");
    EXPECT_EQ(data.m_astrRowText[1], "No Error / note");
    EXPECT_STREQ(Row(3).pszRequest, "No correct Data");
    EXPECT_EQ(Row(3).bNoRequest, 1);
    EXPECT_EQ(Row(3).bNoResponse, 1);
    EXPECT_EQ(Positions(), (std::vector<uint64_t>{0, 1, 2, 3}));
}

TEST_F(TraceDecode, ToWholeMicros)
{
    const std::pair<double, int32_t> cases[] = {{27.1, 27}, {27.25, 27}, {27.5, 28},       {27.46, 28},
                                                {54.0, 54}, {27.45, 27}, {0.0, 0},         {0.44, 0},
                                                {0.46, 1},  {54.2, 54},  {100 * 0.542, 54}};
    for (auto [x, expected] : cases)
        EXPECT_EQ(ToWholeMicros(x), expected) << x;
}

TEST_F(TraceDecode, DurationsAndTimes)
{
    // D = R(54.2) + 126 + R(27.1); a no-response word lasts 84 + its successor's pause.
    Load({Complete(0, 5, 0, 1, 1, 100, 0), Complete(0, 5, 0, 1, 1, 10, 50),
          Event(FEV_NO_RESPONSE, 5 << 1, 0x10, 0), Complete(0, 5, 0, 1, 1, 0, 20),
          Event(FEV_RESPONSE_ONLY, 0, 1, 30), Complete(0, 5, 0, 1, 1, 0, 0)});
    data.m_anCondRespValues[3][0][2] = 1; // "no answer" selected: no-response words are shown
    EXPECT_EQ(TelegramTime(data, 0, ANA_NO_ERROR), 207u);
    EXPECT_EQ(TelegramTime(data, 1, ANA_NO_ERROR), 5u + 126u + 0u);     // next word's pause from byte 2: 0
    EXPECT_EQ(TelegramTime(data, 2, ANA_NO_SLAVE_RESPONSE), 84u + 11u); // R(20 x 0.542) = R(10.84) = 11
    EXPECT_EQ(TelegramTime(data, 3, ANA_NO_ERROR), 126u + 16u);         // R(30 x 0.542) = R(16.26) = 16
    EXPECT_EQ(TelegramTime(data, 4, ANA_RESPONSE_WITHOUT_REQUEST), 42u + 0u);
    EXPECT_EQ(TelegramTime(data, 5, ANA_NO_ERROR), 0u); // the last word
    Rebuild();
    ASSERT_EQ(data.m_nTraceRowCount, 6u);
    // A row takes its word's duration and that of the hidden words before it.
    EXPECT_EQ(Row(0).nTimeUs, 207u);
    EXPECT_EQ(Row(1).nTimeUs, 131u);
    EXPECT_EQ(Row(2).nTimeUs, 95u);
    EXPECT_EQ(Row(3).nTimeUs, 142u);
    EXPECT_EQ(Row(5).nTimeUs, 0u);
    EXPECT_DOUBLE_EQ(data.m_adRowTime[0], 0.207);
    EXPECT_DOUBLE_EQ(data.m_adRowTime[1], 0.207 + 0.131);
    EXPECT_DOUBLE_EQ(data.m_adRowTime[3], 0.207 + 0.131 + 0.095 + 0.142);
    EXPECT_DOUBLE_EQ(data.m_adFrameTime[0], 0.207);
    EXPECT_DOUBLE_EQ(data.m_adFrameTime[2], 0.207 + 0.131 + 0.095);
    EXPECT_DOUBLE_EQ(data.m_adFrameTime[5], data.m_adFrameTime[4]);
}

TEST_F(TraceDecode, LongPausesAddToTheWordBefore)
{
    Load({Complete(0, 5, 0, 1, 1, 100, 0), LongPause(0x10), Complete(0, 5, 0, 1, 1, 0, 50)});
    EXPECT_EQ(TelegramTime(data, 0, ANA_NO_ERROR), 215u); // 207 + 8.672
    EXPECT_EQ(TelegramTime(data, 1, ANA_LONG_PAUSE), 0u);
    data.m_aRawTrace[1] = LongPause(0x10, true);
    EXPECT_EQ(TelegramTime(data, 0, ANA_NO_ERROR), uint32_t(207 + 16 * 65536 * 0.542)); // 568535
    // Consecutive long-pause words add up.
    Load({Complete(0, 5, 0, 1, 1, 100, 0), LongPause(0x10), LongPause(0x20), Complete(0, 5, 0, 1, 1, 0, 50)});
    EXPECT_EQ(TelegramTime(data, 0, ANA_NO_ERROR), uint32_t(207 + 48 * 0.542));
}

TEST_F(TraceDecode, DurationZeroAtTheEndAndBeforeUndefinedEvents)
{
    Load({Complete(0, 5, 0, 1, 1, 100, 0), Event(7), Complete(0, 5, 0, 1, 1, 100, 0), LongPause(5),
          LongPause(6)});
    EXPECT_EQ(TelegramTime(data, 0, ANA_NO_ERROR), 0u); // followed by event code 7
    EXPECT_EQ(TelegramTime(data, 2, ANA_NO_ERROR), 0u); // only long pauses follow
    EXPECT_EQ(TelegramTime(data, 4, ANA_LONG_PAUSE), 0u);
    EXPECT_EQ(TelegramTime(data, 99, ANA_NO_ERROR), 0u); // past the words
}

TEST_F(TraceDecode, EmptyBuffer)
{
    Load({});
    data.m_nFramesBeforeTrigger = 0;
    Rebuild(5);
    EXPECT_EQ(data.m_nTraceRowCount, 0u);
    EXPECT_EQ(state.m_nTriggerRow, -1);
    EXPECT_EQ(state.m_nGotoRow, -1);
}

TEST_F(TraceDecode, PositionsSkipLongPausesAndErrorsShowALongPauseRow)
{
    Load({Complete(0, 5, 0, 1, 1, 100, 0), LongPause(0x10), Complete(0, 5, 0, 1, 1, 0, 50)});
    Rebuild();
    ASSERT_EQ(data.m_nTraceRowCount, 3u);
    EXPECT_EQ(Positions(), (std::vector<uint64_t>{0, 1, 1}));
    EXPECT_STREQ(Row(1).pszRequest, "No Traffic");
    EXPECT_STREQ(Row(1).pszAnalysis, "Long Pause");
    EXPECT_EQ(Row(1).bNoRequest, 1);
    EXPECT_EQ(Row(1).bNoResponse, 1);
    EXPECT_EQ(Row(0).nTimeUs, 215u); // the idle time belongs to the word before it
    EXPECT_EQ(Row(1).nTimeUs, 0u);
    EXPECT_EQ(Row(2).nTimeUs, 0u);
    EXPECT_STREQ(Row(2).pszAnalysis, "No Error");

    // Without the Error bit no Long Pause row; after it only complete words
    // and selected no-response words stay.
    data.m_anCondError[3][0] = 0;
    Rebuild();
    EXPECT_EQ(Positions(), (std::vector<uint64_t>{0, 1}));
    data.m_aRawTrace[2] = Event(FEV_NO_RESPONSE, 5 << 1, 0x10, 0);
    Rebuild();
    EXPECT_EQ(Positions(), (std::vector<uint64_t>{0, 1})); // "no answer" is selected in the pass-all filter
    data.m_anCondRespValues[3][0][2] = 0;
    Rebuild();
    EXPECT_EQ(Positions(), (std::vector<uint64_t>{0}));
}

TEST_F(TraceDecode, TriggerRow)
{
    std::vector<SRawTraceWord> words(2000, Complete(0, 5, 0, 1, 1));
    for (size_t i = 0; i < words.size(); i += 7)
        words[i] = Complete(0, 5, 0, 1, 2); // hidden by the response filter below
    ViewFilter vf;
    vf.nRespValues = 0x1FFFF & ~(1u << 2);
    vf.ApplyTo(data);
    data.m_nFramesBeforeTrigger = 1000;

    words[1000] = Complete(0, 9, 0, 1, 1);
    Load(words);
    Rebuild();
    ASSERT_GE(state.m_nTriggerRow, 0);
    EXPECT_EQ(Row(uint32_t(state.m_nTriggerRow)).nPosition, 1000u);
    EXPECT_EQ(Row(uint32_t(state.m_nTriggerRow)).frame.nAddress(), 9);

    // Word 1000 hidden (1001 too): a placeholder row stands before word 1002.
    data.m_aRawTrace[1000] = Complete(0, 9, 0, 1, 2);
    data.m_aRawTrace[1001] = Complete(0, 9, 0, 1, 2);
    Rebuild();
    const uint32_t t = uint32_t(state.m_nTriggerRow);
    EXPECT_EQ(Row(t).nPosition, TRACE_PLACEHOLDER_POSITION);
    EXPECT_EQ(Row(t).pszRequest, nullptr);
    EXPECT_DOUBLE_EQ(data.m_adRowTime[t], data.m_adRowTime[t - 1]);
    EXPECT_EQ(Row(t - 1).nPosition, 999u);
    EXPECT_EQ(Row(t + 1).nPosition, 1002u);

    // A trigger index equal to the word count: one past the last row.
    data.m_nFramesBeforeTrigger = 2000;
    Rebuild();
    EXPECT_EQ(state.m_nTriggerRow, int64_t(data.m_nTraceRowCount));
    // Above the word count: no trigger row.
    data.m_nFramesBeforeTrigger = 2001;
    Rebuild();
    EXPECT_EQ(state.m_nTriggerRow, -1);
    // Below it with every word from it on hidden: the placeholder ends the list.
    for (uint32_t i = 1990; i < 2000; ++i)
        data.m_aRawTrace[i] = Complete(0, 9, 0, 1, 2);
    data.m_nFramesBeforeTrigger = 1995;
    Rebuild();
    EXPECT_EQ(state.m_nTriggerRow, int64_t(data.m_nTraceRowCount) - 1);
    EXPECT_EQ(Row(data.m_nTraceRowCount - 1).nPosition, TRACE_PLACEHOLDER_POSITION);
    // The placeholder counts as position -1 for the go-to row.
    state.m_nGotoRow = -1;
    Rebuild(0);
    EXPECT_EQ(state.m_nGotoRow, int64_t(data.m_nTraceRowCount) - 1);
}

TEST_F(TraceDecode, GotoRow)
{
    Load({Complete(0, 5, 0, 1, 1), Complete(0, 5, 0, 1, 2), Complete(0, 5, 0, 1, 1), LongPause(3),
          Complete(0, 5, 0, 1, 1), Complete(0, 5, 0, 1, 1)});
    ViewFilter vf;
    vf.nRespValues = 0x1FFFF & ~(1u << 2);
    vf.bError = 0;
    vf.ApplyTo(data);
    data.m_nFramesBeforeTrigger = 1;
    Rebuild();
    // Rows: 0, placeholder (trigger at hidden word 1), 2, 3 (word 4), 4 (word 5).
    ASSERT_EQ(Positions(), (std::vector<uint64_t>{0, TRACE_PLACEHOLDER_POSITION, 2, 3, 4}));
    EXPECT_EQ(state.m_nTriggerRow, 1);
    EXPECT_EQ(state.m_nGotoRow, -1); // no position wanted
    Rebuild(1);
    EXPECT_EQ(state.m_nGotoRow, 0); // the last row not after position 1
    Rebuild(3);
    EXPECT_EQ(state.m_nGotoRow, 3);
    Rebuild(100);
    EXPECT_EQ(state.m_nGotoRow, 4);
    // The rebuild keeps an earlier go-to row but never beyond the rows.
    state.m_nGotoRow = 42;
    Rebuild();
    EXPECT_EQ(state.m_nGotoRow, 4);
}

TEST_F(TraceDecode, ViewFilterRequestValues)
{
    // Data_Exchange to single slave 5 with I3..I0 = 9.
    ViewFilter vf;
    vf.nReqTypes = 1;
    vf.nSingle = 1u << 5;
    vf.nReqValues = 0xFFFF & ~(1u << 9);
    vf.ApplyTo(data);
    SViewFilter f = GetViewFilter(data);
    EXPECT_TRUE(DecodeTraceWord(Complete(0, 5, 0, 9, 1), f).bHidden);
    EXPECT_FALSE(DecodeTraceWord(Complete(0, 5, 0, 8, 1), f).bHidden);

    // Address assignment passes the value test whenever value 2 is selected.
    vf.nReqTypes = 4;
    vf.nSingle = 1u << 0;
    vf.nReqValues = 1u << 2;
    vf.ApplyTo(data);
    f = GetViewFilter(data);
    EXPECT_FALSE(DecodeTraceWord(Complete(0, 0, 1, 9, 1), f).bHidden);
    vf.nReqValues = 1u << 9;
    vf.ApplyTo(data);
    f = GetViewFilter(data);
    EXPECT_TRUE(DecodeTraceWord(Complete(0, 0, 0, 8, 1), f).bHidden);
    EXPECT_FALSE(DecodeTraceWord(Complete(0, 0, 1, 9, 1), f).bHidden);

    // A/B slaves test only I2..I0.
    vf.nReqTypes = 1;
    vf.nSingle = 0;
    vf.nA = 1u << 5;
    vf.nB = 0;
    vf.nReqValues = 1u << 3;
    vf.ApplyTo(data);
    f = GetViewFilter(data);
    const SWordDecode a = DecodeTraceWord(Complete(0, 5, 0, 0xB, 1), f); // I3 = 1, I2..I0 = 3
    EXPECT_FALSE(a.bHidden);
    EXPECT_EQ(a.nSlaveType, SLAVE_A);
    EXPECT_TRUE(DecodeTraceWord(Complete(0, 5, 0, 0xC, 1), f).bHidden);
}

TEST_F(TraceDecode, ViewFilterRequestTypesAndResponses)
{
    struct Case
    {
        SRawTraceWord word;
        int nTypeBit;
    } cases[] = {
        {Complete(0, 5, 0, 1, 1), 0},   {Complete(0, 5, 1, 1, 1), 1},   {Complete(0, 0, 0, 1, 1), 2},
        {Complete(1, 0, 0, 1, 1), 3},   {Complete(1, 5, 0, 0, 1), 4},   {Complete(1, 5, 1, 0xC, 1), 5},
        {Complete(1, 5, 1, 0, 1), 6},   {Complete(1, 5, 1, 1, 1), 7},   {Complete(1, 5, 1, 2, 1), 8},
        {Complete(1, 5, 1, 3, 1), 8},   {Complete(1, 5, 1, 0xE, 1), 9}, {Complete(1, 5, 1, 0xF, 1), 10},
        {Complete(1, 31, 1, 5, 1), 11}, {Complete(1, 5, 0, 3, 1), -1}};
    for (const Case& c : cases)
    {
        for (int bit = 0; bit < 12; ++bit)
        {
            ViewFilter vf;
            vf.nReqTypes = uint16_t(1u << bit);
            vf.ApplyTo(data);
            const bool bShown = !DecodeTraceWord(c.word, GetViewFilter(data)).bHidden;
            EXPECT_EQ(bShown, c.nTypeBit < 0 || c.nTypeBit == bit)
                << "kind " << int(DecodeRequestBits(c.word)) << " bit " << bit;
        }
    }
    // Responses: bit D3..D0 of the response values.
    ViewFilter vf;
    vf.nRespValues = 1u << 6;
    vf.ApplyTo(data);
    EXPECT_FALSE(DecodeTraceWord(Complete(0, 5, 0, 1, 6), GetViewFilter(data)).bHidden);
    EXPECT_TRUE(DecodeTraceWord(Complete(0, 5, 0, 1, 7), GetViewFilter(data)).bHidden);
    EXPECT_TRUE(
        DecodeTraceWord(Complete(0, 0, 0, 1, 7), GetViewFilter(data)).bHidden); // also address assignment
    // A no-response word has no response to test, but needs "no answer".
    const SRawTraceWord noResp = Event(FEV_NO_RESPONSE, 5 << 1, 0x17, 0);
    EXPECT_TRUE(DecodeTraceWord(noResp, GetViewFilter(data)).bHidden);
    vf.nRespValues |= 1u << 16;
    vf.ApplyTo(data);
    EXPECT_FALSE(DecodeTraceWord(noResp, GetViewFilter(data)).bHidden);
}

TEST_F(TraceDecode, ViewFilterSlaveSelection)
{
    // Read_ID_Code (A-select value 0) with I3 = 1 to address 9 in the single mask only.
    const SRawTraceWord readId = Complete(1, 9, 1, 0x9, 1);
    ViewFilter vf;
    vf.nSingle = 1u << 9;
    vf.nA = vf.nB = 0;
    vf.ApplyTo(data);
    EXPECT_TRUE(DecodeTraceWord(readId, GetViewFilter(data)).bHidden);
    vf.nReqTypes |= 1u << 12;
    vf.ApplyTo(data);
    SWordDecode d = DecodeTraceWord(readId, GetViewFilter(data));
    EXPECT_FALSE(d.bHidden);
    EXPECT_EQ(d.nSlaveType, SLAVE_B);
    // With I3 = 0 it is the single slave.
    d = DecodeTraceWord(Complete(1, 9, 1, 0x1, 1), GetViewFilter(data));
    EXPECT_FALSE(d.bHidden);
    EXPECT_EQ(d.nSlaveType, SLAVE_SINGLE);

    struct Case
    {
        uint32_t nSingle, nA, nB;
        SRawTraceWord word;
        bool bHidden;
        uint8_t nType;
    } cases[] = {
        // Data_Exchange (A-select I3 = 1)
        {0, 1u << 4, 0, Complete(0, 4, 0, 0x8, 1), false, SLAVE_A},
        {0, 1u << 4, 0, Complete(0, 4, 0, 0x0, 1), true, 0},
        {0, 1u << 4, 1u << 4, Complete(0, 4, 0, 0x0, 1), false, SLAVE_B},
        {0, 0, 1u << 4, Complete(0, 4, 0, 0x0, 1), false, SLAVE_B},
        {0, 0, 1u << 4, Complete(0, 4, 0, 0x8, 1), true, 0},
        {0, 0, 0, Complete(0, 4, 0, 0x8, 1), true, 0},
        // Data_Exchange to a single slave keeps the single type whatever I3 is.
        {1u << 4, 0, 0, Complete(0, 4, 0, 0x0, 1), false, SLAVE_SINGLE},
        // Management call with the other I3 at a single address: B when in B or at address 0.
        {1u << 4, 0, 1u << 4, Complete(1, 4, 1, 0x9, 1), false, SLAVE_B},
        {1u << 0, 0, 0, Complete(1, 0, 1, 0x9, 1), false, SLAVE_B},
        // Address assignment, Write_Ext_ID1 and Broadcast keep the single type, unfiltered by address.
        {0, 0, 0, Complete(0, 0, 0, 0x3, 1), false, SLAVE_SINGLE},
        {0, 0, 0, Complete(1, 0, 0, 0x3, 1), false, SLAVE_SINGLE},
        {0, 0, 0, Complete(1, 31, 1, 0x5, 1), false, SLAVE_SINGLE},
    };
    for (const Case& c : cases)
    {
        ViewFilter f;
        f.nSingle = c.nSingle;
        f.nA = c.nA;
        f.nB = c.nB;
        f.ApplyTo(data);
        const SWordDecode r = DecodeTraceWord(c.word, GetViewFilter(data));
        EXPECT_EQ(r.bHidden, c.bHidden) << std::hex << int(c.word.abByte[0]) << " " << int(c.word.abByte[1]);
        if (!c.bHidden)
        {
            EXPECT_EQ(r.nSlaveType, c.nType);
        }
    }
}

TEST_F(TraceDecode, ErrorBitHidesFaultyWords)
{
    const SRawTraceWord faulty[] = {Event(FEV_MASTER_PARITY, 0, 1, 0),
                                    Event(FEV_SLAVE_PARITY, 5 << 1, 0x11, 0),
                                    Event(FEV_RESPONSE_ONLY, 0, 1, 0),
                                    Event(FEV_WRONG_LENGTH, 1, 0, 0, 1),
                                    Event(0),
                                    Event(7)};
    ViewFilter vf;
    vf.bError = 0;
    vf.ApplyTo(data);
    for (const SRawTraceWord& w : faulty)
        EXPECT_TRUE(DecodeTraceWord(w, GetViewFilter(data)).bHidden) << int(w.abByte[3]);
    vf.bError = 1;
    vf.ApplyTo(data);
    for (const SRawTraceWord& w : faulty)
        EXPECT_FALSE(DecodeTraceWord(w, GetViewFilter(data)).bHidden) << int(w.abByte[3]);
}
} // namespace

namespace
{
// The request codes that the codec marks for a request-type bit decode to the
// request kind that the view filter lets through with that same bit.
TEST_F(TraceDecode, AgreesWithTheCodecOnRequestTypes)
{
    // Request kind of each request-type bit, where the codes of the bit do not overlap another's.
    const ERequestKind aeKind[12] = {REQ_DATA_EXCHANGE,
                                     REQ_WRITE_PARAMETER,
                                     REQ_ADDRESS_ASSIGNMENT,
                                     REQ_WRITE_EXT_ID1,
                                     REQ_DELETE_ADDRESS,
                                     REQ_RESET_SLAVE,
                                     REQ_READ_IO_CONFIG,
                                     REQ_READ_ID_CODE,
                                     REQ_READ_EXT_ID1,
                                     REQ_READ_STATUS,
                                     REQ_R1,
                                     REQ_BROADCAST_RESET};
    // The bits whose filter shows the word, everything else of the filter open.
    auto ShownByBits = [&](const SRawTraceWord& w)
    {
        std::set<int> bits;
        for (int bit = 0; bit < 12; ++bit)
        {
            ViewFilter vf;
            vf.nReqTypes = uint16_t(1u << bit);
            vf.ApplyTo(data);
            if (!DecodeTraceWord(w, GetViewFilter(data)).bHidden)
                bits.insert(bit);
        }
        return bits;
    };

    int nChecked = 0;
    for (uint8_t t = 0; t < 12; ++t)
        for (uint8_t n = 0; n < 96; ++n)
            for (uint8_t d = 0; d < 16; ++d)
            {
                const uint16_t nCode = CMainFrameData::MapRequestCode(t, n, d);
                ASSERT_NE(nCode, 0xFFFF);
                const SRawTraceWord w = FromRequestCode(nCode);
                const ERequestKind kind = DecodeRequestBits(w);
                SCOPED_TRACE(testing::Message() << "type " << int(t) << " address " << int(n) << " value "
                                                << int(d) << " code " << std::hex << nCode);
                const bool bAddressZero = n % 32 == 0;
                ERequestKind expected = aeKind[t];
                int nBit = t;
                // Known overlaps: at address 0 the data and parameter codes are
                // address assignments, and the delete codes are Write_Ext_ID1 codes.
                if ((t == 0 || t == 1) && bAddressZero)
                {
                    expected = REQ_ADDRESS_ASSIGNMENT;
                    nBit = 2;
                }
                else if (t == 4 && bAddressZero)
                {
                    expected = REQ_WRITE_EXT_ID1;
                    nBit = 3;
                }
                EXPECT_EQ(kind, expected);
                EXPECT_EQ(ShownByBits(w), std::set<int>{nBit});
                // The codec also marks the second extended ID read with bit 8.
                if (t == 8 && d == 0)
                {
                    const SRawTraceWord w2 = FromRequestCode(uint16_t(nCode + 1));
                    EXPECT_EQ(DecodeRequestBits(w2), REQ_READ_EXT_ID2);
                    EXPECT_EQ(ShownByBits(w2), std::set<int>{8});
                }
                ++nChecked;
            }
    EXPECT_EQ(nChecked, 12 * 96 * 16);
    EXPECT_EQ(CMainFrameData::MapRequestCode(12, 5, 0), 0xFFFF); // bit 12 has no codes
}
} // namespace
