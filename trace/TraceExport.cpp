#include "trace/TraceExport.h"

#include "base/AtomicFile.h"
#include "base/FileMessage.h"
#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "safety/SafetyMonitor.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"
#include "trace/TraceWord.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace
{

constexpr const char* kHeadLine =
    "Pos\tTime\tSlave\tMasterRequest\tCB\tI4\tI3 I2 I1 I0\tM_Pause\tD3 D2 D1 D0\tAnalyse\t"
    "OK-CB-A4-A3-A2-A1-A0-I4-I3-I2-I1-I0-D3-D2-D1-D0(hex)\r\n";

// Writes into a buffer that the caller has made large enough; the export
// of a full trace writes tens of megabytes, so no cell goes through a
// growing string of its own.
class CWriter
{
  public:
    explicit CWriter(char* p) : m_p(p) {}
    char* End() const { return m_p; }

    void Char(char c) { *m_p++ = c; }
    void Text(const char* p, std::size_t n)
    {
        std::memcpy(m_p, p, n);
        m_p += n;
    }
    template <std::size_t N> void Text(const char (&sz)[N]) { Text(sz, N - 1); }
    void Int(long long n) { m_p = std::to_chars(m_p, m_p + 24, n).ptr; }
    void QuotedInt(long long n)
    {
        Char('"');
        Int(n);
        Char('"');
    }
    // Four bits, most significant first, two blanks between.
    void Bits(unsigned nNibble)
    {
        Char('"');
        for (int b = 3; b >= 0; --b)
        {
            Char(((nNibble >> b) & 1) ? '1' : '0');
            if (b)
                Text("  ");
        }
        Char('"');
    }
    void Hex4(unsigned n)
    {
        static const char kHex[] = "0123456789abcdef";
        for (int shift = 12; shift >= 0; shift -= 4)
            Char(kHex[(n >> shift) & 15]);
    }

  private:
    char* m_p;
};

// The most a row line takes besides its request and analysis texts.
constexpr std::size_t MAX_FIXED_ROW = 100;

void WriteRow(CWriter& out, const STraceRow& row, std::size_t nRequest, std::size_t nAnalysis)
{
    const SRawTraceWord& w = row.frame;
    out.QuotedInt(static_cast<int32_t>(static_cast<uint32_t>(row.nPosition)));
    out.Char('\t');
    out.QuotedInt(static_cast<int32_t>(row.nTimeUs));
    out.Text("\t\"");
    out.Int(w.nAddress());
    if (row.nSlaveType == SLAVE_A)
        out.Text(" A");
    else if (row.nSlaveType == SLAVE_B)
        out.Text(" B");
    else
        out.Text("  ");
    out.Text("\"\t\"");
    out.Text(row.pszRequest, nRequest);
    out.Text("\"\t");
    if (!row.bNoRequest)
    {
        out.QuotedInt(w.bCB());
        out.Char('\t');
        out.QuotedInt(w.bI4());
        out.Char('\t');
        out.Bits(w.nInfo());
    }
    else
        out.Text("-\t-\t-   -   -   -");
    out.Char('\t');
    if (!row.bNoResponse)
    {
        out.QuotedInt(static_cast<long long>(w.nMasterPause() * TRACE_TICK_US));
        out.Char('\t');
        out.Bits(w.nResponse());
    }
    else
        out.Text("-\t-   -   -   -");
    out.Text("\t\"");
    out.Text(row.pszAnalysis, nAnalysis);
    out.Text("\"\t\"");
    out.Hex4(TraceExportWord(w));
    out.Text("\"\r\n");
}
} // namespace

uint16_t TraceExportWord(const SRawTraceWord& w)
{
    // Byte 0's CB, address and I4 above byte 1's information and response bits.
    return static_cast<uint16_t>((w.abByte[0] & 0x7F) << 8 | w.abByte[1] | (w.bComplete() ? 0 : 0x8000));
}

void ProduceTraceExport(const CMainFrameData& data, const FileWriteFn& fnWrite)
{
    const uint32_t nRows = std::min<uint32_t>(data.m_nTraceRowCount, data.m_aTraceRows.size());
    const std::string strHead = "Recorded frames before trigger\t" +
                                std::to_string(static_cast<int32_t>(data.m_nFramesBeforeTrigger)) + "\r\n" +
                                kHeadLine;
    if (!fnWrite(strHead.data(), strHead.size()))
        return;

    // The rows go out through a buffer of their own, a piece at a time.
    std::vector<char> buffer(std::size_t(1) << 18);
    std::size_t nUsed = 0;
    for (uint32_t r = 0; r < nRows; ++r)
    {
        const STraceRow& row = data.m_aTraceRows[r];
        if (row.nPosition == TRACE_PLACEHOLDER_POSITION)
            continue;
        const std::size_t nRequest = row.pszRequest ? std::strlen(row.pszRequest) : 0;
        const std::size_t nAnalysis = row.pszAnalysis ? std::strlen(row.pszAnalysis) : 0;
        const std::size_t nNeeded = MAX_FIXED_ROW + nRequest + nAnalysis;
        if (buffer.size() - nUsed < nNeeded)
        {
            if (!fnWrite(buffer.data(), nUsed))
                return;
            nUsed = 0;
            if (buffer.size() < nNeeded)
                buffer.resize(nNeeded);
        }
        CWriter out(buffer.data() + nUsed);
        WriteRow(out, row, nRequest, nAnalysis);
        nUsed = static_cast<std::size_t>(out.End() - buffer.data());
    }
    if (!fnWrite(buffer.data(), nUsed))
        return;

    if (data.m_pSafetyMonitor)
    {
        std::string strTable;
        data.m_pSafetyMonitor->WriteTable(strTable);
        fnWrite(strTable.data(), strTable.size());
    }
}

std::string FormatTraceExport(const CMainFrameData& data)
{
    std::string s;
    ProduceTraceExport(data,
                       [&s](const char* p, std::size_t n)
                       {
                           s.append(p, n);
                           return true;
                       });
    return s;
}

bool CMainFrameData::ExportTrace(std::string strPath)
{
    TraceHost().WaitCursor(true);
    bool bCreateFailed = false;
    int nError = 0;
    const bool bWritten = WriteFileAtomically(
        strPath, [this](const FileWriteFn& fnWrite) { ProduceTraceExport(*this, fnWrite); }, nError,
        &bCreateFailed);
    TraceHost().WaitCursor(false);
    if (bWritten)
        return true;
    pf::MessageBox(bCreateFailed ? CantOpenFileText(strPath, nError)
                                 : FileMessageText("The trace export could not be written.", strPath,
                                                   FileErrorReason(nError)),
                   "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
    return false;
}
