#include "trace/TraceDecode.h"

#include "store/MainFrameData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

namespace
{
constexpr unsigned VIEW_FILTER = 3; // kind index of the view filter
constexpr uint16_t RQT_B_MGMT_AT_SINGLE_BIT = 1u << 12;
constexpr unsigned ADDRESS_COUNT = 32;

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

// What a word is, by its complete bit and, in event words, the event code of
// byte 3: the analysis, the dash flags, when it is shown before the view
// filter, where its request kind comes from, and how long its own telegrams
// take. Index: ClassOf(word).
enum class EShownWhen : uint8_t
{
    Always,
    NoAnswer, // the view filter selects "no answer"
    Error,    // the view filter's Error bit is set
};
enum class EOwnTime : uint8_t
{
    None,         // no duration
    Transaction,  // master pause + request + response
    RequestOnly,  // request telegram
    ResponseOnly, // response telegram
    Length,       // the measured length
};
// Where the pause before a word stands: byte nByte AND nMask in ticks (a
// mask of 0: no pause). bKnown false: no defined event, so the word before
// it cannot be given a duration.
struct SPauseBefore
{
    uint8_t nByte;
    uint8_t nMask;
    bool bKnown;
};
constexpr SPauseBefore PRE_PAUSE = {3, 0xFF, true};
constexpr SPauseBefore MASTER_PAUSE = {2, 0xFF, true};
constexpr SPauseBefore EVENT_PRE_PAUSE = {3, 0x1F, true};
constexpr SPauseBefore NO_PAUSE = {3, 0x00, true};
constexpr SPauseBefore PAUSE_UNKNOWN = {3, 0x00, false};

constexpr ERequestKind REQ_FROM_BITS = REQ_HIDDEN; // never given, so free to mark "decode the bits"

struct SWordClass
{
    EAnalysisKind eAnalysis; // for the undefined events: with the Error bit set
    bool bNoResponse;
    bool bNoRequest;
    EShownWhen eShown;
    ERequestKind eRequest;
    SPauseBefore pause;
};

constexpr SWordClass CLASS_UNDEFINED = {ANA_UNKNOWN_COMMAND, false,        false, EShownWhen::Error,
                                        REQ_NO_CORRECT_DATA, PAUSE_UNKNOWN};
constexpr SWordClass CLASS_COMPLETE = {ANA_NO_ERROR,       false,         false,
                                       EShownWhen::Always, REQ_FROM_BITS, PRE_PAUSE};
constexpr SWordClass g_aWordClass[16] = {
    CLASS_UNDEFINED, // 0x00
    {ANA_NO_SLAVE_RESPONSE, true, false, EShownWhen::NoAnswer, REQ_FROM_BITS, MASTER_PAUSE},
    {ANA_MASTER_PARITY, false, true, EShownWhen::Error, REQ_INCORRECT_MASTER_REQ, EVENT_PRE_PAUSE},
    {ANA_SLAVE_PARITY, false, false, EShownWhen::Error, REQ_FROM_BITS, EVENT_PRE_PAUSE},
    {ANA_RESPONSE_WITHOUT_REQUEST, false, true, EShownWhen::Error, REQ_NO_MASTER_REQUEST, MASTER_PAUSE},
    // Long pauses are passed over when the pause before a word is looked for.
    {ANA_LONG_PAUSE, true, true, EShownWhen::Always, REQ_NO_TRAFFIC, NO_PAUSE},
    {ANA_WRONG_FRAME_LENGTH, true, true, EShownWhen::Error, REQ_NO_CORRECT_DATA, NO_PAUSE},
    CLASS_UNDEFINED, // 0xE0
    CLASS_COMPLETE,
    CLASS_COMPLETE,
    CLASS_COMPLETE,
    CLASS_COMPLETE,
    CLASS_COMPLETE,
    CLASS_COMPLETE,
    CLASS_COMPLETE,
    CLASS_COMPLETE,
};

// A word as one number, byte 0 lowest: the decoder takes its fields as
// shifts of one value instead of loads of single bytes.
uint32_t Packed(const SRawTraceWord& w)
{
    return w.abByte[0] | uint32_t{w.abByte[1]} << 8 | uint32_t{w.abByte[2]} << 16 |
           uint32_t{w.abByte[3]} << 24;
}
uint32_t PackedByte(uint32_t u, unsigned nByte)
{
    return (u >> (8 * nByte)) & 0xFF;
}

unsigned ClassOf(uint32_t u)
{
    return (u >> 4 & 8) | u >> 29; // complete bit, event code
}
constexpr unsigned CLASS_LONG_PAUSE = 5;

// The duration of a word's own telegrams, by its analysis kind.
struct SOwnTime
{
    EOwnTime eTime;
    uint32_t nFixedUs;
};
constexpr SOwnTime g_aOwnTime[ANALYSIS_KIND_COUNT] = {
    {EOwnTime::Transaction, MASTER_TELEGRAM_US + SLAVE_TELEGRAM_US}, // no error
    {EOwnTime::RequestOnly, MASTER_TELEGRAM_US},                     // no slave response
    {EOwnTime::Transaction, MASTER_TELEGRAM_US + SLAVE_TELEGRAM_US}, // master parity
    {EOwnTime::Transaction, MASTER_TELEGRAM_US + SLAVE_TELEGRAM_US}, // slave parity
    {EOwnTime::ResponseOnly, SLAVE_TELEGRAM_US},                     // response without request
    {EOwnTime::None, 0},
    {EOwnTime::None, 0},
    {EOwnTime::None, 0},
    {EOwnTime::None, 0}, // wrong marker
    {EOwnTime::None, 0}, // long pause
    {EOwnTime::Length, 0},
    {EOwnTime::None, 0}, // unknown command
};

// ToWholeMicros of every tick count a byte can hold: the pauses and lengths
// of a word are bytes, so the rounding is looked up, not computed per word.
struct STickMicros
{
    int32_t an[256];
    STickMicros()
    {
        for (int n = 0; n < 256; ++n)
            an[n] = ToWholeMicros(n * TRACE_TICK_US);
    }
};
const int32_t* TickMicros()
{
    static const STickMicros table;
    return table.an;
}

// The pause before a word in whole microseconds; false when it is no
// defined event and the word before it cannot be given a duration.
bool PauseBefore(uint32_t uNext, const int32_t* pnTickUs, int32_t& nPauseUs)
{
    const SPauseBefore pause = g_aWordClass[ClassOf(uNext)].pause;
    nPauseUs = pnTickUs[PackedByte(uNext, pause.nByte) & pause.nMask];
    return pause.bKnown;
}

// The duration of a word followed by long-pause words from j on: their idle
// time, summed in single precision, and the pause before the word after them.
uint32_t DurationAcrossIdle(const SRawTraceWord* pWords, uint32_t nCount, uint32_t j, int32_t nFixed,
                            const int32_t* pnTickUs)
{
    float fIdle = 0.0f;
    for (; j < nCount && pWords[j].IsLongPause(); ++j)
        fIdle += pWords[j].nPauseCount() * TRACE_TICK_US;
    int32_t nPause;
    if (j >= nCount || !PauseBefore(Packed(pWords[j]), pnTickUs, nPause))
        return 0;
    return TruncateToU32(static_cast<float>(nFixed + nPause) + fIdle);
}

// Duration of word i (see TelegramTime), i below nCount, u the packed word;
// own is the duration of its own telegrams.
inline uint32_t WordDuration(const SRawTraceWord* pWords, uint32_t nCount, uint32_t i, uint32_t u,
                             SOwnTime own, const int32_t* pnTickUs)
{
    if (own.eTime == EOwnTime::None)
        return 0; // no look-ahead for the other kinds, so long runs stay linear
    uint32_t nTicks = 0;
    if (own.eTime == EOwnTime::Transaction)
        nTicks = PackedByte(u, 2); // master pause
    else if (own.eTime == EOwnTime::Length)
        nTicks = (u & 0x0F) + 16 * ((u >> 24) & 0x0F);
    const int32_t nFixed = pnTickUs[nTicks] + int32_t(own.nFixedUs); // pnTickUs[0] is 0

    const uint32_t j = i + 1;
    if (j >= nCount)
        return 0;
    const uint32_t uNext = Packed(pWords[j]);
    if (ClassOf(uNext) == CLASS_LONG_PAUSE)
        return DurationAcrossIdle(pWords, nCount, j, nFixed, pnTickUs);
    // Without idle time the float sum of the whole terms is the whole sum.
    int32_t nPause;
    return PauseBefore(uNext, pnTickUs, nPause) ? uint32_t(nFixed + nPause) : 0;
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

// The view filter's stages a) to c) for a request of a kind to an address
// with information bits I3..I0; each stage runs only while the word is
// shown. False when the word is hidden; else nSlaveType is the slave type
// it is shown for.
bool PassesRequestFilter(ERequestKind kind, uint8_t nAddress, uint8_t nInfo, const SViewFilter& vf,
                         uint8_t& nSlaveType)
{
    const uint16_t T = vf.nReqTypes;
    const uint32_t S = vf.anSlaveMask[0], A = vf.anSlaveMask[1], B = vf.anSlaveMask[2];
    const uint32_t addrBit = 1u << nAddress;
    const bool bI3 = (nInfo & 8) != 0;

    // a) request values
    const bool bSingleValues =
        ((T & 1) && kind == REQ_DATA_EXCHANGE) || ((T & 2) && kind == REQ_WRITE_PARAMETER) ||
        ((T & 4) && kind == REQ_ADDRESS_ASSIGNMENT) || ((T & 8) && kind == REQ_WRITE_EXT_ID1);
    if (bSingleValues && (addrBit & S))
    {
        const bool bPass2 = kind == REQ_ADDRESS_ASSIGNMENT && (vf.nReqValues & 4);
        if (!bPass2 && !((vf.nReqValues >> nInfo) & 1))
            return false;
    }
    else if ((((T & 1) && kind == REQ_DATA_EXCHANGE) || ((T & 2) && kind == REQ_WRITE_PARAMETER)) &&
             (addrBit & (A | B)))
    {
        if (!((vf.nReqValues >> (nInfo & 7)) & 1))
            return false;
    }

    // b) request types
    const int nBit = RequestTypeBit(kind);
    if (nBit >= 0 && !((T >> nBit) & 1))
        return false;

    // c) slave type
    nSlaveType = SLAVE_SINGLE;
    if (kind == REQ_ADDRESS_ASSIGNMENT || kind == REQ_WRITE_EXT_ID1 || kind == REQ_BROADCAST_RESET)
        return true;
    const bool bManagement = kind >= REQ_DELETE_ADDRESS && kind <= REQ_R1;
    const bool bMG = (T & RQT_B_MGMT_AT_SINGLE_BIT) && bManagement;
    const bool bASel = bI3 == ASelectI3(kind);
    if (addrBit & S)
    {
        if (!bManagement || bASel)
            nSlaveType = SLAVE_SINGLE;
        else if (nAddress == 0 || (addrBit & B) || bMG)
            nSlaveType = SLAVE_B;
        else
            return false;
    }
    else if (addrBit & A)
    {
        if (bASel)
            nSlaveType = SLAVE_A;
        else if (addrBit & B)
            nSlaveType = SLAVE_B;
        else
            return false;
    }
    else if (addrBit & B)
    {
        if (!bASel)
            nSlaveType = SLAVE_B;
        else
            return false;
    }
    else
        return false;
    return true;
}

// d) response values, for words that carry a response.
bool PassesResponseFilter(bool bNoResponse, uint8_t nResponse, const SViewFilter& vf)
{
    return bNoResponse || ((vf.nRespValues >> nResponse) & 1);
}

bool ShownBeforeFilter(EShownWhen eShown, const SViewFilter& vf)
{
    switch (eShown)
    {
    case EShownWhen::NoAnswer:
        return vf.bNoAnswer;
    case EShownWhen::Error:
        return vf.bError;
    default:
        return true;
    }
}

EAnalysisKind AnalysisOf(const SWordClass& c, const SViewFilter& vf)
{
    return c.eAnalysis == ANA_UNKNOWN_COMMAND && !vf.bError ? ANA_WRONG_MARKER : c.eAnalysis;
}

// The request kind of the request bits, for every CB, address, I4 and I2..I0:
// index (byte 0 AND 0x7F) x 8 + I2..I0.
const ERequestKind* RequestKindsByBits()
{
    struct STable
    {
        ERequestKind ae[128 * 8];
        STable()
        {
            for (unsigned n = 0; n < 128 * 8; ++n)
            {
                const SRawTraceWord w{{uint8_t(n >> 3), uint8_t((n & 7) << 4), 0, 0}}; // RequestBitsIndex n
                ae[n] = DecodeRequestBits(w);
            }
        }
    };
    static const STable table;
    return table.ae;
}

unsigned RequestBitsIndex(uint32_t u)
{
    return (u & 0x7Fu) << 3 | ((u >> 12) & 7); // CB, address, I4; I2..I0
}

// The view filter turned into tables for one rebuild: per word class what
// it is and whether it is shown before the filter, and per request kind and
// address which I3..I0 values pass stages a) to c) with the slave type each
// gets. A word then takes a few look-ups instead of a chain of conditions.
class CRowDecoder
{
  public:
    struct SClassEntry
    {
        EAnalysisKind eAnalysis;
        ERequestKind eRequest; // REQ_FROM_BITS: decode the bits
        uint8_t bNoResponse;
        uint8_t bNoRequest;
        uint8_t bShown;         // before the view filter
        uint16_t nResponseMask; // bit D3..D0 set: the response passes stage d)
        SOwnTime own;           // duration of the word's own telegrams
    };
    struct SFilterEntry
    {
        uint16_t nInfoMask;   // bit I3..I0 set: the request passes stages a) to c)
        uint32_t nSlaveTypes; // the slave type for I3..I0 = n in bits 2n + 1, 2n
    };

    explicit CRowDecoder(const SViewFilter& vf) : m_pRequestByBits(RequestKindsByBits())
    {
        for (unsigned c = 0; c < 16; ++c)
        {
            const SWordClass& wc = g_aWordClass[c];
            SClassEntry& e = m_aClass[c];
            e.eAnalysis = AnalysisOf(wc, vf);
            e.eRequest = wc.eRequest;
            e.bNoResponse = wc.bNoResponse;
            e.bNoRequest = wc.bNoRequest;
            e.bShown = ShownBeforeFilter(wc.eShown, vf);
            e.own = g_aOwnTime[e.eAnalysis];
            e.nResponseMask = 0;
            for (uint8_t d = 0; d < 16; ++d)
                if (PassesResponseFilter(wc.bNoResponse, d, vf))
                    e.nResponseMask |= uint16_t(1u << d);
        }
        // The request filter sees an address only as its bits in the three
        // masks and whether it is 0: addresses alike share their entries.
        int anFirstOfKind[16];
        std::fill(std::begin(anFirstOfKind), std::end(anFirstOfKind), -1);
        for (uint8_t a = 0; a < ADDRESS_COUNT; ++a)
        {
            const unsigned nKey = (a == 0) | ((vf.anSlaveMask[0] >> a) & 1) << 1 |
                                  ((vf.anSlaveMask[1] >> a) & 1) << 2 | ((vf.anSlaveMask[2] >> a) & 1) << 3;
            if (anFirstOfKind[nKey] >= 0)
            {
                for (unsigned k = 0; k < REQUEST_KIND_COUNT; ++k)
                    m_aFilter[k][a] = m_aFilter[k][anFirstOfKind[nKey]];
                continue;
            }
            anFirstOfKind[nKey] = a;
            for (unsigned k = 0; k < REQUEST_KIND_COUNT; ++k)
            {
                SFilterEntry& e = m_aFilter[k][a];
                e = SFilterEntry{0, 0};
                for (uint8_t n = 0; n < 16; ++n)
                {
                    uint8_t nSlaveType = SLAVE_SINGLE;
                    if (PassesRequestFilter(ERequestKind(k), a, n, vf, nSlaveType))
                    {
                        e.nInfoMask |= uint16_t(1u << n);
                        e.nSlaveTypes |= uint32_t(nSlaveType) << (2 * n);
                    }
                }
            }
        }
    }

    // u: the packed word.
    const SClassEntry& Class(uint32_t u) const { return m_aClass[ClassOf(u)]; }

    ERequestKind RequestKind(const SClassEntry& c, uint32_t u) const
    {
        return c.eRequest == REQ_FROM_BITS ? m_pRequestByBits[RequestBitsIndex(u)] : c.eRequest;
    }

    // Whether the word is shown after the view filter, and its slave type.
    bool Shown(const SClassEntry& c, ERequestKind eRequest, uint32_t u, uint8_t& nSlaveType) const
    {
        const SFilterEntry& f = m_aFilter[eRequest][(u >> 1) & 31];
        const unsigned nInfo = (u >> 12) & 15, nResponse = (u >> 8) & 15;
        nSlaveType = uint8_t((f.nSlaveTypes >> (2 * nInfo)) & 3);
        return c.bShown & (f.nInfoMask >> nInfo) & (c.nResponseMask >> nResponse) & 1;
    }

  private:
    const ERequestKind* m_pRequestByBits;
    SClassEntry m_aClass[16];
    SFilterEntry m_aFilter[REQUEST_KIND_COUNT][ADDRESS_COUNT];
};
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
    const SWordClass& c = g_aWordClass[ClassOf(Packed(w))];
    SWordDecode d;
    // 1. Classification and the first hiding.
    d.eAnalysis = AnalysisOf(c, vf);
    d.bNoResponse = c.bNoResponse;
    d.bNoRequest = c.bNoRequest;
    d.bHidden = !ShownBeforeFilter(c.eShown, vf);
    // 2. Request kind.
    d.eRequest = c.eRequest == REQ_FROM_BITS ? DecodeRequestBits(w) : c.eRequest;
    // 3. The view filter, only while the word is shown.
    if (!d.bHidden)
        d.bHidden = !PassesRequestFilter(d.eRequest, w.nAddress(), w.nInfo(), vf, d.nSlaveType) ||
                    !PassesResponseFilter(d.bNoResponse, w.nResponse(), vf);
    return d;
}

int32_t ToWholeMicros(double x)
{
    const double c = std::ceil(x);
    return static_cast<int32_t>(c - x > 0.55 ? c - 1 : c);
}

uint32_t TelegramTime(const SRawTraceWord* pWords, uint32_t nCount, uint32_t i, EAnalysisKind kind)
{
    if (i >= nCount || kind >= ANALYSIS_KIND_COUNT)
        return 0;
    return WordDuration(pWords, nCount, i, Packed(pWords[i]), g_aOwnTime[kind], TickMicros());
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

namespace
{
// Where the rows go.
struct SRowSink
{
    STraceRow* pRows;
    std::string* pstrText;
    const std::string* pstrNote;
    double* pdTime;
};

// Row r: the text (analysis text and frame note) first, then the row that
// points at it.
void WriteRow(const SRowSink& sink, uint32_t r, const SRawTraceWord& frame, const char* pszRequest,
              const char* pszText, size_t nTextLength, uint64_t nNote, uint8_t nSlaveType, bool bNoResponse,
              bool bNoRequest, uint32_t nTimeUs, uint64_t nPosition, double dTime)
{
    std::string& strText = sink.pstrText[r];
    strText.assign(pszText, nTextLength);
    strText.append(sink.pstrNote[nNote]);
    STraceRow& row = sink.pRows[r];
    row.frame = frame;
    row.pszRequest = pszRequest;
    row.pszAnalysis = strText.c_str();
    row.nSlaveType = nSlaveType;
    row.bNoResponse = bNoResponse;
    row.bNoRequest = bNoRequest;
    row.nTimeUs = nTimeUs;
    row.nPosition = nPosition;
    sink.pdTime[r] = dTime;
}

// The trigger row: the first shown row from the trigger word on. When the
// trigger word itself is hidden, a placeholder row marks where it was; it
// takes the previous row's time (0 for the first row).
void TriggerTests(const SRowSink& sink, size_t nRowCapacity, uint64_t i, uint64_t nTrigger, uint64_t s,
                  double dRowTime, uint32_t& r, int64_t& nTriggerRow)
{
    if (nTriggerRow != -1)
        return;
    if (i == nTrigger)
        nTriggerRow = r;
    else if (i > nTrigger && r < nRowCapacity)
    {
        nTriggerRow = r;
        WriteRow(sink, r, SRawTraceWord{}, nullptr, "", 0, i - s, SLAVE_SINGLE, false, false, 0,
                 TRACE_PLACEHOLDER_POSITION, dRowTime);
        ++r;
    }
}
} // namespace

void RebuildTraceRows(CMainFrameData& data, STraceRebuildState& state, int64_t nGotoPosition)
{
    const SViewFilter vf = GetViewFilter(data);
    const CRowDecoder decoder(vf);
    const int32_t* pnTickUs = TickMicros();
    uint32_t nCount = data.m_nRawTraceCount;
    if (nCount > data.m_aRawTrace.size())
        nCount = static_cast<uint32_t>(data.m_aRawTrace.size());
    const SRawTraceWord* pWords = data.m_aRawTrace.data();
    const uint64_t nTrigger = data.m_nFramesBeforeTrigger;
    const size_t nRowCapacity = data.m_aTraceRows.size();
    const SRowSink sink{data.m_aTraceRows.data(), data.m_astrRowText.data(), data.m_astrFrameNote.data(),
                        data.m_adRowTime.data()};
    double* pdFrameTime = data.m_adFrameTime.data();

    size_t anAnalysisLength[ANALYSIS_KIND_COUNT];
    for (unsigned k = 0; k < ANALYSIS_KIND_COUNT; ++k)
        anAnalysisLength[k] = std::strlen(GetAnalysisText(k));

    int64_t nTriggerRow = -1;
    int64_t nGotoRow = state.m_nGotoRow;
    float fRowTimeUs = 0.0f;
    double dRowTime = 0.0;   // time of the last row written
    double dFrameTime = 0.0; // time to the end of the last word
    uint32_t r = 0;
    uint64_t s = 0; // long-pause words so far
    bool bPendingLongPause = false;

    for (uint32_t i = 0; i < nCount; ++i)
    {
        const SRawTraceWord& w = pWords[i];
        const uint32_t u = Packed(w);
        const CRowDecoder::SClassEntry& c = decoder.Class(u);
        const ERequestKind eRequest = decoder.RequestKind(c, u);
        uint8_t nSlaveType;
        bool bShown = decoder.Shown(c, eRequest, u, nSlaveType);
        const uint32_t nDuration = WordDuration(pWords, nCount, i, u, c.own, pnTickUs);
        dFrameTime += nDuration / 1000.0;
        pdFrameTime[i] = dFrameTime;

        if (c.eAnalysis == ANA_LONG_PAUSE)
        {
            bShown = false;
            ++s;
            bPendingLongPause = true;
        }
        else if (bPendingLongPause)
        {
            bPendingLongPause = false;
            if (!vf.bError)
            {
                if (!(c.eAnalysis == ANA_NO_ERROR || (c.eAnalysis == ANA_NO_SLAVE_RESPONSE && vf.bNoAnswer)))
                    bShown = false;
            }
            else if (r < nRowCapacity)
            {
                dRowTime += fRowTimeUs / 1000.0;
                WriteRow(sink, r, w, GetRequestText(REQ_NO_TRAFFIC), GetAnalysisText(ANA_LONG_PAUSE),
                         anAnalysisLength[ANA_LONG_PAUSE], i - s, SLAVE_SINGLE, true, true,
                         TruncateToU32(fRowTimeUs), i - s, dRowTime);
                fRowTimeUs = 0.0f;
                ++r;
            }
        }

        fRowTimeUs += nDuration;
        if (i + 1 == nCount && !w.bComplete() && PackedByte(u, 3) == 0x20)
            fRowTimeUs = 0.0f;

        if (bShown && r < nRowCapacity)
        {
            TriggerTests(sink, nRowCapacity, i, nTrigger, s, dRowTime, r, nTriggerRow);
            if (r < nRowCapacity)
            {
                dRowTime += fRowTimeUs / 1000.0;
                WriteRow(sink, r, w, g_apszTraceText[eRequest], GetAnalysisText(c.eAnalysis),
                         anAnalysisLength[c.eAnalysis], i - s, nSlaveType, c.bNoResponse, c.bNoRequest,
                         TruncateToU32(fRowTimeUs), i - s, dRowTime);
                fRowTimeUs = 0.0f;
                ++r;
            }
        }

        if (i + 1 == nCount)
            TriggerTests(sink, nRowCapacity, nCount, nTrigger, s, dRowTime, r, nTriggerRow);

        if (nGotoPosition >= 0 && r > 0 && static_cast<int64_t>(sink.pRows[r - 1].nPosition) <= nGotoPosition)
            nGotoRow = r - 1;
    }

    // What the words did not reach keeps no time from an earlier rebuild.
    std::fill(pdFrameTime + nCount, data.m_adFrameTime.end(), 0.0);
    std::fill(sink.pdTime + r, data.m_adRowTime.end(), 0.0);

    state.m_nTriggerRow = nTriggerRow;
    state.m_fRowTimeUs = fRowTimeUs;
    data.m_nTraceRowCount = r;
    if (nGotoRow >= static_cast<int64_t>(r))
        nGotoRow = static_cast<int64_t>(r) - 1;
    state.m_nGotoRow = nGotoRow;
}
