#pragma once
// A small builder of recorded traces with safety slaves for the safety
// monitor tests: identity answers, data exchanges with code values, missing
// responses and long pauses, with the word end times the trace list's
// rebuild would compute set to a fixed step per word.
#include "trace/TraceTestWords.h"

#include "store/MainFrameData.h"

#include <cstdint>
#include <vector>

namespace safetytest
{
// A valid code table; shown rotated it reads 16 bd 47 ea.
inline constexpr uint8_t kTable[8] = {1, 6, 11, 13, 4, 7, 14, 10};

struct CTrace
{
    std::vector<SRawTraceWord> words;

    // Read_ID_Code, answered with the ID code (B marks a safety slave).
    CTrace& ReadId(uint8_t a, uint8_t nId = 0xB)
    {
        words.push_back(tracetest::Complete(true, a, true, 1, nId));
        return *this;
    }
    CTrace& Data(uint8_t a, uint8_t nValue)
    {
        words.push_back(tracetest::Complete(false, a, false, 0, nValue));
        return *this;
    }
    CTrace& Values(uint8_t a, std::initializer_list<uint8_t> values)
    {
        for (uint8_t v : values)
            Data(a, v);
        return *this;
    }
    // n code values of kTable from index nStart on, cyclically.
    CTrace& Codes(uint8_t a, int nStart, int n)
    {
        for (int i = 0; i < n; ++i)
            Data(a, kTable[(nStart + i) % 8]);
        return *this;
    }
    CTrace& Missing(uint8_t a, int n = 1)
    {
        for (int i = 0; i < n; ++i)
            words.push_back(tracetest::Event(FEV_NO_RESPONSE, uint8_t(a << 1)));
        return *this;
    }
    CTrace& Pause()
    {
        words.push_back(tracetest::LongPause(100));
        return *this;
    }
    // Frame position of the next word to be added.
    uint32_t NextPosition() const
    {
        uint32_t n = 0;
        for (const SRawTraceWord& w : words)
            n += !w.IsLongPause();
        return n;
    }

    // Into the store; word i ends at (i + 1) x dMsPerWord.
    void LoadInto(CMainFrameData& data, double dMsPerWord = 1.0) const
    {
        for (size_t i = 0; i < words.size(); ++i)
        {
            data.m_aRawTrace[i] = words[i];
            data.m_adFrameTime[i] = double(i + 1) * dMsPerWord;
        }
        data.m_nRawTraceCount = uint32_t(words.size());
    }
};
} // namespace safetytest
