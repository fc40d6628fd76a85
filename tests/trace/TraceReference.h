#pragma once
// The first, plain implementation of the row rebuild and of the trace file's
// text, kept as the oracle that the faster code in trace/ is compared with.
// Same declarations as trace/TraceDecode.h and trace/TraceFile.h, in a
// namespace of its own.
#include "trace/TraceDecode.h"
#include "trace/TraceFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CMainFrameData;

namespace traceref
{
SViewFilter GetViewFilter(const CMainFrameData& data);
SWordDecode DecodeTraceWord(const SRawTraceWord& word, const SViewFilter& vf);
ERequestKind DecodeRequestBits(const SRawTraceWord& word);
uint32_t TelegramTime(const SRawTraceWord* pWords, uint32_t nCount, uint32_t i, EAnalysisKind kind);
uint32_t TelegramTime(const CMainFrameData& data, uint32_t i, EAnalysisKind kind);
int32_t ToWholeMicros(double dMicros);
const char* GetRequestText(unsigned k);
const char* GetAnalysisText(unsigned k);
void RebuildTraceRows(CMainFrameData& data, STraceRebuildState& state, int64_t nGotoPosition);

std::size_t SplitTextFields(std::string_view line, std::string_view* aField, std::size_t nMax);
bool ParseHexField(std::string_view field, std::uint32_t& v);

class CTextLineReader
{
  public:
    static constexpr std::size_t MAX_LINE = 260;

    explicit CTextLineReader(std::string_view text, std::size_t nMaxLine = MAX_LINE)
        : m_text(text), m_nMaxLine(nMaxLine)
    {
    }
    bool Next(std::string_view& line);

  private:
    std::string_view m_text;
    std::size_t m_nMaxLine;
    std::size_t m_nPos = 0;
};

std::string FormatTraceFile(const CMainFrameData& data);
bool ParseTraceFile(std::string_view text, int nVersion, const CMainFrameData& data, STraceFileContents& out,
                    std::string& strError);
} // namespace traceref
