#include "trace/TraceFile.h"
#include "base/AtomicFile.h"
#include "base/BoundedRead.h"
#include "base/FileMessage.h"

#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Shows the wait cursor for as long as it lives.
class CWaitCursor
{
  public:
    explicit CWaitCursor(const CMainFrameData&) { TraceHost().WaitCursor(true); }
    ~CWaitCursor() { TraceHost().WaitCursor(false); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

void AppendHex(std::string& s, uint32_t v)
{
    char sz[9];
    auto [p, ec] = std::to_chars(sz, sz + sizeof sz, v, 16);
    (void)ec;
    s.append(sz, p);
}

bool IsBlankLine(std::string_view line)
{
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f')
            return false;
    return true;
}

// The next line that is not blank (the readers skip white space between lines).
bool NextLine(CTextLineReader& reader, std::string_view& line, size_t& nLineNo)
{
    while (reader.Next(line))
    {
        ++nLineNo;
        if (!IsBlankLine(line))
            return true;
    }
    return false;
}

std::string LineError(size_t nLineNo, const char* pszWhat)
{
    return DamagedAtLineReason(nLineNo) + ": " + pszWhat;
}

// The header: 5, 6 or (version 3 only) 9 hexadecimal fields, the format
// chosen by the number of tabs; its values are taken only when all its
// fields are read. False for a line with the tabs of no header form: the
// header line is lost, and what follows would put every condition in the
// wrong place.
bool ParseHeader(std::string_view line, int nVersion, STraceFileContents& out)
{
    size_t nTabs = 0;
    for (char c : line)
        nTabs += c == '\t';
    int nFields = 5;
    if (nTabs == 5)
        nFields = 6;
    else if (nTabs == 8 && nVersion == 3)
        nFields = 9;
    else if (nTabs != 4 && nTabs != 8) // eight: a newer header read in its first five fields
        return false;

    std::string_view aField[10];
    const size_t nFound = SplitTextFields(line, aField, 10);
    if (nFound < size_t(nFields))
        return true;
    uint32_t v[9];
    for (int i = 0; i < nFields; ++i)
        if (!ParseHexField(aField[i], v[i]))
            return true;
    out.nHeaderFields = nFields;
    out.nComPort = v[0];
    out.nComPortIndex = v[1];
    out.nHoldTime = v[2];
    out.nHoldTimeIndex = v[3];
    out.nProcessImageOutput = v[4];
    if (nFields >= 6)
        out.nFramesBeforeTrigger = v[5];
    for (int i = 0; i < 3; ++i)
        out.anTriggerTime[i] = nFields == 9 ? static_cast<int32_t>(v[6 + i]) : 0;
    return true;
}

// Version 0 lines carry the old analyser format: the polarity is "low
// active" and the select-all toggles of the slave columns follow the masks.
void StoreOldLine(const SCondLine& line, STraceCondition& cond, SCondSelectAll& selAll)
{
    cond = line.cond;
    cond.bEnabled = 1;
    cond.bExtLowActive = 1;
    selAll.nSpare1 = line.selAll.nSpare1;
    selAll.nReqValues = line.selAll.nReqValues;
    selAll.nRespValues = line.selAll.nRespValues;
    selAll.nSpare2 = line.selAll.nSpare2;
    selAll.nA = 0;
    selAll.nB = 0;
    selAll.nReqTypes = 0;
    // The single toggle keeps its value unless some single slave is not selected.
    if (cond.anSlaveMask[0] != 0xFFFFFFFFu)
        selAll.nSingle = 1;
    if (cond.anSlaveMask[1] != 0xFFFFFFFFu)
        selAll.nA = 1;
    if (cond.anSlaveMask[2] != 0xFFFFFFFFu)
        selAll.nB = 1;
}

// The value of each hexadecimal digit; NOT_HEX for every other character.
constexpr uint8_t NOT_HEX = 0xFF;
struct SHexDigits
{
    uint8_t an[256];
    constexpr SHexDigits() : an()
    {
        for (unsigned c = 0; c < 256; ++c)
            an[c] = NOT_HEX;
        for (unsigned c = 0; c < 10; ++c)
            an['0' + c] = uint8_t(c);
        for (unsigned c = 0; c < 6; ++c)
            an['a' + c] = an['A' + c] = uint8_t(10 + c);
    }
};
constexpr SHexDigits g_hexDigits;

// A frame line as the writer makes it, read from nPos in one step: four
// numbers of one or two hexadecimal digits, one tab or space between them,
// ending in "\r\n" or "\n", with at least 16 characters of the text left
// (the line takes at most 13, so none of the reads below can pass the
// end). On success nPos is the start of the next line; false for any other
// line, which the general reading then takes.
bool ReadPlainFrameLine(std::string_view text, size_t& nPos, SRawTraceWord& w)
{
    if (text.size() - nPos < 16)
        return false;
    const char* p = text.data() + nPos;
    for (int b = 0; b < 4; ++b)
    {
        const uint8_t d0 = g_hexDigits.an[static_cast<uint8_t>(p[0])];
        const uint8_t d1 = g_hexDigits.an[static_cast<uint8_t>(p[1])];
        if (d0 == NOT_HEX)
            return false;
        if (d1 == NOT_HEX)
        {
            w.abByte[b] = d0;
            ++p;
        }
        else
        {
            w.abByte[b] = uint8_t(d0 << 4 | d1);
            p += 2;
        }
        if (b < 3)
        {
            if (*p != '\t' && *p != ' ')
                return false;
            ++p;
        }
    }
    if (*p == '\r')
        ++p;
    if (*p != '\n')
        return false;
    nPos = size_t(p + 1 - text.data());
    return true;
}

// Any other frame line: four hexadecimal numbers between white space, the
// low byte of each taken. Null when read, else why it cannot be.
const char* ReadFrameLine(std::string_view line, SRawTraceWord& w)
{
    std::string_view aField[4];
    if (SplitTextFields(line, aField, 4) != 4)
        return "a trace frame needs four numbers.";
    for (int b = 0; b < 4; ++b)
    {
        uint32_t v;
        if (!ParseHexField(aField[b], v))
            return "a trace frame holds a number that cannot be read.";
        w.abByte[b] = static_cast<uint8_t>(v);
    }
    return nullptr;
}

void ShowDamaged(const std::string& strPath, const std::string& strReason)
{
    pf::MessageBox(
        "The trace file is damaged and was not loaded; the trace and the conditions are unchanged.\n\n" +
            strPath + "\n" + strReason,
        "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
}
} // namespace

int TraceFileVersionOfLine(std::string_view line)
{
    if (line == "Version 3")
        return 3;
    if (line == "Version 2")
        return 2;
    if (line == "Version 1")
        return 1;
    return 0;
}

std::string FormatTraceFile(const CMainFrameData& data)
{
    const uint32_t nCount = std::min<uint32_t>(data.m_nRawTraceCount, TRACE_FILE_MAX_WORDS);
    std::string s;
    s.reserve(1024 + size_t(nCount) * 13);
    s += "Version 3\r\n";

    const uint32_t anHeader[9] = {data.GetComPort(),
                                  data.GetComPortIndex(),
                                  data.m_nHoldTime,
                                  data.m_nHoldTimeIndex,
                                  data.m_bProcessImageOutput ? 1u : 0u,
                                  data.m_nFramesBeforeTrigger,
                                  static_cast<uint32_t>(data.m_anTriggerTime[0]),
                                  static_cast<uint32_t>(data.m_anTriggerTime[1]),
                                  static_cast<uint32_t>(data.m_anTriggerTime[2])};
    for (int i = 0; i < 9; ++i)
    {
        AppendHex(s, anHeader[i]);
        s += i < 8 ? "\t" : "\r\n";
    }

    uint32_t nCountdown = COND_KIND_COUNT * COND_LEVEL_COUNT;
    for (int level = 0; level < COND_LEVEL_COUNT; ++level)
        for (int kind = 0; kind < COND_KIND_COUNT; ++kind)
        {
            s += FormatConditionLine(data, kind, level, --nCountdown);
            s += "\r\n";
        }

    // The frame lines are made in a block on the stack and appended a block
    // at a time: a line takes at most 13 characters.
    static constexpr char acHex[] = "0123456789abcdef";
    constexpr size_t BLOCK = 4096;
    char acBlock[BLOCK];
    char* p = acBlock;
    const SRawTraceWord* pWords = data.m_aRawTrace.data();
    for (uint32_t i = 0; i < nCount; ++i)
    {
        for (int b = 0; b < 4; ++b)
        {
            const uint8_t v = pWords[i].abByte[b];
            *p = acHex[v >> 4]; // kept only when there are two digits
            p += v >= 16;
            *p++ = acHex[v & 15];
            *p++ = b < 3 ? '\t' : '\r';
        }
        *p++ = '\n';
        if (p > acBlock + BLOCK - 13)
        {
            s.append(acBlock, p);
            p = acBlock;
        }
    }
    s.append(acBlock, p);
    return s;
}

bool ParseTraceFile(std::string_view text, int nVersion, const CMainFrameData& data, STraceFileContents& out,
                    std::string& strError)
{
    out = STraceFileContents{};
    out.nVersion = nVersion;
    for (int k = 0; k < COND_KIND_COUNT; ++k)
        for (int l = 0; l < COND_LEVEL_COUNT; ++l)
        {
            out.aCond[k][l] = GetCondition(data, k, l);
            out.aSelAll[k][l] = GetSelectAll(data, k, l);
        }

    CTextLineReader reader(text);
    std::string_view line;
    size_t nLineNo = 0;

    // Version line (versions 1 to 3), then the header.
    if (nVersion >= 1)
    {
        if (!reader.Next(line))
        {
            strError = "The file is empty.";
            return false;
        }
        ++nLineNo;
    }
    if (!reader.Next(line))
    {
        strError = "The file ends before its header.";
        return false;
    }
    ++nLineNo;
    if (!ParseHeader(line, nVersion, out))
    {
        strError = LineError(nLineNo, "the header cannot be read.");
        return false;
    }

    // Conditions: level-major, kind-minor, until a countdown of 0. Twelve
    // lines at most: the store has no more conditions.
    const ECondLineForm form = nVersion >= 2 ? ECondLineForm::Current
                                             : (nVersion == 1 ? ECondLineForm::NoEnable : ECondLineForm::Old);
    int kind = 0, level = 0;
    bool bEnded = false;
    for (int n = 0; n < COND_KIND_COUNT * COND_LEVEL_COUNT && !bEnded; ++n)
    {
        if (!NextLine(reader, line, nLineNo))
        {
            strError = "The file ends inside its trace conditions.";
            return false;
        }
        SCondLine cl;
        if (!ParseConditionLine(line, form, cl))
        {
            strError = LineError(nLineNo, "the trace condition cannot be read.");
            return false;
        }
        if (form == ECondLineForm::Old)
            StoreOldLine(cl, out.aCond[kind][level], out.aSelAll[kind][level]);
        else
        {
            const uint32_t bEnabled = form == ECondLineForm::Current ? cl.cond.bEnabled : 1;
            out.aCond[kind][level] = cl.cond;
            out.aCond[kind][level].bEnabled = bEnabled;
            out.aSelAll[kind][level] = cl.selAll;
        }
        ++out.nConditionLines;
        bEnded = cl.nCountdown == 0;
        if (++kind == COND_KIND_COUNT)
        {
            kind = 0;
            ++level;
        }
    }
    if (!bEnded)
    {
        strError = LineError(nLineNo, "the trace conditions do not end after twelve lines.");
        return false;
    }
    // The older versions know no level enables: every level takes part.
    if (nVersion <= 1)
        for (auto& kindConds : out.aCond)
            for (auto& cond : kindConds)
                cond.bEnabled = 1;

    // Words: four hexadecimal bytes a line. The lines as the writer makes
    // them are read in one step; any other line goes through the general
    // line and field reading. The words go straight into a buffer of the
    // most the file can hold (a frame line takes at least eight characters)
    // and one more to read a line into, cut to what was read at the end.
    out.words.resize(std::min<size_t>(TRACE_FILE_MAX_WORDS, text.size() / 8 + 1) + 1);
    SRawTraceWord* pWords = out.words.data();
    size_t nWords = 0;
    size_t nLine = nLineNo;
    size_t nPos = reader.Position();
    while (nPos < text.size())
    {
        if (nWords == out.words.size()) [[unlikely]]
        {
            out.words.resize(2 * nWords);
            pWords = out.words.data();
        }
        SRawTraceWord& w = pWords[nWords];
        if (ReadPlainFrameLine(text, nPos, w))
            ++nLine;
        else
        {
            reader.SetPosition(nPos);
            reader.Next(line);
            nPos = reader.Position();
            ++nLine;
            if (IsBlankLine(line))
                continue;
            if (const char* pszWhy = ReadFrameLine(line, w))
            {
                out.nDamagedLine = nLine;
                out.strDamage = pszWhy;
                break;
            }
        }
        if (nWords == TRACE_FILE_MAX_WORDS)
        {
            strError =
                "The file holds more frames than a trace can (" + std::to_string(TRACE_FILE_MAX_WORDS) + ").";
            return false;
        }
        ++nWords;
    }
    out.words.resize(nWords);
    return true;
}

void ApplyTraceFile(CMainFrameData& data, const STraceFileContents& c)
{
    if (c.nHeaderFields != 0)
    {
        // Out-of-range values would reach the serial layer and the option
        // lists; such values keep what the store has.
        if (c.nComPort >= 1 && c.nComPort <= 8)
            data.SetComPort(c.nComPort);
        if (c.nComPortIndex <= 7)
            data.SetComPortIndex(c.nComPortIndex);
        if (c.nHoldTimeIndex < HOLD_TIME_LIST_ENTRIES)
        {
            data.m_nHoldTime = c.nHoldTime;
            data.m_nHoldTimeIndex = c.nHoldTimeIndex;
        }
        data.m_bProcessImageOutput = c.nProcessImageOutput != 0 ? 1 : 0;
        if (c.nHeaderFields >= 6)
            data.m_nFramesBeforeTrigger = c.nFramesBeforeTrigger;
        for (int i = 0; i < 3; ++i)
            data.m_anTriggerTime[i] = c.anTriggerTime[i];
    }

    for (int k = 0; k < COND_KIND_COUNT; ++k)
        for (int l = 0; l < COND_LEVEL_COUNT; ++l)
        {
            SetCondition(data, k, l, c.aCond[k][l]);
            SetSelectAll(data, k, l, c.aSelAll[k][l]);
        }
    // What the analyser will receive follows what the user now sees.
    data.ClearConditionTables();
    data.RebuildConditionImages();
    CopyAppliedToPending(data);

    const size_t n = std::min<size_t>(c.words.size(), data.m_aRawTrace.size());
    std::copy(c.words.begin(), c.words.begin() + n, data.m_aRawTrace.begin());
    data.m_nRawTraceCount = static_cast<uint32_t>(n);
}

int8_t CMainFrameData::GetTraceFileVersion(const std::string& strPath)
{
    // Only a regular file is looked into: a pipe or a device could block or never end.
    struct stat st
    {
    };
    if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    FILE* f = std::fopen(strPath.c_str(), "rb");
    if (!f)
        return -1;
    std::string line;
    int ch;
    while (line.size() < CTextLineReader::MAX_LINE && (ch = std::fgetc(f)) != EOF && ch != '\n')
        line.push_back(static_cast<char>(ch));
    std::fclose(f);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return static_cast<int8_t>(TraceFileVersionOfLine(line));
}

bool CMainFrameData::WriteTraceFile(std::string strPath)
{
    CWaitCursor wait(*this);
    bool bCreateFailed = false;
    int nError = 0;
    if (!WriteFileAtomically(strPath, FormatTraceFile(*this), nError, &bCreateFailed))
    {
        pf::MessageBox(bCreateFailed ? CantOpenFileText(strPath, nError)
                                     : FileMessageText("The trace file could not be written; the trace is not saved.",
                                                       strPath, FileErrorReason(nError)),
                       "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
        return false;
    }
    m_bTraceUnsaved = 0;
    return true;
}

namespace
{
bool ReadTraceFileVersion(CMainFrameData& data, const std::string& strPath, int nVersion)
{
    TraceHost().SetGotoPosition(-1);
    std::string text;
    EBoundedRead eRead;
    int nError = 0;
    {
        CWaitCursor wait(data);
        eRead = ReadBoundedFile(strPath, text, &nError);
    }
    if (eRead != EBoundedRead::Ok)
    {
        if (eRead == EBoundedRead::TooLarge)
        {
            ShowDamaged(strPath, FileErrorReason(EFBIG));
            return false;
        }
        // It could be opened a moment ago; it has gone or is unreadable now.
        TraceHost().RemoveRecentTrace(strPath);
        TraceHost().WriteRecentTraceList();
        pf::MessageBox(CantOpenFileText(strPath, nError), "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
        return false;
    }

    STraceFileContents contents;
    std::string strError;
    bool bParsed;
    {
        CWaitCursor wait(data);
        bParsed = ParseTraceFile(text, nVersion, data, contents, strError);
        if (bParsed)
            ApplyTraceFile(data, contents);
    }
    if (!bParsed)
    {
        ShowDamaged(strPath, strError);
        return false;
    }
    if (contents.nDamagedLine != 0)
    {
        // What the file gave is not what was saved: it is offered for saving.
        data.m_bTraceUnsaved = 1;
        pf::MessageBox(FileMessageText("The trace file is damaged. The " + std::to_string(contents.words.size()) +
                                           " frames before the damaged line were loaded.",
                                       strPath,
                                       LineError(contents.nDamagedLine, contents.strDamage.c_str())),
                       "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
    }
    TraceHost().AddRecentTrace(strPath);
    TraceHost().WriteRecentTraceList();
    TraceHost().CloseProtocolWindow();
    return true;
}
} // namespace

bool CMainFrameData::ReadTraceFileV0(std::string strPath)
{
    return ReadTraceFileVersion(*this, strPath, 0);
}

bool CMainFrameData::ReadTraceFileV1(std::string strPath)
{
    return ReadTraceFileVersion(*this, strPath, 1);
}

bool CMainFrameData::ReadTraceFileV2(std::string strPath)
{
    return ReadTraceFileVersion(*this, strPath, 2);
}

bool CMainFrameData::ReadTraceFileV3(std::string strPath)
{
    return ReadTraceFileVersion(*this, strPath, 3);
}

bool CMainFrameData::LoadTraceFile(std::string strPath)
{
    const int8_t nVersion = GetTraceFileVersion(strPath);
    if (nVersion < 0)
        return false; // the document opening reports that the file failed to open
    TraceHost().CloseSafetyMonitor();
    bool bLoaded = false;
    switch (nVersion)
    {
    case 0:
        bLoaded = ReadTraceFileV0(strPath);
        break;
    case 1:
        bLoaded = ReadTraceFileV1(strPath);
        break;
    case 2:
        bLoaded = ReadTraceFileV2(strPath);
        break;
    default:
        bLoaded = ReadTraceFileV3(strPath);
        break;
    }
    TraceHost().SetGotoPosition(-1);
    return bLoaded;
}
