#pragma once
// The trace file (.trc): a version line, a header with the link, statistics
// and trigger settings of the recording, the twelve applied conditions as
// condition lines, and one line per trace word. Version 3 is written;
// versions 0 to 3 are read. The data store's members (WriteTraceFile,
// LoadTraceFile, ...) do the file work and the messages; the text functions
// here do the format and are what the tests and benchmarks drive.
//
// A file is parsed whole into STraceFileContents and only then taken into the
// store, so a damaged file changes nothing.
#include "trace/ConditionLine.h"
#include "trace/TraceCondition.h"
#include "trace/TraceWord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CMainFrameData;

constexpr int TRACE_FILE_VERSION = 3;
constexpr uint32_t TRACE_FILE_MAX_WORDS = 256001;

struct STraceFileContents
{
    int nVersion = 0;

    // Header, taken only when every field of its format was read.
    int nHeaderFields = 0; // 0 (not taken), 5, 6 or 9
    uint32_t nComPort = 0;
    uint32_t nComPortIndex = 0;
    uint32_t nHoldTime = 0;
    uint32_t nHoldTimeIndex = 0;
    uint32_t nProcessImageOutput = 0;
    uint32_t nFramesBeforeTrigger = 0; // 6 and 9 fields
    int32_t anTriggerTime[3] = {};     // 9 fields; 0 otherwise

    // The twelve applied conditions as they will be after the load (those the
    // file does not carry keep the values they had).
    STraceCondition aCond[COND_KIND_COUNT][COND_LEVEL_COUNT];
    SCondSelectAll aSelAll[COND_KIND_COUNT][COND_LEVEL_COUNT];
    int nConditionLines = 0;

    std::vector<SRawTraceWord> words;
    // A frame line that cannot be read ends the words: its line number (0
    // when every line was read) and why. The words before it are kept.
    size_t nDamagedLine = 0;
    std::string strDamage;
};

// The version a first line stands for: "Version 3" 3, "Version 2" 2,
// "Version 1" 1, anything else 0 (the oldest files begin with the header).
int TraceFileVersionOfLine(std::string_view firstLine);

// The whole version-3 file of the store's trace, line ends "\r\n".
std::string FormatTraceFile(const CMainFrameData& data);

// Parses a file's text as the given version. The conditions start from the
// store's applied ones. False with a reason in strError when the header or
// the conditions are damaged; out is then of no use. A damaged frame line
// is no failure: the words before it are what the file gives
// (out.nDamagedLine).
bool ParseTraceFile(std::string_view text, int nVersion, const CMainFrameData& data, STraceFileContents& out,
                    std::string& strError);

// Takes parsed contents into the store: header settings (a COM port, port
// index or hold-time index outside its range is not taken), the applied
// conditions and their pending copies, the analyser images rebuilt from
// them, and the words.
void ApplyTraceFile(CMainFrameData& data, const STraceFileContents& contents);

// The hold-time list of the statistics options has this many entries.
constexpr uint32_t HOLD_TIME_LIST_ENTRIES = 28;
