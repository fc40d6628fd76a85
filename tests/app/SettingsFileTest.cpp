#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "base/StringTable.h"
#include "protocol/LegacyText.h"
#include "store/MainFrameData.h"
#include "trace/ConditionCodec.h"
#include "trace/ConditionLine.h"
#include "trace/TraceCondition.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

class SettingsFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/korvane-settings-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
        SetProgramFolderForTests(m_dir.string());
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        pf::MessageBoxScript::Begin();
    }

    void TearDown() override
    {
        pf::MessageBoxScript::End();
        unsetenv("XDG_CONFIG_HOME");
        SetProgramFolderForTests("");
        SetStringTable({});
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    fs::path Ini() const { return m_dir / "tolvek.ini"; }

    void WriteIni(const std::string& strText) const { std::ofstream(Ini(), std::ios::binary) << strText; }

    std::string ReadIni() const
    {
        std::ifstream in(Ini(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static std::unique_ptr<CMainFrameData> Loaded()
    {
        auto d = std::make_unique<CMainFrameData>();
        d->LoadSettings();
        return d;
    }

    fs::path m_dir;
};

// A line 5 and twelve condition lines as the program writes them.
std::string ConditionLines(const CMainFrameData& d, int nLines = 12)
{
    std::string s;
    uint32_t nCountdown = 12;
    for (int i = 0; i < nLines; ++i)
        s += FormatConditionLine(d, i % 4, i / 4, --nCountdown) + "\r\n";
    return s;
}

// Every image equals what a fresh rebuild of the same applied conditions gives.
void ExpectImagesAgree(const CMainFrameData& d)
{
    auto fresh = std::make_unique<CMainFrameData>();
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
            SetCondition(*fresh, k, l, GetCondition(d, k, l));
    fresh->m_nFramesBeforeTrigger = d.m_nFramesBeforeTrigger;
    fresh->RebuildConditionImages();
    auto same = [](const uint8_t* a, const uint8_t* b, size_t n) { return std::memcmp(a, b, n) == 0; };
    EXPECT_TRUE(same(d.m_abTrigTableA, fresh->m_abTrigTableA, sizeof d.m_abTrigTableA));
    EXPECT_TRUE(same(d.m_abTrigTableB, fresh->m_abTrigTableB, sizeof d.m_abTrigTableB));
    EXPECT_TRUE(same(d.m_abOutTableA, fresh->m_abOutTableA, sizeof d.m_abOutTableA));
    EXPECT_TRUE(same(d.m_abOutTableB, fresh->m_abOutTableB, sizeof d.m_abOutTableB));
    EXPECT_TRUE(same(d.m_abFilterTableA, fresh->m_abFilterTableA, sizeof d.m_abFilterTableA));
    EXPECT_TRUE(same(d.m_abFilterTableB, fresh->m_abFilterTableB, sizeof d.m_abFilterTableB));
    EXPECT_TRUE(same(d.m_abSettingsBlock, fresh->m_abSettingsBlock, sizeof d.m_abSettingsBlock));
    EXPECT_TRUE(same(d.m_abOldTriggerImage, fresh->m_abOldTriggerImage, sizeof d.m_abOldTriggerImage));
    EXPECT_TRUE(same(d.m_abOldRecFilterImage, fresh->m_abOldRecFilterImage, sizeof d.m_abOldRecFilterImage));
}

void ExpectPendingFollowsApplied(const CMainFrameData& d)
{
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            STraceCondition want = GetCondition(d, k, l);
            want.bEnabled = d.m_anCondEnabledEdit[k][l]; // the editor copies the enables
            EXPECT_EQ(GetCondition(d, k, l, true), want) << k << l;
        }
}

} // namespace

TEST_F(SettingsFileTest, IniPathIsBesideTheProgram)
{
    EXPECT_EQ(CMainFrameData::GetIniPath(), (m_dir / "tolvek.ini").string());
}

TEST_F(SettingsFileTest, MissingFileGivesTheDefaults)
{
    auto d = Loaded();
    STraceCondition want;
    want.bEnabled = 0;
    want.anSlaveMask[1] = 0xFFFFFFFF;
    want.anSlaveMask[2] = 0xFFFFFFFE;
    want.nReqTypes = 0xFFF;
    want.anRespValues[0] = 0xFF;
    want.anRespValues[1] = 0xFF;
    want.anRespValues[2] = 0x01;
    want.anReqValues[0] = 0xFF;
    want.bError = want.bExtInput = want.bExtLowActive = 0x10101;
    want.nCount = 1;
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            EXPECT_EQ(GetCondition(*d, k, l), want) << k << l;
            EXPECT_EQ(GetSelectAll(*d, k, l), SCondSelectAll{});
        }
    EXPECT_EQ(d->GetComPort(), 1u);
    EXPECT_EQ(d->GetComPortIndex(), 0u);
    EXPECT_EQ(d->m_nHoldTimeIndex, 26u);
    EXPECT_EQ(d->m_nHoldTime, 2u);
    EXPECT_EQ(d->m_bStatisticsHold, 0);
    EXPECT_EQ(d->m_nFramesBeforeTrigger, 1000u);
    EXPECT_EQ(d->m_strMaxFrames, "256000");
    EXPECT_EQ(d->m_bProcessImageOutput, 1);
    EXPECT_EQ(d->m_anCondEnabledEdit[0][0], 1u) << "pending enables are the editor's to copy";
    ExpectPendingFollowsApplied(*d);
    ExpectImagesAgree(*d);
    EXPECT_EQ(d->m_abSettingsBlock[3 + condcodec::SB_LEVEL_ENABLES], 0);
    EXPECT_NE(d->m_abTrigTableA[3 + 0x28], 0) << "all A and B slaves exchange data";
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

TEST_F(SettingsFileTest, EverySavedValueSurvivesSaveAndLoad)
{
    auto d = std::make_unique<CMainFrameData>();
    d->m_strFileFolder = "/home/user/Traces/anlage 3.trc";
    d->m_strFolder2 = "";
    d->m_strFolder3 = "/data/Prüfung/テスト";
    d->m_strFolder4 = ".hidden";
    d->SetComPort(7);
    d->SetComPortIndex(6);
    d->m_nHoldTime = 0xFFFFFFFF;
    d->m_nHoldTimeIndex = 0x1F;
    d->m_bStatisticsHold = 1;
    d->m_bProcessImageOutput = 0;
    d->m_nFramesBeforeTrigger = 123456;
    d->m_strMaxFrames = "100000";
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            const uint32_t n = 16 * k + l;
            STraceCondition c;
            c.bEnabled = n % 2;
            c.anSlaveMask[0] = 0xFFFFFFFF - n;
            c.anSlaveMask[1] = n << 20;
            c.anSlaveMask[2] = 0xFFFFFFFE;
            c.nReqTypes = static_cast<uint16_t>(k == 3 && l == 0 ? 0x1ABC : 0x0ABC + n);
            c.anReqValues[0] = static_cast<uint8_t>(n + 1);
            c.anReqValues[1] = 0xFF;
            c.anReqValues[2] = 1;
            c.anRespValues[0] = static_cast<uint8_t>(n + 2);
            c.anRespValues[2] = 1;
            c.bError = 0x10101;
            c.bExtInput = n % 3 == 0 ? 0x201 : 0;
            c.bExtLowActive = 0x300;
            c.nCount = static_cast<uint8_t>(n == 0 ? 0 : 200 + n);
            SetCondition(*d, k, l, c);
            SetSelectAll(*d, k, l,
                         SCondSelectAll{uint8_t(n & 1), uint8_t(n >> 1 & 1), uint8_t(n >> 2 & 1), 1, 0, 1, 0,
                                        uint8_t(l == 2)});
        }
    d->SaveSettings();
    ASSERT_TRUE(pf::MessageBoxScript::Asked().empty());

    const std::string strFile = ReadIni();
    EXPECT_EQ(strFile.substr(0, strFile.find("\r\n", strFile.find("\r\n") + 2) + 2),
              "/home/user/Traces/anlage 3.trc\r\n.\r\n");
    EXPECT_NE(strFile.find("\r\n7\t6\tffffffff\t1f\t1\t0\t1e240\t100000\r\n"), std::string::npos);
    size_t nLines = 0;
    for (size_t i = 0; i < strFile.size(); ++i)
        if (strFile[i] == '\n')
        {
            ++nLines;
            EXPECT_TRUE(i > 0 && strFile[i - 1] == '\r') << "line " << nLines;
        }
    EXPECT_EQ(nLines, 17u);

    auto back = Loaded();
    EXPECT_EQ(back->m_strFileFolder, d->m_strFileFolder);
    EXPECT_EQ(back->m_strFolder2, "");
    EXPECT_EQ(back->m_strFolder3, d->m_strFolder3);
    EXPECT_EQ(back->m_strFolder4, d->m_strFolder4);
    EXPECT_EQ(back->GetComPort(), 7u);
    EXPECT_EQ(back->GetComPortIndex(), 6u);
    EXPECT_EQ(back->m_nHoldTime, 0xFFFFFFFFu);
    EXPECT_EQ(back->m_nHoldTimeIndex, 0x1Fu);
    EXPECT_EQ(back->m_bStatisticsHold, 1);
    EXPECT_EQ(back->m_bProcessImageOutput, 0);
    EXPECT_EQ(back->m_nFramesBeforeTrigger, 123456u);
    EXPECT_EQ(back->m_strMaxFrames, "100000");
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            STraceCondition want = GetCondition(*d, k, l);
            want.bError &= 0xFF;
            want.bExtInput &= 0xFF;
            want.bExtLowActive &= 0xFF;
            if (want.nCount == 0)
                want.nCount = 1;
            if (!(k == 3 && l == 0))
                want.nReqTypes &= 0x0FFF;
            EXPECT_EQ(GetCondition(*back, k, l), want) << k << l;
            EXPECT_EQ(GetSelectAll(*back, k, l), GetSelectAll(*d, k, l)) << k << l;
        }
    ExpectPendingFollowsApplied(*back);
    ExpectImagesAgree(*back);

    // From then on a save and a load change nothing.
    back->SaveSettings();
    const std::string strSecond = ReadIni();
    Loaded()->SaveSettings();
    EXPECT_EQ(ReadIni(), strSecond);
}

TEST_F(SettingsFileTest, ShortFileLeavesTheMissingConditionsAsConstructedButCounted)
{
    auto src = std::make_unique<CMainFrameData>();
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            src->m_anCondSlaveMask[k][l][0] = 1u << 5;
            src->m_anCondReqTypes[k][l] = 1;
            src->m_anCondReqValues[k][l][0] = 0xFF;
            src->m_anCondCount[k][l] = 4;
            src->m_anCondEnabled[k][l] = 0;
        }
    WriteIni("a\r\nb\r\nc\r\nd\r\n2\t1\t5\t4\t0\t1\r\n" + ConditionLines(*src, 3));
    auto d = Loaded();
    EXPECT_EQ(d->m_strFileFolder, "a");
    EXPECT_EQ(d->m_strFolder4, "d");
    EXPECT_EQ(d->GetComPort(), 2u);
    EXPECT_EQ(d->m_nHoldTime, 5u);
    EXPECT_EQ(d->m_bProcessImageOutput, 1);
    EXPECT_EQ(d->m_nFramesBeforeTrigger, 1000u) << "six fields keep the frame settings";
    EXPECT_EQ(d->m_strMaxFrames, "256000");
    for (int i = 0; i < 12; ++i)
    {
        const int k = i % 4, l = i / 4;
        STraceCondition want;
        if (i < 3)
            want = GetCondition(*src, k, l);
        want.nCount = i < 3 ? 4 : 1;
        EXPECT_EQ(GetCondition(*d, k, l), want) << k << l;
    }
    ExpectPendingFollowsApplied(*d);
    ExpectImagesAgree(*d);
    EXPECT_EQ(d->m_abTrigTableB[3 + condcodec::TB_LEVEL_COUNT + 2], 1) << "level 2 counts once";
}

TEST_F(SettingsFileTest, DamagedLinesAreSkippedAndReadingGoesOn)
{
    auto src = std::make_unique<CMainFrameData>();
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            src->m_anCondSlaveMask[k][l][1] = 0x100u << (4 * l + k);
            src->m_anCondCount[k][l] = 9;
        }
    std::string strLines = ConditionLines(*src);
    // Line 7 (the trigger output's level 1) loses the l of its first mask.
    const size_t nLine7 = strLines.find("\r\n") + 2;
    strLines.erase(strLines.find('l', nLine7), 1);
    // Line 8 gets a field too many, line 9 is cut short, and a blank line
    // between conditions is white space only.
    const size_t nLine8 = strLines.find("\r\n", nLine7) + 2;
    strLines.insert(strLines.find("\r\n", nLine8), "\t0");
    const size_t nLine9 = strLines.find("\r\n", nLine8) + 2;
    strLines.erase(nLine9 + 10, strLines.find("\r\n", nLine9) - nLine9 - 10);
    strLines.insert(nLine9, "\r\n  \t\r\n");
    // Line 5 of the right form but with a field that is not a number.
    WriteIni(".\r\n.\r\n.\r\n.\r\n3\tx\t5\t4\t0\t1\t10\t5000\r\n" + strLines);
    auto d = Loaded();
    EXPECT_EQ(d->GetComPort(), 0u) << "nothing of a damaged line 5 is taken";
    EXPECT_EQ(d->m_strMaxFrames, "256000");
    for (int i = 0; i < 12; ++i)
    {
        const int k = i % 4, l = i / 4;
        const bool bDamaged = i >= 1 && i <= 3;
        EXPECT_EQ(d->m_anCondSlaveMask[k][l][1], bDamaged ? 0u : src->m_anCondSlaveMask[k][l][1]) << k << l;
        EXPECT_EQ(d->m_anCondCount[k][l], bDamaged ? 1 : 9);
    }
    ExpectImagesAgree(*d);
}

TEST_F(SettingsFileTest, LineFiveForms)
{
    struct Case
    {
        const char* pszLine;
        bool bDefaults;
        uint32_t nPort;
        uint32_t nFrames;
        const char* pszMax;
    };
    const Case aCase[] = {
        {"3\t2\t5\t4\t1\t0\t20\t9000", false, 3, 0x20, "9000"},
        {"3\t2\t5\t4\t1\t0", false, 3, 1000, "256000"},
        {"3\t2\t5\t4\t1\t0\t20\t", false, 0, 1000, "256000"}, // empty text field: not taken
        {"3\t2\t5\t4\t1", true, 1, 1000, "256000"},
        {"3 2 5 4 1 0 20 9000", true, 1, 1000, "256000"},
        {"", true, 1, 1000, "256000"},
    };
    auto src = std::make_unique<CMainFrameData>();
    src->m_anCondCount[0][0] = 42;
    for (const Case& c : aCase)
    {
        WriteIni(std::string("/f1\r\n\r\n.\r\n.\r\n") + c.pszLine + "\r\n" + ConditionLines(*src));
        auto d = Loaded();
        EXPECT_EQ(d->GetComPort(), c.nPort) << c.pszLine;
        EXPECT_EQ(d->m_nFramesBeforeTrigger, c.nFrames) << c.pszLine;
        EXPECT_EQ(d->m_strMaxFrames, c.pszMax) << c.pszLine;
        EXPECT_EQ(d->m_anCondCount[0][0], c.bDefaults ? 1 : 42) << c.pszLine;
        EXPECT_EQ(d->m_anCondEnabled[1][1], c.bDefaults ? 0u : 1u) << c.pszLine;
        EXPECT_EQ(d->m_strFileFolder, "/f1") << "folders stay with the defaults";
    }

    // The serial layer knows COM1 to COM8: any other port gives the default
    // port and its list index, and the rest of the line is taken.
    for (const char* pszPort : {"0", "9", "ffffffff", "8"})
    {
        WriteIni(std::string(".\r\n.\r\n.\r\n.\r\n") + pszPort + "\t7\t5\t4\t1\t0\t20\t9000\r\n" +
                 ConditionLines(*src));
        auto d = Loaded();
        const bool bInRange = std::string(pszPort) == "8";
        EXPECT_EQ(d->GetComPort(), bInRange ? 8u : 1u) << pszPort;
        EXPECT_EQ(d->GetComPortIndex(), bInRange ? 7u : 0u) << pszPort;
        EXPECT_EQ(d->m_nFramesBeforeTrigger, 0x20u) << pszPort;
    }
}

TEST_F(SettingsFileTest, UnixLineEndsLongLinesAndTheCountdown)
{
    auto src = std::make_unique<CMainFrameData>();
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
            src->m_anCondCount[k][l] = static_cast<uint8_t>(10 + 4 * l + k);
    std::string strLines;
    // The countdown reaches 0 on the sixth line: the lines after it are not read.
    for (int i = 0; i < 12; ++i)
        strLines += FormatConditionLine(*src, i % 4, i / 4, i < 5 ? 5 - i : 0) + "\n";
    const std::string strLong(300, 'x');
    WriteIni(strLong + "\n.\n.\n.\n1\t0\t2\t1a\t0\t1\n" + strLines);
    auto d = Loaded();
    EXPECT_EQ(d->m_strFileFolder, std::string(260, 'x'));
    EXPECT_EQ(d->m_strFolder2, "");
    EXPECT_EQ(d->m_nHoldTimeIndex, 0x1Au);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(d->m_anCondCount[i % 4][i / 4], i < 6 ? 10 + i : 1) << i;
}

TEST_F(SettingsFileTest, FoldersInTheLanguagesCodePage)
{
    WriteIni("C:\\Daten\\M\xFCller\r\n.\r\n.\r\n.\r\n1\t0\t2\t1a\t0\t1\r\n");
    EXPECT_EQ(Loaded()->m_strFileFolder, "C:\\Daten\\Müller");

    SetStringTable({{132, "jp"}});
    WriteIni("\x83\x65\x83\x58\x83\x67\\a\r\n.\r\n.\r\n.\r\n1\t0\t2\t1a\t0\t1\r\n");
    EXPECT_EQ(Loaded()->m_strFileFolder, "テスト\\a");
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheOldFileAndSaysSo)
{
    WriteIni("old\r\n");
    // A file-size limit of one byte makes the write fail part-way, even for
    // root, for whom folder permissions are no obstacle.
    auto d = std::make_unique<CMainFrameData>();
    struct rlimit oldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    struct rlimit tiny = oldLimit;
    tiny.rlim_cur = 1;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    d->SaveSettings();
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadIni(), "old\r\n");
    const auto asked = pf::MessageBoxScript::Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("Can't open file."), std::string::npos);
    EXPECT_NE(asked[0].text.find(Ini().string()), std::string::npos);
    EXPECT_EQ(asked[0].icon, pf::MbIcon::Exclamation);
}

TEST_F(SettingsFileTest, UnwritableProgramFolderKeepsTheSettingsInTheUsersFolder)
{
    SetProgramFolderForTests((m_dir / "missing").string());
    const fs::path user = m_dir / "config" / "Korvane" / "tolvek.ini";
    EXPECT_EQ(CMainFrameData::GetIniPath(), user.string());
    auto d = std::make_unique<CMainFrameData>();
    d->m_strFolder2 = "/home/user/Traces";
    d->SaveSettings();
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty()) << "no failure at every exit";
    EXPECT_TRUE(fs::is_regular_file(user));
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    EXPECT_EQ(Loaded()->m_strFolder2, "/home/user/Traces") << "and the next start reads them there";

    // Only when that folder cannot be made either is the failure reported.
    std::ofstream(m_dir / "plain") << "x";
    setenv("XDG_CONFIG_HOME", (m_dir / "plain").c_str(), 1);
    d->SaveSettings();
    ASSERT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
    // Nothing is left behind in a folder that could be written.
    SetProgramFolderForTests(m_dir.string());
    d->SaveSettings();
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 3)
        << "tolvek.ini, plain and config";
}

TEST_F(SettingsFileTest, InstalledProgramsFileServesUntilTheUserHasOwnSettings)
{
    // The program's folder is the system's: this user may read it, not write it.
    const fs::path installed = m_dir / "installed";
    fs::create_directory(installed);
    std::ofstream(installed / "tolvek.ini", std::ios::binary)
        << "/opt/traces\r\n.\r\n.\r\n.\r\n4\t3\t2\t1a\t0\t1\r\n";
    fs::permissions(installed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(m_dir, fs::perms::all);
    SetProgramFolderForTests(installed.string());
    const bool bRoot = geteuid() == 0;
    if (bRoot && seteuid(65534) != 0)
        GTEST_SKIP() << "cannot act as an ordinary user";
    auto first = Loaded();
    first->m_strFolder3 = "/home/user/Protocols";
    first->SaveSettings();
    auto second = Loaded();
    const bool bUserFile = fs::is_regular_file(m_dir / "config" / "Korvane" / "tolvek.ini");
    if (bRoot)
    {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(first->m_strFileFolder, "/opt/traces");
    EXPECT_EQ(first->GetComPort(), 4u);
    EXPECT_TRUE(bUserFile);
    EXPECT_EQ(second->m_strFileFolder, "/opt/traces");
    EXPECT_EQ(second->m_strFolder3, "/home/user/Protocols");
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

TEST_F(SettingsFileTest, HugeFileGivesTheDefaults)
{
    WriteIni("/home/user\r\n.\r\n.\r\n.\r\n5\t4\t2\t1a\t0\t1\r\n");
    ASSERT_EQ(truncate(Ini().c_str(), off_t(200) << 20), 0); // sparse: instant
    auto d = Loaded();
    EXPECT_EQ(d->GetComPort(), 1u) << "a file this size is not ours";
    EXPECT_EQ(d->m_strFileFolder, "");
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

// One stray byte that is not UTF-8 (here in the frame limit) once made the
// whole file count as the old code page, and the folders grew garbled at
// every start.
TEST_F(SettingsFileTest, StrayByteCostsOnlyItsOwnLineAndFoldersStayAsTheyWere)
{
    WriteIni("/home/user/M\xC3\xBCller\r\nC:\\Daten\\M\xFCller\r\n.\r\n.\r\n1\t0\t2\t1a\t0\t1\t3e8\t256\xB5"
             "000\r\n");
    for (int nStart = 0; nStart < 3; ++nStart)
    {
        auto d = Loaded();
        EXPECT_EQ(d->m_strFileFolder, "/home/user/Müller") << nStart;
        EXPECT_EQ(d->m_strFolder2, "C:\\Daten\\Müller") << nStart;
        EXPECT_EQ(d->m_strMaxFrames, "256µ000") << nStart;
        d->SaveSettings();
        EXPECT_TRUE(IsValidUtf8(ReadIni())) << "only UTF-8 is written back";
    }
}

// Damaged files of every kind: whatever a load makes of one, saving it and
// loading again gives the same settings, and from the second save on the
// file stays as it is.
TEST_F(SettingsFileTest, LoadSaveLoadGivesTheSameSettingsForDamagedFiles)
{
    auto src = std::make_unique<CMainFrameData>();
    src->m_strFileFolder = "/home/user/Müller/テスト";
    src->m_strFolder2 = std::string(250, 'a') + "äöü";
    src->m_strMaxFrames = "9000";
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            src->m_anCondSlaveMask[k][l][0] = 0x12345u * (k + 1) * (l + 3);
            src->m_anCondReqTypes[k][l] = static_cast<uint16_t>(0x0A5 + k * 0x100);
            src->m_anCondCount[k][l] = static_cast<uint8_t>(3 + k + l);
        }
    src->SaveSettings();
    const std::string strGood = ReadIni();

    std::mt19937 rng(25);
    auto pick = [&](std::size_t n)
    { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    std::vector<std::string> damaged = {
        "\xEF\xBB\xBF" + strGood,                    // an editor's byte-order mark
        strGood.substr(0, strGood.size() / 2),       // cut short
        "x\r\r\ny\r\n" + strGood,                    // a line end inside a folder
        std::string(600, '\xE4') + "\r\n" + strGood, // a long line in the old code page
        "C:\\M\xFCller\r\n.\r\n.\r\n.\r\n1\t0\t2\t1a\t0\t1\t3e8\t\xFF\xFE\r\n", // old bytes only
        std::string(258, 'a') + "\xC3\xA4\xC3\xA4\r\n" + strGood, // a character across the folder limit
    };
    for (int i = 0; i < 40; ++i)
    {
        std::string s = strGood;
        for (int n = 0; n < 3; ++n)
        {
            const std::size_t at = pick(s.size());
            switch (pick(4))
            {
            case 0:
                s.insert(at, 1, static_cast<char>(0x80 + pick(0x80))); // a stray high byte
                break;
            case 1:
                if (!s.empty())
                    s.erase(at, 1);
                break;
            case 2:
                if (!s.empty())
                    s[at] = "\t\r\n lx0F\xB5"[pick(9)];
                break;
            default:
                s.insert(at, s.substr(at, pick(40))); // a repeated piece
                break;
            }
        }
        damaged.push_back(s);
    }

    auto state = [](const CMainFrameData& d)
    {
        std::ostringstream o;
        o << d.m_strFileFolder << '|' << d.m_strFolder2 << '|' << d.m_strFolder3 << '|' << d.m_strFolder4
          << '|' << d.GetComPort() << ' ' << d.GetComPortIndex() << ' ' << d.m_nHoldTime << ' '
          << d.m_nHoldTimeIndex << ' ' << int(d.m_bStatisticsHold) << ' ' << int(d.m_bProcessImageOutput)
          << ' ' << d.m_nFramesBeforeTrigger << ' ' << d.m_strMaxFrames;
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 3; ++l)
            {
                STraceCondition c = GetCondition(d, k, l);
                // Documented: a default flag keeps bits a file cannot carry until its first save.
                c.bError &= 0xFF;
                c.bExtInput &= 0xFF;
                c.bExtLowActive &= 0xFF;
                const SCondSelectAll t = GetSelectAll(d, k, l);
                o << '|' << FormatConditionLine(c, t, 0, k == 3 && l == 0);
            }
        return o.str();
    };
    for (std::size_t i = 0; i < damaged.size(); ++i)
    {
        SCOPED_TRACE(i);
        WriteIni(damaged[i]);
        auto first = Loaded();
        first->SaveSettings();
        const std::string strSaved = ReadIni();
        EXPECT_TRUE(IsValidUtf8(strSaved));
        auto second = Loaded();
        EXPECT_EQ(state(*first), state(*second));
        // The first save may still reduce default flags to what a file holds.
        second->SaveSettings();
        const std::string strResaved = ReadIni();
        second->LoadSettings();
        second->SaveSettings();
        EXPECT_EQ(ReadIni(), strResaved);
    }
}

TEST_F(SettingsFileTest, DefaultProtocolIsLoadedWhenItExists)
{
    std::vector<std::string> loaded;
    auto d = std::make_unique<CMainFrameData>();
    d->m_TestProtocol.m_bStatisticsSaved = 0;
    d->m_fnLoadProtocolFile = [&](const std::string& s) { loaded.push_back(s); };
    d->LoadSettings();
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(d->m_TestProtocol.m_bStatisticsSaved, 1u);
    std::ofstream(m_dir / "default.stx") << "<x/>";
    d->LoadSettings();
    EXPECT_EQ(loaded, std::vector<std::string>{(m_dir / "default.stx").string()});
}
