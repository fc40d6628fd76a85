#include "protocol/ProtocolExport.h"
#include "base/AtomicFile.h"
#include "base/FileMessage.h"
#include "protocol/Cp932Encoding.h"

#include "store/MainFrameData.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/TestProtocol.h"

#include <cinttypes>
#include <cstdio>

namespace
{
// Columns a character takes: its bytes in code page 932, the code page of
// the statistics files, whose two-byte characters (kanji, but also ①, Ⅱ, №)
// are the wide ones; a character the code page lacks counts one.
std::size_t TextWidth(const std::string& s)
{
    std::size_t nWidth = 0;
    for (std::size_t i = 0; i < s.size();)
    {
        const SCp932Char c = Cp932CharAt(s, i);
        nWidth += c.bInCodePage ? c.nFileBytes : 1;
        i += c.nUtf8Bytes;
    }
    return nWidth;
}

// Followed by blanks up to at least nWidth characters; longer texts stay whole.
std::string Pad(std::string s, std::size_t nWidth)
{
    const std::size_t n = TextWidth(s);
    if (n < nWidth)
        s.append(nWidth - n, ' ');
    return s;
}

std::string RowLabel(const char* pszFormat, int n)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), pszFormat, n);
    return sz;
}

std::string Decimal(uint64_t n)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%" PRIu64, n);
    return sz;
}

std::string Caption(const std::string& strLabel)
{
    return strLabel + ":";
}

// A multi-line description written in one piece: its lines joined without separator.
std::string JoinedLines(const std::string& strText)
{
    std::string strJoined;
    const int nLines = CMainFrameData::CountTextLines(strText);
    for (int j = 0; j < nLines; ++j)
        strJoined += CMainFrameData::GetTextLine(strText, j);
    return strJoined;
}

// One row of fields, tab-separated, ended by a line feed.
void Row(std::string& out, std::initializer_list<std::string> fields)
{
    bool bFirst = true;
    for (const std::string& s : fields)
    {
        if (!bFirst)
            out += '\t';
        out += s;
        bFirst = false;
    }
    out += '\n';
}
} // namespace

std::string BuildProtocolExportText(const CTestProtocol& p)
{
    const SStatisticRecord& r = p.m_Record;
    std::string out;
    out.reserve(32 * 1024);

    out += "\n" + p.m_strLabelProduct + "\n\n";
    out += p.m_strLabelTestprotocol + "\n\n";
    out += p.m_strLabelFacility + ": " + GetRecordText(r.Facility) + "\n\n";
    out += Caption(p.m_strLabelDescription) + "\n";
    const std::string strDescription = GetRecordText(r.Description);
    const std::string strIndent(TextWidth(p.m_strLabelDescription + ": ") + 1, ' ');
    const int nDescriptionLines = CMainFrameData::CountTextLines(strDescription);
    for (int j = 0; j < nDescriptionLines; ++j)
        out += strIndent + CMainFrameData::GetTextLine(strDescription, j) + "\n";
    out += " \n";

    const std::string strDate = Caption(p.m_strLabelDate);
    const std::string strTime = Caption(p.m_strLabelTime);
    out += Caption(p.m_strLabelStart) + "\t\t\t\t" + Caption(p.m_strLabelStop) + "\n";
    out += strDate + GetRecordText(r.StartDate) + "\t" + strTime + GetRecordText(r.StartTime) + "\t\t" +
           strDate + GetRecordText(r.StopDate) + "\t" + strTime + GetRecordText(r.StopTime) + "\n\n";
    out += Caption(p.m_strLabelMeasuringTime) + "\n";
    out += p.m_strDurationPattern + "\t\t" + strTime + p.m_strMeasuringTime + "\n\n";

    out += "\n" + p.m_strSlaveCountLine + "\n";
    out += p.m_strVoltageLine + "\n";
    out += p.m_strExistingSlavesLine + "\n\n\n";

    // The slave grid of the status and configuration tables: four column
    // groups, the B group of row 0 (entry 32, no slave) left blank.
    auto grid = [&](auto text)
    {
        for (int row = 0; row < 16; ++row)
        {
            const bool bFirst = row == 0;
            Row(out,
                {bFirst ? RowLabel("%i :", 0) : RowLabel("%iA:", row), text(row), RowLabel("%iA:", 16 + row),
                 text(16 + row), bFirst ? std::string("   ") : RowLabel("%iB:", row),
                 bFirst ? std::string("\t") : text(32 + row), RowLabel("%iB:", 16 + row), text(48 + row)});
        }
    };
    const std::string& strSlave = p.m_strLabelSlave;
    const std::string& strAddress = p.m_strLabelAddress;

    out += p.m_strLabelOverview + "\n\n";
    out += strSlave + "\t" + p.m_strLabelStatus + "\t\t" + strSlave + "\t" + p.m_strLabelStatus + "\t\t" +
           strSlave + "\t" + p.m_strLabelStatus + "\t\t" + strSlave + "\t" + p.m_strLabelStatus + "\n";
    out += strAddress + "\t\t\t" + strAddress + "\t\t\t" + strAddress + "\t\t\t" + strAddress + "\n";
    out += " \n";
    grid([&](int n) { return p.m_astrSlaveStatus[n]; });
    out += " \n";
    out += p.m_strLegendGreen + "\n";
    out += p.m_strLegendError + "\n";
    out += p.m_strLegendWarning + "\n";
    out += p.m_strLegendInactive + "\n";
    out += " \n\n";

    out += p.m_strLabelConfiguration + "\n\n";
    Row(out, {strSlave, p.m_strLabelCodes, strSlave, p.m_strLabelCodes, strSlave, p.m_strLabelCodes, strSlave,
              p.m_strLabelCodes});
    out += strAddress + "\t\t\t" + strAddress + "\t\t\t" + strAddress + "\t\t\t" + strAddress + "\n";
    out += " \n";
    grid([&](int n) { return Pad(GetRecordText(r.Cdi[n]), 9); });
    out += " \n\n";

    auto adv = [&](int n) { return Pad(GetRecordText(r.Adv[n]), 11); };
    auto missing = [&](int n) { return Pad(Decimal(r.Error[n]), 11); };
    out += p.m_strLabelAdvanced + "\n\n";
    out += strSlave + "\t" + p.m_strLabelMasterTel + "\t" + p.m_strLabelMissing + "\t\t" + strSlave + "\t" +
           p.m_strLabelMasterTel + "\t" + p.m_strLabelMissing + "\n";
    out += strAddress + "\t\t\t\t\t" + strAddress + "\n";
    out += " \n";
    for (int row = 0; row < 16; ++row)
        Row(out, {row == 0 ? RowLabel("%i :", 0) : RowLabel("%iA:", row), adv(row), missing(row),
                  RowLabel("%iA:", 16 + row), adv(16 + row), missing(16 + row)});
    out += " \n";
    for (int row = 0; row < 16; ++row)
        Row(out, {row == 0 ? std::string("   ") : RowLabel("%iB:", row),
                  row == 0 ? std::string("\t") : adv(32 + row), missing(32 + row), RowLabel("%iB:", 16 + row),
                  adv(48 + row), missing(48 + row)});
    out += " \n\n";

    out += p.m_strLabelConsecutive + "\n\n";
    out += strSlave + "\t" + p.m_strLabel1x + "\t\t" + p.m_strLabel2x + "\t\t" + p.m_strLabel3x + "\t\t" +
           p.m_strLabel4x + "\t\t" + p.m_strLabel5x + "\t\t" + p.m_strLabel6x + "\n";
    out += strAddress + "\n";
    out += " \n";
    for (int nGroup = 0; nGroup < 2; ++nGroup)
        for (int a = 1; a <= 31; ++a)
        {
            const int n = nGroup * 32 + a;
            Row(out, {RowLabel(nGroup ? "%iB:" : "%iA:", a), p.m_astrConsecutive[0][n],
                      p.m_astrConsecutive[1][n], p.m_astrConsecutive[2][n], p.m_astrConsecutive[3][n],
                      p.m_astrConsecutive[4][n], p.m_astrConsecutive[5][n]});
        }
    out += " \n\n";

    out += p.m_strLabelSlaveDescription + "\n\n";
    out += strSlave + "\n";
    out += strAddress + "\n";
    out += " \n";
    for (int n = 0; n < 32; ++n)
        Row(out, {RowLabel("%iA:", n), JoinedLines(p.m_astrSlaveDescription[n])});
    for (int a = 1; a <= 31; ++a)
        Row(out, {RowLabel("%iB:", a), JoinedLines(p.m_astrSlaveDescription[32 + a])});
    out += " \n\n";

    out += p.m_strLabelPlace + ": " + GetRecordText(r.Place) + "\n";
    out += p.m_strLabelCompany + ": " + GetRecordText(r.Company) + "\n";
    out += p.m_strLabelName + ": " + GetRecordText(r.Name) + "\n";
    out += p.m_strLabelSignature + ": \n\n";
    out += GetRecordText(r.HardwareName) + "\t\t\t" + p.m_strFooter1 + "\n";
    out += GetRecordText(r.HardwareVersion) + "\t\t\t\t" + p.m_strFooter2 + "\n";
    out += GetRecordText(r.HardwareDate) + "\t\t\t\t" + p.m_strFooter3 + "\n";
    out += GetRecordText(r.HardwareFeature) + "\t\t\t\t" + p.m_strFooter4 + "\n";
    out += p.m_strFooter5 + "\t\t\n\n";
    return out;
}

bool CMainFrameData::ExportTestProtocol(std::string strPath)
{
    ProtocolHost().SettleProtocolFields();
    std::string data;
    {
        CProtocolWaitCursor wait;
        // Text mode: every line feed reaches the file as CR LF.
        const std::string text = BuildProtocolExportText(m_TestProtocol);
        data.reserve(text.size() + text.size() / 8);
        for (char c : text)
        {
            if (c == '\n')
                data += '\r';
            data += c;
        }
    }

    // Written whole or not at all: a full disk or a kill keeps the old export.
    int nError = 0;
    if (!WriteFileAtomically(strPath, data, nError))
    {
        ProtocolMessage(CantOpenFileText(strPath, nError));
        return false;
    }
    return true;
}

void CMainFrameData::OnTestprotocolExport()
{
    SFileDialogRequest request;
    request.bOpen = false;
    request.strDefaultExt = ".txt";
    request.strInitialName = m_strFileFolder;
    request.strFilter = LoadResString(IDS_TESTPROTOCOL_EXPORT) + " (*.txt)|*.txt||";
    std::string strPath;
    if (!ProtocolHost().FileDialog(request, strPath))
        return;
    m_strFileFolder = strPath;
    ExportTestProtocol(m_strFileFolder);
}
