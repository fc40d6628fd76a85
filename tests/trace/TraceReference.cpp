// The first, plain implementation of the row rebuild and of the trace file's
// text, kept as the oracle that the faster code in trace/ is compared with
// over large random traces and files. It is the straightforward reading of
// the rules, one word or one field at a time; nothing in the program uses it.
#include "TraceReference.h"

#include "store/MainFrameData.h"
#include "trace/ConditionLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace traceref
{
namespace
{
constexpr unsigned VIEW_FILTER = 3; // kind index of the view filter
constexpr uint16_t RQT_B_MGMT_AT_SINGLE_BIT = 1u << 12;

uint32_t ThreeBytes(const uint8_t ab[3])
{
    return ab[0] | (uint32_t{ab[1]} << 8) | (uint32_t{ab[2]} << 16);
}

// Float sums can exceed what a u32 holds (long idle times add up); saturate
// instead of an undefined conversion.
uint32_t TruncateToU32(double x)
{
    if (!(x > 0.0))
        return 0;
    if (x >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(x);
}

// Request-type bit of the view filter that a request kind needs; -1 = always passes.
int RequestTypeBit(ERequestKind kind)
{
    static constexpr int anBit[REQUEST_KIND_COUNT] = {0, 1,  2,  3,  4,  5,  6,  7,  8, 8,
                                                      9, 10, 11, -1, -1, -1, -1, -1, -1};
    return anBit[kind];
}

// The value of I3 that marks a request to an A slave (or to a single slave).
bool ASelectI3(ERequestKind kind)
{
    return kind == REQ_DATA_EXCHANGE || kind == REQ_WRITE_PARAMETER || kind == REQ_RESET_SLAVE ||
           kind == REQ_READ_STATUS || kind == REQ_R1;
}

// The view filter's stages a) to d); each runs only while the word is shown.
void ApplyViewFilter(const SRawTraceWord& w, const SViewFilter& vf, SWordDecode& d)
{
    const uint16_t T = vf.nReqTypes;
    const uint32_t S = vf.anSlaveMask[0], A = vf.anSlaveMask[1], B = vf.anSlaveMask[2];
    const ERequestKind kind = d.eRequest;
    const uint32_t addrBit = 1u << w.nAddress();

    // a) request values
    const bool bSingleValues =
        ((T & 1) && kind == REQ_DATA_EXCHANGE) || ((T & 2) && kind == REQ_WRITE_PARAMETER) ||
        ((T & 4) && kind == REQ_ADDRESS_ASSIGNMENT) || ((T & 8) && kind == REQ_WRITE_EXT_ID1);
    if (bSingleValues && (addrBit & S))
    {
        const bool bPass2 = kind == REQ_ADDRESS_ASSIGNMENT && (vf.nReqValues & 4);
        if (!bPass2 && !((vf.nReqValues >> w.nInfo()) & 1))
            d.bHidden = true;
    }
    else if ((((T & 1) && kind == REQ_DATA_EXCHANGE) || ((T & 2) && kind == REQ_WRITE_PARAMETER)) &&
             (addrBit & (A | B)))
    {
        if (!((vf.nReqValues >> w.nInfoLow3()) & 1))
            d.bHidden = true;
    }
    if (d.bHidden)
        return;

    // b) request types
    const int nBit = RequestTypeBit(kind);
    if (nBit >= 0 && !((T >> nBit) & 1))
    {
        d.bHidden = true;
        return;
    }

    // c) slave type
    if (kind != REQ_ADDRESS_ASSIGNMENT && kind != REQ_WRITE_EXT_ID1 && kind != REQ_BROADCAST_RESET)
    {
        const bool bManagement = kind >= REQ_DELETE_ADDRESS && kind <= REQ_R1;
        const bool bMG = (T & RQT_B_MGMT_AT_SINGLE_BIT) && bManagement;
        const bool bASel = w.bI3() == ASelectI3(kind);
        if (addrBit & S)
        {
            if (!bManagement || bASel)
                d.nSlaveType = SLAVE_SINGLE;
            else if (w.nAddress() == 0 || (addrBit & B) || bMG)
                d.nSlaveType = SLAVE_B;
            else
                d.bHidden = true;
        }
        else if (addrBit & A)
        {
            if (bASel)
                d.nSlaveType = SLAVE_A;
            else if (addrBit & B)
                d.nSlaveType = SLAVE_B;
            else
                d.bHidden = true;
        }
        else if (addrBit & B)
        {
            if (!bASel)
                d.nSlaveType = SLAVE_B;
            else
                d.bHidden = true;
        }
        else
            d.bHidden = true;
        if (d.bHidden)
            return;
    }

    // d) response values
    if (!d.bNoResponse && !((vf.nRespValues >> w.nResponse()) & 1))
        d.bHidden = true;
}
} // namespace

SViewFilter GetViewFilter(const CMainFrameData& data)
{
    SViewFilter vf;
    vf.nReqTypes = data.m_anCondReqTypes[VIEW_FILTER][0];
    for (int i = 0; i < 3; ++i)
        vf.anSlaveMask[i] = data.m_anCondSlaveMask[VIEW_FILTER][0][i];
    vf.nReqValues = ThreeBytes(data.m_anCondReqValues[VIEW_FILTER][0]);
    vf.nRespValues = ThreeBytes(data.m_anCondRespValues[VIEW_FILTER][0]);
    vf.bError = (data.m_anCondError[VIEW_FILTER][0] & 1) != 0;
    vf.bNoAnswer = data.m_anCondRespValues[VIEW_FILTER][0][2] != 0;
    return vf;
}

ERequestKind DecodeRequestBits(const SRawTraceWord& w)
{
    const uint8_t nAddress = w.nAddress();
    if (!w.bCB())
    {
        if (nAddress == 0)
            return REQ_ADDRESS_ASSIGNMENT;
        return w.bI4() ? REQ_WRITE_PARAMETER : REQ_DATA_EXCHANGE;
    }
    if (w.bI4())
    {
        static constexpr ERequestKind aeByLow3[8] = {
            REQ_READ_IO_CONFIG, REQ_READ_ID_CODE,    REQ_READ_EXT_ID1, REQ_READ_EXT_ID2,
            REQ_RESET_SLAVE,    REQ_BROADCAST_RESET, REQ_READ_STATUS,  REQ_R1};
        return aeByLow3[w.nInfoLow3()];
    }
    if (nAddress == 0)
        return REQ_WRITE_EXT_ID1;
    return w.nInfoLow3() != 0 ? REQ_UNKNOWN : REQ_DELETE_ADDRESS;
}

SWordDecode DecodeTraceWord(const SRawTraceWord& w, const SViewFilter& vf)
{
    SWordDecode d;
    // 1. Classification and the first hiding.
    if (w.bComplete())
        d.eAnalysis = ANA_NO_ERROR;
    else
    {
        switch (w.abByte[3] & 0xE0)
        {
        case 0x20:
            d.eAnalysis = ANA_NO_SLAVE_RESPONSE;
            d.bNoResponse = true;
            d.bHidden = !vf.bNoAnswer;
            break;
        case 0x40:
            d.eAnalysis = ANA_MASTER_PARITY;
            d.bNoRequest = true;
            d.bHidden = !vf.bError;
            break;
        case 0x60:
            d.eAnalysis = ANA_SLAVE_PARITY;
            d.bHidden = !vf.bError;
            break;
        case 0x80:
            d.eAnalysis = ANA_RESPONSE_WITHOUT_REQUEST;
            d.bNoRequest = true;
            d.bHidden = !vf.bError;
            break;
        case 0xA0:
            d.eAnalysis = ANA_LONG_PAUSE;
            d.bNoResponse = d.bNoRequest = true;
            break;
        case 0xC0:
            d.eAnalysis = ANA_WRONG_FRAME_LENGTH;
            d.bNoResponse = d.bNoRequest = true;
            d.bHidden = !vf.bError;
            break;
        default: // 0x00 and 0xE0: no defined event
            d.eAnalysis = vf.bError ? ANA_UNKNOWN_COMMAND : ANA_WRONG_MARKER;
            d.bHidden = !vf.bError;
            break;
        }
    }

    // 2. Request kind.
    switch (d.eAnalysis)
    {
    case ANA_LONG_PAUSE:
        d.eRequest = REQ_NO_TRAFFIC;
        break;
    case ANA_MASTER_PARITY:
        d.eRequest = REQ_INCORRECT_MASTER_REQ;
        break;
    case ANA_RESPONSE_WITHOUT_REQUEST:
        d.eRequest = REQ_NO_MASTER_REQUEST;
        break;
    case ANA_WRONG_FRAME_LENGTH:
    case ANA_UNKNOWN_COMMAND:
    case ANA_WRONG_MARKER:
        d.eRequest = REQ_NO_CORRECT_DATA;
        break;
    default:
        d.eRequest = traceref::DecodeRequestBits(w);
        break;
    }

    // 3. The view filter, only while the word is shown.
    if (!d.bHidden)
        ApplyViewFilter(w, vf, d);
    return d;
}

int32_t ToWholeMicros(double x)
{
    const double c = std::ceil(x);
    return static_cast<int32_t>(c - x > 0.55 ? c - 1 : c);
}

uint32_t TelegramTime(const SRawTraceWord* pWords, uint32_t nCount, uint32_t i, EAnalysisKind kind)
{
    int32_t nFixed; // whole-microsecond terms of the word itself
    const SRawTraceWord& w = pWords[i];
    switch (kind)
    {
    case ANA_NO_ERROR:
    case ANA_MASTER_PARITY:
    case ANA_SLAVE_PARITY:
        nFixed =
            ToWholeMicros(w.nMasterPause() * TRACE_TICK_US) + int32_t(MASTER_TELEGRAM_US + SLAVE_TELEGRAM_US);
        break;
    case ANA_NO_SLAVE_RESPONSE:
        nFixed = MASTER_TELEGRAM_US;
        break;
    case ANA_RESPONSE_WITHOUT_REQUEST:
        nFixed = SLAVE_TELEGRAM_US;
        break;
    case ANA_WRONG_FRAME_LENGTH:
        nFixed = ToWholeMicros(w.nLength() * TRACE_TICK_US);
        break;
    default:
        return 0; // no look-ahead for the other kinds, so long runs stay linear
    }

    // Idle time of the long-pause words that follow.
    float fIdle = 0.0f;
    uint32_t j = i + 1;
    for (; j < nCount && pWords[j].IsLongPause(); ++j)
        fIdle += pWords[j].nPauseCount() * TRACE_TICK_US;
    if (j >= nCount)
        return 0;

    // The pause before the next word's telegram.
    const SRawTraceWord& next = pWords[j];
    int32_t nPause = 0;
    if (next.bComplete())
        nPause = ToWholeMicros(next.nPrePause() * TRACE_TICK_US);
    else
    {
        switch (next.abByte[3] & 0xE0)
        {
        case 0x20: // no response
        case 0x80: // response only
            nPause = ToWholeMicros(next.nMasterPause() * TRACE_TICK_US);
            break;
        case 0x40: // master parity
        case 0x60: // slave parity
            nPause = ToWholeMicros(next.nEventPrePause() * TRACE_TICK_US);
            break;
        case 0xC0: // wrong length
            nPause = 0;
            break;
        default: // no defined event: the timing cannot be known
            return 0;
        }
    }
    return TruncateToU32(static_cast<float>(nFixed + nPause) + fIdle);
}

uint32_t TelegramTime(const CMainFrameData& data, uint32_t i, EAnalysisKind kind)
{
    uint32_t nCount = data.m_nRawTraceCount;
    if (nCount > data.m_aRawTrace.size())
        nCount = static_cast<uint32_t>(data.m_aRawTrace.size());
    if (i >= nCount)
        return 0;
    return traceref::TelegramTime(data.m_aRawTrace.data(), nCount, i, kind);
}

const char* GetRequestText(unsigned k)
{
    return k < TRACE_TEXT_COUNT ? g_apszTraceText[k] : "0";
}

const char* GetAnalysisText(unsigned k)
{
    return k < ANALYSIS_KIND_COUNT ? g_apszTraceText[REQUEST_KIND_COUNT + k] : "0";
}

void RebuildTraceRows(CMainFrameData& data, STraceRebuildState& state, int64_t nGotoPosition)
{
    const SViewFilter vf = traceref::GetViewFilter(data);
    uint32_t nCount = data.m_nRawTraceCount;
    if (nCount > data.m_aRawTrace.size())
        nCount = static_cast<uint32_t>(data.m_aRawTrace.size());
    const SRawTraceWord* pWords = data.m_aRawTrace.data();
    const uint64_t nTrigger = data.m_nFramesBeforeTrigger;
    const size_t nRowCapacity = data.m_aTraceRows.size();

    state.m_nTriggerRow = -1;
    state.m_fRowTimeUs = 0.0f;
    std::fill(data.m_adRowTime.begin(), data.m_adRowTime.end(), 0.0);
    std::fill(data.m_adFrameTime.begin(), data.m_adFrameTime.end(), 0.0);

    uint32_t r = 0;
    uint64_t s = 0; // long-pause words so far
    bool bPendingLongPause = false;

    auto RowTime = [&](uint32_t row)
    { return (row == 0 ? 0.0 : data.m_adRowTime[row - 1]) + state.m_fRowTimeUs / 1000.0; };

    auto WriteRow = [&](const SRawTraceWord& frame, const char* pszRequest, const char* pszText,
                        const std::string& strNote, uint8_t nSlaveType, bool bNoResponse, bool bNoRequest,
                        uint32_t nTimeUs, uint64_t nPosition)
    {
        std::string& strText = data.m_astrRowText[r];
        strText.assign(pszText);
        strText.append(strNote);
        STraceRow& row = data.m_aTraceRows[r];
        row.frame = frame;
        row.pszRequest = pszRequest;
        row.pszAnalysis = strText.c_str();
        row.nSlaveType = nSlaveType;
        row.bNoResponse = bNoResponse;
        row.bNoRequest = bNoRequest;
        row.nTimeUs = nTimeUs;
        row.nPosition = nPosition;
    };

    // The trigger row: the first shown row from the trigger word on; when the
    // trigger word itself is hidden, a placeholder row marks where it was.
    auto TriggerTests = [&](uint64_t i)
    {
        if (state.m_nTriggerRow != -1)
            return;
        if (i == nTrigger)
            state.m_nTriggerRow = r;
        else if (i > nTrigger && r < nRowCapacity)
        {
            state.m_nTriggerRow = r;
            WriteRow(SRawTraceWord{}, nullptr, "", data.m_astrFrameNote[i - s], SLAVE_SINGLE, false, false, 0,
                     TRACE_PLACEHOLDER_POSITION);
            data.m_adRowTime[r] = r == 0 ? 0.0 : data.m_adRowTime[r - 1];
            ++r;
        }
    };

    for (uint32_t i = 0; i < nCount; ++i)
    {
        const SRawTraceWord& w = pWords[i];
        SWordDecode d = traceref::DecodeTraceWord(w, vf);
        const uint32_t nDuration = traceref::TelegramTime(pWords, nCount, i, d.eAnalysis);
        data.m_adFrameTime[i] = (i == 0 ? 0.0 : data.m_adFrameTime[i - 1]) + nDuration / 1000.0;

        if (w.IsLongPause())
        {
            d.bHidden = true;
            ++s;
            bPendingLongPause = true;
        }
        else if (bPendingLongPause)
        {
            bPendingLongPause = false;
            if (!vf.bError)
            {
                if (!(d.eAnalysis == ANA_NO_ERROR || (d.eAnalysis == ANA_NO_SLAVE_RESPONSE && vf.bNoAnswer)))
                    d.bHidden = true;
            }
            else if (r < nRowCapacity)
            {
                WriteRow(w, traceref::GetRequestText(REQ_NO_TRAFFIC),
                         traceref::GetAnalysisText(ANA_LONG_PAUSE), data.m_astrFrameNote[i - s], SLAVE_SINGLE,
                         true, true, TruncateToU32(state.m_fRowTimeUs), i - s);
                data.m_adRowTime[r] = RowTime(r);
                state.m_fRowTimeUs = 0.0f;
                ++r;
            }
        }

        state.m_fRowTimeUs += nDuration;
        if (i + 1 == nCount && !w.bComplete() && w.abByte[3] == 0x20)
            state.m_fRowTimeUs = 0.0f;

        if (!d.bHidden && r < nRowCapacity)
        {
            TriggerTests(i);
            if (r < nRowCapacity)
            {
                WriteRow(w, traceref::GetRequestText(d.eRequest), traceref::GetAnalysisText(d.eAnalysis),
                         data.m_astrFrameNote[i - s], d.nSlaveType, d.bNoResponse, d.bNoRequest,
                         TruncateToU32(state.m_fRowTimeUs), i - s);
                data.m_adRowTime[r] = RowTime(r);
                state.m_fRowTimeUs = 0.0f;
                ++r;
            }
        }

        if (i + 1 == nCount)
            TriggerTests(nCount);

        if (nGotoPosition >= 0 && r > 0 &&
            static_cast<int64_t>(data.m_aTraceRows[r - 1].nPosition) <= nGotoPosition)
            state.m_nGotoRow = r - 1;
    }

    data.m_nTraceRowCount = r;
    if (state.m_nGotoRow >= static_cast<int64_t>(r))
        state.m_nGotoRow = static_cast<int64_t>(r) - 1;
}

// The line reader and field helpers of the files as they were.
namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

template <class T> bool ParseNumber(std::string_view s, int nBase, T& v)
{
    if (s.empty())
        return false;
    const char* pEnd = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), pEnd, v, nBase);
    return ec == std::errc() && p == pEnd;
}

template <class T> bool ParseHex(std::string_view s, T& v)
{
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s.remove_prefix(2);
    return ParseNumber(s, 16, v);
}
} // namespace

std::size_t SplitTextFields(std::string_view line, std::string_view* aField, std::size_t nMax)
{
    std::size_t nCount = 0;
    std::size_t i = 0;
    while (true)
    {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            return nCount;
        const std::size_t nStart = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (nCount == nMax)
            return nMax + 1;
        aField[nCount++] = line.substr(nStart, i - nStart);
    }
}

bool ParseHexField(std::string_view field, std::uint32_t& v)
{
    return ParseHex(field, v);
}

bool CTextLineReader::Next(std::string_view& line)
{
    if (m_nPos >= m_text.size())
        return false;
    std::size_t nEnd = m_text.find('\n', m_nPos);
    const std::size_t nNext = nEnd == std::string_view::npos ? m_text.size() : nEnd + 1;
    if (nEnd == std::string_view::npos)
        nEnd = m_text.size();
    if (nEnd > m_nPos && m_text[nEnd - 1] == '\r')
        --nEnd;
    std::size_t nLen = nEnd - m_nPos;
    if (nLen > m_nMaxLine)
    {
        nLen = m_nMaxLine;
        // Do not split a UTF-8 sequence: back off over continuation bytes
        // when the cut falls inside one.
        std::size_t nCut = m_nPos + nLen;
        std::size_t nBack = 0;
        while (nBack < 4 && nBack < nLen && (static_cast<unsigned char>(m_text[nCut - nBack]) & 0xC0) == 0x80)
            ++nBack;
        if (nBack < 4 && nBack < nLen)
            nLen -= nBack;
    }
    line = m_text.substr(m_nPos, nLen);
    m_nPos = nNext;
    return true;
}

namespace
{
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
    return "the file is damaged at line " + std::to_string(nLineNo) + ": " + pszWhat;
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

} // namespace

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

    static constexpr char acHex[] = "0123456789abcdef";
    char line[16];
    for (uint32_t i = 0; i < nCount; ++i)
    {
        const SRawTraceWord& w = data.m_aRawTrace[i];
        char* p = line;
        for (int b = 0; b < 4; ++b)
        {
            const uint8_t v = w.abByte[b];
            if (v >= 16)
                *p++ = acHex[v >> 4];
            *p++ = acHex[v & 15];
            *p++ = b < 3 ? '\t' : '\r';
        }
        *p++ = '\n';
        s.append(line, p);
    }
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

    // Words: four hexadecimal bytes a line.
    out.words.reserve(std::min<size_t>(TRACE_FILE_MAX_WORDS, text.size() / 8 + 1));
    while (NextLine(reader, line, nLineNo))
    {
        std::string_view aField[4];
        // A frame line that cannot be read ends the words; those before it stay.
        if (SplitTextFields(line, aField, 4) != 4)
        {
            out.nDamagedLine = nLineNo;
            out.strDamage = "a trace frame needs four numbers.";
            break;
        }
        SRawTraceWord w;
        const char* pszDamage = nullptr;
        for (int b = 0; b < 4 && !pszDamage; ++b)
        {
            uint32_t v;
            if (!ParseHexField(aField[b], v))
                pszDamage = "a trace frame holds a number that cannot be read.";
            w.abByte[b] = static_cast<uint8_t>(v);
        }
        if (pszDamage)
        {
            out.nDamagedLine = nLineNo;
            out.strDamage = pszDamage;
            break;
        }
        if (out.words.size() == TRACE_FILE_MAX_WORDS)
        {
            strError =
                "The file holds more frames than a trace can (" + std::to_string(TRACE_FILE_MAX_WORDS) + ").";
            return false;
        }
        out.words.push_back(w);
    }
    return true;
}

} // namespace traceref
