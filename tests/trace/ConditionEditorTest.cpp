#include "trace/ConditionEditor.h"

#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{

SEditorPage TriggerPage(int nLevel = 0)
{
    return {COND_TRIGGER, nLevel, true, true};
}

SEditorPage OutputPage()
{
    return {COND_TRIGGER_OUTPUT, 0, true, true};
}

SEditorPage RecFilterPage()
{
    return {COND_RECORD_FILTER, 0, false, false};
}

SEditorPage ViewFilterPage()
{
    return {COND_VIEW_FILTER, 0, false, false};
}

// One pass of the exclusivity rule, the way the page's timer runs it.
struct SSlavePasses
{
    SEditorBoxes boxes;
    uint32_t anPrev[TRACE_ADDRESS_COUNT] = {};

    void Pass() { UpdateSlaveExclusivity(boxes, anPrev); }
    // The boxes as the page has shown them since its opening.
    void Open()
    {
        for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
            anPrev[n] = boxes.abSlave[n];
    }
};

STraceCondition Written(const SEditorBoxes& b, ECondWriter writer = ECondWriter::Full)
{
    STraceCondition c;
    WriteBoxesToCondition(b, writer, c);
    return c;
}

} // namespace

TEST(ConditionEditorTest, CountFieldTable)
{
    struct Case
    {
        const char* text;
        int nPrevious;
        int nCount;
        bool bRewrite;
    };
    const Case cases[] = {
        {"7", 3, 7, false},
        {"255", 3, 255, false},
        {"1", 3, 1, false},
        {"256", 3, 3, true},
        {"0", 3, 3, true},
        {"12x", 3, 12, false}, // the number at the start counts, the text stays
        {"0x20", 3, 32, false},
        {"0X1f", 3, 31, false},
        {"010", 3, 8, false},
        {"08", 3, 3, true}, // octal 0, then a digit that is not octal
        {"0x", 3, 3, true}, // the 0 alone
        {"", 3, 3, false},  // empty: unchanged, the field stays empty
        {"   ", 3, 3, false},
        {"  9", 3, 9, false},
        {"+4", 3, 4, false},
        {"-4", 3, 3, true},
        {"x12", 3, 3, true},
        {"99999999999", 3, 3, true},
        {"0xFFFFFFFFFFFFFFFFFFFF", 3, 3, true},
        {"-99999999999999999999999", 3, 3, true},
    };
    for (const Case& c : cases)
    {
        const SCountEdit e = ParseCountField(c.text, c.nPrevious);
        EXPECT_EQ(e.nCount, c.nCount) << '"' << c.text << '"';
        EXPECT_EQ(e.bRewrite, c.bRewrite) << '"' << c.text << '"';
    }
}

TEST(ConditionEditorTest, ScanSaturatesInsteadOfWrapping)
{
    // 2^64 + 5 would wrap to 5 in unchecked arithmetic.
    EXPECT_EQ(ScanInteger("18446744073709551621"), LLONG_MAX);
    EXPECT_EQ(ScanInteger("0x10000000000000005"), LLONG_MAX);
    EXPECT_EQ(ScanInteger("-0x10"), -16);
    EXPECT_EQ(ScanInteger("-"), std::nullopt);
}

TEST(ConditionEditorTest, SingleSlaveDisablesItsABoxesAndUntickingEnablesAllThree)
{
    SSlavePasses p;
    p.boxes.abSlave[5] = true; // the user ticks 5
    p.Pass();
    EXPECT_TRUE(p.boxes.abSlaveEnabled[37]); // seen first on this pass
    p.Pass();
    EXPECT_TRUE(p.boxes.abSlaveEnabled[5]);
    EXPECT_FALSE(p.boxes.abSlaveEnabled[37]);
    EXPECT_FALSE(p.boxes.abSlaveEnabled[69]);
    EXPECT_TRUE(p.boxes.abSlaveEnabled[38]); // other addresses untouched

    p.boxes.abSlave[5] = false;
    p.Pass();
    EXPECT_TRUE(p.boxes.abSlaveEnabled[5] && p.boxes.abSlaveEnabled[37] && p.boxes.abSlaveEnabled[69]);
}

TEST(ConditionEditorTest, ConflictsGoToTheBoxTickedBefore)
{
    struct Case
    {
        const char* what;
        bool prevS, prevA, prevB; // shown before the change
        bool s, a, b;             // after the change
        bool wantS, wantA, wantB;
        bool enS, enA, enB; // enables after the pass
    };
    const Case cases[] = {
        {"A ticked before, S added", false, true, false, true, true, false, false, true, false, false, true,
         true},
        {"B ticked before, S added", false, false, true, true, false, true, false, false, true, false, true,
         true},
        {"S ticked before, A added", true, false, false, true, true, false, true, false, false, true, false,
         false},
        {"S and A new together", false, false, false, true, true, false, true, false, false, true, true,
         true},
        {"A and B together are no conflict", false, true, false, false, true, true, false, true, true, false,
         true, true},
    };
    for (const Case& c : cases)
    {
        SSlavePasses p;
        p.anPrev[7] = c.prevS;
        p.anPrev[39] = c.prevA;
        p.anPrev[71] = c.prevB;
        p.boxes.abSlave[7] = c.s;
        p.boxes.abSlave[39] = c.a;
        p.boxes.abSlave[71] = c.b;
        p.Pass();
        EXPECT_EQ(p.boxes.abSlave[7], c.wantS) << c.what;
        EXPECT_EQ(p.boxes.abSlave[39], c.wantA) << c.what;
        EXPECT_EQ(p.boxes.abSlave[71], c.wantB) << c.what;
        EXPECT_EQ(p.boxes.abSlaveEnabled[7], c.enS) << c.what;
        EXPECT_EQ(p.boxes.abSlaveEnabled[39], c.enA) << c.what;
        EXPECT_EQ(p.boxes.abSlaveEnabled[71], c.enB) << c.what;
        EXPECT_EQ(p.anPrev[7], uint32_t(c.wantS)) << c.what;
    }
}

TEST(ConditionEditorTest, SetAllOfTheSingleColumnLeavesTicked_A_SlavesAlone)
{
    const SEditorPage page = TriggerPage();
    SSlavePasses p;
    p.boxes.abSlave[39] = true; // 7 A
    p.Open();
    uint8_t nToggle = 1;
    ASSERT_FALSE(IsColumnComplete(p.boxes, SEL_SINGLE, page));
    PressSelectAll(p.boxes, SEL_SINGLE, page, nToggle);
    EXPECT_EQ(nToggle, 0);
    p.Pass();
    EXPECT_FALSE(p.boxes.abSlave[7]);
    EXPECT_TRUE(p.boxes.abSlave[39]);
    EXPECT_TRUE(p.boxes.abSlave[8]);
    // With 7 A standing in for 7 the column counts as complete.
    EXPECT_TRUE(IsColumnComplete(p.boxes, SEL_SINGLE, page));

    // Set All of the A column does not untick single slaves either.
    uint8_t nToggleA = 1;
    PressSelectAll(p.boxes, SEL_A, page, nToggleA);
    p.Pass();
    EXPECT_TRUE(p.boxes.abSlave[8]);
    EXPECT_FALSE(p.boxes.abSlave[40]);
}

TEST(ConditionEditorTest, ClearAllClearsDisabledBoxesAndTheToggleFlips)
{
    const SEditorPage page = TriggerPage();
    SSlavePasses p;
    p.boxes.abSlave[40] = true; // 8 A, so 8 is disabled after two passes
    p.Pass();
    p.Pass();
    ASSERT_FALSE(p.boxes.abSlaveEnabled[8]);
    uint8_t nToggle = 1;
    PressSelectAll(p.boxes, SEL_A, page, nToggle); // everything A
    PressSelectAll(p.boxes, SEL_A, page, nToggle); // cleared again
    EXPECT_EQ(nToggle, 1);
    for (int n = 33; n < 64; ++n)
        EXPECT_FALSE(p.boxes.abSlave[n]) << n;
    // Any toggle value but 0 clears and flips to 0.
    uint8_t nOdd = 7;
    p.boxes.abRespValue[3] = true;
    PressSelectAll(p.boxes, SEL_RESPONSES, page, nOdd);
    EXPECT_FALSE(p.boxes.abRespValue[3]);
    EXPECT_EQ(nOdd, 0);
}

TEST(ConditionEditorTest, ColumnsAndTheirBoxes)
{
    SEditorBoxes b;
    const SEditorPage trig = TriggerPage(), view = ViewFilterPage();
    for (int t = 0; t < 12; ++t)
        b.abReqType[t] = true;
    EXPECT_TRUE(IsColumnComplete(b, SEL_REQ_TYPES, trig));
    EXPECT_FALSE(IsColumnComplete(b, SEL_REQ_TYPES, view)); // 13 types there
    uint8_t nToggle = 1;
    PressSelectAll(b, SEL_REQ_TYPES, trig, nToggle);
    EXPECT_FALSE(b.abReqType[12]);
    nToggle = 1;
    PressSelectAll(b, SEL_REQ_TYPES, view, nToggle);
    EXPECT_TRUE(b.abReqType[12]);

    // The request-value column is 0..15; the hidden box 16 plays no part.
    nToggle = 1;
    PressSelectAll(b, SEL_REQ_VALUES, trig, nToggle);
    EXPECT_FALSE(b.abReqValue[16]);
    EXPECT_TRUE(IsColumnComplete(b, SEL_REQ_VALUES, trig));
    // Responses include "no answer".
    for (int v = 0; v < 16; ++v)
        b.abRespValue[v] = true;
    EXPECT_FALSE(IsColumnComplete(b, SEL_RESPONSES, trig));
    b.abRespValue[16] = true;
    EXPECT_TRUE(IsColumnComplete(b, SEL_RESPONSES, trig));
}

TEST(ConditionEditorTest, ConfigurationListTicksExactlyItsSlaves)
{
    uint8_t list[97] = {};
    list[39] = 1; // 7 found as an A slave
    list[32] = list[64] = 1;
    list[96] = 1;
    SSlavePasses p;
    p.boxes.abSlave[7] = true;
    p.boxes.abSlave[3] = true;
    p.Open();
    TickConfigSlaves(p.boxes, list);
    EXPECT_FALSE(p.boxes.abSlave[7]);
    EXPECT_FALSE(p.boxes.abSlave[3]);
    EXPECT_TRUE(p.boxes.abSlave[39]);
    EXPECT_FALSE(p.boxes.abSlave[32]);
    EXPECT_FALSE(p.boxes.abSlave[64]);
    p.Pass();
    p.Pass();
    EXPECT_FALSE(p.boxes.abSlaveEnabled[7]);
}

TEST(ConditionEditorTest, PolarityPairRule)
{
    struct Case
    {
        const char* what;
        bool bExt, bLow, bHi, bLowShown, bHiShown;
        bool wantLow, wantHi, wantEnabled;
    };
    const Case cases[] = {
        {"neither selected gives Hi", true, false, false, false, false, false, true, true},
        {"Low clicked while Hi was shown", true, true, true, false, true, true, false, true},
        {"Hi clicked while Low was shown", true, true, true, true, false, false, true, true},
        {"both new: Low", true, true, true, false, false, true, false, true},
        {"one selected stays", true, true, false, true, false, true, false, true},
        {"input off disables, keeps the selection", false, true, false, true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SEditorBoxes b;
        b.bExtInput = c.bExt;
        b.bLowActive = c.bLow;
        b.bHiActive = c.bHi;
        b.bPolarityEnabled = !c.wantEnabled;
        bool bLowShown = c.bLowShown, bHiShown = c.bHiShown;
        UpdatePolarity(b, bLowShown, bHiShown);
        EXPECT_EQ(b.bLowActive, c.wantLow) << c.what;
        EXPECT_EQ(b.bHiActive, c.wantHi) << c.what;
        EXPECT_EQ(b.bPolarityEnabled, c.wantEnabled) << c.what;
        if (c.bExt)
        {
            EXPECT_EQ(bLowShown, c.wantLow) << c.what;
            EXPECT_EQ(bHiShown, c.wantHi) << c.what;
        }
    }
}

TEST(ConditionEditorTest, ConditionStateTable)
{
    SEditorBoxes none;
    SEditorBoxes one; // one address, type, value and response
    one.abSlave[3] = one.abReqType[0] = one.abReqValue[16] = one.abRespValue[16] = true;
    SEditorBoxes noResponse = one;
    noResponse.abRespValue[16] = false;
    SEditorBoxes errorOnly;
    errorOnly.bError = true;
    SEditorBoxes extOnly;
    extOnly.bExtInput = true;
    SEditorBoxes everything;
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        everything.abSlave[n] = IsSlaveBoxShown(n);
    everything.abReqType[2] = everything.abReqType[3] = true;
    for (int v = 0; v < 8; ++v)
        everything.abReqValue[v] = true;
    for (bool& r : everything.abRespValue)
        r = true;
    everything.bError = true;
    SEditorBoxes everythingButError = everything;
    everythingButError.bError = false;
    SEditorBoxes everythingBut95 = everything;
    everythingBut95.abSlave[95] = false;

    struct Case
    {
        const char* what;
        const SEditorBoxes* boxes;
        bool bWithEnable;
        uint32_t nEnable;
        int nCount;
        int nState;
    };
    const Case cases[] = {
        {"empty, enabled", &none, true, 1, 1, 0},
        {"one of each, enabled", &one, true, 1, 1, 1},
        {"no response cannot match", &noResponse, true, 1, 1, 0},
        {"error alone matches", &errorOnly, true, 1, 1, 1},
        {"external input alone matches", &extOnly, true, 1, 1, 1},
        {"switched off, can match", &one, true, 0, 1, 3},
        {"switched off, cannot match", &none, true, 0, 1, 2},
        {"count 0", &one, true, 1, 0, 3},
        {"count 256 is 0 as a byte", &one, true, 1, 256, 3},
        {"without enable: empty", &none, false, 0, 0, 0},
        {"without enable: error only", &errorOnly, false, 0, 0, 1},
        {"without enable: external input does not count", &extOnly, false, 1, 1, 0},
        {"without enable: one of each", &one, false, 0, 0, 1},
        {"without enable: everything passes", &everything, false, 1, 1, 3},
        {"without enable: everything but Error", &everythingButError, false, 1, 1, 1},
        {"without enable: one address missing", &everythingBut95, false, 1, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetConditionState(*c.boxes, c.bWithEnable, c.nEnable, c.nCount), c.nState) << c.what;
}

TEST(ConditionEditorTest, EachTemplateSelectsExactlyItsTable)
{
    struct Case
    {
        int nTemplate;
        uint32_t anMask[3];
        uint16_t nTypes;
        uint8_t anReq[3];
        uint8_t anResp[3];
        uint32_t bError;
    };
    const Case cases[] = {
        {TPL_ALL_SINGLE, {0xFFFFFFFF, 0, 0}, 0x0FFF, {0xFF, 0xFF, 1}, {0xFF, 0xFF, 1}, 0},
        {TPL_ALL_AB, {1, 0xFFFFFFFE, 0xFFFFFFFE}, 0x0FFF, {0xFF, 0xFF, 1}, {0xFF, 0xFF, 1}, 0},
        {TPL_ERRORS, {0xFFFFFFFF, 0, 0}, 0x0001, {0xFF, 0xFF, 1}, {0, 0, 1}, 1},
        {TPL_PERIPHERAL_FAULT, {1, 0xFFFFFFFE, 0xFFFFFFFE}, 0x0200, {0xFF, 0xFF, 1}, {0xCC, 0xCC, 0}, 0},
        {TPL_TRIGGER_OUTPUT, {1, 0, 0}, 0x0001, {1, 0, 0}, {1, 0, 0}, 0},
    };
    // Start from the opposite of every template: everything ticked.
    SEditorBoxes full;
    for (bool& b : full.abSlave)
        b = true;
    for (bool& b : full.abReqType)
        b = true;
    for (bool& b : full.abReqValue)
        b = true;
    for (bool& b : full.abRespValue)
        b = true;
    full.bError = full.bExtInput = true;
    for (const Case& c : cases)
    {
        if (c.nTemplate == TPL_TRIGGER_OUTPUT)
            continue; // not offered on the view filter page
        // The view filter writes 13 types, so box 12 is seen cleared.
        SEditorBoxes b = full;
        ApplyTemplate(b, c.nTemplate, ViewFilterPage());
        const STraceCondition w = Written(b, ECondWriter::ViewFilter);
        EXPECT_EQ(std::memcmp(w.anSlaveMask, c.anMask, 12), 0) << c.nTemplate;
        EXPECT_EQ(w.nReqTypes, c.nTypes) << c.nTemplate; // box 12 cleared
        EXPECT_EQ(std::memcmp(w.anReqValues, c.anReq, 3), 0) << c.nTemplate;
        EXPECT_EQ(std::memcmp(w.anRespValues, c.anResp, 3), 0) << c.nTemplate;
        EXPECT_EQ(w.bError, c.bError) << c.nTemplate;
        EXPECT_TRUE(b.abSlave[32] && b.abSlave[64]) << "hidden boxes untouched";
    }
    // On the trigger page every template, "Trigger output" included, and the
    // external input cleared.
    for (const Case& c : cases)
    {
        SEditorBoxes b = full;
        ApplyTemplate(b, c.nTemplate, TriggerPage());
        const STraceCondition w = Written(b);
        EXPECT_EQ(std::memcmp(w.anSlaveMask, c.anMask, 12), 0) << c.nTemplate;
        EXPECT_EQ(w.nReqTypes, c.nTypes) << c.nTemplate;
        EXPECT_EQ(std::memcmp(w.anReqValues, c.anReq, 3), 0) << c.nTemplate;
        EXPECT_EQ(std::memcmp(w.anRespValues, c.anResp, 3), 0) << c.nTemplate;
        EXPECT_EQ(w.bError, c.bError) << c.nTemplate;
        EXPECT_EQ(w.bExtInput, 0u) << c.nTemplate;
        EXPECT_TRUE(MatchesTemplate(b, c.nTemplate, TriggerPage(), "1")) << c.nTemplate;
    }
    // A page without the external input keeps its box as it is.
    SEditorBoxes b = full;
    ApplyTemplate(b, TPL_ALL_SINGLE, RecFilterPage());
    EXPECT_TRUE(b.bExtInput);
}

TEST(ConditionEditorTest, TemplateListAndLeavingATemplate)
{
    EXPECT_EQ(TemplateEntries(COND_TRIGGER), 6);
    EXPECT_EQ(TemplateEntries(COND_RECORD_FILTER), 6);
    EXPECT_EQ(TemplateEntries(COND_TRIGGER_OUTPUT), 5);
    EXPECT_EQ(TemplateEntries(COND_VIEW_FILTER), 5);

    SEditorBoxes b;
    ApplyTemplate(b, TPL_TRIGGER_OUTPUT, OutputPage()); // not offered there
    EXPECT_EQ(b, SEditorBoxes{});
    EXPECT_FALSE(MatchesTemplate(b, TPL_TRIGGER_OUTPUT, OutputPage(), "1"));

    ApplyTemplate(b, TPL_ERRORS, TriggerPage());
    EXPECT_TRUE(MatchesTemplate(b, TPL_ERRORS, TriggerPage(), "1"));
    EXPECT_TRUE(MatchesTemplate(b, TPL_ERRORS, TriggerPage(), "0x1"));
    EXPECT_FALSE(MatchesTemplate(b, TPL_ERRORS, TriggerPage(), "2"));
    EXPECT_FALSE(MatchesTemplate(b, TPL_ERRORS, TriggerPage(), ""));
    // Without a count field the count plays no part.
    EXPECT_TRUE(MatchesTemplate(b, TPL_ERRORS, RecFilterPage(), "2"));
    SEditorBoxes more = b;
    more.abReqType[4] = true;
    EXPECT_FALSE(MatchesTemplate(more, TPL_ERRORS, TriggerPage(), "1"));
    SEditorBoxes ext = b;
    ext.bExtInput = true;
    EXPECT_FALSE(MatchesTemplate(ext, TPL_ERRORS, TriggerPage(), "1"));
    EXPECT_TRUE(MatchesTemplate(ext, TPL_ERRORS, RecFilterPage(), "1"));
    SEditorBoxes hidden = b;
    hidden.abSlave[32] = true; // the hidden boxes are not compared
    EXPECT_TRUE(MatchesTemplate(hidden, TPL_ERRORS, TriggerPage(), "1"));
}

TEST(ConditionEditorTest, BoxesFromAndToConditions)
{
    STraceCondition c;
    c.anSlaveMask[0] = 0x21;       // singles 0 and 5
    c.anSlaveMask[1] = 0x80000001; // bit 0 names no slave; 31 A
    c.anSlaveMask[2] = 0x4;        // 2 B
    c.nReqTypes = 0x1801;          // types 0, 11 and 12
    c.anReqValues[0] = 0x08;
    c.anReqValues[2] = 1; // bit 16: no box shows it
    c.anRespValues[2] = 1;
    c.bError = 1;
    c.bExtInput = 1;
    c.bExtLowActive = 1;
    c.bEnabled = 0;
    c.nCount = 9;

    const SEditorBoxes trig = BoxesFromCondition(c, TriggerPage());
    EXPECT_TRUE(trig.abSlave[0] && trig.abSlave[5] && trig.abSlave[63] && trig.abSlave[66]);
    EXPECT_FALSE(trig.abSlave[32]);
    EXPECT_FALSE(trig.abReqValue[16]);
    EXPECT_TRUE(trig.abRespValue[16]);
    EXPECT_TRUE(trig.bExtInput && trig.bLowActive && !trig.bHiActive && trig.bPolarityEnabled);
    const SEditorBoxes rec = BoxesFromCondition(c, RecFilterPage());
    EXPECT_FALSE(rec.bExtInput || rec.bLowActive || rec.bHiActive);

    // The full writer: 12 types, bit 0 of the A word dropped, enable and count kept.
    STraceCondition w = c;
    WriteBoxesToCondition(trig, ECondWriter::Full, w);
    EXPECT_EQ(w.anSlaveMask[0], 0x21u);
    EXPECT_EQ(w.anSlaveMask[1], 0x80000000u);
    EXPECT_EQ(w.anSlaveMask[2], 0x4u);
    EXPECT_EQ(w.nReqTypes, 0x0801);
    EXPECT_EQ(w.anReqValues[2], 0);
    EXPECT_EQ(w.bExtInput, 1u);
    EXPECT_EQ(w.bExtLowActive, 1u);
    EXPECT_EQ(w.bEnabled, 0u);
    EXPECT_EQ(w.nCount, 9);

    // The recording filter's writer clears input and polarity; the view
    // filter's clears the input, keeps the polarity and stores type 12.
    w = c;
    WriteBoxesToCondition(trig, ECondWriter::RecordFilter, w);
    EXPECT_EQ(w.bExtInput, 0u);
    EXPECT_EQ(w.bExtLowActive, 0u);
    w = c;
    WriteBoxesToCondition(BoxesFromCondition(c, ViewFilterPage()), ECondWriter::ViewFilter, w);
    EXPECT_EQ(w.bExtInput, 0u);
    EXPECT_EQ(w.bExtLowActive, 1u);
    EXPECT_EQ(w.nReqTypes, 0x1801);

    // Nothing ticked leaves all-zero sets.
    w = c;
    WriteBoxesToCondition(SEditorBoxes{}, ECondWriter::Full, w);
    EXPECT_EQ(w.anSlaveMask[0] | w.anSlaveMask[1] | w.anSlaveMask[2], 0u);
    EXPECT_EQ(w.nReqTypes, 0);
    EXPECT_EQ(w.anReqValues[0] | w.anReqValues[1] | w.anReqValues[2], 0);
    EXPECT_EQ(w.anRespValues[0] | w.anRespValues[1] | w.anRespValues[2], 0);
    EXPECT_EQ(WriterOf(COND_TRIGGER_OUTPUT), ECondWriter::Full);
    EXPECT_EQ(WriterOf(COND_RECORD_FILTER), ECondWriter::RecordFilter);
    EXPECT_EQ(WriterOf(COND_VIEW_FILTER), ECondWriter::ViewFilter);
}

TEST(ConditionEditorTest, DetectedSlaveOfferTable)
{
    // The selection of the detected slaves 3, 7 A and 9 B.
    const uint32_t anDetected[3] = {1u << 3, 1u << 7, 1u << 9};
    struct Case
    {
        const char* what;
        int nKind;
        bool bOffered;  // entry 96 already set
        bool bEmpty;    // nothing detected
        int nDiffering; // which selection differs: -1 none, k * 3 + l
        bool bAsk;
        bool bMarked; // entry 96 set afterwards
    };
    const Case cases[] = {
        {"trigger level 1 differs", COND_TRIGGER, false, false, 0, true, true},
        {"trigger level 3 differs", COND_TRIGGER, false, false, 2, true, true},
        {"output level 2 differs", COND_TRIGGER_OUTPUT, false, false, 4, true, true},
        {"only the view filter differs", COND_VIEW_FILTER, false, false, 9, true, true},
        {"only the recording filter differs", COND_TRIGGER, false, false, 6, false, true},
        {"all equal", COND_TRIGGER, false, false, -1, false, true},
        {"not on the recording filter page", COND_RECORD_FILTER, false, false, 0, false, false},
        {"not twice for one read", COND_TRIGGER, true, false, 0, false, true},
        {"not with nothing detected", COND_TRIGGER, false, true, 0, false, false},
    };
    for (const Case& c : cases)
    {
        auto d = std::make_unique<CMainFrameData>();
        if (!c.bEmpty)
        {
            d->m_abDetectedSlaves[3] = 1;
            d->m_abDetectedSlaves[39] = 1;
            d->m_abDetectedSlaves[73] = 1;
        }
        d->m_abDetectedSlaves[96] = c.bOffered;
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 3; ++l)
                std::memcpy(d->m_anCondSlaveMask[k][l], anDetected, sizeof anDetected);
        if (c.nDiffering >= 0)
            d->m_anCondSlaveMask[c.nDiffering / 3][c.nDiffering % 3][0] ^= 1;
        const SDetectedOffer offer = TakeDetectedSlaveOffer(*d, c.nKind);
        EXPECT_EQ(offer.bAsk, c.bAsk) << c.what;
        EXPECT_EQ(d->m_abDetectedSlaves[96] != 0, c.bMarked) << c.what;
        if (offer.bAsk)
        {
            EXPECT_EQ(std::memcmp(offer.anMask, anDetected, sizeof anDetected), 0) << c.what;
        }
    }
}

TEST(ConditionEditorTest, TheDetectedListIgnoresTheHiddenAddresses)
{
    auto d = std::make_unique<CMainFrameData>();
    d->m_abDetectedSlaves[32] = d->m_abDetectedSlaves[64] = 1;
    EXPECT_FALSE(TakeDetectedSlaveOffer(*d, COND_TRIGGER).bAsk);
    EXPECT_EQ(d->m_abDetectedSlaves[96], 0);
}

TEST(ConditionEditorTest, CommitFromTheViewFilterPageCarriesSingleSlave0IntoAllThreeWords)
{
    for (bool bViewFilterPage : {true, false})
    {
        auto d = std::make_unique<CMainFrameData>();
        d->m_anCondSlaveMaskEdit[COND_VIEW_FILTER][0][0] = 0x11;
        d->m_anCondSlaveMaskEdit[COND_TRIGGER][0][0] = 0x1;
        d->m_abDetectedSlaves[5] = d->m_abDetectedSlaves[96] = 1;
        CommitEditorConditions(*d, bViewFilterPage);
        const uint32_t* vf = d->m_anCondSlaveMask[COND_VIEW_FILTER][0];
        EXPECT_EQ(vf[0], 0x11u);
        EXPECT_EQ(vf[1], bViewFilterPage ? 1u : 0u);
        EXPECT_EQ(vf[2], bViewFilterPage ? 1u : 0u);
        EXPECT_EQ(d->m_anCondSlaveMask[COND_TRIGGER][0][1], 0u);
        EXPECT_EQ(d->m_bTraceOptionsChanged, 1);
        for (uint8_t e : d->m_abDetectedSlaves)
            EXPECT_EQ(e, 0);
    }
}

TEST(ConditionEditorTest, CommitRebuildsTheImagesOfTheCommittedConditions)
{
    auto d = std::make_unique<CMainFrameData>();
    STraceCondition c;
    c.anSlaveMask[0] = 1u << 5;
    c.nReqTypes = 1;
    c.anReqValues[0] = 1u << 3;
    c.anRespValues[0] = 1;
    c.nCount = 4;
    c.bEnabled = 1;
    SetCondition(*d, COND_TRIGGER, 1, c, true);
    c.bError = 1;
    SetCondition(*d, COND_RECORD_FILTER, 0, c, true);
    d->m_anCondEnabledEdit[COND_TRIGGER][0] = 0;
    CommitEditorConditions(*d, false);

    // A second store with the same applied conditions, rebuilt on its own.
    auto want = std::make_unique<CMainFrameData>();
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
            SetCondition(*want, k, l, GetCondition(*d, k, l));
    want->RebuildConditionImages();
    EXPECT_EQ(std::memcmp(d->m_abSettingsBlock, want->m_abSettingsBlock, sizeof d->m_abSettingsBlock), 0);
    EXPECT_EQ(std::memcmp(d->m_abTrigTableA, want->m_abTrigTableA, sizeof d->m_abTrigTableA), 0);
    EXPECT_EQ(std::memcmp(d->m_abFilterTableB, want->m_abFilterTableB, sizeof d->m_abFilterTableB), 0);
    EXPECT_EQ(std::memcmp(d->m_abOldTriggerImage, want->m_abOldTriggerImage, sizeof d->m_abOldTriggerImage),
              0);
    // Trigger level 2 with single 5, Data_Exchange, value 3 marks code 0xA3 with bit 1.
    EXPECT_EQ(d->m_abTrigTableA[3 + 0xA3], 2);
    EXPECT_EQ(d->m_abSettingsBlock[3 + 171] & 7, 6); // level 1 off
}

TEST(ConditionEditorTest, LayoutStaysInsideThePageAndKeepsGroupsApart)
{
    auto inside = [](const SEditorRect& r, const SEditorRect& outer) {
        return r.left >= outer.left && r.right <= outer.right && r.top >= outer.top &&
               r.bottom <= outer.bottom;
    };
    auto apart = [](const SEditorRect& a, const SEditorRect& b)
    { return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top; };
    for (auto [W, H] : {std::pair{900, 480}, std::pair{640, 400}, std::pair{1280, 720}})
    {
        const SEditorLayout L = ComputeEditorLayout(W, H);
        const SEditorRect page{0, 0, W, H};
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(inside(L.slaveGroup[i], page));
            for (int j = 0; j < 32; ++j)
                EXPECT_TRUE(inside(L.slaveBox[32 * i + j], L.slaveGroup[i])) << 32 * i + j;
        }
        EXPECT_TRUE(apart(L.slaveGroup[0], L.slaveGroup[1]));
        EXPECT_TRUE(apart(L.slaveGroup[2], L.typeGroup));
        EXPECT_TRUE(apart(L.typeGroup, L.reqValueGroup));
        EXPECT_TRUE(apart(L.reqValueGroup, L.respValueGroup));
        EXPECT_TRUE(inside(L.respValueGroup, page));
        for (int t = 0; t < 12; ++t)
            EXPECT_TRUE(inside(L.typeBox[t], L.typeGroup)) << t;
        for (int v = 0; v < COND_VALUE_COUNT; ++v)
        {
            EXPECT_TRUE(inside(L.reqValueBox[v], L.reqValueGroup)) << v;
            EXPECT_TRUE(inside(L.respValueBox[v], L.respValueGroup)) << v;
        }
        EXPECT_TRUE(inside(L.errorBox, L.errorFrame));
        EXPECT_TRUE(apart(L.errorFrame, L.extFrame));
        EXPECT_TRUE(apart(L.typeGroup, L.errorFrame));
        EXPECT_TRUE(apart(L.extFrame, L.countFrame));
        EXPECT_TRUE(inside(L.countField, L.countFrame));
        EXPECT_TRUE(apart(L.countLabel, L.countField));
        EXPECT_TRUE(apart(L.templateGroup, L.slaveGroup[0]));
        EXPECT_TRUE(apart(L.templateGroup, L.configButton));
        EXPECT_TRUE(inside(L.configButton, page));
        for (int c = 0; c < SEL_COLUMN_COUNT; ++c)
        {
            EXPECT_TRUE(inside(L.selectAll[c], page)) << c;
            EXPECT_LE(L.selectAll[c].bottom, L.top) << c;
        }
    }
    // The units of the documented size.
    const SEditorLayout L = ComputeEditorLayout(915, 475);
    EXPECT_EQ(L.m, 10);
    EXPECT_EQ(L.rh, 19);
    EXPECT_EQ(L.gw, 125);
    EXPECT_EQ(L.th, L.gh - 1 - L.fh);
    EXPECT_EQ(L.slaveBox[16].left, L.m + static_cast<int>(0.9 * L.cs));
}
