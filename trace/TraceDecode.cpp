#include "trace/TraceDecode.h"

#include "store/MainFrameData.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

// The rebuild runs over up to 256,001 words on every refresh of the trace
// list, so it decodes a word with a few table look-ups: the rules below are
// written once, readably, and the tables of one rebuild are made from them
// for the view filter of that rebuild. DecodeTraceWord and TelegramTime apply
// the same rules to one word.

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

// A word as one number, byte 0 lowest: its fields are then shifts of one
// value instead of loads of single bytes.
uint32_t Packed(const SRawTraceWord& w)
{
    return w.abByte[0] | uint32_t{w.abByte[1]} << 8 | uint32_t{w.abByte[2]} << 16 |
           uint32_t{w.abByte[3]} << 24;
}
// Stands for the word after the last one: an event word of no defined
// event, so the last word gets no duration.
constexpr uint32_t NO_WORD = 0;

// The class of a word: its complete bit and, in event words, the event code
// of byte 3 (complete words: 8 to 15, whatever byte 3 holds).
unsigned ClassOf(uint32_t u)
{
    return (u >> 4 & 8) | u >> 29;
}
constexpr unsigned CLASS_COUNT = 16;
constexpr unsigned CLASS_LONG_PAUSE = 5;

enum class EShownWhen : uint8_t
{
    Always,
    NoAnswer, // the view filter selects "no answer"
    Error,    // the view filter's Error bit is set
};

// Where the pause before a word stands: the bits nShift on AND nMask of the
// packed word, in ticks (a mask of 0: no pause). bKnown false: a long pause,
// passed over for the word after it, or no defined event, so the word before
// it cannot be given a duration.
struct SPauseBefore
{
    uint8_t nShift;
    uint8_t nMask;
    bool bKnown;
};
constexpr SPauseBefore PRE_PAUSE = {24, 0xFF, true};       // byte 3
constexpr SPauseBefore MASTER_PAUSE = {16, 0xFF, true};    // byte 2
constexpr SPauseBefore EVENT_PRE_PAUSE = {24, 0x1F, true}; // byte 3 bits 4..0
constexpr SPauseBefore NO_PAUSE = {0, 0x00, true};
constexpr SPauseBefore PAUSE_UNKNOWN = {0, 0x00, false};

constexpr ERequestKind REQ_FROM_BITS = REQ_HIDDEN; // never given, so free to mark "decode the bits"

// What a word of a class is: its analysis, the dash flags, when it is shown
// before the view filter, its request kind (or that its bits decide it) and
// where the pause before it stands.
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
constexpr SWordClass g_aWordClass[CLASS_COUNT] = {
    CLASS_UNDEFINED, // 0x00
    {ANA_NO_SLAVE_RESPONSE, true, false, EShownWhen::NoAnswer, REQ_FROM_BITS, MASTER_PAUSE},
    {ANA_MASTER_PARITY, false, true, EShownWhen::Error, REQ_INCORRECT_MASTER_REQ, EVENT_PRE_PAUSE},
    {ANA_SLAVE_PARITY, false, false, EShownWhen::Error, REQ_FROM_BITS, EVENT_PRE_PAUSE},
    {ANA_RESPONSE_WITHOUT_REQUEST, false, true, EShownWhen::Error, REQ_NO_MASTER_REQUEST, MASTER_PAUSE},
    // Long pauses are passed over when the pause before a word is looked for.
    {ANA_LONG_PAUSE, true, true, EShownWhen::Always, REQ_NO_TRAFFIC, PAUSE_UNKNOWN},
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

// The duration of a word's own telegrams, by its analysis kind: a fixed part
// and the rounded length of a tick count, two bit fields of the packed word
// added (a mask of 0: no field). bTimed false: the word is given no duration.
struct SOwnTime
{
    bool bTimed;
    uint8_t nShift1, nMask1, nShift2, nMask2;
    uint32_t nFixedUs;

    uint32_t Ticks(uint32_t u) const { return ((u >> nShift1) & nMask1) + ((u >> nShift2) & nMask2); }
};
constexpr SOwnTime TRANSACTION_TIME = {true, 16, 0xFF,
                                       0,    0,  MASTER_TELEGRAM_US + SLAVE_TELEGRAM_US}; // byte 2
constexpr SOwnTime NO_TIME = {false, 0, 0, 0, 0, 0};
constexpr SOwnTime g_aOwnTime[ANALYSIS_KIND_COUNT] = {
    TRANSACTION_TIME,                       // no error
    {true, 0, 0, 0, 0, MASTER_TELEGRAM_US}, // no slave response: the request alone
    TRANSACTION_TIME,                       // master parity
    TRANSACTION_TIME,                       // slave parity
    {true, 0, 0, 0, 0, SLAVE_TELEGRAM_US},  // response without request
    NO_TIME,
    NO_TIME,
    NO_TIME,
    NO_TIME,                      // wrong marker
    NO_TIME,                      // long pause
    {true, 0, 0x0F, 20, 0xF0, 0}, // wrong length: byte 0 bits 3..0 + 16 x byte 3 bits 3..0
    NO_TIME,                      // unknown command
};

// ToWholeMicros of every tick count a byte can hold, made when the program
// is built: the pauses and lengths of a word are bytes, so the rounding is
// looked up, not computed per word. (std::ceil cannot run at build time;
// for these small non-negative numbers a whole part one up when below is
// the same ceiling.)
struct STickMicros
{
    int32_t an[256];
    constexpr STickMicros() : an()
    {
        for (int n = 0; n < 256; ++n)
        {
            const double x = n * TRACE_TICK_US;
            double c = double(int64_t(x));
            if (c < x)
                c += 1;
            an[n] = static_cast<int32_t>(c - x > 0.55 ? c - 1 : c);
        }
    }
};
constexpr STickMicros g_tickMicros;

// Whole microseconds as milliseconds, looked up for the durations of words
// without idle time and divided for the others.
struct SMillis
{
    static constexpr uint32_t COUNT = 1024;
    double ad[COUNT];
    constexpr SMillis() : ad()
    {
        for (uint32_t n = 0; n < COUNT; ++n)
            ad[n] = n / 1000.0;
    }
};
constexpr SMillis g_millis;
double Millis(uint32_t nUs)
{
    return nUs < SMillis::COUNT ? g_millis.ad[nUs] : nUs / 1000.0;
}

// The duration of a word followed by long-pause words from j on: their idle
// time, summed in single precision, and the pause before the word after them.
uint32_t DurationAcrossIdle(const SRawTraceWord* pWords, uint32_t nCount, uint32_t j, int32_t nFixed)
{
    float fIdle = 0.0f;
    for (; j < nCount && pWords[j].IsLongPause(); ++j)
        fIdle += pWords[j].nPauseCount() * TRACE_TICK_US;
    if (j >= nCount)
        return 0;
    const uint32_t uNext = Packed(pWords[j]);
    const SPauseBefore pause = g_aWordClass[ClassOf(uNext)].pause;
    if (!pause.bKnown)
        return 0;
    const int32_t nPause = g_tickMicros.an[(uNext >> pause.nShift) & pause.nMask];
    return TruncateToU32(static_cast<float>(nFixed + nPause) + fIdle);
}

// Duration of word i (see TelegramTime): u is the packed word, own the
// duration of its own telegrams, uNext the packed word after it (NO_WORD
// after the last) and nNextClass that word's class.
inline uint32_t WordDuration(const SRawTraceWord* pWords, uint32_t nCount, uint32_t i, uint32_t u,
                             const SOwnTime& own, uint32_t uNext, unsigned nNextClass,
                             const SPauseBefore& pause)
{
    if (!own.bTimed)
        return 0; // no look-ahead for untimed kinds, so long runs stay linear
    const int32_t nFixed = g_tickMicros.an[own.Ticks(u)] + int32_t(own.nFixedUs); // g_tickMicros.an[0] is 0
    if (!pause.bKnown) [[unlikely]] // a long pause is passed over; other words end the duration here
        return nNextClass == CLASS_LONG_PAUSE ? DurationAcrossIdle(pWords, nCount, i + 1, nFixed) : 0;
    // Without idle time the float sum of the whole terms is the whole sum.
    return uint32_t(nFixed + g_tickMicros.an[(uNext >> pause.nShift) & pause.nMask]);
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

// The request code of a word: byte 0 bits 6..0 (CB, the address, I4) above
// byte 1 bits 7..4 (I3..I0), the 11 bits that decide the request kind and
// the view filter's stages a) to c).
constexpr unsigned REQUEST_CODE_COUNT = 2048;
unsigned RequestCode(uint32_t u)
{
    return (u & 0x7Fu) << 4 | ((u >> 12) & 0xF);
}
SRawTraceWord WordOfRequestCode(unsigned nCode)
{
    return SRawTraceWord{{uint8_t(nCode >> 4), uint8_t((nCode & 0xF) << 4), 0, 0}};
}

// The request kind of every request code, made once.
const ERequestKind* RequestKindsOfCodes()
{
    struct STable
    {
        ERequestKind ae[REQUEST_CODE_COUNT];
        STable()
        {
            for (unsigned n = 0; n < REQUEST_CODE_COUNT; ++n)
                ae[n] = DecodeRequestBits(WordOfRequestCode(n));
        }
    };
    static const STable table;
    return table.ae;
}

// The view filter of one rebuild as tables: per word class what a word of
// it is and for which responses it is shown, and per request code the
// request kind, whether stages a) to c) pass and the slave type.
class CRowDecoder
{
  public:
    struct SClassEntry
    {
        EAnalysisKind eAnalysis;
        uint8_t bNoResponse;
        uint8_t bNoRequest;
        uint8_t bLongPause;
        uint16_t nShownMask;       // bit D3..D0: shown before the view filter and passes stage d)
        SPauseBefore pause;        // where the pause before the word stands
        const uint8_t* pabRequest; // by request code: kind << 3 | passes a) to c) << 2 | slave type
        SOwnTime own;              // duration of the word's own telegrams
        const char* pszAnalysis;   // the analysis text
        uint32_t nAnalysisLength;
    };

    CRowDecoder(const CRowDecoder&) = delete; // the class entries point into the decoder
    CRowDecoder& operator=(const CRowDecoder&) = delete;

    explicit CRowDecoder(const SViewFilter& vf)
    {
        // The request kinds of the tables: the first decodes the bits, the
        // others are the kinds that event words are given.
        static constexpr ERequestKind aeTable[REQUEST_TABLES] = {REQ_FROM_BITS, REQ_NO_MASTER_REQUEST,
                                                                 REQ_INCORRECT_MASTER_REQ, REQ_NO_TRAFFIC,
                                                                 REQ_NO_CORRECT_DATA};
        for (unsigned c = 0; c < CLASS_COUNT; ++c)
        {
            const SWordClass& wc = g_aWordClass[c];
            SClassEntry& e = m_aClass[c];
            e.eAnalysis = AnalysisOf(wc, vf);
            e.bNoResponse = wc.bNoResponse;
            e.bNoRequest = wc.bNoRequest;
            e.bLongPause = c == CLASS_LONG_PAUSE;
            e.pause = wc.pause;
            e.nShownMask = 0;
            for (uint8_t d = 0; d < 16; ++d)
                if (ShownBeforeFilter(wc.eShown, vf) && PassesResponseFilter(wc.bNoResponse, d, vf))
                    e.nShownMask |= uint16_t(1u << d);
            e.pabRequest =
                m_abRequest[std::find(std::begin(aeTable), std::end(aeTable), wc.eRequest) - aeTable];
            e.own = g_aOwnTime[e.eAnalysis];
            e.pszAnalysis = GetAnalysisText(e.eAnalysis);
            e.nAnalysisLength = uint32_t(std::strlen(e.pszAnalysis));
        }

        // Stages a) to c) see an address only as its bits in the three masks
        // and whether it is 0: they are worked out once for each such group.
        uint8_t anGroup[ADDRESS_COUNT];
        uint8_t abResult[REQUEST_KIND_COUNT][16][16]; // [kind][group][I3..I0]: passes << 2 | slave type
        bool abDone[16] = {};
        for (uint8_t a = 0; a < ADDRESS_COUNT; ++a)
        {
            const unsigned g = (a == 0) | ((vf.anSlaveMask[0] >> a) & 1) << 1 |
                               ((vf.anSlaveMask[1] >> a) & 1) << 2 | ((vf.anSlaveMask[2] >> a) & 1) << 3;
            anGroup[a] = uint8_t(g);
            if (abDone[g])
                continue;
            abDone[g] = true;
            for (unsigned k = 0; k < REQUEST_KIND_COUNT; ++k)
                for (uint8_t n = 0; n < 16; ++n)
                {
                    uint8_t nSlaveType = SLAVE_SINGLE;
                    const bool bPasses = PassesRequestFilter(ERequestKind(k), a, n, vf, nSlaveType);
                    abResult[k][g][n] = uint8_t((bPasses ? 4 : 0) | nSlaveType);
                }
        }
        const ERequestKind* peKind = RequestKindsOfCodes();
        for (unsigned t = 0; t < REQUEST_TABLES; ++t)
            for (unsigned n = 0; n < REQUEST_CODE_COUNT; ++n)
            {
                const ERequestKind k = t == 0 ? peKind[n] : aeTable[t];
                m_abRequest[t][n] = uint8_t(k << 3 | abResult[k][anGroup[(n >> 5) & 31]][n & 0xF]);
            }
    }

    const SClassEntry& Class(unsigned nClass) const { return m_aClass[nClass]; }

    // Whether the packed word u of class c is shown after the view filter;
    // nEntry is its request entry, which RequestKind and SlaveType read.
    static bool Shown(const SClassEntry& c, uint32_t u, unsigned& nEntry)
    {
        nEntry = c.pabRequest[RequestCode(u)];
        const unsigned nResponse = (u >> 8) & 15;
        return ((nEntry >> 2) & (c.nShownMask >> nResponse) & 1) != 0;
    }
    static ERequestKind RequestKind(unsigned nEntry) { return ERequestKind(nEntry >> 3); }
    static uint8_t SlaveType(unsigned nEntry) { return uint8_t(nEntry & 3); }

  private:
    static constexpr unsigned REQUEST_TABLES = 5;
    SClassEntry m_aClass[CLASS_COUNT];
    uint8_t m_abRequest[REQUEST_TABLES][REQUEST_CODE_COUNT];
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
    const uint32_t uNext = i + 1 < nCount ? Packed(pWords[i + 1]) : NO_WORD;
    return WordDuration(pWords, nCount, i, Packed(pWords[i]), g_aOwnTime[kind], uNext, ClassOf(uNext),
                        g_aWordClass[ClassOf(uNext)].pause);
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

// Copies n bytes, n from 8 to 32, as two overlapping blocks of 8 or 16
// bytes: a copy of a fixed size takes the same path for every analysis text.
void CopyShortText(char* pDest, const char* pSource, size_t n)
{
    if (n <= 16)
    {
        std::memcpy(pDest, pSource, 8);
        std::memcpy(pDest + n - 8, pSource + n - 8, 8);
    }
    else
    {
        std::memcpy(pDest, pSource, 16);
        std::memcpy(pDest + n - 16, pSource + n - 16, 16);
    }
}

// The text of a word's row, the analysis text and the frame note, written
// in place: the string of a row has mostly held a text as long before.
void SetWordRowText(std::string& strText, const char* pszText, size_t nTextLength, const std::string& strNote)
{
    const size_t nLength = nTextLength + strNote.size();
    if (strText.size() != nLength) [[unlikely]]
        strText.resize(nLength);
    char* p = strText.data();
    if (nTextLength >= 8 && nTextLength <= 32) [[likely]]
        CopyShortText(p, pszText, nTextLength);
    else
        std::memcpy(p, pszText, nTextLength);
    if (strNote.size() == 1) [[likely]]
        p[nTextLength] = strNote[0];
    else
        std::memcpy(p + nTextLength, strNote.data(), strNote.size());
}

// Row r of no word of its own (the placeholder and the "Long Pause" rows),
// rare enough to be written plainly: the text, the analysis text and the
// frame note, first, then the row that points at it.
void WriteOtherRow(const SRowSink& sink, uint32_t r, const STraceRow& row, const char* pszText,
                   uint64_t nNote, double dTime)
{
    std::string& strText = sink.pstrText[r];
    strText.assign(pszText);
    strText.append(sink.pstrNote[nNote]);
    STraceRow& out = sink.pRows[r];
    out = row;
    out.pszAnalysis = strText.c_str();
    sink.pdTime[r] = dTime;
}

// The rows so far and the trigger row, as the trigger tests leave them.
struct SRowCount
{
    uint32_t r;
    int64_t nTriggerRow;
};

// The trigger row: the first shown row from the trigger word on. When the
// trigger word itself is hidden, a placeholder row marks where it was; it
// takes the previous row's time (0 for the first row).
SRowCount TriggerTests(const SRowSink& sink, size_t nRowCapacity, uint64_t i, uint64_t nTrigger, uint64_t s,
                       double dRowTime, SRowCount rows)
{
    if (rows.nTriggerRow != -1)
        return rows;
    if (i == nTrigger)
        rows.nTriggerRow = rows.r;
    else if (i > nTrigger && rows.r < nRowCapacity)
    {
        rows.nTriggerRow = rows.r;
        WriteOtherRow(
            sink, rows.r,
            STraceRow{SRawTraceWord{}, nullptr, nullptr, SLAVE_SINGLE, 0, 0, 0, TRACE_PLACEHOLDER_POSITION},
            "", i - s, dRowTime);
        ++rows.r;
    }
    return rows;
}

// The time since the previous row in microseconds. It is a single-precision
// sum of whole durations, and such a sum is exact, so a whole number, below
// 2^24: it is kept as a whole number up to there, so the loop over the words
// adds no floats, and summed as floats from there on.
class CRowTimeUs
{
  public:
    static constexpr uint32_t EXACT = 1u << 24;

    // Whether nUs can be added as a whole number (false from 2^24 on).
    bool AddsWhole(uint32_t nUs) const { return nUs < EXACT - m_nWhole; }
    void Add(uint32_t nUs)
    {
        if (AddsWhole(nUs)) [[likely]]
            m_nWhole += nUs;
        else
        {
            m_fSum = Value() + static_cast<float>(nUs);
            m_nWhole = EXACT; // from here on the float sum
        }
    }
    void Clear() { m_nWhole = 0; }
    float Value() const { return m_nWhole == EXACT ? m_fSum : static_cast<float>(m_nWhole); }
    uint32_t WholeUs() const { return m_nWhole == EXACT ? TruncateToU32(m_fSum) : m_nWhole; }
    double Ms() const { return m_nWhole == EXACT ? m_fSum / 1000.0 : Millis(m_nWhole); }

    // The whole number, for a loop that adds only while AddsWhole.
    uint32_t& Whole() { return m_nWhole; }

  private:
    uint32_t m_nWhole = 0; // EXACT: the float sum holds the time
    float m_fSum = 0.0f;
};
} // namespace

void RebuildTraceRows(CMainFrameData& data, STraceRebuildState& state, int64_t nGotoPosition)
{
    const SViewFilter vf = GetViewFilter(data);
    const CRowDecoder decoder(vf);
    uint32_t nCount = data.m_nRawTraceCount;
    if (nCount > data.m_aRawTrace.size())
        nCount = static_cast<uint32_t>(data.m_aRawTrace.size());
    const SRawTraceWord* pWords = data.m_aRawTrace.data();
    const uint64_t nTrigger = data.m_nFramesBeforeTrigger;
    const size_t nRowCapacity = data.m_aTraceRows.size();
    const SRowSink sink{data.m_aTraceRows.data(), data.m_astrRowText.data(), data.m_astrFrameNote.data(),
                        data.m_adRowTime.data()};
    double* pdFrameTime = data.m_adFrameTime.data();

    SRowCount rows{0, -1};
    int64_t nGotoRow = state.m_nGotoRow;
    CRowTimeUs rowTimeUs;
    double dRowTime = 0.0;   // time of the last row written
    double dFrameTime = 0.0; // time to the end of the last word
    uint64_t s = 0;          // long-pause words so far
    bool bPendingLongPause = false;

    // Each word is looked at once as the next word, for the duration of the
    // word before it, and then as the word itself.
    uint32_t uNext = nCount > 0 ? Packed(pWords[0]) : NO_WORD;
    unsigned nNextClass = ClassOf(uNext);
    uint32_t i = 0;
    while (i < nCount)
    {
        // Word i decoded and timed. The words that make no row and need
        // nothing more, most of them, go round this inner loop alone.
        const CRowDecoder::SClassEntry* pClass;
        unsigned nEntry;
        bool bShown;
        uint32_t nDuration;
        // The whole microseconds since the last row and those the run can
        // add; none after a long pause, so that word goes on at once.
        uint32_t nWholeUs = rowTimeUs.Whole();
        uint32_t nRoomUs = bPendingLongPause ? 0 : CRowTimeUs::EXACT - nWholeUs;
        uint32_t nRunUs = 0;
        // A shown word whose row needs nothing but its own fields is written
        // in this loop too, without a branch on whether it is shown: it goes
        // into the next free slot whatever the word, and only a shown word
        // takes the slot. Their rows follow after the loop.
        // Rows that need more (the trigger row, a go-to position, the last
        // slots) leave the loop, as long pauses and the last word do.
        const uint64_t nPlainRowsBelow =
            nGotoPosition >= 0 ? 0 : rows.nTriggerRow == -1 ? nTrigger : UINT64_MAX;
        const uint32_t nPlainRowEnd = static_cast<uint32_t>(nRowCapacity - 1);
        uint32_t r = rows.r;
        while (true)
        {
            const uint32_t u = uNext;
            pClass = &decoder.Class(nNextClass);
            uNext = i + 1 < nCount ? Packed(pWords[i + 1]) : NO_WORD;
            nNextClass = ClassOf(uNext);
            bShown = CRowDecoder::Shown(*pClass, u, nEntry);
            nDuration = WordDuration(pWords, nCount, i, u, pClass->own, uNext, nNextClass,
                                     decoder.Class(nNextClass).pause);
            dFrameTime += Millis(nDuration);
            pdFrameTime[i] = dFrameTime;
            if ((bShown & ((i >= nPlainRowsBelow) | (r >= nPlainRowEnd))) | pClass->bLongPause |
                (i + 1 == nCount) | (nDuration >= nRoomUs - nRunUs))
                break;
            nRunUs += nDuration;
            // The slot's time holds the word and its row's microseconds
            // until the rows are written below: one store for every word.
            sink.pdTime[r] = std::bit_cast<double>(uint64_t{i} << 32 | (nWholeUs + nRunUs));
            const uint32_t nKeep = uint32_t(bShown) - 1; // all ones when not shown
            nWholeUs &= nKeep;
            nRunUs &= nKeep;
            nRoomUs = (nRoomUs & nKeep) | (CRowTimeUs::EXACT & ~nKeep);
            r += uint32_t(bShown);
            ++i;
        }
        // The rows of the shown words the loop went past, in order.
        for (; rows.r < r; ++rows.r)
        {
            const uint64_t nSlot = std::bit_cast<uint64_t>(sink.pdTime[rows.r]);
            const uint32_t nWord = uint32_t(nSlot >> 32);
            const uint32_t nRowUs = uint32_t(nSlot);
            const uint32_t uWord = Packed(pWords[nWord]);
            const CRowDecoder::SClassEntry& c = decoder.Class(ClassOf(uWord));
            unsigned nWordEntry;
            CRowDecoder::Shown(c, uWord, nWordEntry);
            dRowTime += Millis(nRowUs);
            std::string& strText = sink.pstrText[rows.r];
            SetWordRowText(strText, c.pszAnalysis, c.nAnalysisLength, sink.pstrNote[nWord - s]);
            sink.pRows[rows.r] = STraceRow{pWords[nWord],
                                           g_apszTraceText[CRowDecoder::RequestKind(nWordEntry)],
                                           strText.c_str(),
                                           CRowDecoder::SlaveType(nWordEntry),
                                           c.bNoResponse,
                                           c.bNoRequest,
                                           nRowUs,
                                           nWord - s};
            sink.pdTime[rows.r] = dRowTime;
        }
        rowTimeUs.Whole() = nWholeUs + nRunUs;
        const ERequestKind eRequest = CRowDecoder::RequestKind(nEntry);
        const uint8_t nSlaveType = CRowDecoder::SlaveType(nEntry);
        const SRawTraceWord& w = pWords[i];
        const CRowDecoder::SClassEntry& c = *pClass;

        if (c.bLongPause | bPendingLongPause) [[unlikely]]
        {
            if (c.bLongPause)
            {
                bShown = false;
                ++s;
                bPendingLongPause = true;
            }
            else
            {
                bPendingLongPause = false;
                if (!vf.bError)
                {
                    if (!(c.eAnalysis == ANA_NO_ERROR ||
                          (c.eAnalysis == ANA_NO_SLAVE_RESPONSE && vf.bNoAnswer)))
                        bShown = false;
                }
                else if (rows.r < nRowCapacity)
                {
                    dRowTime += rowTimeUs.Ms();
                    WriteOtherRow(sink, rows.r,
                                  STraceRow{w, GetRequestText(REQ_NO_TRAFFIC), nullptr, SLAVE_SINGLE, 1, 1,
                                            rowTimeUs.WholeUs(), i - s},
                                  GetAnalysisText(ANA_LONG_PAUSE), i - s, dRowTime);
                    rowTimeUs.Clear();
                    ++rows.r;
                }
            }
        }

        rowTimeUs.Add(nDuration);
        if (i + 1 == nCount && !w.bComplete() && w.abByte[3] == 0x20) [[unlikely]]
            rowTimeUs.Clear();

        if (bShown && rows.r < nRowCapacity)
        {
            if (rows.nTriggerRow == -1 && i >= nTrigger) [[unlikely]]
                rows = TriggerTests(sink, nRowCapacity, i, nTrigger, s, dRowTime, rows);
            const uint32_t r = rows.r;
            if (r < nRowCapacity)
            {
                dRowTime += rowTimeUs.Ms();
                std::string& strText = sink.pstrText[r];
                SetWordRowText(strText, c.pszAnalysis, c.nAnalysisLength, sink.pstrNote[i - s]);
                sink.pRows[r] = STraceRow{w,
                                          g_apszTraceText[eRequest],
                                          strText.c_str(),
                                          nSlaveType,
                                          c.bNoResponse,
                                          c.bNoRequest,
                                          rowTimeUs.WholeUs(),
                                          i - s};
                sink.pdTime[r] = dRowTime;
                rowTimeUs.Clear();
                rows.r = r + 1;
            }
        }

        if (i + 1 == nCount) [[unlikely]]
            rows = TriggerTests(sink, nRowCapacity, nCount, nTrigger, s, dRowTime, rows);

        // The rows change only here, so the go-to row is looked for here.
        if (nGotoPosition >= 0 && rows.r > 0 &&
            static_cast<int64_t>(sink.pRows[rows.r - 1].nPosition) <= nGotoPosition)
            nGotoRow = rows.r - 1;
        ++i;
    }

    // What the words did not reach keeps no time from an earlier rebuild.
    const uint32_t r = rows.r;
    std::fill(pdFrameTime + nCount, data.m_adFrameTime.end(), 0.0);
    std::fill(sink.pdTime + r, data.m_adRowTime.end(), 0.0);

    state.m_nTriggerRow = rows.nTriggerRow;
    state.m_fRowTimeUs = rowTimeUs.Value();
    data.m_nTraceRowCount = r;
    if (nGotoRow >= static_cast<int64_t>(r))
        nGotoRow = static_cast<int64_t>(r) - 1;
    state.m_nGotoRow = nGotoRow;
}
