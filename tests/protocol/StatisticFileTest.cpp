#include "protocol/StatisticFile.h"
#include "ProtocolTestUtil.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <sys/resource.h>

namespace
{
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // 日本語
const std::string kGerman = "Pr\xC3\xBC"
                            "fstand Gr\xC3\xB6\xC3\x9F"
                            "e"; // Prüfstand Größe

// Field-by-field comparison, so a failure names the field.
void ExpectSameRecord(const SStatisticRecord& a, const SStatisticRecord& b)
{
#define TEXT(f) EXPECT_EQ(GetRecordText(a.f), GetRecordText(b.f)) << #f
#define VALUE(f) EXPECT_EQ(a.f, b.f) << #f
    TEXT(Facility);
    TEXT(Description);
    TEXT(StartDate);
    TEXT(StartTime);
    TEXT(StopDate);
    TEXT(StopTime);
    TEXT(Place);
    TEXT(Company);
    TEXT(Name);
    TEXT(Signature);
    for (int i = 0; i < 64; ++i)
    {
        SCOPED_TRACE("slave entry " + std::to_string(i));
        TEXT(Cdi[i]);
        TEXT(Adv[i]);
        TEXT(slvname[i]);
        VALUE(Error[i]);
        VALUE(DifFlagExt[i]);
        VALUE(DifFlag[i]);
        VALUE(DifFlagDrv[i]);
        VALUE(OldMReq[i]);
        VALUE(IOdate[i]);
        VALUE(Config[i]);
        VALUE(InheritedError1x[i]);
        VALUE(InheritedError2x[i]);
        VALUE(InheritedError3x[i]);
        VALUE(InheritedError4x[i]);
        VALUE(InheritedError5x[i]);
        VALUE(InheritedError6x[i]);
        VALUE(MReqCount[i]);
        VALUE(AnswerCount[i]);
    }
    VALUE(Dataexchange);
    VALUE(Datapresent);
    VALUE(DataexchangeOnce);
    VALUE(DatapresentOnce);
    VALUE(DatapresentOnceDrv);
    VALUE(DataexchangeDrv);
    VALUE(DatapresentDrv);
    VALUE(StartSeconds);
    VALUE(StopSeconds);
    VALUE(MeasuringTime);
    TEXT(HardwareName);
    TEXT(HardwareVersion);
    TEXT(HardwareDate);
    TEXT(HardwareFeature);
    TEXT(UasiCiclTime);
    VALUE(CycleTime);
    VALUE(Uasi);
    VALUE(UasiMin);
    VALUE(UasiMax);
    VALUE(Snok);
    VALUE(UasiOK);
    VALUE(CycleTimeOK);
#undef TEXT
#undef VALUE
}

// A record with every field set, as a finished measurement with its protocol leaves it.
std::unique_ptr<SStatisticRecord> FullRecord()
{
    auto p = std::make_unique<SStatisticRecord>();
    SStatisticRecord& r = *p;
    ZeroRecord(r);
    SetRecordText(r.Facility, "Anlage " + kJapanese + " " + kGerman + " C:\\Daten\\Linie 3");
    SetRecordText(r.Description, "first line\r\n" + kGerman + "\r\n\\\\server\\share\r\n");
    SetRecordText(r.StartDate, "2024/03/01");
    SetRecordText(r.StartTime, "08:00:00");
    SetRecordText(r.StopDate, "2024/03/02");
    SetRecordText(r.StopTime, "09:01:02");
    SetRecordText(r.Place, "Halle " + kJapanese);
    SetRecordText(r.Company, "Firma & Co. <Test>");
    SetRecordText(r.Name, "Tester \"Quote\"");
    SetRecordText(r.Signature, "sig");
    for (int i = 0; i < 64; ++i)
    {
        const uint64_t v = 100000ull * (i + 1);
        SetRecordText(r.Cdi[i], i == 32 ? "----" : "7" + std::to_string(i % 10) + "F0");
        SetRecordText(r.Adv[i], i % 5 ? std::to_string(v) : "No Slave");
        SetRecordText(r.slvname[i], "Sensor " + std::to_string(i) + (i % 2 ? kJapanese : kGerman));
        r.Error[i] = v + 1;
        r.DifFlagExt[i] = (i + 1) % 3;
        r.DifFlag[i] = i % 3;
        r.DifFlagDrv[i] = (i + 2) % 3;
        r.OldMReq[i] = v + 2;
        r.IOdate[i] = static_cast<uint8_t>(i * 7 + 3);
        r.Config[i] = 0x00F00000u + static_cast<uint32_t>(i);
        r.InheritedError1x[i] = v + 11;
        r.InheritedError2x[i] = v + 12;
        r.InheritedError3x[i] = v + 13;
        r.InheritedError4x[i] = v + 14;
        r.InheritedError5x[i] = v + 15;
        r.InheritedError6x[i] = v + 16;
        r.MReqCount[i] = v + 20;
        r.AnswerCount[i] = v + 21;
    }
    r.Error[0] = 0xFFFFFFFFFFFFFFFFull;
    r.Dataexchange = 0xFFFFFFFFFFFFFFFEull;
    r.Datapresent = 0x8000000000000001ull;
    r.DataexchangeOnce = 0xABCDEF;
    r.DatapresentOnce = 0;
    r.DatapresentOnceDrv = 0x123;
    r.DataexchangeDrv = 0x456;
    r.DatapresentDrv = 0x789;
    r.StartSeconds = 1709280000;
    r.StopSeconds = 1709370062;
    r.MeasuringTime = -1;
    SetRecordText(r.HardwareName, "Korvane Analyser");
    SetRecordText(r.HardwareVersion, "V2.1 17");
    SetRecordText(r.HardwareDate, "2023/11/05");
    SetRecordText(r.HardwareFeature, "FEATURES");
    SetRecordText(r.UasiCiclTime, "free text");
    r.CycleTime = -1.0f;
    r.Uasi = 29.5f;
    r.UasiMin = 28.25f;
    r.UasiMax = 30.125f;
    r.Snok = 987654321012ull;
    r.UasiOK = 5;
    r.CycleTimeOK = 0;
    return p;
}

// What a record comes back as after a write and a read.
std::unique_ptr<SStatisticRecord> AsReadBack(const SStatisticRecord& r)
{
    auto p = std::make_unique<SStatisticRecord>(r);
    for (int i = 0; i < 64; ++i)
        p->MReqCount[i] = p->AnswerCount[i] = 0;
    p->UasiOK = r.UasiOK ? 1 : 0;
    p->CycleTimeOK = r.CycleTimeOK ? 1 : 0;
    std::string d = GetRecordText(r.Description);
    while (!d.empty() && (d.back() == '\r' || d.back() == '\n'))
        d.pop_back();
    SetRecordText(p->Description, d);
    return p;
}

class StatisticFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Ok());
        m_strPath = m_dir.File("test.stx");
    }

    bool Write(const SStatisticRecord& r, const std::string& strPath)
    {
        auto pFile = std::make_unique<CStatisticFile>();
        pFile->m_Record = r;
        pFile->CopyToFileRecord();
        pFile->SetPath(strPath);
        return pFile->WriteXml();
    }

    // Reads the file as the callers do; on success the record is the file's.
    bool Read(const std::string& strPath, SStatisticRecord& r)
    {
        auto pFile = std::make_unique<CStatisticFile>();
        pFile->SetPath(strPath);
        if (!pFile->ReadXml())
            return false;
        pFile->CopyFromFileRecord();
        r = pFile->m_Record;
        return true;
    }

    // Writes the full record and changes the saved document.
    void WriteChanged(const std::function<void(XML_PARSER&)>& change)
    {
        ASSERT_TRUE(Write(*FullRecord(), m_strPath));
        XML_PARSER xml;
        ASSERT_TRUE(xml.Load_From_File(m_strPath));
        change(xml);
        ASSERT_TRUE(xml.Save_To_File(m_strPath));
    }

    ScratchDir m_dir;
    std::string m_strPath;
};

// Moves the cursor to an element of the saved document.
void At(XML_PARSER& xml, const char* pszElement)
{
    xml.Go_Root();
    if (std::string(pszElement) != "Project")
    {
        ASSERT_TRUE(xml.Find_Descendant(pszElement)) << pszElement;
    }
}
} // namespace

TEST_F(StatisticFileTest, FullRecordRoundTrip)
{
    const auto pRecord = FullRecord();
    ASSERT_TRUE(Write(*pRecord, m_strPath));
    auto pBack = std::make_unique<SStatisticRecord>();
    ASSERT_TRUE(Read(m_strPath, *pBack));
    ExpectSameRecord(*pBack, *AsReadBack(*pRecord));
}

TEST_F(StatisticFileTest, WrittenDocumentLayoutAndNotations)
{
    ASSERT_TRUE(Write(*FullRecord(), m_strPath));
    const std::string strBytes = ReadBytes(m_strPath);
    EXPECT_EQ(strBytes.rfind("<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>\n", 0), 0u);
    EXPECT_NE(strBytes.find("C:\\Daten\\Linie 3"), std::string::npos) << "backslashes stay bytes 0x5C";

    XML_PARSER xml;
    ASSERT_TRUE(xml.Load_From_File(m_strPath));
    EXPECT_TRUE(xml.Is_Current_Tag("<Project>"));
    ASSERT_TRUE(xml.Find_Attribute("Name"));
    EXPECT_EQ(xml.Get_Attribute_Value(), "Korvane");
    // Info before Identity, Hardware before Slave, Slave63 first and Slave0 last.
    ASSERT_TRUE(xml.Go_First_Child());
    EXPECT_TRUE(xml.Is_Current_Tag("<Statistic>"));
    ASSERT_TRUE(xml.Go_First_Child());
    EXPECT_TRUE(xml.Is_Current_Tag("<Info>"));
    ASSERT_TRUE(xml.Go_Next_Sibling());
    EXPECT_TRUE(xml.Is_Current_Tag("<Identity>"));
    EXPECT_FALSE(xml.Go_Next_Sibling());
    At(xml, "Info");
    ASSERT_TRUE(xml.Go_First_Child());
    EXPECT_TRUE(xml.Is_Current_Tag("<Hardware>"));
    ASSERT_TRUE(xml.Go_Next_Sibling());
    EXPECT_TRUE(xml.Is_Current_Tag("<Slave>"));
    EXPECT_EQ(xml.Get_Attribute_Count(), 0);
    ASSERT_TRUE(xml.Go_First_Child());
    for (int n = 63; n >= 0; --n)
    {
        EXPECT_EQ(xml.Get_Current_Name(), "Slave" + std::to_string(n));
        EXPECT_EQ(xml.Go_Next_Sibling(), n > 0);
    }

    struct Element
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes; // in file order
    } elements[] = {
        {"Testprotocol",
         {{"Facility", "Anlage " + kJapanese + " " + kGerman + " C:\\Daten\\Linie 3"},
          {"Description", "3"},
          {"Description0", "first line"},
          {"Description1", kGerman},
          {"Description2", "\\\\server\\share"},
          {"StartDate", "2024/03/01"},
          {"StartTime", "08:00:00"},
          {"StopDate", "2024/03/02"},
          {"StopTime", "09:01:02"},
          {"Place", "Halle " + kJapanese},
          {"Company", "Firma & Co. <Test>"},
          {"Name", "Tester \"Quote\""},
          {"Signature", "sig"},
          {"CycleTimeOK", "0"},
          {"UasiOK", "1"}}},
        {"Info",
         {{"Dataexchange", "fffffffffffffffe"},
          {"Datapresent", "8000000000000001"},
          {"DataexchangeOnce", "abcdef"},
          {"DatapresentOnce", "0"},
          {"DatapresentOnceDrv", "123"},
          {"DataexchangeDrv", "456"},
          {"DatapresentDrv", "789"},
          {"StartTime", "1709280000"},
          {"StopTime", "1709370062"},
          {"MeasuringTime", "-1"},
          {"UasiCiclTime", "free text"},
          {"CycleTime", "-1.000000"},
          {"Uasi", "29.500000"},
          {"UasiMin", "28.250000"},
          {"UasiMax", "30.125000"},
          {"Snok", "987654321012"}}},
        {"Hardware",
         {{"Name", "Korvane Analyser"},
          {"Version", "V2.1 17"},
          {"Date", "2023/11/05"},
          {"Feature", "FEATURES"},
          {"Sftver", "1.3.4.0"}}},
        {"Slave0",
         {{"Cdi", "70F0"},
          {"Adv", "No Slave"},
          {"slvname", "Sensor 0" + kGerman},
          {"Error", "18446744073709551615"},
          {"DifFlagExt", "1l"},
          {"DifFlag", "0l"},
          {"DifFlagDrv", "2l"},
          {"OldMReq", "100002"},
          {"IOdate", "3"},
          {"Config", "15728640l"},
          {"InheritedError1x", "100011"},
          {"InheritedError2x", "100012"},
          {"InheritedError3x", "100013"},
          {"InheritedError4x", "100014"},
          {"InheritedError5x", "100015"},
          {"InheritedError6x", "100016"}}},
    };
    for (const auto& e : elements)
    {
        At(xml, e.name);
        ASSERT_EQ(xml.Get_Attribute_Count(), static_cast<int>(e.attributes.size())) << e.name;
        for (int i = 0; i < xml.Get_Attribute_Count(); ++i)
        {
            EXPECT_EQ(xml.Get_Attribute_Name(i), e.attributes[i].first) << e.name;
            EXPECT_EQ(xml.Get_Attribute_Value(i), e.attributes[i].second)
                << e.name << " " << e.attributes[i].first;
        }
    }
}

TEST_F(StatisticFileTest, DescriptionLines)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string count;
        std::string read;
    } cases[] = {
        {"empty", "", "1", ""},
        {"trailing break", "a\r\nb\r\n", "2", "a\r\nb"},
        {"twelve lines keep ten", "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9\r\nl10\r\nl11",
         "10", "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9"},
    };
    for (const auto& c : cases)
    {
        auto pRecord = std::make_unique<SStatisticRecord>();
        ZeroRecord(*pRecord);
        SetRecordText(pRecord->Description, c.text);
        ASSERT_TRUE(Write(*pRecord, m_strPath)) << c.what;
        XML_PARSER xml;
        ASSERT_TRUE(xml.Load_From_File(m_strPath));
        At(xml, "Testprotocol");
        ASSERT_TRUE(xml.Find_Attribute("Description"));
        EXPECT_EQ(xml.Get_Attribute_Value(), c.count) << c.what;
        if (c.text.empty())
        {
            ASSERT_TRUE(xml.Find_Attribute("Description0"));
            EXPECT_EQ(xml.Get_Attribute_Value(), "");
        }
        auto pBack = std::make_unique<SStatisticRecord>();
        ASSERT_TRUE(Read(m_strPath, *pBack));
        EXPECT_EQ(GetRecordText(pBack->Description), c.read) << c.what;
    }
}

TEST_F(StatisticFileTest, ShuffledHandWrittenFileReadsTheSameRecord)
{
    // Elements and attributes in an order of their own, blanks between elements,
    // Slave elements in rising order, CP932 bytes for Japanese.
    WriteBytes(
        m_strPath,
        "<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>\r\n"
        "<Project Name=\"Korvane\">\r\n"
        " <Statistic Version=\"1.0\">\r\n"
        "  <Identity>\r\n"
        "   <Testprotocol UasiOK=\"1\" Signature=\"S\" Name=\"N\" Company=\"C\" "
        "Place=\"\x93\xFA\x96\x7B\"\r\n"
        "     StopTime=\"T2\" StopDate=\"D2\" StartTime=\"T1\" StartDate=\"D1\" Description1=\"two\"\r\n"
        "     Description0=\"one\" Description=\"2\" Facility=\"F \\ G&#246;\" CycleTimeOK=\"1\"/>\r\n"
        "  </Identity>\r\n"
        "  <Info Snok=\"9\" UasiMax=\"31.000000\" UasiMin=\"27.500000\" Uasi=\"30.000000\" "
        "CycleTime=\"4.250000\"\r\n"
        "     UasiCiclTime=\"u\" MeasuringTime=\"60\" StopTime=\"160\" StartTime=\"100\" "
        "DatapresentDrv=\"21\"\r\n"
        "     DataexchangeDrv=\"1\" DatapresentOnceDrv=\"21\" DatapresentOnce=\"21\" "
        "DataexchangeOnce=\"1\"\r\n"
        "     Datapresent=\"21\" Dataexchange=\"1\">\r\n"
        "   <Slave>\r\n"
        "    <Slave0 InheritedError6x=\"6\" InheritedError5x=\"5\" InheritedError4x=\"4\" "
        "InheritedError3x=\"3\"\r\n"
        "      InheritedError2x=\"2\" InheritedError1x=\"1\" Config=\"7l\" IOdate=\"15\" OldMReq=\"100\"\r\n"
        "      DifFlagDrv=\"1l\" DifFlag=\"1l\" DifFlagExt=\"2l\" Error=\"10\" slvname=\"s0\" Adv=\"100\" "
        "Cdi=\"7F00\"/>\r\n"
        "    <Slave5 Cdi=\"0000\" Adv=\"No Slave\" DifFlag=\"2l\" DifFlagExt=\"2l\" DifFlagDrv=\"0l\"/>\r\n"
        "   </Slave>\r\n"
        "   <Hardware Sftver=\"9.9\" Feature=\"FT\" Date=\"2024/01/01\" Version=\"V1 2\" Name=\"HW\"/>\r\n"
        "  </Info>\r\n"
        " </Statistic>\r\n"
        "</Project>\r\n");
    auto pExpected = std::make_unique<SStatisticRecord>();
    SStatisticRecord& e = *pExpected;
    ZeroRecord(e);
    SetRecordText(e.Facility, "F \\ G\xC3\xB6");
    SetRecordText(e.Description, "one\r\ntwo");
    SetRecordText(e.StartDate, "D1");
    SetRecordText(e.StartTime, "T1");
    SetRecordText(e.StopDate, "D2");
    SetRecordText(e.StopTime, "T2");
    SetRecordText(e.Place, "\xE6\x97\xA5\xE6\x9C\xAC");
    SetRecordText(e.Company, "C");
    SetRecordText(e.Name, "N");
    SetRecordText(e.Signature, "S");
    e.CycleTimeOK = e.UasiOK = 1;
    SetRecordText(e.Cdi[0], "7F00");
    SetRecordText(e.Adv[0], "100");
    SetRecordText(e.slvname[0], "s0");
    e.Error[0] = 10;
    e.DifFlagExt[0] = 2;
    e.DifFlag[0] = e.DifFlagDrv[0] = 1;
    e.OldMReq[0] = 100;
    e.IOdate[0] = 15;
    e.Config[0] = 7;
    e.InheritedError1x[0] = 1;
    e.InheritedError2x[0] = 2;
    e.InheritedError3x[0] = 3;
    e.InheritedError4x[0] = 4;
    e.InheritedError5x[0] = 5;
    e.InheritedError6x[0] = 6;
    SetRecordText(e.Cdi[5], "0000");
    SetRecordText(e.Adv[5], "No Slave");
    e.DifFlag[5] = e.DifFlagExt[5] = 2;
    e.Dataexchange = e.DataexchangeOnce = e.DataexchangeDrv = 1;
    e.Datapresent = e.DatapresentOnce = e.DatapresentDrv = e.DatapresentOnceDrv = 0x21;
    e.StartSeconds = 100;
    e.StopSeconds = 160;
    e.MeasuringTime = 60;
    SetRecordText(e.UasiCiclTime, "u");
    e.CycleTime = 4.25f;
    e.Uasi = 30.0f;
    e.UasiMin = 27.5f;
    e.UasiMax = 31.0f;
    e.Snok = 9;
    SetRecordText(e.HardwareName, "HW");
    SetRecordText(e.HardwareVersion, "V1 2");
    SetRecordText(e.HardwareDate, "2024/01/01");
    SetRecordText(e.HardwareFeature, "FT");

    auto pBack = std::make_unique<SStatisticRecord>();
    ASSERT_TRUE(Read(m_strPath, *pBack));
    ExpectSameRecord(*pBack, e);

    // Our own writer's file of the same record reads the same.
    const std::string strOwn = m_dir.File("own.stx");
    ASSERT_TRUE(Write(e, strOwn));
    auto pOwn = std::make_unique<SStatisticRecord>();
    ASSERT_TRUE(Read(strOwn, *pOwn));
    ExpectSameRecord(*pOwn, *pBack);
}

TEST_F(StatisticFileTest, ToleratedOmissions)
{
    const auto pFull = AsReadBack(*FullRecord());
    struct Case
    {
        const char* what;
        std::function<void(XML_PARSER&)> change;
        std::function<void(SStatisticRecord&)> expect; // from the full record
    } cases[] = {
        {"no Slave17",
         [](XML_PARSER& x)
         {
             At(x, "Slave17");
             x.Remove_Current_Node();
         },
         [](SStatisticRecord& r)
         {
             SetRecordText(r.Cdi[17], "");
             SetRecordText(r.Adv[17], "");
             SetRecordText(r.slvname[17], "");
             r.Error[17] = r.DifFlagExt[17] = r.DifFlag[17] = r.DifFlagDrv[17] = r.OldMReq[17] = 0;
             r.IOdate[17] = 0;
             r.Config[17] = 0;
             r.InheritedError1x[17] = r.InheritedError2x[17] = r.InheritedError3x[17] = 0;
             r.InheritedError4x[17] = r.InheritedError5x[17] = r.InheritedError6x[17] = 0;
         }},
        {"no CycleTimeOK, UasiOK its own",
         [](XML_PARSER& x)
         {
             At(x, "Testprotocol");
             x.Remove_Attribute("CycleTimeOK");
             x.Set_Attribute("UasiOK", "1");
         },
         [](SStatisticRecord& r)
         {
             r.CycleTimeOK = 0;
             r.UasiOK = 1;
         }},
        {"CycleTimeOK of another number, UasiOK missing",
         [](XML_PARSER& x)
         {
             At(x, "Testprotocol");
             x.Set_Attribute("CycleTimeOK", "-7");
             x.Remove_Attribute("UasiOK");
         },
         [](SStatisticRecord& r)
         {
             r.CycleTimeOK = 1;
             r.UasiOK = 0;
         }},
        {"missing display copies take the values just read",
         [](XML_PARSER& x)
         {
             At(x, "Slave3");
             x.Remove_Attribute("DifFlagDrv");
             At(x, "Info");
             for (const char* a :
                  {"DatapresentOnceDrv", "DataexchangeDrv", "DatapresentDrv", "MeasuringTime"})
                 x.Remove_Attribute(a);
         },
         [](SStatisticRecord& r)
         {
             r.DifFlagDrv[3] = r.DifFlag[3];
             r.DatapresentOnceDrv = r.DataexchangeOnce;
             r.DataexchangeDrv = r.Dataexchange;
             r.DatapresentDrv = r.Datapresent;
             r.MeasuringTime = 0;
         }},
        {"Description 3 without Description1",
         [](XML_PARSER& x)
         {
             At(x, "Testprotocol");
             x.Remove_Attribute("Description1");
         },
         [](SStatisticRecord& r) { SetRecordText(r.Description, "first line\r\n\\\\server\\share"); }},
        {"no Description count",
         [](XML_PARSER& x)
         {
             At(x, "Testprotocol");
             x.Remove_Attribute("Description");
         },
         [](SStatisticRecord& r) { SetRecordText(r.Description, ""); }},
        {"another Statistic version",
         [](XML_PARSER& x)
         {
             At(x, "Statistic");
             x.Set_Attribute("Version", "7.3");
         },
         [](SStatisticRecord&) {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteChanged(c.change);
        auto pBack = std::make_unique<SStatisticRecord>();
        ASSERT_TRUE(Read(m_strPath, *pBack));
        auto pExpected = std::make_unique<SStatisticRecord>(*pFull);
        c.expect(*pExpected);
        ExpectSameRecord(*pBack, *pExpected);
    }
}

TEST_F(StatisticFileTest, RejectedFilesLeaveBothRecordsUntouched)
{
    struct Case
    {
        const char* what;
        std::function<void(XML_PARSER&)> change;
    } cases[] = {
        {"no Hardware", [](XML_PARSER& x) { At(x, "Hardware"), x.Remove_Current_Node(); }},
        {"Name in other letter case",
         [](XML_PARSER& x) { At(x, "Project"), x.Set_Attribute("Name", "korvane"); }},
        {"no Project Name", [](XML_PARSER& x) { At(x, "Project"), x.Remove_Attribute("Name"); }},
        {"no Statistic Version", [](XML_PARSER& x) { At(x, "Statistic"), x.Remove_Attribute("Version"); }},
        {"no Identity", [](XML_PARSER& x) { At(x, "Identity"), x.Remove_Current_Node(); }},
        {"no Testprotocol", [](XML_PARSER& x) { At(x, "Testprotocol"), x.Remove_Current_Node(); }},
        {"no Slave", [](XML_PARSER& x) { At(x, "Slave"), x.Remove_Current_Node(); }},
        {"no Info", [](XML_PARSER& x) { At(x, "Info"), x.Remove_Current_Node(); }},
        {"no Statistic", [](XML_PARSER& x) { At(x, "Statistic"), x.Remove_Current_Node(); }},
    };
    const auto pBefore = FullRecord();
    auto check = [&](const char* what)
    {
        SCOPED_TRACE(what);
        CStatisticFile file;
        file.m_Record = *pBefore;
        file.CopyToFileRecord();
        file.SetPath(m_strPath);
        EXPECT_FALSE(file.ReadXml());
        ExpectSameRecord(file.m_Record, *pBefore);
        ExpectSameRecord(file.m_FileRecord, *pBefore);
    };
    for (const auto& c : cases)
    {
        WriteChanged(c.change);
        check(c.what);
    }
    WriteBytes(m_strPath, "<?xml version=\"1.0\"?><Project Name=\"Korvane\"><Statistic Version=\"1.0\">");
    check("not well-formed");
    WriteBytes(m_strPath, "");
    check("empty file");
    std::filesystem::remove(m_strPath);
    check("missing file");
}

TEST_F(StatisticFileTest, DamagedValuesAreBounded)
{
    const auto pFull = AsReadBack(*FullRecord());
    const std::string strUmlauts = []
    {
        std::string s;
        for (int i = 0; i < 600; ++i)
            s += "\xC3\xA4"; // ä
        return s;
    }();
    const std::string strLongLine = []
    {
        std::string s = "x"; // odd, so a cut at an even width would split a character
        for (int i = 0; i < 400; ++i)
            s += "\xC3\xA9"; // é
        return s;
    }();
    struct Case
    {
        const char* what;
        std::function<void(XML_PARSER&)> change;
        std::function<void(SStatisticRecord&)> expect;
    } cases[] = {
        {"negative description count",
         [](XML_PARSER& x) { At(x, "Testprotocol"), x.Set_Attribute("Description", "-5"); },
         [](SStatisticRecord& r) { SetRecordText(r.Description, ""); }},
        {"non-numeric description count",
         [](XML_PARSER& x) { At(x, "Testprotocol"), x.Set_Attribute("Description", "many"); },
         [](SStatisticRecord& r) { SetRecordText(r.Description, ""); }},
        {"huge description count",
         [](XML_PARSER& x) { At(x, "Testprotocol"), x.Set_Attribute("Description", "99999999999"); },
         [](SStatisticRecord&) {}},
        {"description count above the lines present",
         [](XML_PARSER& x) { At(x, "Testprotocol"), x.Set_Attribute("Description", "7"); },
         [](SStatisticRecord&) {}},
        {"description count below the lines present",
         [](XML_PARSER& x) { At(x, "Testprotocol"), x.Set_Attribute("Description", "2"); },
         [](SStatisticRecord& r) { SetRecordText(r.Description, "first line\r\n" + kGerman); }},
        {"level with and without its letter",
         [](XML_PARSER& x)
         {
             At(x, "Slave4"), x.Set_Attribute("DifFlag", "2l");
             At(x, "Slave5"), x.Set_Attribute("DifFlag", "2");
         },
         [](SStatisticRecord& r) { r.DifFlag[4] = r.DifFlag[5] = 2; }},
        {"IOdate keeps its low byte, also beyond 32 bits",
         [](XML_PARSER& x)
         {
             At(x, "Slave6"), x.Set_Attribute("IOdate", "300");
             At(x, "Slave7"), x.Set_Attribute("IOdate", "4294967340");
             At(x, "Slave8"), x.Set_Attribute("IOdate", "-1");
         },
         [](SStatisticRecord& r)
         {
             r.IOdate[6] = 44;
             r.IOdate[7] = 44;
             r.IOdate[8] = 255;
         }},
        {"floats beyond the range are infinite, below it zero",
         [](XML_PARSER& x)
         {
             At(x, "Info"), x.Set_Attribute("CycleTime", "1e400"), x.Set_Attribute("UasiMin", "-1e400");
             x.Set_Attribute("UasiMax", "1e39"), x.Set_Attribute("Uasi", "1e-400");
         },
         [](SStatisticRecord& r)
         {
             r.CycleTime = std::numeric_limits<float>::infinity();
             r.UasiMin = -std::numeric_limits<float>::infinity();
             r.UasiMax = std::numeric_limits<float>::infinity();
             r.Uasi = 0.0f;
         }},
        {"non-numeric values read as 0",
         [](XML_PARSER& x)
         {
             At(x, "Slave7"), x.Set_Attribute("Error", "lots"), x.Set_Attribute("DifFlag", "l2");
             At(x, "Info"), x.Set_Attribute("CycleTime", "fast"), x.Set_Attribute("Dataexchange", "xyz");
             x.Set_Attribute("StartTime", "");
             At(x, "Testprotocol"), x.Set_Attribute("UasiOK", "yes");
         },
         [](SStatisticRecord& r)
         {
             r.Error[7] = 0;
             r.DifFlag[7] = 0;
             r.CycleTime = 0.0f;
             r.Dataexchange = 0;
             r.StartSeconds = 0;
             r.UasiOK = 0;
         }},
        {"numbers with blanks, signs, prefixes and tails",
         [](XML_PARSER& x)
         {
             At(x, "Slave8"), x.Set_Attribute("Error", " +12abc"), x.Set_Attribute("OldMReq", "-1");
             At(x, "Info"), x.Set_Attribute("Datapresent", "0XFF"), x.Set_Attribute("Uasi", " 24.75V");
             x.Set_Attribute("StopTime", "99999999999");
         },
         [](SStatisticRecord& r)
         {
             r.Error[8] = 12;
             r.OldMReq[8] = 0xFFFFFFFFFFFFFFFFull;
             r.Datapresent = 0xFF;
             r.Uasi = 24.75f;
             r.StopSeconds = 2147483647;
         }},
        {"texts too long for their fields are cut between characters",
         [&](XML_PARSER& x)
         {
             At(x, "Testprotocol"), x.Set_Attribute("Facility", strUmlauts);
             At(x, "Slave9"), x.Set_Attribute("Cdi", std::string(150, 'c'));
             At(x, "Hardware"), x.Set_Attribute("Name", "n" + strUmlauts);
         },
         [&](SStatisticRecord& r)
         {
             // Under English one byte a character: 511 of them fill the field.
             SetRecordText(r.Facility, strUmlauts.substr(0, 2 * 511));
             SetRecordText(r.Cdi[9], std::string(99, 'c'));
             SetRecordText(r.HardwareName, "n" + strUmlauts.substr(0, 2 * 510));
         }},
        {"a joined description too long for its field",
         [&](XML_PARSER& x)
         {
             At(x, "Testprotocol");
             x.Set_Attribute("Description", "10");
             for (int i = 0; i < 10; ++i)
                 x.Set_Attribute("Description" + std::to_string(i), strLongLine);
         },
         [&](SStatisticRecord& r)
         {
             std::string s;
             for (int i = 0; i < 10; ++i)
                 s += strLongLine + (i < 9 ? "\r\n" : "");
             SetRecordText(r.Description, s);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteChanged(c.change);
        auto pBack = std::make_unique<SStatisticRecord>();
        ASSERT_TRUE(Read(m_strPath, *pBack));
        auto pExpected = std::make_unique<SStatisticRecord>(*pFull);
        c.expect(*pExpected);
        ExpectSameRecord(*pBack, *pExpected);
        for (const char* field : {pBack->Facility, pBack->Description, pBack->HardwareName})
            EXPECT_TRUE(IsValidUtf8(field));
    }
}

TEST_F(StatisticFileTest, FailedWritesAreReported)
{
    EXPECT_FALSE(Write(*FullRecord(), m_dir.File("no-such-folder/test.stx")));

    // A text that is not UTF-8 cannot be encoded: the old file stays as it was.
    ASSERT_TRUE(Write(*FullRecord(), m_strPath));
    const std::string strBefore = ReadBytes(m_strPath);
    auto pBad = FullRecord();
    SetRecordText(pBad->Place, "broken \xFF\xFE text");
    EXPECT_FALSE(Write(*pBad, m_strPath));
    EXPECT_EQ(ReadBytes(m_strPath), strBefore);
}

// A write that fails part-way (a full disk) keeps the previous file whole.
TEST_F(StatisticFileTest, AWriteThatFailsPartWayKeepsThePreviousFile)
{
    ASSERT_TRUE(Write(*FullRecord(), m_strPath));
    const std::string strBefore = ReadBytes(m_strPath);
    auto pOther = FullRecord();
    SetRecordText(pOther->Place, "somewhere else");
    struct rlimit oldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    struct rlimit tiny = oldLimit;
    tiny.rlim_cur = 64; // far less than a statistics file
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool bWritten = Write(*pOther, m_strPath);
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(ReadBytes(m_strPath), strBefore);
}

// Control characters (a form feed or an end-of-file mark from an old text
// protocol) cannot stand in an XML file at all; written as they are, the file
// would be reported saved and then never read again.
TEST_F(StatisticFileTest, ControlCharactersInTextsDoNotSpoilTheFile)
{
    auto pRecord = FullRecord();
    SetRecordText(pRecord->Facility, "Line\x0C"
                                     "3\x1A");
    SetRecordText(pRecord->slvname[5], "\x01Sensor\tleft");
    SetRecordText(pRecord->Description, "first\x1B\r\nsecond");
    ASSERT_TRUE(Write(*pRecord, m_strPath));

    auto pBack = std::make_unique<SStatisticRecord>();
    ASSERT_TRUE(Read(m_strPath, *pBack));
    auto pExpected = AsReadBack(*pRecord);
    SetRecordText(pExpected->Facility, "Line3");
    SetRecordText(pExpected->slvname[5], "Sensor\tleft");
    SetRecordText(pExpected->Description, "first\r\nsecond");
    ExpectSameRecord(*pBack, *pExpected);
}
