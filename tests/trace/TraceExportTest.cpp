// The trace export: the rows of the last rebuild as tab-separated text, the
// safety monitor's table after them, and the file with its failures.
#include "TraceTestWords.h"

#include "base/MessageBox.h"
#include "common/FileBytes.h"
#include "base/StringTable.h"
#include "safety/SafetyMonitor.h"
#include "store/MainFrameData.h"
#include "trace/TraceDecode.h"
#include "trace/TraceExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tracetest;
namespace fs = std::filesystem;

namespace
{
const char* const kGolden = KORVANE_TEST_DATA "/trace/export_small.tab";

std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> v;
    size_t nStart = 0;
    for (size_t n; (n = s.find("\r\n", nStart)) != std::string::npos; nStart = n + 2)
        v.push_back(s.substr(nStart, n - nStart));
    EXPECT_EQ(nStart, s.size()) << "text after the last line end";
    return v;
}

class TraceExport : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt")); }

    std::unique_ptr<CMainFrameData> m_pData = std::make_unique<CMainFrameData>();
    CMainFrameData& data = *m_pData;
    STraceRebuildState m_state;
    fs::path m_dir;

    void SetUp() override
    {
        char sz[] = "/tmp/korvane_export_XXXXXX";
        ASSERT_NE(mkdtemp(sz), nullptr);
        m_dir = sz;
        pf::MessageBoxScript::Begin();
    }
    void TearDown() override
    {
        pf::MessageBoxScript::End();
        fs::remove_all(m_dir);
    }

    void Load(const std::vector<SRawTraceWord>& words, uint32_t nTrigger)
    {
        for (size_t i = 0; i < words.size(); ++i)
            data.m_aRawTrace[i] = words[i];
        data.m_nRawTraceCount = uint32_t(words.size());
        data.m_nFramesBeforeTrigger = nTrigger;
        RebuildTraceRows(data, m_state, -1);
    }

    // Every kind of row: single, A and B slaves, dashes for missing request
    // bits and responses, a "Long Pause" row, the trigger placeholder (the
    // trigger word 5, a long pause, is hidden) and an undefined event word.
    void LoadSmallTrace()
    {
        ViewFilter vf;
        vf.nSingle = ~(1u << 6); // 6 is an A/B address
        vf.nRespValues = 0x1FFFF | (1u << 16);
        vf.ApplyTo(data);
        data.m_anCondRespValues[3][0][2] = 1; // "no answer" selected
        Load({Complete(0, 5, 0, 0xA, 0x6, 100, 50), Complete(0, 6, 0, 0x9, 0xC, 20, 40),
              Complete(0, 6, 0, 0x1, 0x3, 20, 40), Event(FEV_NO_RESPONSE, 5 << 1, 0x10, 30),
              Complete(1, 7, 1, 0x1, 0xB, 10, 10), LongPause(0x200), Event(FEV_MASTER_PARITY, 0, 0x05, 12, 7),
              Event(FEV_WRONG_LENGTH, 0x03, 0, 0, 0x02), Event(0, 0x7F, 0, 0, 0)},
             5);
    }
};

TEST_F(TraceExport, Word)
{
    struct Case
    {
        SRawTraceWord w;
        uint16_t n;
    };
    const Case aCases[] = {
        {Complete(0, 5, 0, 0xA, 0x6), 0x0AA6},
        {Event(0, 0x7F, 0, 0, 0), 0xFF00}, // bit 15: an event word
        {Complete(1, 0, 0, 0, 0), 0x4000},
        {Complete(0, 31, 1, 0xF, 0xF), 0x3FFF},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(TraceExportWord(c.w), c.n) << std::hex << c.n;
}

// The file of the small trace, reviewed once and kept.
TEST_F(TraceExport, SmallTraceMatchesTheReviewedFile)
{
    LoadSmallTrace();
    const std::string s = FormatTraceExport(data);
    if (getenv("KORVANE_WRITE_GOLDEN"))
        std::ofstream(kGolden, std::ios::binary) << s;
    EXPECT_EQ(s, ReadFileBytes(kGolden));

    const std::vector<std::string> lines = Lines(s);
    // No line for the placeholder row; every row line has eleven cells.
    ASSERT_EQ(lines.size(), 2 + data.m_nTraceRowCount - 1);
    EXPECT_EQ(lines[0], "Recorded frames before trigger\t5");
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 10) << lines[i];
    EXPECT_EQ(lines[2].substr(lines[2].rfind('\t')), "\t\"0aa6\"");
    EXPECT_EQ(lines.back().substr(lines.back().rfind('\t')), "\t\"ff00\"");
}

TEST_F(TraceExport, SafetyMonitorTableFollowsTheRowsWhileTheMonitorExists)
{
    LoadSmallTrace();
    const std::string strRows = FormatTraceExport(data);
    {
        CSafetyMonitor monitor(data);
        monitor.Report().AddRow({"", "7", "", "code sequence not detected"});
        monitor.Report().AddRow({"12", "7", " ", "slave not present: monitor switches off"});
        monitor.Report().AddRow({"3", "7", "1    1    1    1", "code sequence : error"});
        monitor.Report().Sort(0, true);
        EXPECT_EQ(FormatTraceExport(data), strRows + "\r\n\r\nSafety Monitor\r\n"
                                                     "Pos.\tSlave\tD3 D2 D1 D0 (Response)\tRemark\r\n"
                                                     "\t7\t\tcode sequence not detected\r\n"
                                                     "3\t7\t1    1    1    1\tcode sequence : error\r\n"
                                                     "12\t7\t \tslave not present: monitor switches off\r\n");
    }
    EXPECT_EQ(FormatTraceExport(data), strRows);
}

TEST_F(TraceExport, EmptyTrace)
{
    Load({}, 1000);
    const std::string strHead =
        "Recorded frames before trigger\t1000\r\n"
        "Pos\tTime\tSlave\tMasterRequest\tCB\tI4\tI3 I2 I1 I0\tM_Pause\tD3 D2 D1 D0\tAnalyse\t"
        "OK-CB-A4-A3-A2-A1-A0-I4-I3-I2-I1-I0-D3-D2-D1-D0(hex)\r\n";
    EXPECT_EQ(FormatTraceExport(data), strHead);
    CSafetyMonitor monitor(data);
    EXPECT_EQ(FormatTraceExport(data),
              strHead + "\r\n\r\nSafety Monitor\r\nPos.\tSlave\tD3 D2 D1 D0 (Response)\tRemark\r\n");
}

TEST_F(TraceExport, FileIsWrittenWholeOrNotAtAll)
{
    LoadSmallTrace();
    const std::string path = (m_dir / "a.tab").string();
    std::ofstream(path) << "an older file";
    EXPECT_TRUE(data.ExportTrace(path));
    EXPECT_EQ(ReadFileBytes(path), FormatTraceExport(data));
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());

    // A file that cannot be created (its folder is a file): one message,
    // nothing written, the older file kept.
    EXPECT_FALSE(data.ExportTrace(path + "/b.tab"));
    ASSERT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
    EXPECT_EQ(pf::MessageBoxScript::Asked()[0].text.substr(0, 16), "Can't open file.");
    EXPECT_EQ(pf::MessageBoxScript::Asked()[0].icon, pf::MbIcon::Exclamation);
    EXPECT_EQ(ReadFileBytes(path), FormatTraceExport(data));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}
} // namespace
