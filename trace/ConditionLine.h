#pragma once
// The text line of one trace condition, shared by the settings file and the
// trace file, and a line reader for both files.
//
// Current line (settings file, trace file versions 2 and 3), 25 fields, one
// tab between them:
//   slave masks single, A, B and the level enable as decimal with a trailing
//   "l" ("4294967294l"), then hexadecimal without prefix: request types bits
//   0-7, bits 8-11 (8-12 for the view filter's level 0), response value
//   bytes 0-2, request value bytes 0-2, Error, external input, count, the
//   eight select-all toggles (spare 1, request values, responses, single, A,
//   B, request types, spare 2), polarity, countdown.
// Trace file version 1 has the same line without the level enable (24
// fields); version 0 has 18 fields (see ECondLineForm::Old).
// Numbers are written and read in the C locale whatever the user's locale.

#include "trace/TraceCondition.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CMainFrameData;

enum class ECondLineForm
{
    Current,  // 25 fields
    NoEnable, // 24 fields: no level enable
    Old,      // 18 fields: old-format 64-bit slave mask and three type bytes,
              // responses, requests, Error, external input, count, toggles
              // spare 1, request values, responses, spare 2, countdown
};

// The select-all toggles a line carries; each 0 or 1.
struct SCondSelectAll
{
    std::uint8_t nSpare1 = 0;
    std::uint8_t nReqValues = 0;
    std::uint8_t nRespValues = 0;
    std::uint8_t nSingle = 0;
    std::uint8_t nA = 0;
    std::uint8_t nB = 0;
    std::uint8_t nReqTypes = 0;
    std::uint8_t nSpare2 = 0;

    bool operator==(const SCondSelectAll&) const = default;
};

// One line's content as stored: the masks and the enable as read, the
// request types from their two fields, the value bytes, Error, external
// input, polarity and count as the low byte of the number read (a count of
// 0 stays 0; the caller decides), each toggle 1 when its low byte is not 0.
// The old form has no enable (cond.bEnabled stays 1) and no polarity, and
// carries only four toggles (nSingle, nA, nB and nReqTypes stay 0); its
// slave selection and types are decoded from the old format, and
// nOldMask64 / abOldTypeBits keep the raw values.
struct SCondLine
{
    STraceCondition cond;
    SCondSelectAll selAll;
    std::uint32_t nCountdown = 0;
    std::uint64_t nOldMask64 = 0;
    std::uint8_t abOldTypeBits[3] = {0, 0, 0};
};

// The current line of a condition, without a line end. bViewFilterLevel0
// keeps request type bit 12 (only the view filter's level 0 has it).
std::string FormatConditionLine(const STraceCondition& cond, const SCondSelectAll& selAll,
                                std::uint32_t nCountdown, bool bViewFilterLevel0);

// Parses one line (without its line end) of the given form. Leading and
// trailing white space is allowed, fields are separated by white space. A
// line with a missing, extra or malformed field (a mask without its "l", a
// number out of range, a stray character) gives false and leaves out
// untouched.
bool ParseConditionLine(std::string_view line, ECondLineForm form, SCondLine& out);

// The data store side: the applied condition [kind][level] with its
// toggles as a line, and a parsed line into the applied condition. Store
// writes the enable only for ECondLineForm::Current lines (bHasEnable) and
// writes all eight toggles.
std::string FormatConditionLine(const CMainFrameData& data, int kind, int level, std::uint32_t nCountdown);
SCondSelectAll GetSelectAll(const CMainFrameData& data, int kind, int level);
void SetSelectAll(CMainFrameData& data, int kind, int level, const SCondSelectAll& selAll);
void StoreConditionLine(CMainFrameData& data, int kind, int level, const SCondLine& line, bool bHasEnable);

// Field helpers of both files' lines, independent of the locale.
// Splits a line at white space into at most nMax fields; returns the number
// of fields, or nMax + 1 when the line has more.
std::size_t SplitTextFields(std::string_view line, std::string_view* aField, std::size_t nMax);
// A hexadecimal field (an optional 0x prefix) that fits the type whole.
bool ParseHexField(std::string_view field, std::uint32_t& v);
bool ParseHexField(std::string_view field, std::uint64_t& v);
// Lower-case hexadecimal without prefix, as the files write it.
void AppendHexField(std::string& s, std::uint32_t v);

// Reads a text buffer line by line. A line ends at "\n" (a "\r" before it is
// dropped) or at the end of the text; a line longer than nMaxLine bytes is
// cut there (never inside a UTF-8 sequence) and the rest of it is skipped.
class CTextLineReader
{
  public:
    static constexpr std::size_t MAX_LINE = 260;

    explicit CTextLineReader(std::string_view text, std::size_t nMaxLine = MAX_LINE)
        : m_text(text), m_nMaxLine(nMaxLine)
    {
    }

    // The next line; false at the end of the text.
    bool Next(std::string_view& line);
    bool AtEnd() const { return m_nPos >= m_text.size(); }
    // Where the next line starts; a position set must be the start of a line.
    std::size_t Position() const { return m_nPos; }
    void SetPosition(std::size_t nPos) { m_nPos = nPos; }

  private:
    std::string_view m_text;
    std::size_t m_nMaxLine;
    std::size_t m_nPos = 0;
};
