// The editable fields of the screen page without a window: the hit test over
// the recorded rectangles, the editors' places and limits, storing a text
// into the protocol, and the description editor's reformatting.
#include "protocol/ProtocolFields.h"
#include "base/StringTable.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/ProtocolLayout.h"
#include "protocol/TestProtocol.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace
{
// The rectangles a screen paint of the least page (1000 by 1500) records.
ProtocolFieldRects PaintedRects(const SScreenPageLayout& l)
{
    ProtocolFieldRects arc{};
    RecordTextFieldRects(l, arc);
    RecordSlaveFieldRects(l, arc);
    return arc;
}

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// Every byte of a record field after its text is zero.
template <std::size_t N> bool ZeroAfterText(const char (&field)[N])
{
    const std::size_t n = strnlen(field, N);
    for (std::size_t i = n; i < N; ++i)
        if (field[i] != 0)
            return false;
    return true;
}
} // namespace

TEST(ProtocolFields, HitTestFindsTheFieldInsideItsClickRectangleOnly)
{
    const SScreenPageLayout l = ScreenPageLayout(1000, 1500);
    const ProtocolFieldRects arc = PaintedRects(l);
    const SProtocolRect slave0 = SlaveFieldRect(l, 0);
    const SProtocolRect slave33 = SlaveFieldRect(l, 33);
    struct Case
    {
        const char* what;
        int x, y;
        int nField;
    } cases[] = {
        {"facility", l.x9 + 3, l.y47 + 2, PROTOCOL_FIELD_FACILITY},
        {"facility's left edge", l.x5, l.y47 + 2, 0},
        {"facility's top edge", l.x195, l.y45, 0},
        {"between facility and description", l.x195, l.y63, 0},
        {"description", l.x195, l.y65 + 10, PROTOCOL_FIELD_DESCRIPTION},
        {"description's right edge", l.x385, l.y65 + 10, 0},
        {"start date", l.x29 + 5, l.y117 + 2, 0},
        {"stop time", l.x312 + 5, l.y117 + 2, 0},
        {"duration", l.x122 + 5, l.y133 + 2, 0},
        {"place", l.x44 + 5, l.y1877 + 3, PROTOCOL_FIELD_PLACE},
        {"company", l.x244 + 5, l.y1877 + 3, PROTOCOL_FIELD_COMPANY},
        {"name", l.x44 + 5, l.y1899 + 3, PROTOCOL_FIELD_NAME},
        {"signature", l.x244 + 5, l.y1899 + 3, PROTOCOL_FIELD_SIGNATURE},
        {"signature's bottom edge", l.x244 + 5, l.y1924, 0},
        {"slave 0", slave0.left + 1, slave0.top + 1, PROTOCOL_FIELD_SLAVE + 0},
        {"slave 0, last line of its click rectangle", slave0.left + 1, slave0.top + 19,
         PROTOCOL_FIELD_SLAVE + 0},
        {"slave 0, below its upper 20 units", slave0.left + 1, slave0.top + 20, 0},
        {"slave 0's left edge", slave0.left, slave0.top + 5, 0},
        {"slave 16, second column", l.x219 + 5, slave0.top + 5, PROTOCOL_FIELD_SLAVE + 16},
        {"entry 32, no slave", l.x29 + 5, l.y1695 + 5, 0},
        {"slave 33", slave33.left + 5, slave33.top + 5, PROTOCOL_FIELD_SLAVE + 33},
        {"slave 63", l.x219 + 5, SlaveFieldRect(l, 63).top + 5, PROTOCOL_FIELD_SLAVE + 63},
        {"beside the page", l.x385 + 10, l.y47 + 2, 0},
        {"negative x", -1, l.y47 + 2, 0},
        {"negative y", l.x195, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestFieldRects(arc, c.x, c.y), c.nField) << c.what;

    // Where rectangles overlap, the text fields come first, in their order.
    ProtocolFieldRects overlap{};
    const SProtocolRect big{0, 0, 100, 100};
    overlap[5] = big;
    overlap[FieldClickIndex(PROTOCOL_FIELD_SIGNATURE)] = big;
    EXPECT_EQ(HitTestFieldRects(overlap, 50, 50), PROTOCOL_FIELD_SIGNATURE);
    overlap[FieldClickIndex(PROTOCOL_FIELD_PLACE)] = big;
    EXPECT_EQ(HitTestFieldRects(overlap, 50, 50), PROTOCOL_FIELD_PLACE);
    overlap[FieldClickIndex(PROTOCOL_FIELD_DESCRIPTION)] = big;
    EXPECT_EQ(HitTestFieldRects(overlap, 50, 50), PROTOCOL_FIELD_DESCRIPTION);
    overlap[FieldClickIndex(PROTOCOL_FIELD_FACILITY)] = big;
    EXPECT_EQ(HitTestFieldRects(overlap, 50, 50), PROTOCOL_FIELD_FACILITY);
    // Among the slaves the lower entry wins.
    ProtocolFieldRects slaves{};
    slaves[9] = slaves[4] = big;
    EXPECT_EQ(HitTestFieldRects(slaves, 50, 50), PROTOCOL_FIELD_SLAVE + 4);
}

TEST(ProtocolFields, EveryFieldHasItsEditorKindLimitAndPlace)
{
    const SScreenPageLayout l = ScreenPageLayout(1200, 1800);
    const ProtocolFieldRects arc = PaintedRects(l);
    const SProtocolRect s5 = SlaveFieldRect(l, 5);
    const SProtocolRect s50 = SlaveFieldRect(l, 50);
    struct Case
    {
        int nField;
        EFieldEditor kind;
        int nLimit;
        SProtocolRect rc;
    } cases[] = {
        {PROTOCOL_FIELD_FACILITY, EFieldEditor::SingleLine, 50, {l.x102 + 15, l.y45, l.x385, l.y45 + 20}},
        {PROTOCOL_FIELD_DESCRIPTION,
         EFieldEditor::Description,
         1200,
         {l.x102 + 15, l.y63, l.x102 + 377, l.y63 + 110}},
        {PROTOCOL_FIELD_START_DATE, EFieldEditor::None, 0, {}},
        {PROTOCOL_FIELD_STOP_TIME, EFieldEditor::None, 0, {}},
        {PROTOCOL_FIELD_PLACE, EFieldEditor::SingleLine, 30, {l.x44, l.y1877, l.x195, l.y1877 + 20}},
        {PROTOCOL_FIELD_COMPANY, EFieldEditor::SingleLine, 28, {l.x244, l.y1877, l.x385, l.y1877 + 20}},
        {PROTOCOL_FIELD_NAME, EFieldEditor::SingleLine, 30, {l.x44, l.y1899, l.x195, l.y1899 + 20}},
        {PROTOCOL_FIELD_SIGNATURE, EFieldEditor::None, 0, {}},
        {PROTOCOL_FIELD_SLAVE + 5, EFieldEditor::SingleLine, 65, {s5.left, s5.top, s5.right, s5.top + 25}},
        {PROTOCOL_FIELD_SLAVE + 32, EFieldEditor::None, 65, {}},
        {PROTOCOL_FIELD_SLAVE + 50,
         EFieldEditor::SingleLine,
         65,
         {s50.left, s50.top, s50.right, s50.top + 25}},
        {PROTOCOL_FIELD_SLAVE + 64, EFieldEditor::None, 0, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FieldEditorKind(c.nField), c.kind) << c.nField;
        EXPECT_EQ(FieldTextLimit(c.nField), c.nLimit) << c.nField;
        EXPECT_EQ(FieldEditorRect(arc, c.nField), c.rc) << c.nField;
    }
}

TEST(ProtocolFields, StoringATextReplacesTheWholeField)
{
    CTestProtocol p;
    // A description far longer than 512 characters, then a short one.
    const std::string strLong = Repeat("A long line of the old description text\r\n", 20);
    ASSERT_GT(strLong.size(), 512u);
    StoreFieldText(p, PROTOCOL_FIELD_DESCRIPTION, strLong);
    EXPECT_EQ(GetRecordText(p.m_Record.Description), strLong);
    StoreFieldText(p, PROTOCOL_FIELD_DESCRIPTION, "Short");
    EXPECT_EQ(GetRecordText(p.m_Record.Description), "Short");
    EXPECT_TRUE(ZeroAfterText(p.m_Record.Description)) << "nothing of the old text behind the new one";

    StoreFieldText(p, PROTOCOL_FIELD_FACILITY, Repeat("x", 400));
    StoreFieldText(p, PROTOCOL_FIELD_FACILITY, "Hall 2");
    EXPECT_EQ(GetRecordText(p.m_Record.Facility), "Hall 2");
    EXPECT_TRUE(ZeroAfterText(p.m_Record.Facility));

    StoreFieldText(p, PROTOCOL_FIELD_PLACE, "Kiel");
    StoreFieldText(p, PROTOCOL_FIELD_COMPANY, "Dock Works");
    StoreFieldText(p, PROTOCOL_FIELD_NAME, "J. Olsen");
    EXPECT_EQ(GetRecordText(p.m_Record.Place), "Kiel");
    EXPECT_EQ(GetRecordText(p.m_Record.Company), "Dock Works");
    EXPECT_EQ(GetRecordText(p.m_Record.Name), "J. Olsen");

    // A slave's description is replaced; the editor opens it without breaks.
    p.m_astrSlaveDescription[7] = "Light curtain\r\nnorth gate";
    EXPECT_EQ(FieldEditText(p, PROTOCOL_FIELD_SLAVE + 7), "Light curtainnorth gate");
    EXPECT_EQ(p.m_astrSlaveDescription[7], "Light curtain\r\nnorth gate") << "opening changes nothing";
    StoreFieldText(p, PROTOCOL_FIELD_SLAVE + 7, FieldEditText(p, PROTOCOL_FIELD_SLAVE + 7));
    EXPECT_EQ(p.m_astrSlaveDescription[7], "Light curtainnorth gate");
    EXPECT_EQ(FieldEditText(p, PROTOCOL_FIELD_NAME), "J. Olsen");

    // Ids without a text store nothing.
    const SStatisticRecord before = p.m_Record;
    StoreFieldText(p, 0, "x");
    StoreFieldText(p, PROTOCOL_FIELD_SLAVE + 64, "x");
    EXPECT_EQ(std::memcmp(&before, &p.m_Record, sizeof before), 0);

    SetRecordText(p.m_Record.Signature, "JO");
    ClearSignature(p);
    EXPECT_EQ(GetRecordText(p.m_Record.Signature), "");
    EXPECT_TRUE(ZeroAfterText(p.m_Record.Signature));
    EXPECT_EQ(GetRecordText(p.m_Record.Name), "J. Olsen");
}

TEST(ProtocolFields, AnEditIsKeptOnlyWhenTheFieldAndItsFileHoldIt)
{
    const std::string strKanji = "\xE6\xBC\xA2"; // two bytes in the statistics file
    const std::string strTenLines = Repeat("line\r\n", 9) + "line";
    struct Case
    {
        const char* what;
        int nField;
        std::string strOld, strNew;
        bool bAllowed;
        bool bJapanese = false; // the file's bytes are counted in code page 932
    } cases[] = {
        {"facility at its limit", PROTOCOL_FIELD_FACILITY, "", Repeat("f", 50), true},
        {"facility past it", PROTOCOL_FIELD_FACILITY, Repeat("f", 50), Repeat("f", 51), false},
        {"company at 28", PROTOCOL_FIELD_COMPANY, "", Repeat("c", 28), true},
        {"company at 29", PROTOCOL_FIELD_COMPANY, "", Repeat("c", 29), false},
        {"65 characters of a slave", PROTOCOL_FIELD_SLAVE + 3, "", Repeat("s", 65), true},
        {"66 characters of a slave", PROTOCOL_FIELD_SLAVE + 3, "", Repeat("s", 66), false},
        // The file keeps 99 bytes of a slave's description.
        {"49 kanji of a slave", PROTOCOL_FIELD_SLAVE + 3, "", Repeat(strKanji, 49), true, true},
        {"50 kanji of a slave", PROTOCOL_FIELD_SLAVE + 3, "", Repeat(strKanji, 50), false, true},
        // Under English one byte a character: the typing limit comes first.
        {"65 accents of a slave", PROTOCOL_FIELD_SLAVE + 3, "", Repeat("\xC3\xA9", 65), true},
        {"ten description lines", PROTOCOL_FIELD_DESCRIPTION, "", strTenLines, true},
        {"eleven", PROTOCOL_FIELD_DESCRIPTION, strTenLines, strTenLines + "\r\n", false},
        {"1200 characters", PROTOCOL_FIELD_DESCRIPTION, "", Repeat("d", 1200), true},
        {"1201", PROTOCOL_FIELD_DESCRIPTION, "", Repeat("d", 1201), false},
        // A text read from a file may be longer than what can be typed.
        {"a long facility shortened", PROTOCOL_FIELD_FACILITY, Repeat("f", 80), Repeat("f", 79), true},
        {"a long facility lengthened", PROTOCOL_FIELD_FACILITY, Repeat("f", 80), Repeat("f", 81), false},
        {"the signature has no editor", PROTOCOL_FIELD_SIGNATURE, "", "x", false},
        {"nor the start date", PROTOCOL_FIELD_START_DATE, "", "x", false},
    };
    for (const Case& c : cases)
    {
        SetStringTable(c.bJapanese ? std::map<unsigned, std::string>{{IDS_LANGUAGE_CODE, "jp"}}
                                   : std::map<unsigned, std::string>{});
        EXPECT_EQ(FieldEditAllowed(c.nField, FieldTextLimit(c.nField), c.strOld, c.strNew), c.bAllowed)
            << c.what;
    }
    SetStringTable({});
}

TEST(ProtocolFields, ReflowTurnsTheEditorsOwnWrapsIntoHardLinesAndKeepsTheCaretBehindItsCharacter)
{
    struct Case
    {
        const char* what;
        std::vector<int> lines;
        std::string strText;
        SFieldSelection sel;
        std::string strExpected;
        SFieldSelection selExpected;
    } cases[] = {
        {"one line stays", {11}, "hello world", {11, 11}, "hello world", {11, 11}},
        {"a word typed past the line end moves down",
         {6, 5},
         "hello world",
         {11, 11},
         "hello \r\nworld",
         {13, 13}},
        {"the typed character alone wrapped", {6, 1}, "hello w", {7, 7}, "hello \r\nw", {9, 9}},
        {"caret on the wrap goes to the new line", {6, 5}, "hello world", {6, 6}, "hello \r\nworld", {8, 8}},
        {"a word pushed down from above the caret", {6, 2}, "ab cd ef", {1, 1}, "ab cd \r\nef", {1, 1}},
        {"hard lines stay, only the new wrap counts",
         {8, 9, 4},
         "line one\r\nline two more",
         {24, 24},
         "line one\r\nline two \r\nmore",
         {26, 26}},
        {"caret in a hard line above the wrap",
         {8, 9, 4},
         "line one\r\nline two more",
         {12, 12},
         "line one\r\nline two \r\nmore",
         {12, 12}},
        {"two wraps before the caret", {4, 4, 3}, "abc def ghi", {11, 11}, "abc \r\ndef \r\nghi", {15, 15}},
        {"a selection across a wrap", {6, 5}, "hello world", {2, 8}, "hello \r\nworld", {2, 10}},
        {"characters, not bytes",
         {4, 3},
         "\xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9Fxy",
         {7, 7},
         "\xC3\xA4\xC3\xB6\xC3\xBC \r\n\xC3\x9Fxy",
         {9, 9}},
        {"more lines than the text holds", {3, 50}, "abcdef", {6, 6}, "abc\r\ndef", {8, 8}},
        {"lines covering less than the text", {3}, "abcdef", {2, 2}, "abcdef", {2, 2}},
    };
    for (const Case& c : cases)
    {
        const SReflowResult r = ReflowText(c.lines, c.strText, c.sel);
        EXPECT_EQ(r.strText, c.strExpected) << c.what;
        EXPECT_EQ(r.sel.nStart, c.selExpected.nStart) << c.what;
        EXPECT_EQ(r.sel.nEnd, c.selExpected.nEnd) << c.what;
    }
}
