#include "ProtocolTestSupport.h"

#include "protocol/TestProtocol.h"

#include <cstring>

namespace
{
uint64_t Bit(int n)
{
    return uint64_t(1) << n;
}

// Six slaves in every state the status texts tell apart, and entry 32's bit
// set, which is no slave.
SStatisticRecord SmallRecord()
{
    SStatisticRecord r{};
    r.DatapresentOnce = Bit(1) | Bit(2) | Bit(3) | Bit(4) | Bit(5) | Bit(33) | Bit(32);
    r.Dataexchange = Bit(1) | Bit(2) | Bit(3) | Bit(33) | Bit(32);
    r.DataexchangeOnce = Bit(1) | Bit(2) | Bit(3) | Bit(4) | Bit(33);
    r.Datapresent = Bit(1) | Bit(2) | Bit(3) | Bit(32);
    r.DifFlagExt[2] = 1;
    r.DifFlagExt[3] = 2;
    r.InheritedError1x[1] = 5;
    r.InheritedError6x[1] = 12345678901ull;
    r.InheritedError2x[33] = 7;
    r.StartSeconds = 1700000000; // 14/11/2023 22:13:20 UTC
    r.StopSeconds = 1700003725;
    r.MeasuringTime = 3725;
    r.UasiOK = 1;
    r.Uasi = 30.46f;
    r.UasiMin = 29.5f;
    r.UasiMax = 30.96f;
    r.CycleTime = 4.25f;
    r.Snok = 17;
    SetRecordText(r.Cdi[1], "3F0F");
    return r;
}
} // namespace

TEST_F(ProtocolTest, SetRecordBuildsResultLinesStatusAndConsecutiveTexts)
{
    CTestProtocol& p = Protocol();
    p.SetRecord(SmallRecord());

    EXPECT_EQ(p.m_astrSlaveStatus[1], "    Green   ");
    EXPECT_EQ(p.m_astrSlaveStatus[2], "  Warning ");
    EXPECT_EQ(p.m_astrSlaveStatus[3], "     Error    ");
    EXPECT_EQ(p.m_astrSlaveStatus[4], "     Error    ") << "dropped out of data exchange";
    EXPECT_EQ(p.m_astrSlaveStatus[5], "    gray    ") << "never in data exchange";
    EXPECT_EQ(p.m_astrSlaveStatus[33], "    Green   ");
    EXPECT_EQ(p.m_astrSlaveStatus[32], "No Slave");
    EXPECT_EQ(p.m_astrSlaveStatus[0], "No Slave");

    EXPECT_EQ(p.m_astrConsecutive[0][1], "5         ");
    EXPECT_EQ(p.m_astrConsecutive[5][1], "12345678901") << "never shortened";
    EXPECT_EQ(p.m_astrConsecutive[1][33], "7         ");
    EXPECT_EQ(p.m_astrConsecutive[3][5], "0         ");
    EXPECT_EQ(p.m_astrConsecutive[0][32], "No Slave");
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ(p.m_astrConsecutive[k][32], "");

    // Entry 32 is cleared from the lists and never counted.
    EXPECT_EQ(p.m_Record.DatapresentOnce & Bit(32), 0u);
    EXPECT_EQ(p.m_Record.Dataexchange & Bit(32), 0u);
    EXPECT_EQ(p.m_Record.Datapresent & Bit(32), 0u);
    EXPECT_EQ(p.m_strSlaveCountLine, "6 slaves existing");
    EXPECT_EQ(p.m_strExistingSlavesLine, "Existing slaves NOT OK");
    EXPECT_EQ(p.m_strVoltageLine, "Voltage OK ( Min.: 29.5 V / Max.: 31.0 V )");
    EXPECT_EQ(p.m_strCycleTimeLine, "Cycle time NOT OK");
    EXPECT_EQ(p.m_strSnokLine, "U AS-Interface: 30.5 V      Cycle Time: 4.25 ms      "
                               "Slave Telegrams without Master Call: 17");

    EXPECT_STREQ(p.m_Record.StartDate, "  14/11/2023");
    EXPECT_STREQ(p.m_Record.StartTime, "  22:13:20");
    EXPECT_STREQ(p.m_Record.StopDate, "  14/11/2023");
    EXPECT_STREQ(p.m_Record.StopTime, "  23:15:25");
    EXPECT_EQ(p.m_strMeasuringTime, "  0001:02:05");
    EXPECT_STREQ(p.m_Record.Cdi[1], "3F0F");
}

TEST_F(ProtocolTest, SlaveCountAndVerdictFollowTheExistingSlaves)
{
    struct Case
    {
        uint64_t nPresent;
        uint64_t nExchange;
        uint32_t nLevel1;
        const char* pszCount;
        const char* pszVerdict;
    } cases[] = {
        {0, 0, 0, "Slaves not existing", ""},
        {Bit(1), Bit(1), 0, "1 slave existing", "Existing slave OK"},
        {Bit(1), Bit(1), 1, "1 slave existing", "Existing slave NOT OK"},
        {Bit(1) | Bit(40), Bit(1) | Bit(40), 0, "2 slaves existing", "Existing slaves OK"},
        {Bit(1) | Bit(40), Bit(40), 0, "2 slaves existing", "Existing slaves NOT OK"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszCount);
        SStatisticRecord r{};
        r.DatapresentOnce = c.nPresent;
        r.Dataexchange = c.nExchange;
        r.DifFlagExt[1] = c.nLevel1;
        Protocol().SetRecord(r);
        EXPECT_EQ(Protocol().m_strSlaveCountLine, c.pszCount);
        EXPECT_EQ(Protocol().m_strExistingSlavesLine, c.pszVerdict);
        // With nobody present every entry reads "No Slave" and has no run counts.
        for (int i = 0; c.nPresent == 0 && i < 64; ++i)
        {
            EXPECT_EQ(Protocol().m_astrSlaveStatus[i], "No Slave");
            EXPECT_EQ(Protocol().m_astrConsecutive[0][i], "No Slave");
            EXPECT_EQ(Protocol().m_astrConsecutive[2][i], "");
        }
    }
}

TEST_F(ProtocolTest, ValuesLineAndTimesForMissingAndBoundaryValues)
{
    CTestProtocol& p = Protocol();
    SStatisticRecord r = SmallRecord();
    r.CycleTime = -1.0f;
    r.StartSeconds = 0;
    r.UasiOK = 0;
    p.SetRecord(r);
    EXPECT_NE(p.m_strSnokLine.find("Cycle Time: no Value      "), std::string::npos) << p.m_strSnokLine;
    EXPECT_STREQ(p.m_Record.StartDate, "--:--:--");
    EXPECT_STREQ(p.m_Record.StartTime, "--:--:--");
    EXPECT_EQ(p.m_strMeasuringTime, "--:--:--") << "no start, whatever the measuring time";
    EXPECT_EQ(p.m_strVoltageLine.rfind("Voltage NOT OK ( Min.: ", 0), 0u);

    p.m_Record.CycleTime = 0.0f;
    p.BuildTexts(false);
    EXPECT_NE(p.m_strSnokLine.find("Cycle Time: 0.00 ms"), std::string::npos);
    EXPECT_EQ(p.m_strVoltageLine, " ");
    EXPECT_EQ(p.m_strCycleTimeLine, " ");
}

TEST_F(ProtocolTest, JapaneseLanguageWritesTheYearFirst)
{
    auto table = ParseStringTable(ReadFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
    table[132] = "jp";
    SetStringTable(table);
    Protocol().SetRecord(SmallRecord());
    EXPECT_STREQ(Protocol().m_Record.StartDate, "  2023/11/14");
    EXPECT_STREQ(Protocol().m_Record.StartTime, "  22:13:20");
}

TEST_F(ProtocolTest, SetRecordKeepsTheUsersTextsAndReplacesTheMeasurement)
{
    CTestProtocol& p = Protocol();
    p.SetRecord(SmallRecord());
    SetRecordText(p.m_Record.Facility, "Line 7");
    SetRecordText(p.m_Record.Description, "Packing\r\nPalletiser");
    SetRecordText(p.m_Record.Place, "Hall B");
    SetRecordText(p.m_Record.Company, "Müller");
    SetRecordText(p.m_Record.Name, "J. Doe");
    SetRecordText(p.m_Record.Signature, "JD");
    SetRecordText(p.m_Record.UasiCiclTime, "free");
    p.m_astrSlaveDescription[5] = "Light curtain";

    SStatisticRecord second{};
    second.StartSeconds = 1600000000; // 13/09/2020 12:26:40
    second.DatapresentOnce = Bit(7);
    second.Dataexchange = Bit(7);
    second.MReqCount[7] = 99;
    p.SetRecord(second);

    EXPECT_STREQ(p.m_Record.Facility, "Line 7");
    EXPECT_STREQ(p.m_Record.Description, "Packing\r\nPalletiser");
    EXPECT_STREQ(p.m_Record.Place, "Hall B");
    EXPECT_STREQ(p.m_Record.Company, "Müller");
    EXPECT_STREQ(p.m_Record.Name, "J. Doe");
    EXPECT_STREQ(p.m_Record.Signature, "JD");
    EXPECT_EQ(p.m_astrSlaveDescription[5], "Light curtain");
    EXPECT_STREQ(p.m_Record.UasiCiclTime, "");
    EXPECT_STREQ(p.m_Record.StartDate, "  13/09/2020");
    EXPECT_STREQ(p.m_Record.StopDate, "--:--:--");
    EXPECT_STREQ(p.m_Record.Cdi[1], "");
    EXPECT_EQ(p.m_Record.MReqCount[7], 0u) << "the request totals are not taken over";
    EXPECT_EQ(p.m_strSlaveCountLine, "1 slave existing");
}

TEST_F(ProtocolTest, IdentityComesFromTheAnalyserOrStaysWithTheRecord)
{
    CTestProtocol& p = Protocol();
    SStatisticRecord r = SmallRecord();

    // A connected analyser's identity replaces any stored one.
    SetRecordText(r.HardwareName, "Stored");
    TestProtocolHooks().ReadIdentity = [](SDeviceIdentity& id)
    {
        id = {"Analyser X1", "V2.1 17", "2019/04/01", "FEATURE8"};
        return true;
    };
    p.SetRecord(r);
    EXPECT_STREQ(p.m_Record.HardwareName, "Analyser X1");
    EXPECT_STREQ(p.m_Record.HardwareVersion, "V2.1 17");
    EXPECT_STREQ(p.m_Record.HardwareDate, "2019/04/01");
    EXPECT_STREQ(p.m_Record.HardwareFeature, "FEATURE8");

    // Without an analyser: a fresh snapshot (no identity) keeps the protocol's.
    TestProtocolHooks().ReadIdentity = nullptr;
    p.SetRecord(SmallRecord());
    EXPECT_STREQ(p.m_Record.HardwareName, "Analyser X1");
    EXPECT_STREQ(p.m_Record.HardwareVersion, "V2.1 17");

    // ... and a record shown offline keeps its own.
    SStatisticRecord offline = SmallRecord();
    SetRecordText(offline.HardwareName, "Offline");
    SetRecordText(offline.HardwareVersion, "V1.0 3");
    p.SetRecord(offline);
    EXPECT_STREQ(p.m_Record.HardwareName, "Offline");
    EXPECT_STREQ(p.m_Record.HardwareVersion, "V1.0 3");
    EXPECT_STREQ(p.m_Record.HardwareFeature, "");
}

TEST_F(ProtocolTest, LabelsComeFromTheStringTableAndFollowTheWordOrder)
{
    EXPECT_EQ(Protocol().m_strLabelStart, "Start of measuring");
    EXPECT_EQ(Protocol().m_strLabelStop, "Stop of measuring");
    EXPECT_EQ(Protocol().m_strLabelMeasuringTime, "Measuring Time");
    EXPECT_EQ(Protocol().m_strLabelCodes, "IO.ID.ID1.ID2");
    EXPECT_EQ(Protocol().m_strLabel6x, "6x:");
    EXPECT_EQ(Protocol().m_strDurationPattern, "HHHH:MM:SS");
    EXPECT_EQ(Protocol().m_strLabelSlave, "Slave-");
    EXPECT_EQ(Protocol().m_strLabelAddress, "address");
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 1u);

    struct Case
    {
        const char* pszSlave;
        const char* pszExpectSlave;
        const char* pszExpectAddress;
    } cases[] = {
        {"Slave", "address", "Slave"}, // no final hyphen: the words change places
        {"", "", "address"},           // empty: both as loaded
    };
    for (const Case& c : cases)
    {
        SetStringTable({{40072, c.pszSlave}, {40081, "address"}});
        CTestProtocol p;
        EXPECT_EQ(p.m_strLabelSlave, c.pszExpectSlave);
        EXPECT_EQ(p.m_strLabelAddress, c.pszExpectAddress);
    }
}
