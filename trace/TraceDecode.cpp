#include "trace/TraceDecode.h"

#include "store/MainFrameData.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
        d.eRequest = DecodeRequestBits(w);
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
    return TelegramTime(data.m_aRawTrace.data(), nCount, i, kind);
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
    const SViewFilter vf = GetViewFilter(data);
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
        SWordDecode d = DecodeTraceWord(w, vf);
        const uint32_t nDuration = TelegramTime(pWords, nCount, i, d.eAnalysis);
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
                WriteRow(w, GetRequestText(REQ_NO_TRAFFIC), GetAnalysisText(ANA_LONG_PAUSE),
                         data.m_astrFrameNote[i - s], SLAVE_SINGLE, true, true,
                         TruncateToU32(state.m_fRowTimeUs), i - s);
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
                WriteRow(w, GetRequestText(d.eRequest), GetAnalysisText(d.eAnalysis),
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
