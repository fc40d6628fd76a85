#pragma once
// A test protocol with everything filled: 63 slaves of every state, the
// user's texts, a description of three lines, the analyser's identity, the
// times of an hour's measurement and a description for every slave. The
// string table must be loaded (the texts are built from it).
#include "base/StringTable.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/StatisticRecord.h"
#include "protocol/TestProtocol.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>

inline void FillFullProtocol(CTestProtocol& p)
{
    SStatisticRecord& r = p.m_Record;
    SetRecordText(r.Facility, "Line 3 conveyor, packing hall");
    SetRecordText(r.Description, "East wing, two networks on one power supply\r\n"
                                 "Checked after the refit of the palletiser\r\n"
                                 "Cable run 2 replaced");
    SetRecordText(r.Place, "Bremen");
    SetRecordText(r.Company, "Harbour Automation Ltd");
    SetRecordText(r.Name, "K. Brandt");
    SetRecordText(r.Signature, "KB");
    SetRecordText(r.HardwareName, "Korvane Analyser");
    SetRecordText(r.HardwareVersion, "V2.1 17");
    SetRecordText(r.HardwareDate, "2023/04/12");
    SetRecordText(r.HardwareFeature, "EXTSTAT1");
    const uint64_t all = ~0ull & ~(1ull << 32);
    r.DatapresentOnce = r.Datapresent = r.DataexchangeOnce = all;
    r.Dataexchange = all & ~(1ull << 7); // slave 7A dropped out
    for (int i = 0; i < 64; ++i)
    {
        const uint64_t v = 1234567ull * static_cast<uint64_t>(i + 1);
        SetRecordText(r.Cdi[i], i == 32 ? "" : "7F00");
        SetRecordText(r.Adv[i], std::to_string(v));
        r.DifFlagExt[i] = static_cast<uint32_t>(i % 3);
        r.InheritedError1x[i] = v / 200;
        r.InheritedError2x[i] = v / 3000;
        r.InheritedError6x[i] = i % 5;
        if (i != 32)
            p.m_astrSlaveDescription[i] =
                "Sensor " + std::to_string(i) + " at conveyor " + std::to_string(i % 4);
    }
    r.StartSeconds = 1700000000;
    r.StopSeconds = 1700000000 + 3723;
    r.MeasuringTime = 3723;
    r.Uasi = 29.5f;
    r.UasiMin = 28.9f;
    r.UasiMax = 30.1f;
    r.UasiOK = 1;
    r.CycleTime = 5.25f;
    r.CycleTimeOK = 1;
    r.Snok = 3;
    p.BuildTexts(true);
}

// The Japanese texts of the protocol's title, captions and first page label,
// to lay over the shipped string table.
inline std::map<unsigned, std::string> JapaneseProtocolLabels()
{
    return {
        {IDS_LANGUAGE_CODE, "jp"},
        {40071, "コルヴァネ"},
        {191, "試験記録"},
        {189, "設備"},
        {190, "設備の説明"},
        {192, "測定開始"},
        {193, "測定終了"},
        {40304, "測定時間"},
        {194, "日付"},
        {195, "時刻"},
        {197, "場所"},
        {198, "氏名"},
        {199, "会社"},
        {40078, "署名"},
        {40203, "1/8"},
    };
}

// A data store of its own holding the full protocol, with the shipped string
// table (loaded again afterwards, for tests that lay other texts over it)
// and UTC for the date texts.
class FullProtocolTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        setenv("TZ", "UTC", 1);
        tzset();
        m_pData = std::make_unique<CMainFrameData>();
        FillFullProtocol(Protocol());
    }
    void TearDown() override { LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"); }

    CTestProtocol& Protocol() { return m_pData->m_TestProtocol; }

    std::unique_ptr<CMainFrameData> m_pData;
};
