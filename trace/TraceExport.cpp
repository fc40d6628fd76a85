#include "trace/TraceExport.h"

#include "base/AtomicFile.h"
#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "safety/SafetyMonitor.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"
#include "trace/TraceWord.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace
{
constexpr unsigned IDS_CANT_OPEN_FILE = 40025;

constexpr const char* kHeadLine =
    "Pos\tTime\tSlave\tMasterRequest\tCB\tI4\tI3 I2 I1 I0\tM_Pause\tD3 D2 D1 D0\tAnalyse\t"
    "OK-CB-A4-A3-A2-A1-A0-I4-I3-I2-I1-I0-D3-D2-D1-D0(hex)\r\n";

void AppendInt(std::string& s, long long n)
{
    char sz[24];
    auto [p, ec] = std::to_chars(sz, sz + sizeof sz, n);
    (void)ec;
    s.append(sz, p);
}

void AppendQuotedInt(std::string& s, long long n)
{
    s += '"';
    AppendInt(s, n);
    s += '"';
}

// Four bits, most significant first, two blanks between.
void AppendBits(std::string& s, unsigned nNibble)
{
    s += '"';
    for (int b = 3; b >= 0; --b)
    {
        s += ((nNibble >> b) & 1) ? '1' : '0';
        if (b)
            s += "  ";
    }
    s += '"';
}

void AppendRow(std::string& s, const STraceRow& row)
{
    const SRawTraceWord& w = row.frame;
    AppendQuotedInt(s, static_cast<int32_t>(static_cast<uint32_t>(row.nPosition)));
    s += '\t';
    AppendQuotedInt(s, static_cast<int32_t>(row.nTimeUs));
    s += '\t';
    s += '"';
    AppendInt(s, w.nAddress());
    s += row.nSlaveType == SLAVE_A ? " A" : row.nSlaveType == SLAVE_B ? " B" : "  ";
    s += "\"\t\"";
    if (row.pszRequest)
        s += row.pszRequest;
    s += "\"\t";
    if (!row.bNoRequest)
    {
        AppendQuotedInt(s, w.bCB());
        s += '\t';
        AppendQuotedInt(s, w.bI4());
        s += '\t';
        AppendBits(s, w.nInfo());
    }
    else
        s += "-\t-\t-   -   -   -";
    s += '\t';
    if (!row.bNoResponse)
    {
        AppendQuotedInt(s, static_cast<long long>(w.nMasterPause() * TRACE_TICK_US));
        s += '\t';
        AppendBits(s, w.nResponse());
    }
    else
        s += "-\t-   -   -   -";
    s += "\t\"";
    if (row.pszAnalysis)
        s += row.pszAnalysis;
    s += "\"\t\"";
    char szHex[8];
    auto [p, ec] = std::to_chars(szHex, szHex + sizeof szHex, TraceExportWord(w), 16);
    (void)ec;
    s.append(std::size_t(4 - std::min<std::ptrdiff_t>(4, p - szHex)), '0');
    s.append(szHex, p);
    s += "\"\r\n";
}
} // namespace

uint16_t TraceExportWord(const SRawTraceWord& w)
{
    // Byte 0's CB, address and I4 above byte 1's information and response bits.
    return static_cast<uint16_t>((w.abByte[0] & 0x7F) << 8 | w.abByte[1] | (w.bComplete() ? 0 : 0x8000));
}

std::string FormatTraceExport(const CMainFrameData& data)
{
    const uint32_t nRows = std::min<uint32_t>(data.m_nTraceRowCount, data.m_aTraceRows.size());
    std::string s;
    s.reserve(200 + std::size_t(nRows) * 120);
    s += "Recorded frames before trigger\t";
    AppendInt(s, static_cast<int32_t>(data.m_nFramesBeforeTrigger));
    s += "\r\n";
    s += kHeadLine;
    for (uint32_t r = 0; r < nRows; ++r)
    {
        const STraceRow& row = data.m_aTraceRows[r];
        if (row.nPosition != TRACE_PLACEHOLDER_POSITION)
            AppendRow(s, row);
    }
    if (data.m_pSafetyMonitor)
        data.m_pSafetyMonitor->WriteTable(s);
    return s;
}

bool CMainFrameData::ExportTrace(std::string strPath)
{
    TraceHost().WaitCursor(true);
    bool bCreateFailed = false;
    int nError = 0;
    const bool bWritten = WriteFileAtomically(strPath, FormatTraceExport(*this), nError, &bCreateFailed);
    TraceHost().WaitCursor(false);
    if (bWritten)
        return true;
    if (bCreateFailed)
    {
        std::string strText = LoadResString(IDS_CANT_OPEN_FILE);
        if (strText.empty())
            strText = "Can't open file.";
        pf::MessageBox(strText + "\n\n" + strPath, "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
    }
    else
        pf::MessageBox("The trace export could not be written.\n\n" + strPath + "\n" + std::strerror(nError),
                       "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
    return false;
}
