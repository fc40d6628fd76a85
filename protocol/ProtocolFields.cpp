/*
 * Edits the screen page's fields by id, holding no state of its own. Arrays of recorded rectangles
 * turn a click into an id and an id into an editor position, while text moves between the editor
 * and the protocol's record or slave descriptions. An edit is judged before it is stored, on
 * characters, stored bytes and lines together, because storing a record field cuts whatever does
 * not fit. Reflowing the description works on text and selection alone and touches no protocol.
 */
#include "protocol/ProtocolFields.h"

#include "protocol/TestProtocol.h"

#include <algorithm>
#include <cstring>

namespace
{
bool Inside(const SProtocolRect& rc, int x, int y)
{
    // Strict on all four sides, so an empty rectangle such as the one of slave entry 32 can never
    // be hit.
    return rc.left < x && x < rc.right && rc.top < y && y < rc.bottom;
}

bool IsSlaveField(int nField)
{
    // Slave ids run from 11 to 74, one for each of the 64 description entries.
    return nField >= PROTOCOL_FIELD_SLAVE && nField < PROTOCOL_FIELD_SLAVE + 64;
}

// The record field that a text field edits, or null.
template <class Record>
auto RecordField(Record& r, int nField, std::size_t& nSize) -> decltype(&r.Facility[0])
{
    // The template serves const and writable records alike. nSize is the member's whole array
    // size, terminating zero included, and is 0 exactly when null is returned.
    switch (nField)
    {
#define KORVANE_FIELD(id, member)                                                                            \
    case id:                                                                                                 \
        nSize = sizeof(r.member);                                                                            \
        return r.member;
        KORVANE_FIELD(PROTOCOL_FIELD_FACILITY, Facility)
        KORVANE_FIELD(PROTOCOL_FIELD_DESCRIPTION, Description)
        KORVANE_FIELD(PROTOCOL_FIELD_START_DATE, StartDate)
        KORVANE_FIELD(PROTOCOL_FIELD_START_TIME, StartTime)
        KORVANE_FIELD(PROTOCOL_FIELD_STOP_DATE, StopDate)
        KORVANE_FIELD(PROTOCOL_FIELD_STOP_TIME, StopTime)
        KORVANE_FIELD(PROTOCOL_FIELD_PLACE, Place)
        KORVANE_FIELD(PROTOCOL_FIELD_COMPANY, Company)
        KORVANE_FIELD(PROTOCOL_FIELD_NAME, Name)
        KORVANE_FIELD(PROTOCOL_FIELD_SIGNATURE, Signature)
#undef KORVANE_FIELD
    default:
        nSize = 0;
        return nullptr;
    }
}

// What the field's stored form holds in the statistics file, in bytes: the
// record field's capacity, or the slave name field's for a slave description.
std::size_t FileBytes(int nField)
{
    SStatisticRecord r{};
    std::size_t nSize = 0;
    if (IsSlaveField(nField))
        nSize = sizeof(r.slvname[0]);
    else
        RecordField(r, nField, nSize);
    // Only a third of the capacity counts: a 31-byte member gives (31 - 1) / 3 = 10 bytes.
    // StoreFieldText uses the same division, so both must change together.
    return nSize == 0 ? 0 : (nSize - 1) / 3; // the field's capacity less its terminating zero
}

int CountLines(std::string_view s)
{
    // Empty text is one line, and a CR LF at the very end opens another, empty one.
    int n = 1;
    for (std::size_t p = s.find("\r\n"); p != std::string_view::npos; p = s.find("\r\n", p + 2))
        ++n;
    return n;
}

bool Fits(int nField, int nLimit, std::string_view s)
{
    // Characters and stored bytes are separate limits: a text within nLimit can still be too long
    // for the file when its characters need several bytes.
    if (CountChars(s) > nLimit || RecordTextLength(s) > FileBytes(nField))
        return false;
    // The statistics file keeps ten lines of the description, the page shows ten.
    return nField != PROTOCOL_FIELD_DESCRIPTION || CountLines(s) <= 10;
}
} // namespace

int CountChars(std::string_view strText)
{
    int n = 0;
    for (unsigned char c : strText)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::size_t CharOffset(std::string_view strText, int nChar)
{
    std::size_t p = 0;
    // n advances only on bytes that begin a character, since the && skips continuation bytes. For
    // "aéb" (4 bytes) and nChar 2, bytes 0 and 1 count as characters 0 and 1, byte 2 is skipped,
    // and 3 is returned.
    for (int n = 0; p < strText.size(); ++p)
        if ((static_cast<unsigned char>(strText[p]) & 0xC0) != 0x80 && n++ == nChar)
            return p;
    return strText.size();
}

int HitTestFieldRects(const ProtocolFieldRects& arcField, int x, int y)
{
    if (x < 0 || y < 0)
        return PROTOCOL_FIELD_NONE;
    for (int nField : {PROTOCOL_FIELD_FACILITY, PROTOCOL_FIELD_DESCRIPTION, PROTOCOL_FIELD_PLACE,
                       PROTOCOL_FIELD_COMPANY, PROTOCOL_FIELD_NAME, PROTOCOL_FIELD_SIGNATURE})
        if (Inside(arcField[static_cast<std::size_t>(FieldClickIndex(nField))], x, y))
            return nField;
    for (int n = 0; n < 64; ++n)
        if (Inside(arcField[static_cast<std::size_t>(n)], x, y))
            return PROTOCOL_FIELD_SLAVE + n;
    return PROTOCOL_FIELD_NONE;
}

EFieldEditor FieldEditorKind(int nField)
{
    switch (nField)
    {
    case PROTOCOL_FIELD_FACILITY:
    case PROTOCOL_FIELD_PLACE:
    case PROTOCOL_FIELD_COMPANY:
    case PROTOCOL_FIELD_NAME:
        return EFieldEditor::SingleLine;
    case PROTOCOL_FIELD_DESCRIPTION:
        return EFieldEditor::Description;
    default:
        // Entry 32 is no slave and has no field.
        return IsSlaveField(nField) && nField != PROTOCOL_FIELD_SLAVE + 32 ? EFieldEditor::SingleLine
                                                                           : EFieldEditor::None;
    }
}

int FieldTextLimit(int nField)
{
    switch (nField)
    {
    case PROTOCOL_FIELD_FACILITY:
        return 50;
    case PROTOCOL_FIELD_DESCRIPTION:
        return 1200;
    case PROTOCOL_FIELD_PLACE:
    case PROTOCOL_FIELD_NAME:
        return 30;
    case PROTOCOL_FIELD_COMPANY:
        return 28;
    default:
        return IsSlaveField(nField) ? 65 : 0;
    }
}

SProtocolRect FieldEditorRect(const ProtocolFieldRects& arcField, int nField)
{
    // Ids without an editor must leave here, before any array access: id 75 would index 65 + 2 *
    // 74 = 213, beyond the 84 rectangles.
    switch (FieldEditorKind(nField))
    {
    case EFieldEditor::None:
        return {};
    case EFieldEditor::Description:
    {
        const SProtocolRect& rc = arcField[static_cast<std::size_t>(FieldEditorIndex(nField))];
        return {rc.left + 15, rc.top, rc.left + 15 + 362, rc.top + 110};
    }
    case EFieldEditor::SingleLine:
        break;
    }
    if (IsSlaveField(nField))
    {
        // Slave entries have a click rectangle but no editor rectangle, so the editor takes its
        // top and sides from the former and sets its own height.
        const SProtocolRect& rc = arcField[static_cast<std::size_t>(nField - PROTOCOL_FIELD_SLAVE)];
        return {rc.left, rc.top, rc.right, rc.top + 25};
    }
    const SProtocolRect& rc = arcField[static_cast<std::size_t>(FieldEditorIndex(nField))];
    // The facility's text stands 15 units inside its editor rectangle.
    const int nLeft = nField == PROTOCOL_FIELD_FACILITY ? rc.left + 15 : rc.left;
    return {nLeft, rc.top, rc.right, rc.top + 20};
}

std::string FieldEditText(const CTestProtocol& protocol, int nField)
{
    if (IsSlaveField(nField))
        return StripLineBreaks(protocol.m_astrSlaveDescription[nField - PROTOCOL_FIELD_SLAVE]);
    std::size_t nSize = 0;
    const char* pField = RecordField(protocol.m_Record, nField, nSize);
    // strnlen stops at the member's size, so a field filled without a terminating zero is not read
    // past its end.
    return pField ? std::string(pField, strnlen(pField, nSize)) : std::string();
}

void StoreFieldText(CTestProtocol& protocol, int nField, std::string_view strText)
{
    // Goes by id alone: neither FieldEditorKind nor FieldEditAllowed is asked, so date, time and
    // signature ids are stored too. A slave text is kept uncut here.
    if (IsSlaveField(nField))
    {
        protocol.m_astrSlaveDescription[nField - PROTOCOL_FIELD_SLAVE] = std::string(strText);
        return;
    }
    std::size_t nSize = 0;
    char* pField = RecordField(protocol.m_Record, nField, nSize);
    if (!pField)
        return;
    // The whole field goes first: a shorter text leaves nothing of a longer one.
    std::memset(pField, 0, nSize);
    const std::size_t n = RecordTextFit(strText, (nSize - 1) / 3 + 1);
    std::memcpy(pField, strText.data(), n);
}

void ClearSignature(CTestProtocol& protocol)
{
    std::memset(protocol.m_Record.Signature, 0, sizeof(protocol.m_Record.Signature));
}

bool FieldEditAllowed(int nField, int nLimit, std::string_view strOld, std::string_view strNew)
{
    if (FieldEditorKind(nField) == EFieldEditor::None)
        return false;
    // Example with a limit of 30: a 40-character text read from a file may become 39 characters,
    // but not 41, and all three measures must hold at once.
    if (Fits(nField, nLimit, strNew))
        return true;
    // A text that is too long already may be shortened, never lengthened.
    return CountChars(strNew) <= CountChars(strOld) && RecordTextLength(strNew) <= RecordTextLength(strOld) &&
           CountLines(strNew) <= CountLines(strOld);
}

// Example: "ab", CR LF, "cdef" shown as lines of 2, 2 and 2. The hard break is carried over, a
// soft one is noted at character 6, and the result is "ab", "cd", "ef" joined by CR LF. A caret at
// 8 moves to 10, one at 4 stays.
SReflowResult ReflowText(const std::vector<int>& anDisplayLines, const std::string& strText,
                         SFieldSelection sel)
{
    // With at most one display line nothing has wrapped, so text and selection go back untouched.
    if (anDisplayLines.size() <= 1)
        return {strText, sel};
    std::string strNew;
    std::vector<int> anSoftBreaks; // character positions where the editor wrapped by itself
    std::size_t p = 0;             // byte offset in strText
    int nChar = 0;                 // character position in strText
    for (std::size_t i = 0; i < anDisplayLines.size(); ++i)
    {
        if (i > 0)
        {
            // A hard break is skipped in the source because the append below writes it again;
            // otherwise it would double. compare throws when p is past the end, which cannot
            // happen as CharOffset never exceeds the rest of the text.
            if (strText.compare(p, 2, "\r\n") == 0)
            {
                p += 2;
                nChar += 2;
            }
            else
                anSoftBreaks.push_back(nChar);
            strNew += "\r\n";
        }
        const int nLength = std::max(anDisplayLines[i], 0);
        const std::size_t nBytes = CharOffset(std::string_view(strText).substr(p), nLength);
        strNew.append(strText, p, nBytes);
        p += nBytes;
        // Counts the characters really taken, not nLength, so a display length beyond the text's
        // end does not shift later break positions.
        nChar += CountChars(std::string_view(strText).substr(p - nBytes, nBytes));
    }
    // Whatever the display lines did not cover stays as it was.
    strNew.append(strText, p, std::string::npos);

    auto move = [&](int nPos)
    {
        // The search needs anSoftBreaks in ascending order, which holds because nChar never
        // decreases. upper_bound also counts a break exactly at nPos, which puts the caret after
        // the inserted pair rather than before it.
        const auto nBefore =
            std::upper_bound(anSoftBreaks.begin(), anSoftBreaks.end(), nPos) - anSoftBreaks.begin();
        return nPos + 2 * static_cast<int>(nBefore);
    };
    return {strNew, {move(sel.nStart), move(sel.nEnd)}};
}
