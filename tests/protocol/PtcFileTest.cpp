#include "ProtocolTestSupport.h"

#include "protocol/PtcFile.h"
#include "protocol/TestProtocol.h"

#include <cstring>

namespace
{
// A text protocol assembled item by item, so each case changes only what it is about.
struct PtcText
{
    std::vector<std::string> head = {"Facility",     "2",          "Desc one",     "Desc two",   "",
                                     "  01/02/2003", "  04:05:06", "  01/02/2003", "  05:05:06", "Place",
                                     "Company",      "Name",       "Signature"};
    std::vector<std::string> cdi = std::vector<std::string>(64, "-");
    std::vector<std::string> adv = std::vector<std::string>(64, "No Slave");
    std::vector<std::string> levels = std::vector<std::string>(64, "0");
    std::vector<std::string> middle = {"6",    "6",       "3e2",  "7ca", "Name", "Version",
                                       "Date", "Feature", "free", "6",   "6"};
    std::vector<std::string> errors = std::vector<std::string>(64, "0");

    std::string Build() const
    {
        std::string s;
        for (const auto* part : {&head, &cdi, &adv})
            for (const auto& line : *part)
                s += line + "\n";
        for (const auto& level : levels)
            s += level + "\t";
        s += "\n";
        for (const auto& line : middle)
            s += line + "\n";
        for (const auto& line : errors)
            s += line + "\n";
        return s;
    }
};

std::vector<uint8_t> Bytes(const SStatisticRecord& r)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof(r));
}
} // namespace

TEST_F(ProtocolTest, TextProtocolFixtureReadsEveryItem)
{
    // An old file as written on the analyser's PC: CR LF line ends, code page 1252.
    CTestProtocol& p = Protocol();
    p.m_astrSlaveDescription[2] = "Kept across the load";
    ASSERT_TRUE(p.LoadTextProtocol(KORVANE_TEST_DATA "/protocol/full.ptc"));
    const SStatisticRecord& r = p.m_Record;

    EXPECT_STREQ(r.Facility, "Bottling line 3");
    EXPECT_STREQ(r.Description, "Conveyor section\r\n.\r\nFiller and capper");
    EXPECT_STREQ(r.Place, "Hall B");
    EXPECT_STREQ(r.Company, "Müller Anlagenbau");
    EXPECT_STREQ(r.Name, "J. Doe");
    EXPECT_STREQ(r.Signature, "") << "a lone dot is an empty field";
    EXPECT_STREQ(r.Cdi[1], "3F0F");
    EXPECT_STREQ(r.Cdi[33], "7F0E");
    EXPECT_STREQ(r.Cdi[0], "-");
    EXPECT_STREQ(r.Adv[2], "118");
    EXPECT_STREQ(r.Adv[63], "No Slave");
    EXPECT_EQ(r.DifFlagExt[2], 1u);
    EXPECT_EQ(r.DifFlagExt[33], 2u);
    EXPECT_EQ(r.Dataexchange, 0x200000006u);
    EXPECT_EQ(r.Datapresent, 0x200000006u);
    EXPECT_EQ(r.StartSeconds, 1700000224);
    EXPECT_EQ(r.StopSeconds, 1700003936);
    EXPECT_EQ(r.MeasuringTime, 3712);
    EXPECT_STREQ(r.HardwareName, "Analyser X1");
    EXPECT_STREQ(r.HardwareVersion, "V2.1 17");
    EXPECT_STREQ(r.HardwareDate, "2019/04/01");
    EXPECT_STREQ(r.HardwareFeature, "FEATURE8");
    EXPECT_STREQ(r.UasiCiclTime, "free text");
    EXPECT_EQ(r.DataexchangeOnce, 0x200000006u);
    EXPECT_EQ(r.DatapresentOnce, 0x20000000eu);
    EXPECT_EQ(r.Error[2], 0x1fu);
    EXPECT_EQ(r.Error[33], 0xffffffffu) << "32-bit counts";
    EXPECT_EQ(r.Error[1], 0u);
    EXPECT_EQ(r.UasiOK, 0);
    EXPECT_EQ(r.CycleTime, 0.0f);

    // The dates are rebuilt from the seconds; no voltage or cycle-time verdict.
    EXPECT_STREQ(r.StartTime, "  22:17:04");
    EXPECT_EQ(p.m_strMeasuringTime, "  0001:01:52");
    EXPECT_EQ(p.m_strVoltageLine, " ");
    EXPECT_EQ(p.m_strCycleTimeLine, " ");
    EXPECT_EQ(p.m_strSlaveCountLine, "4 slaves existing");
    EXPECT_EQ(p.m_astrSlaveStatus[3], "    gray    ");
    EXPECT_EQ(p.m_astrSlaveStatus[33], "     Error    ");
    EXPECT_NE(p.m_strSnokLine.find("0.0 V"), std::string::npos);
    EXPECT_EQ(p.m_astrSlaveDescription[2], "Kept across the load");
    EXPECT_EQ(m_nProtocolWindows, 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ProtocolTest, TextProtocolLineAndNumberRules)
{
    struct Case
    {
        const char* pszWhat;
        void (*edit)(PtcText&);
        void (*check)(const SStatisticRecord&);
    } cases[] = {
        {"count is hexadecimal",
         [](PtcText& t)
         {
             t.head.erase(t.head.begin() + 1, t.head.begin() + 5);
             std::vector<std::string> lines = {"a"};
             for (int i = 0; i < 10; ++i)
                 lines.push_back("L" + std::to_string(i));
             t.head.insert(t.head.begin() + 1, lines.begin(), lines.end());
         },
         [](const SStatisticRecord& r)
         {
             EXPECT_STREQ(r.Description, "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9");
             EXPECT_STREQ(r.StartDate, "  01/02/2003");
         }},
        {"count 0 swallows empty lines and leading blanks",
         [](PtcText& t)
         {
             t.head[1] = "0";
             t.head[2] = "";
             t.head[3] = "";
             t.head[4] = "";
             t.head[5] = "   01/02/2003";
         },
         [](const SStatisticRecord& r)
         {
             EXPECT_STREQ(r.Description, "");
             EXPECT_STREQ(r.StartDate, "01/02/2003");
             EXPECT_STREQ(r.StartTime, "  04:05:06");
         }},
        {"an empty line after a number is swallowed",
         [](PtcText& t) { t.middle.insert(t.middle.begin() + 4, ""); },
         [](const SStatisticRecord& r)
         {
             EXPECT_STREQ(r.HardwareName, "Name");
             EXPECT_STREQ(r.HardwareVersion, "Version");
         }},
        {"only a lone dot is empty",
         [](PtcText& t)
         {
             t.head[9] = ".";
             t.head[10] = ". ";
             t.head[11] = "..";
             t.cdi[4] = ".";
         },
         [](const SStatisticRecord& r)
         {
             EXPECT_STREQ(r.Place, "");
             EXPECT_STREQ(r.Company, ". ");
             EXPECT_STREQ(r.Name, "..");
             EXPECT_STREQ(r.Cdi[4], ".") << "the per-slave texts keep their dot";
         }},
        {"a start after the stop gives a negative measuring time",
         [](PtcText& t)
         {
             t.middle[2] = "7ca";
             t.middle[3] = "3e2";
         },
         [](const SStatisticRecord& r) { EXPECT_EQ(r.MeasuringTime, -1000); }},
        {"a line of 300 characters",
         [](PtcText& t)
         {
             t.head[9] = std::string(260, 'p') + "X" + std::string(39, 'c');
             t.head.pop_back(); // one line less, so the items after it stay in step
         },
         [](const SStatisticRecord& r)
         {
             EXPECT_EQ(std::string(r.Place), std::string(260, 'p'));
             EXPECT_EQ(std::string(r.Company), std::string(39, 'c')) << "the rest is the next item";
             EXPECT_STREQ(r.Name, "Company");
             EXPECT_STREQ(r.Signature, "Name");
         }},
        {"a line of 260 characters is whole", [](PtcText& t) { t.head[9] = std::string(260, 'p'); },
         [](const SStatisticRecord& r)
         {
             EXPECT_EQ(std::string(r.Place), std::string(260, 'p'));
             EXPECT_STREQ(r.Company, "Company");
         }},
        {"under English one byte a character, and characters cut whole",
         [](PtcText& t)
         {
             t.head[9] = "";
             for (int i = 0; i < 260; ++i)
                 t.head[9] += "日";
             t.head[10] = "";
             for (int i = 0; i < 100; ++i)
                 t.head[10] += "ä";
             t.cdi[1] = std::string(98, 'c') + "日x";
         },
         [](const SStatisticRecord& r)
         {
             EXPECT_EQ(std::strlen(r.Place), 260u * 3);
             EXPECT_EQ(std::strlen(r.Company), 100u * 2) << "a full line of accents is whole";
             EXPECT_EQ(std::string(r.Cdi[1]), std::string(98, 'c') + "日") << "99 characters of 99";
         }},
        {"a huge description is cut to its field",
         [](PtcText& t)
         {
             t.head[1] = "14";
             t.head.erase(t.head.begin() + 2, t.head.begin() + 5);
             t.head.insert(t.head.begin() + 2, 20, std::string(200, 'd'));
         },
         [](const SStatisticRecord& r)
         {
             EXPECT_EQ(std::strlen(r.Description), 3071u);
             EXPECT_STREQ(r.StartDate, "  01/02/2003");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        PtcText text;
        c.edit(text);
        SStatisticRecord r{};
        ASSERT_EQ(ParseTextProtocol(text.Build(), r), EPtcResult::Ok);
        c.check(r);
    }
}

TEST_F(ProtocolTest, DamagedTextProtocolLeavesTheProtocolAsItWas)
{
    CTestProtocol& p = Protocol();
    SStatisticRecord before{};
    SetRecordText(before.Facility, "Earlier protocol");
    before.DatapresentOnce = 2;
    before.Dataexchange = 2;
    before.InheritedError1x[1] = 3;
    p.SetRecord(before);
    const auto bytesBefore = Bytes(p.m_Record);
    const std::string strConsecutive = p.m_astrConsecutive[0][1];

    struct Case
    {
        const char* pszWhat;
        std::string text;
        int nLine; // where the message says the damage is
    } cases[] = {
        {"a level that is not hexadecimal",
         []
         {
             PtcText t;
             t.levels[7] = "zz";
             return t.Build();
         }(),
         142},
        {"a huge description count", "Facility\nffffffff\nonly\nthree\nlines\n", 6},
        {"a count past 32 bits", "Facility\n123456789abcdef01\nx\n", 4},
        {"ends early inside the text lines", "Facility\n1\nDesc\n\n  01/02/2003\n", 6},
        {"an empty file", "", 1},
        {"the error counts cut short",
         []
         {
             PtcText t;
             t.errors.resize(40);
             return t.Build();
         }(),
         194},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        pf::MessageBoxScript::Begin();
        const std::string strPath = PathOf("damaged.ptc");
        WriteFile(strPath, c.text);
        EXPECT_FALSE(p.LoadTextProtocol(strPath));
        EXPECT_EQ(Bytes(p.m_Record), bytesBefore);
        EXPECT_EQ(p.m_astrConsecutive[0][1], strConsecutive);
        EXPECT_EQ(p.m_strSlaveCountLine, "1 slave existing");
        EXPECT_EQ(Messages(), FileMessage(strPath, "the file is damaged at line " + std::to_string(c.nLine)));
        EXPECT_EQ(m_nProtocolWindows, 0);
    }

    pf::MessageBoxScript::Begin();
    EXPECT_FALSE(p.LoadTextProtocol(PathOf("missing.ptc")));
    EXPECT_EQ(Messages(), FileMessage(PathOf("missing.ptc"), "no such file or directory"));
    EXPECT_EQ(Bytes(p.m_Record), bytesBefore);
}

TEST_F(ProtocolTest, TextProtocolInTheLanguagesCodePage)
{
    // Shift-JIS bytes of the facility name "ライン" (line) and "工場" (factory).
    PtcText t;
    t.head[0] = "\x83\x89\x83\x43\x83\x93";
    t.head[9] = "\x8d\x48\x8f\xea";
    const std::string strPath = PathOf("japanese.ptc");
    WriteFile(strPath, t.Build());

    auto table = ParseStringTable(ReadFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
    table[132] = "jp";
    SetStringTable(table);
    SStatisticRecord r{};
    ASSERT_EQ(ReadTextProtocolFile(strPath, r), EPtcResult::Ok);
    EXPECT_STREQ(r.Facility, "ライン");
    EXPECT_STREQ(r.Place, "工場");

    // A file that is valid UTF-8 is taken as it is, in any language.
    t.head[0] = "Größe ライン";
    t.head[9] = "Place";
    WriteFile(strPath, t.Build());
    ASSERT_EQ(ReadTextProtocolFile(strPath, r), EPtcResult::Ok);
    EXPECT_STREQ(r.Facility, "Größe ライン");
}
