// The row rebuild and the trace file's text against their plain reference
// implementation (TraceReference.*): rows, texts and times over random
// 256,000-word traces under random view filters, and the file text and its
// parse over random and mangled files, must come out the same to the bit.
#include "TraceReference.h"
#include "TraceTestWords.h"

#include "store/MainFrameData.h"
#include "trace/TraceCondition.h"
#include "trace/TraceDecode.h"
#include "trace/TraceFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tracetest;

namespace
{
constexpr uint32_t FULL_TRACE = 256000;

enum class EWords
{
    Bytes, // every byte random
    Bus,   // mostly complete words, every event, runs of long pauses
};

SRawTraceWord RandomBusWord(std::mt19937& rng)
{
    const unsigned r = rng() % 100;
    const uint8_t b0 = uint8_t(rng()), b1 = uint8_t(rng()), b2 = uint8_t(rng()), b3 = uint8_t(rng());
    if (r < 60)
        return SRawTraceWord{{uint8_t(b0 | 0x80), b1, b2, b3}};
    if (r < 64) // address 0
        return SRawTraceWord{{uint8_t((b0 | 0x80) & 0xC1), b1, b2, b3}};
    if (r < 70)
        return Event(FEV_NO_RESPONSE, b0, b1, b2, r == 65 ? 0 : b3);
    if (r < 80)
        return LongPause(uint16_t(b1 | b2 << 8), (b0 & 1) != 0);
    if (r < 85)
        return Event(uint8_t(r & 1 ? 0 : 7), b0, b1, b2, b3);
    return Event(uint8_t(2 + rng() % 5), b0, b1, b2, b3);
}

// Words, frame notes and a trigger index; runs of long pauses now and then,
// and sometimes an end on an exact "no response" word.
void FillTrace(CMainFrameData& d, uint32_t nWords, EWords kind, uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    for (uint32_t i = 0; i < nWords; ++i)
    {
        SRawTraceWord& w = d.m_aRawTrace[i];
        if (kind == EWords::Bytes)
            for (uint8_t& b : w.abByte)
                b = uint8_t(rng());
        else if (rng() % 50 == 0)
        {
            const uint32_t nRun = 1 + rng() % 6;
            for (uint32_t k = 0; k < nRun && i < nWords; ++k, ++i)
                d.m_aRawTrace[i] = LongPause(uint16_t(rng()), rng() % 4 == 0);
            --i;
        }
        else
            w = RandomBusWord(rng);
    }
    if (nWords > 0 && rng() % 2)
        d.m_aRawTrace[nWords - 1] = Event(FEV_NO_RESPONSE, 0x0A, 0x30, 7);
    d.m_nRawTraceCount = nWords;
    d.m_nFramesBeforeTrigger = rng() % 8 == 0 ? nWords + rng() % 3 : rng() % (nWords + 1);
    const char* apszNote[] = {" ", "", " / a finding long enough to live outside the string", " / short"};
    // A rebuild reads the notes of the positions up to the word count.
    for (uint32_t i = 0; i <= nWords && i < d.m_astrFrameNote.size(); ++i)
        d.m_astrFrameNote[i] = apszNote[rng() % 16 == 0 ? 1 + rng() % 3 : 0];
}

uint32_t RandomMask(std::mt19937& rng)
{
    switch (rng() % 4)
    {
    case 0:
        return 0xFFFFFFFFu;
    case 1:
        return 0;
    case 2:
        return 0xFFFFFFFEu;
    default:
        return uint32_t(rng());
    }
}

ViewFilter RandomFilter(std::mt19937& rng)
{
    ViewFilter f;
    f.nReqTypes = rng() % 3 == 0 ? uint16_t(0x1FFF) : uint16_t(rng() & 0x1FFF);
    f.nSingle = RandomMask(rng);
    f.nA = RandomMask(rng);
    f.nB = RandomMask(rng);
    f.nReqValues = rng() % 3 == 0 ? 0xFFFFFFu : uint32_t(rng()) & 0xFFFFFF;
    f.nRespValues = rng() % 3 == 0 ? 0xFFFFFFu : uint32_t(rng()) & 0xFFFFFF;
    if (rng() % 2)
        f.nRespValues &= 0xFFFF; // "no answer" not selected
    f.bError = rng() % 3 == 0 ? 0x10100u : uint32_t(rng() % 2);
    return f;
}

// Everything a rebuild leaves, compared to the bit.
void ExpectSameRebuild(const CMainFrameData& a, const STraceRebuildState& sa, const CMainFrameData& b,
                       const STraceRebuildState& sb)
{
    ASSERT_EQ(a.m_nTraceRowCount, b.m_nTraceRowCount);
    EXPECT_EQ(sa.m_nTriggerRow, sb.m_nTriggerRow);
    EXPECT_EQ(sa.m_nGotoRow, sb.m_nGotoRow);
    EXPECT_EQ(std::memcmp(&sa.m_fRowTimeUs, &sb.m_fRowTimeUs, sizeof(float)), 0);
    int nFailures = 0;
    for (uint32_t r = 0; r < a.m_nTraceRowCount && nFailures < 5; ++r)
    {
        const STraceRow& x = a.m_aTraceRows[r];
        const STraceRow& y = b.m_aTraceRows[r];
        const bool bSame = std::memcmp(&x.frame, &y.frame, 4) == 0 && x.pszRequest == y.pszRequest &&
                           x.nSlaveType == y.nSlaveType && x.bNoResponse == y.bNoResponse &&
                           x.bNoRequest == y.bNoRequest && x.nTimeUs == y.nTimeUs &&
                           x.nPosition == y.nPosition && a.m_astrRowText[r] == b.m_astrRowText[r] &&
                           x.pszAnalysis == a.m_astrRowText[r].c_str() &&
                           y.pszAnalysis == b.m_astrRowText[r].c_str();
        if (!bSame)
        {
            ++nFailures;
            ADD_FAILURE() << "row " << r << ": " << a.m_astrRowText[r] << " / " << b.m_astrRowText[r]
                          << ", time " << x.nTimeUs << " / " << y.nTimeUs << ", position " << x.nPosition
                          << " / " << y.nPosition;
        }
    }
    EXPECT_EQ(std::memcmp(a.m_adRowTime.data(), b.m_adRowTime.data(), sizeof(double) * a.m_adRowTime.size()),
              0);
    EXPECT_EQ(
        std::memcmp(a.m_adFrameTime.data(), b.m_adFrameTime.data(), sizeof(double) * a.m_adFrameTime.size()),
        0);
}

class TraceOracle : public ::testing::Test
{
  protected:
    std::unique_ptr<CMainFrameData> m_pFast = std::make_unique<CMainFrameData>();
    std::unique_ptr<CMainFrameData> m_pPlain = std::make_unique<CMainFrameData>();
    STraceRebuildState m_fastState, m_plainState;

    void Fill(uint32_t nWords, EWords kind, uint32_t nSeed)
    {
        FillTrace(*m_pFast, nWords, kind, nSeed);
        FillTrace(*m_pPlain, nWords, kind, nSeed);
    }
    // Both stores go through the same sequence of rebuilds, so what one
    // rebuild leaves behind for the next is compared as well.
    void RebuildBoth(const ViewFilter& f, int64_t nGoto)
    {
        f.ApplyTo(*m_pFast);
        f.ApplyTo(*m_pPlain);
        RebuildTraceRows(*m_pFast, m_fastState, nGoto);
        traceref::RebuildTraceRows(*m_pPlain, m_plainState, nGoto);
        ExpectSameRebuild(*m_pFast, m_fastState, *m_pPlain, m_plainState);
    }
};

TEST_F(TraceOracle, FullTracesUnderRandomFilters)
{
    std::mt19937 rng(26);
    for (EWords kind : {EWords::Bus, EWords::Bytes})
    {
        Fill(FULL_TRACE, kind, kind == EWords::Bus ? 1 : 2);
        for (int n = 0; n < 5; ++n)
        {
            SCOPED_TRACE(testing::Message() << (kind == EWords::Bus ? "bus" : "bytes") << " filter " << n);
            const ViewFilter f = n == 0 ? ViewFilter{} : RandomFilter(rng);
            const int64_t nGoto = n % 2 ? int64_t(rng() % FULL_TRACE) : -1;
            RebuildBoth(f, nGoto);
        }
    }
}

TEST_F(TraceOracle, ShortTracesUnderManyFilters)
{
    std::mt19937 rng(2114);
    for (int n = 0; n < 300; ++n)
    {
        SCOPED_TRACE(testing::Message() << "case " << n);
        const uint32_t nWords = n % 10 == 0 ? rng() % 4 : 1 + rng() % 3000;
        Fill(nWords, n % 3 == 0 ? EWords::Bytes : EWords::Bus, uint32_t(n));
        m_fastState.m_nGotoRow = m_plainState.m_nGotoRow = n % 4 == 0 ? int64_t(rng() % 5000) : -1;
        RebuildBoth(RandomFilter(rng), n % 2 ? int64_t(rng() % (nWords + 2)) : -1);
    }
}

TEST_F(TraceOracle, WordDecodeAndDurations)
{
    std::mt19937 rng(111);
    Fill(20000, EWords::Bus, 3);
    const CMainFrameData& d = *m_pFast;
    for (int n = 0; n < 20; ++n)
    {
        RandomFilter(rng).ApplyTo(*m_pFast);
        const SViewFilter vf = GetViewFilter(d);
        for (uint32_t i = 0; i < d.m_nRawTraceCount; ++i)
        {
            const SRawTraceWord& w = d.m_aRawTrace[i];
            const SWordDecode x = DecodeTraceWord(w, vf);
            const SWordDecode y = traceref::DecodeTraceWord(w, vf);
            ASSERT_TRUE(x.eAnalysis == y.eAnalysis && x.eRequest == y.eRequest && x.bHidden == y.bHidden &&
                        x.bNoResponse == y.bNoResponse && x.bNoRequest == y.bNoRequest &&
                        (x.bHidden || x.nSlaveType == y.nSlaveType))
                << "word " << i;
            ASSERT_EQ(TelegramTime(d, i, x.eAnalysis), traceref::TelegramTime(d, i, x.eAnalysis))
                << "word " << i;
        }
    }
    for (int i = 0; i < 2000; ++i)
    {
        const double x = (rng() % 2000000) / 1000.0 + (rng() % 3) * 0.45;
        ASSERT_EQ(ToWholeMicros(x), traceref::ToWholeMicros(x)) << x;
    }
}

// --- The file ---

bool SameContents(const STraceFileContents& a, const STraceFileContents& b)
{
    bool bSame = a.nVersion == b.nVersion && a.nHeaderFields == b.nHeaderFields && a.nComPort == b.nComPort &&
                 a.nComPortIndex == b.nComPortIndex && a.nHoldTime == b.nHoldTime &&
                 a.nHoldTimeIndex == b.nHoldTimeIndex && a.nProcessImageOutput == b.nProcessImageOutput &&
                 a.nFramesBeforeTrigger == b.nFramesBeforeTrigger &&
                 std::memcmp(a.anTriggerTime, b.anTriggerTime, sizeof a.anTriggerTime) == 0 &&
                 a.nConditionLines == b.nConditionLines && a.nDamagedLine == b.nDamagedLine &&
                 a.strDamage == b.strDamage && a.words.size() == b.words.size() &&
                 (a.words.empty() || std::memcmp(a.words.data(), b.words.data(), 4 * a.words.size()) == 0);
    for (int k = 0; k < COND_KIND_COUNT; ++k)
        for (int l = 0; l < COND_LEVEL_COUNT; ++l)
            bSame = bSame && a.aCond[k][l] == b.aCond[k][l] && a.aSelAll[k][l] == b.aSelAll[k][l];
    return bSame;
}

void ExpectSameParse(const std::string& text, const CMainFrameData& d)
{
    for (int nVersion = 0; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(testing::Message() << "read as version " << nVersion);
        STraceFileContents fast, plain;
        std::string strFastError, strPlainError;
        const bool bFast = ParseTraceFile(text, nVersion, d, fast, strFastError);
        const bool bPlain = traceref::ParseTraceFile(text, nVersion, d, plain, strPlainError);
        ASSERT_EQ(bFast, bPlain) << strFastError << " / " << strPlainError;
        EXPECT_EQ(strFastError, strPlainError);
        if (bFast)
        {
            EXPECT_TRUE(SameContents(fast, plain));
        }
    }
}

void FillFileStore(CMainFrameData& d, uint32_t nWords, uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    FillTrace(d, nWords, EWords::Bytes, nSeed);
    d.SetComPort(1 + rng() % 8);
    d.m_nHoldTime = rng();
    d.m_nFramesBeforeTrigger = rng();
    d.m_anTriggerTime[0] = int32_t(rng());
    for (int k = 0; k < COND_KIND_COUNT; ++k)
        for (int l = 0; l < COND_LEVEL_COUNT; ++l)
        {
            STraceCondition c;
            c.bEnabled = rng() % 2;
            for (uint32_t& m : c.anSlaveMask)
                m = rng();
            c.nReqTypes = uint16_t(rng());
            for (int i = 0; i < 3; ++i)
            {
                c.anReqValues[i] = uint8_t(rng());
                c.anRespValues[i] = uint8_t(rng());
            }
            c.bError = rng();
            c.nCount = uint8_t(rng());
            SetCondition(d, k, l, c);
        }
}

// The frame lines of a file, each perhaps changed in a way that the reader
// takes or refuses; bBenign keeps to the changes it takes.
std::string MangleFrames(const std::string& text, std::mt19937& rng, unsigned nPerMille, bool bBenign)
{
    std::vector<std::string> lines;
    for (size_t p = 0; p < text.size();)
    {
        size_t q = text.find('\n', p);
        q = q == std::string::npos ? text.size() : q + 1;
        lines.push_back(text.substr(p, q - p));
        p = q;
    }
    const char* apszBlank[] = {" ", "\t", "\v", "\f", "\r", "  \t"};
    std::string out;
    for (size_t n = 0; n < lines.size(); ++n)
    {
        std::string line = lines[n];
        if (n < 14 || rng() % 1000 >= nPerMille)
        {
            out += line;
            continue;
        }
        const unsigned nChange = rng() % (bBenign ? 9 : 17);
        const size_t nTab = line.find('\t');
        switch (nChange)
        {
        case 0: // another separator
            if (nTab != std::string::npos)
                line.replace(nTab, 1, apszBlank[rng() % 6]);
            break;
        case 1: // blanks before and after
            line = apszBlank[rng() % 6] + line;
            line.insert(line.find_first_of("\r\n") == std::string::npos ? line.size()
                                                                        : line.find_first_of("\r\n"),
                        apszBlank[rng() % 6]);
            break;
        case 2: // a prefix
            line = (rng() % 2 ? "0x" : "0X") + line;
            break;
        case 3: // upper-case digits
            for (char& c : line)
                if (c >= 'a' && c <= 'f')
                    c = char(c - 'a' + 'A');
            break;
        case 4: // leading zeros
            line = std::string(1 + rng() % 9, '0') + line;
            break;
        case 5: // a blank line before
            line = std::string(apszBlank[rng() % 6]) + "\r\n" + line;
            break;
        case 6: // a bare line feed
            if (line.size() >= 2 && line[line.size() - 2] == '\r')
                line.erase(line.size() - 2, 1);
            break;
        case 7: // a long line cut before a fifth number
            if (line.size() >= 2)
                line.insert(line.size() - 2, std::string(270, ' ') + "7");
            break;
        case 8: // an empty line
            line = "\r\n" + line;
            break;
        case 9: // a stray character
            line.insert(rng() % line.size(), 1, "g-+x\x80 \0z"[rng() % 8]);
            break;
        case 10: // a number of seven to ten digits, too large from nine on unless it begins with 0
            if (nTab != std::string::npos)
            {
                std::string strNumber(7 + rng() % 4, "0f9A"[rng() % 4]);
                line.replace(0, nTab, strNumber);
            }
            break;
        case 11: // a field missing
            if (nTab != std::string::npos)
                line.erase(0, nTab + 1);
            break;
        case 12: // a field more
            line = "5\t" + line;
            break;
        case 13: // a prefix alone
            line = "0x\t" + line.substr(nTab == std::string::npos ? 0 : nTab + 1);
            break;
        case 14: // a long line whose cut falls inside a UTF-8 sequence
            line = "1\t2\t3\t4" + std::string(252, ' ') + "\xE6\x97\xA5\xE6\x97\xA5\r\n";
            break;
        case 15: // a lone carriage return inside
            line.insert(rng() % line.size(), "\r");
            break;
        default: // the end of the file without a line end
            line.erase(line.find_first_of("\r\n") == std::string::npos ? line.size()
                                                                       : line.find_first_of("\r\n"));
            out += line;
            return out;
        }
        out += line;
    }
    return out;
}

TEST_F(TraceOracle, FileTextAndItsParse)
{
    FillFileStore(*m_pFast, FULL_TRACE, 5);
    const std::string text = FormatTraceFile(*m_pFast);
    ASSERT_EQ(text, traceref::FormatTraceFile(*m_pFast));
    ExpectSameParse(text, *m_pPlain);

    std::mt19937 rng(3);
    {
        SCOPED_TRACE("full file, changes the reader takes");
        ExpectSameParse(MangleFrames(text, rng, 20, true), *m_pPlain);
    }
    {
        SCOPED_TRACE("more frames than a trace holds");
        std::string tooMany = text;
        for (int i = 0; i < 2; ++i)
            tooMany += "1\t2\t3\t4\r\n";
        ExpectSameParse(tooMany, *m_pPlain);
    }

    auto pSmall = std::make_unique<CMainFrameData>();
    for (int n = 0; n < 400; ++n)
    {
        SCOPED_TRACE(testing::Message() << "case " << n);
        FillFileStore(*pSmall, n % 20 == 0 ? n % 3 : 1 + rng() % 300, uint32_t(n));
        const std::string small = FormatTraceFile(*pSmall);
        ASSERT_EQ(small, traceref::FormatTraceFile(*pSmall));
        ExpectSameParse(MangleFrames(small, rng, 1 + rng() % 30, n % 2 == 0), *m_pPlain);
    }
}
} // namespace
