#include "ProtocolTestSupport.h"

#include "protocol/ProtocolExport.h"
#include "protocol/TestProtocol.h"

#include <csignal>
#include <sys/resource.h>

namespace
{
// A small protocol with something in every section.
void FillSmallProtocol(CTestProtocol& p)
{
    SStatisticRecord r{};
    r.DatapresentOnce = (1ull << 1) | (1ull << 2) | (1ull << 33);
    r.Dataexchange = r.DatapresentOnce;
    r.DataexchangeOnce = r.DatapresentOnce;
    r.DifFlagExt[2] = 1;
    r.Error[2] = 4;
    r.Error[32] = 9;
    r.InheritedError1x[2] = 3;
    r.InheritedError2x[2] = 1;
    SetRecordText(r.Cdi[1], "3F0F");
    SetRecordText(r.Cdi[2], "1A0F");
    SetRecordText(r.Cdi[33], "7F0E");
    SetRecordText(r.Adv[1], "120");
    SetRecordText(r.Adv[2], "118");
    SetRecordText(r.Adv[33], "60");
    r.StartSeconds = 1700000000;
    r.StopSeconds = 1700003725;
    r.MeasuringTime = 3725;
    r.UasiOK = 1;
    r.UasiMin = 29.5f;
    r.UasiMax = 30.5f;
    r.CycleTimeOK = 1;
    TestProtocolHooks().ReadIdentity = [](SDeviceIdentity& id)
    {
        id = {"Analyser X1", "V2.1 17", "2019/04/01", "FEATURE8"};
        return true;
    };
    p.SetRecord(r);
    SetRecordText(p.m_Record.Facility, "Bottling line 3");
    SetRecordText(p.m_Record.Description, "Conveyor section\r\nFiller and capper\r\n");
    SetRecordText(p.m_Record.Place, "Hall B");
    SetRecordText(p.m_Record.Company, "Müller Anlagenbau");
    SetRecordText(p.m_Record.Name, "J. Doe");
    SetRecordText(p.m_Record.Signature, "not exported");
    p.m_astrSlaveDescription[0] = "Master";
    p.m_astrSlaveDescription[2] = "Light curtain\r\nentrance";
    p.m_astrSlaveDescription[33] = "Valve terminal";
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t p = 0;
    for (std::size_t q; (q = text.find('\n', p)) != std::string::npos; p = q + 1)
        lines.push_back(text.substr(p, q - p));
    return lines;
}
} // namespace

// The whole file of a small protocol, byte for byte; the golden file was
// reviewed by eye against the printed protocol's order.
TEST_F(ProtocolTest, ExportOfASmallProtocolMatchesTheGoldenFile)
{
    FillSmallProtocol(Protocol());
    const std::string strPath = PathOf("protocol.txt");
    ASSERT_TRUE(m_pData->ExportTestProtocol(strPath));
    const std::string strWritten = ReadFile(strPath);
    const std::string strGolden = ReadFile(KORVANE_TEST_DATA "/protocol/export_small.txt");
    if (const char* pszUpdate = std::getenv("KORVANE_UPDATE_GOLDEN"); pszUpdate && *pszUpdate)
        WriteFile(KORVANE_TEST_DATA "/protocol/export_small.txt", strWritten);
    EXPECT_EQ(strWritten, strGolden);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 1u) << "the export does not touch the saved flag";
}

TEST_F(ProtocolTest, ExportOfAResetProtocolAndItsLineRules)
{
    CTestProtocol& p = Protocol();
    p.Reset();
    std::vector<std::string> lines = Lines(BuildProtocolExportText(p));
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Korvane");
    EXPECT_EQ(lines[3], "Testprotocol");
    EXPECT_EQ(lines[5], "Facility: ");
    EXPECT_EQ(lines[7], "Description of Facility:");
    EXPECT_EQ(lines[8], std::string(26, ' ')) << "an empty description is one line of the indent";
    EXPECT_EQ(lines[9], " ");

    auto find = [&](const std::string& strStart)
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(strStart, 0) == 0)
                return i;
        ADD_FAILURE() << "no line starts with " << strStart;
        return std::size_t(0);
    };
    // Row 0 of the status table: entry 32 is three blanks and a tab.
    EXPECT_EQ(lines[find("0 :\t")], "0 :\t\t16A:\t\t   \t\t\t16B:\t");
    EXPECT_EQ(lines[find("0 :\t" + std::string(9, ' '))], "0 :\t" + std::string(9, ' ') + "\t16A:\t" +
                                                              std::string(9, ' ') + "\t   \t\t\t16B:\t" +
                                                              std::string(9, ' '));
    // The advanced statistics: empty master telegrams padded, missing counts "0" and ten blanks.
    const std::string strAdv(11, ' ');
    const std::string strZero = "0" + std::string(10, ' ');
    EXPECT_EQ(lines[find("0 :\t" + strAdv)],
              "0 :\t" + strAdv + "\t" + strZero + "\t16A:\t" + strAdv + "\t" + strZero);
    EXPECT_EQ(lines[find("   \t\t\t")], "   \t\t\t" + strZero + "\t16B:\t" + strAdv + "\t" + strZero);
    EXPECT_EQ(lines[find("31B:\t\t")], "31B:\t\t\t\t\t\t") << "the last consecutive-error row";
    EXPECT_EQ(lines[find("0A:\t")], "0A:\t") << "entry 0 of the descriptions is labelled A";

    // Twelve description lines: ten are written; trailing breaks add none.
    std::string strDescription;
    for (int i = 0; i < 12; ++i)
        strDescription += "Line " + std::to_string(i) + "\r\n";
    SetRecordText(p.m_Record.Description, strDescription + "\r\n\r\n");
    lines = Lines(BuildProtocolExportText(p));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lines[8 + i], std::string(26, ' ') + "Line " + std::to_string(i));
    EXPECT_EQ(lines[18], " ");
}

// The padded columns count a character's bytes in code page 932: the wide
// two-byte symbols as two, half-width katakana and letters the code page
// lacks as one.
TEST_F(ProtocolTest, ExportColumnsAreAsWideAsTheirTextInTheCodePage)
{
    CTestProtocol& p = Protocol();
    p.Reset();
    struct Case
    {
        const char* pszText;
        std::size_t nColumns;
    } cases[] = {{"①②", 4}, {"№∥Ⅱⅰ", 8}, {"ｱｲｳ", 3}, {"ée", 2}, {"安全", 4}, {"No Slave", 8}};
    for (int i = 0; i < 6; ++i)
        SetRecordText(p.m_Record.Adv[1 + i], cases[i].pszText);
    SetRecordText(p.m_Record.Cdi[1], "Ⅲ3F");
    const std::vector<std::string> lines = Lines(BuildProtocolExportText(p));
    auto row = [&](const std::string& strStart)
    {
        for (const std::string& l : lines)
            if (l.rfind(strStart, 0) == 0)
                return l;
        return std::string();
    };
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(cases[i].pszText);
        const std::string strCell = std::string(cases[i].pszText) + std::string(11 - cases[i].nColumns, ' ');
        EXPECT_EQ(row(std::to_string(1 + i) + "A:\t" + strCell + "\t0 ").empty(), false);
    }
    EXPECT_EQ(row("1A:\tⅢ3F" + std::string(5, ' ') + "\t").empty(), false) << "configuration codes";
}

TEST_F(ProtocolTest, ExportThatCannotBeWrittenIsReportedAndKeepsTheOldFile)
{
    FillSmallProtocol(Protocol());
    // A folder that does not exist.
    const std::string strMissing = PathOf("no-such-folder/protocol.txt");
    EXPECT_FALSE(m_pData->ExportTestProtocol(strMissing));
    EXPECT_EQ(Messages(), FileMessage(strMissing, "no such file or directory"));
    EXPECT_FALSE(std::filesystem::exists(strMissing));

    // A full disk: the file may grow to 100 bytes only.
    pf::MessageBoxScript::Begin();
    const std::string strPath = PathOf("full-disk.txt");
    WriteFile(strPath, "an older export");
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool bWritten = m_pData->ExportTestProtocol(strPath);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(Messages(), FileMessage(strPath, "file too large"));
    EXPECT_EQ(ReadFile(strPath), "an older export") << "the old export stays whole";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left";
}

TEST_F(ProtocolTest, ExportCommandAsksForTheFileInTheRememberedFolder)
{
    m_pData->m_strFileFolder = PathOf("last.stx");
    SFileDialogRequest asked;
    const std::string strChosen = PathOf("chosen.txt");
    bool bOk = false;
    TestProtocolHooks().FileDialog = [&](const SFileDialogRequest& request, std::string& strPath)
    {
        asked = request;
        strPath = strChosen;
        return bOk;
    };
    m_pData->OnTestprotocolExport();
    EXPECT_FALSE(asked.bOpen);
    EXPECT_EQ(asked.strDefaultExt, ".txt");
    EXPECT_EQ(asked.strInitialName, PathOf("last.stx"));
    EXPECT_EQ(asked.strFilter, "Testprotocol export (*.txt)|*.txt||");
    EXPECT_FALSE(std::filesystem::exists(strChosen)) << "cancelled";
    EXPECT_EQ(m_pData->m_strFileFolder, PathOf("last.stx"));

    bOk = true;
    Protocol().m_bStatisticsSaved = 0;
    m_pData->OnTestprotocolExport();
    EXPECT_TRUE(std::filesystem::exists(strChosen));
    EXPECT_EQ(m_pData->m_strFileFolder, strChosen);
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 0u);
}
