#pragma once
// The editable fields of the screen page without any window: which field a
// click hits, where its editor goes, how long its text may grow, what the
// editor opens with and how its text is stored back into the test protocol,
// and the reformatting that turns the description editor's own line wrapping
// into hard line breaks.
//
// Positions and lengths of field texts count characters (UTF-8 code points),
// a CR LF line break as two, as the stored texts hold them.
#include "protocol/ProtocolLayout.h"

#include <string>
#include <string_view>
#include <vector>

class CTestProtocol;

// The id of the field whose click rectangle holds the page point (x, y), or
// 0. Edges are outside; a negative coordinate hits nothing. The text fields
// are tested before the slave fields, in the order 1, 2, 7, 8, 9, 10.
int HitTestFieldRects(const ProtocolFieldRects& arcField, int x, int y);

enum class EFieldEditor
{
    None,       // not editable (the dates and times, the signature, unknown ids)
    SingleLine, // one line that scrolls sideways
    Description // several lines, word-wrapped into hard lines while typed
};
EFieldEditor FieldEditorKind(int nField);
// The longest text a user may type into the field, in characters; 0 for a
// field without editor.
int FieldTextLimit(int nField);
// Where the editor of nField goes, in page coordinates, made from the
// rectangles the screen page recorded; empty for a field without editor.
SProtocolRect FieldEditorRect(const ProtocolFieldRects& arcField, int nField);

// The text the editor of nField opens with: the record's text, or the slave's
// description without its line breaks.
std::string FieldEditText(const CTestProtocol& protocol, int nField);
// Stores an edited text: a record field is cleared whole and then takes the
// text; a slave description is replaced. Any other id stores nothing.
void StoreFieldText(CTestProtocol& protocol, int nField, std::string_view strText);
// The signature field is cleared by a click; nothing else changes.
void ClearSignature(CTestProtocol& protocol);

// Whether an edit that turns strOld into strNew is kept: the new text must
// stay within nLimit characters (the field's limit as the editor was given
// it) and within what its stored form
// holds in the statistics file (the description within ten lines too), or at
// least not grow, so that a longer text read from a file can be shortened
// but nothing typed is ever cut off when it is saved.
bool FieldEditAllowed(int nField, int nLimit, std::string_view strOld, std::string_view strNew);

// A selection in an editor's text: start and end character positions.
struct SFieldSelection
{
    int nStart = 0;
    int nEnd = 0;
    bool operator==(const SFieldSelection&) const = default;
};
struct SReflowResult
{
    std::string strText;
    SFieldSelection sel;
};
// The description editor's reformatting: anDisplayLines are the lengths of
// the lines the editor shows, in order; strText its text, whose hard line
// breaks are CR LF and whose soft ones (where the editor wraps a line by
// itself) are not in the text. Every display line becomes a line of its own,
// joined by CR LF, and the selection moves with the characters it stood
// behind: a position on or after a soft break moves two characters on for
// each such break before it, so the caret stays behind the character just
// typed, also when that character was wrapped onto the next line.
SReflowResult ReflowText(const std::vector<int>& anDisplayLines, const std::string& strText,
                         SFieldSelection sel);

// Character counts and conversions of UTF-8 texts.
int CountChars(std::string_view strText);
// The byte offset of character nChar (the text's end when it has fewer).
std::size_t CharOffset(std::string_view strText, int nChar);
