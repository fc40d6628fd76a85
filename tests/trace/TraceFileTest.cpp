// The trace file: writing version 3, reading versions 0 to 3, and damaged
// files that must change nothing.
#include "TraceTestWords.h"

#include "base/BoundedRead.h"
#include "store/MainFrameData.h"
#include "base/MessageBox.h"
#include "common/FileBytes.h"
#include "trace/ConditionLine.h"
#include "trace/TraceCondition.h"
#include "trace/TraceFile.h"
#include "trace/TraceHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace tracetest;

namespace
{
std::string Fixture(const char* pszName)
{
    return std::string(KORVANE_TEST_DATA) + "/trace/" + pszName;
}

// Everything a load may change, to show that a failed one changed nothing.
struct SStoreState
{
    STraceCondition applied[4][3], pending[4][3];
    SCondSelectAll selAll[4][3];
    uint32_t nComPort, nComPortIndex, nHoldTime, nHoldTimeIndex, nFramesBeforeTrigger, nRawTraceCount;
    uint8_t bProcessImageOutput;
    int32_t anTriggerTime[3];
    std::vector<uint8_t> words;
    std::vector<uint8_t> images;

    explicit SStoreState(const CMainFrameData& d)
    {
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 3; ++l)
            {
                applied[k][l] = GetCondition(d, k, l);
                pending[k][l] = GetCondition(d, k, l, true);
                selAll[k][l] = GetSelectAll(d, k, l);
            }
        nComPort = d.m_nComPort;
        nComPortIndex = d.m_nComPortIndex;
        nHoldTime = d.m_nHoldTime;
        nHoldTimeIndex = d.m_nHoldTimeIndex;
        nFramesBeforeTrigger = d.m_nFramesBeforeTrigger;
        nRawTraceCount = d.m_nRawTraceCount;
        bProcessImageOutput = d.m_bProcessImageOutput;
        std::memcpy(anTriggerTime, d.m_anTriggerTime, sizeof anTriggerTime);
        const auto* p = reinterpret_cast<const uint8_t*>(d.m_aRawTrace.data());
        words.assign(p, p + 4 * d.m_aRawTrace.size());
        auto add = [&](const uint8_t* q, size_t n) { images.insert(images.end(), q, q + n); };
        add(d.m_abTrigTableA, sizeof d.m_abTrigTableA);
        add(d.m_abTrigTableB, sizeof d.m_abTrigTableB);
        add(d.m_abSettingsBlock, sizeof d.m_abSettingsBlock);
        add(d.m_abOldTriggerImage, sizeof d.m_abOldTriggerImage);
    }
    bool operator==(const SStoreState& o) const
    {
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 3; ++l)
                if (!(applied[k][l] == o.applied[k][l]) || !(pending[k][l] == o.pending[k][l]) ||
                    !(selAll[k][l] == o.selAll[k][l]))
                    return false;
        return nComPort == o.nComPort && nComPortIndex == o.nComPortIndex && nHoldTime == o.nHoldTime &&
               nHoldTimeIndex == o.nHoldTimeIndex && nFramesBeforeTrigger == o.nFramesBeforeTrigger &&
               nRawTraceCount == o.nRawTraceCount && bProcessImageOutput == o.bProcessImageOutput &&
               std::memcmp(anTriggerTime, o.anTriggerTime, sizeof anTriggerTime) == 0 && words == o.words &&
               images == o.images;
    }
};

class TraceFile : public ::testing::Test
{
  protected:
    std::unique_ptr<CMainFrameData> m_pData = std::make_unique<CMainFrameData>();
    CMainFrameData& data = *m_pData;
    fs::path m_dir;
    std::vector<std::string> m_calls; // window-side services, in the order called

    void SetUp() override
    {
        char sz[] = "/tmp/korvane_trace_XXXXXX";
        ASSERT_NE(mkdtemp(sz), nullptr);
        m_dir = sz;
        pf::MessageBoxScript::Begin();
    }
    void TearDown() override
    {
        pf::MessageBoxScript::End();
        fs::remove_all(m_dir);
    }

    // Records what the loader asks of the windows.
    struct CRecordingHost : ITraceHost
    {
        std::vector<std::string>& calls;
        explicit CRecordingHost(std::vector<std::string>& c) : calls(c) { SetTraceHost(this); }
        ~CRecordingHost() override { SetTraceHost(nullptr); }
        void CloseSafetyMonitor() override { calls.push_back("close safety monitor"); }
        void CloseProtocolWindow() override { calls.push_back("close protocol window"); }
        void SetGotoPosition(int64_t n) override { calls.push_back("goto " + std::to_string(n)); }
        void AddRecentTrace(const std::string& s) override { calls.push_back("add recent " + s); }
        void RemoveRecentTrace(const std::string& s) override { calls.push_back("remove recent " + s); }
        void WriteRecentTraceList() override { calls.push_back("write recent"); }
    };
    CRecordingHost m_host{m_calls};

    std::string Path(const char* pszName) const { return (m_dir / pszName).string(); }

    // A store with something distinctive in every field a file carries.
    void FillStore(CMainFrameData& d, uint32_t nWords)
    {
        d.SetComPort(4);
        d.SetComPortIndex(3);
        d.m_nHoldTime = 600;
        d.m_nHoldTimeIndex = 12;
        d.m_bProcessImageOutput = 0;
        d.m_nFramesBeforeTrigger = 1234;
        d.m_anTriggerTime[0] = 1700000000;
        d.m_anTriggerTime[1] = -5;
        d.m_anTriggerTime[2] = 0;
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 3; ++l)
            {
                STraceCondition c;
                c.bEnabled = (k + l) % 2;
                c.anSlaveMask[0] = 0x01020304u * (k + 1) + l;
                c.anSlaveMask[1] = 0xFFFFFFFEu - k;
                c.anSlaveMask[2] = 0x80000000u >> l;
                c.nReqTypes = uint16_t(k == 3 && l == 0 ? 0x1ABC : 0x0ABC + k + l);
                c.anReqValues[0] = uint8_t(0x11 * (k + 1));
                c.anReqValues[1] = uint8_t(l);
                c.anReqValues[2] = 1;
                c.anRespValues[0] = 0xFF;
                c.anRespValues[1] = uint8_t(0x10 + k);
                c.anRespValues[2] = uint8_t(l & 1);
                c.bError = 0x10101;
                c.bExtInput = k & 1;
                c.bExtLowActive = l == 1 ? 0 : 0x10101;
                c.nCount = uint8_t(1 + 3 * k + l);
                SetCondition(d, k, l, c);
                SCondSelectAll t;
                t.nSpare1 = k & 1;
                t.nReqValues = l & 1;
                t.nRespValues = 1;
                t.nSingle = (k + l) & 1;
                t.nA = 1;
                t.nB = 0;
                t.nReqTypes = k == 2;
                t.nSpare2 = l == 2;
                SetSelectAll(d, k, l, t);
            }
        std::mt19937 rng(7);
        for (uint32_t i = 0; i < nWords; ++i)
            for (int b = 0; b < 4; ++b)
                d.m_aRawTrace[i].abByte[b] = uint8_t(rng());
        d.m_nRawTraceCount = nWords;
    }

    std::vector<pf::MessageBoxRequest> Asked() const { return pf::MessageBoxScript::Asked(); }
};

TEST_F(TraceFile, RoundTrip)
{
    auto pSource = std::make_unique<CMainFrameData>();
    FillStore(*pSource, 1000);
    pSource->m_bTraceUnsaved = 1;
    const std::string path = Path("round.trc");
    ASSERT_TRUE(pSource->WriteTraceFile(path));
    EXPECT_EQ(pSource->m_bTraceUnsaved, 0);
    EXPECT_TRUE(Asked().empty());

    const std::string text = ReadFileBytes(path);
    EXPECT_EQ(text.rfind("Version 3\r\n4\t3\t258\tc\t0\t4d2\t6553f100\tfffffffb\t0\r\n", 0), 0u)
        << text.substr(0, 80);
    EXPECT_EQ(CMainFrameData::GetTraceFileVersion(path), 3);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);

    ASSERT_TRUE(data.LoadTraceFile(path));
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(data.GetComPort(), 4u);
    EXPECT_EQ(data.GetComPortIndex(), 3u);
    EXPECT_EQ(data.m_nHoldTime, 600u);
    EXPECT_EQ(data.m_nHoldTimeIndex, 12u);
    EXPECT_EQ(data.m_bProcessImageOutput, 0);
    EXPECT_EQ(data.m_nFramesBeforeTrigger, 1234u);
    EXPECT_EQ(data.m_anTriggerTime[0], 1700000000);
    EXPECT_EQ(data.m_anTriggerTime[1], -5);
    EXPECT_EQ(data.m_anTriggerTime[2], 0);
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
        {
            SCOPED_TRACE(testing::Message() << "kind " << k << " level " << l);
            STraceCondition expected = GetCondition(*pSource, k, l);
            expected.bError &= 0xFF;
            expected.bExtLowActive &= 0xFF;
            EXPECT_EQ(GetCondition(data, k, l), expected);
            EXPECT_EQ(GetSelectAll(data, k, l), GetSelectAll(*pSource, k, l));
            // The pending copy follows, but for the level enable.
            STraceCondition pending = GetCondition(data, k, l, true);
            EXPECT_EQ(pending.bEnabled, 1u);
            pending.bEnabled = expected.bEnabled;
            EXPECT_EQ(pending, expected);
        }
    EXPECT_EQ(data.m_anCondReqTypes[3][0], 0x1ABC); // the view filter keeps bit 12
    ASSERT_EQ(data.m_nRawTraceCount, 1000u);
    EXPECT_EQ(std::memcmp(data.m_aRawTrace.data(), pSource->m_aRawTrace.data(), 4000), 0);

    // The analyser images follow the loaded conditions.
    pSource->ClearConditionTables();
    pSource->RebuildConditionImages();
    EXPECT_EQ(std::memcmp(data.m_abTrigTableA, pSource->m_abTrigTableA, sizeof data.m_abTrigTableA), 0);
    EXPECT_EQ(std::memcmp(data.m_abOutTableB, pSource->m_abOutTableB, sizeof data.m_abOutTableB), 0);
    EXPECT_EQ(std::memcmp(data.m_abFilterTableA, pSource->m_abFilterTableA, sizeof data.m_abFilterTableA), 0);
    EXPECT_EQ(std::memcmp(data.m_abSettingsBlock, pSource->m_abSettingsBlock, sizeof data.m_abSettingsBlock),
              0);
    EXPECT_EQ(
        std::memcmp(data.m_abOldTriggerImage, pSource->m_abOldTriggerImage, sizeof data.m_abOldTriggerImage),
        0);

    EXPECT_EQ(m_calls, (std::vector<std::string>{"close safety monitor", "goto -1", "add recent " + path,
                                                 "write recent", "close protocol window", "goto -1"}));
}

TEST_F(TraceFile, WriteReplacesAnExistingFileAndAnEmptyTraceRoundTrips)
{
    const std::string path = Path("empty.trc");
    WriteFileBytes(path, std::string(100000, 'x'));
    data.m_nRawTraceCount = 0;
    ASSERT_TRUE(data.WriteTraceFile(path));
    const std::string text = ReadFileBytes(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 14);
    FillStore(data, 10);
    ASSERT_TRUE(data.LoadTraceFile(path));
    EXPECT_EQ(data.m_nRawTraceCount, 0u);
}

TEST_F(TraceFile, VersionTwoWithSixFieldHeader)
{
    data.m_anTriggerTime[0] = 99;
    data.m_anTriggerTime[2] = 7;
    ASSERT_TRUE(data.LoadTraceFile(Fixture("v2_six_field_header.trc")));
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(data.GetComPort(), 3u);
    EXPECT_EQ(data.GetComPortIndex(), 2u);
    EXPECT_EQ(data.m_nHoldTime, 60u);
    EXPECT_EQ(data.m_nHoldTimeIndex, 17u);
    EXPECT_EQ(data.m_bProcessImageOutput, 0);
    EXPECT_EQ(data.m_nFramesBeforeTrigger, 500u);
    EXPECT_EQ(data.m_anTriggerTime[0], 0);
    EXPECT_EQ(data.m_anTriggerTime[2], 0);

    // Line 6 + 4 x level + kind, here level 1 kind 1.
    STraceCondition c = GetCondition(data, 1, 1);
    EXPECT_EQ(c.bEnabled, 1u);
    EXPECT_EQ(c.anSlaveMask[0], 32u);
    EXPECT_EQ(c.anSlaveMask[1], 0u);
    EXPECT_EQ(c.anSlaveMask[2], 5u);
    EXPECT_EQ(c.nReqTypes, 0x555);
    EXPECT_EQ(c.anReqValues[0], 5);
    EXPECT_EQ(c.anRespValues[2], 1);
    EXPECT_EQ(c.bExtInput, 1u);
    EXPECT_EQ(c.bExtLowActive, 1u);
    EXPECT_EQ(c.nCount, 6);
    EXPECT_EQ(GetCondition(data, 0, 0).bEnabled, 0u);
    EXPECT_EQ(GetCondition(data, 3, 0).nReqTypes, 0x1F33);
    EXPECT_EQ(GetSelectAll(data, 1, 1).nSpare1, 1);
    EXPECT_EQ(GetSelectAll(data, 1, 1).nB, 1);

    ASSERT_EQ(data.m_nRawTraceCount, 3u);
    EXPECT_EQ(data.m_aRawTrace[0].abByte[0], 0x80);
    EXPECT_EQ(data.m_aRawTrace[0].abByte[3], 0x56);
    EXPECT_EQ(data.m_aRawTrace[1].abByte[0], 0xA0);
    EXPECT_EQ(data.m_aRawTrace[2].abByte[2], 0xFF);
}

TEST_F(TraceFile, VersionOneEnablesEveryLevel)
{
    data.m_nFramesBeforeTrigger = 77;
    ASSERT_TRUE(data.LoadTraceFile(Fixture("v1_no_enable.trc")));
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(data.GetComPort(), 2u);
    EXPECT_EQ(data.GetComPortIndex(), 1u);
    EXPECT_EQ(data.m_nHoldTime, 0xFFFFFFFFu);
    EXPECT_EQ(data.m_nHoldTimeIndex, 0u);
    EXPECT_EQ(data.m_bProcessImageOutput, 1);
    EXPECT_EQ(data.m_nFramesBeforeTrigger, 77u); // a 5-field header has none
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ(data.m_anCondEnabled[k][l], 1u);
    const STraceCondition v = GetCondition(data, 3, 0);
    EXPECT_EQ(v.anSlaveMask[0], 8u);
    EXPECT_EQ(v.anSlaveMask[1], 0xFFFFFFFEu);
    EXPECT_EQ(v.anSlaveMask[2], 3u);
    EXPECT_EQ(v.nReqTypes, 0x1F33);
    EXPECT_EQ(v.nCount, 4);
    EXPECT_EQ(v.bExtInput, 1u);
    ASSERT_EQ(data.m_nRawTraceCount, 2u); // the last line has no line end
    EXPECT_EQ(data.m_aRawTrace[1].abByte[3], 0x20);
}

TEST_F(TraceFile, VersionZeroOldConditions)
{
    data.m_anSelAllSingle[2][0] = 0;
    STraceCondition untouched;
    untouched.bEnabled = 0;
    untouched.anSlaveMask[0] = 0xABCD;
    untouched.nCount = 9;
    SetCondition(data, 0, 2, untouched);

    EXPECT_EQ(CMainFrameData::GetTraceFileVersion(Fixture("v0_old_conditions.trc")), 0);
    ASSERT_TRUE(data.LoadTraceFile(Fixture("v0_old_conditions.trc")));
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(data.GetComPort(), 1u);
    EXPECT_EQ(data.m_nHoldTime, 2u);
    EXPECT_EQ(data.m_nHoldTimeIndex, 26u);
    EXPECT_EQ(data.m_nFramesBeforeTrigger, 1000u);

    // Single form.
    STraceCondition c = GetCondition(data, 0, 0);
    EXPECT_EQ(c.anSlaveMask[0], 0x20u);
    EXPECT_EQ(c.anSlaveMask[1], 0u);
    EXPECT_EQ(c.anSlaveMask[2], 0u);
    EXPECT_EQ(c.nReqTypes, 0xFFF);
    EXPECT_EQ(c.anRespValues[2], 1);
    EXPECT_EQ(c.anReqValues[0], 0xFF);
    EXPECT_EQ(c.bError, 1u);
    EXPECT_EQ(c.nCount, 1);
    EXPECT_EQ(c.bExtLowActive, 1u); // "Low activ"
    EXPECT_EQ(c.bEnabled, 1u);
    SCondSelectAll t = GetSelectAll(data, 0, 0);
    EXPECT_EQ(t.nReqValues, 1);
    EXPECT_EQ(t.nRespValues, 1);
    EXPECT_EQ(t.nSingle, 1);
    EXPECT_EQ(t.nA, 1);
    EXPECT_EQ(t.nB, 1);
    EXPECT_EQ(t.nReqTypes, 0);

    // A/B form: A slave 4 and every B slave.
    c = GetCondition(data, 1, 0);
    EXPECT_EQ(c.anSlaveMask[0], 0u);
    EXPECT_EQ(c.anSlaveMask[1], 0x10u);
    EXPECT_EQ(c.anSlaveMask[2], 0xFFFFFFFEu);
    EXPECT_EQ(c.nReqTypes, 0xFFF);
    EXPECT_EQ(c.bExtInput, 1u);
    EXPECT_EQ(c.nCount, 2);
    EXPECT_EQ(GetSelectAll(data, 1, 0).nSpare1, 1);
    EXPECT_EQ(GetSelectAll(data, 1, 0).nSpare2, 1);

    // Every single slave selected: the single toggle keeps its value.
    EXPECT_EQ(GetCondition(data, 2, 0).anSlaveMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(GetSelectAll(data, 2, 0).nSingle, 0);
    EXPECT_EQ(GetSelectAll(data, 2, 0).nA, 1);

    // The countdown ended the section after seven lines: the rest keep their
    // values, but every level is enabled.
    EXPECT_EQ(GetCondition(data, 2, 1).anSlaveMask[0], 8u);
    STraceCondition after = GetCondition(data, 0, 2);
    EXPECT_EQ(after.bEnabled, 1u);
    after.bEnabled = 0;
    EXPECT_EQ(after, untouched);
    ASSERT_EQ(data.m_nRawTraceCount, 2u);
}

TEST_F(TraceFile, FrameCounts)
{
    auto pSource = std::make_unique<CMainFrameData>();
    FillStore(*pSource, 2);
    const std::string path = Path("frames.trc");
    ASSERT_TRUE(pSource->WriteTraceFile(path));
    ASSERT_TRUE(data.LoadTraceFile(path));
    EXPECT_EQ(data.m_nRawTraceCount, 2u);

    pSource->m_nRawTraceCount = 1; // one frame line loads that frame
    ASSERT_TRUE(pSource->WriteTraceFile(path));
    ASSERT_TRUE(data.LoadTraceFile(path));
    ASSERT_EQ(data.m_nRawTraceCount, 1u);
    EXPECT_EQ(std::memcmp(&data.m_aRawTrace[0], &pSource->m_aRawTrace[0], 4), 0);

    // A full trace of 256,001 words is read back whole.
    FillStore(*pSource, 256001);
    ASSERT_TRUE(pSource->WriteTraceFile(path));
    ASSERT_TRUE(data.LoadTraceFile(path));
    ASSERT_EQ(data.m_nRawTraceCount, 256001u);
    EXPECT_EQ(std::memcmp(data.m_aRawTrace.data(), pSource->m_aRawTrace.data(), 4 * 256001), 0);
    EXPECT_TRUE(Asked().empty());
}

TEST_F(TraceFile, HeaderValuesOutOfRangeAreNotTaken)
{
    auto pSource = std::make_unique<CMainFrameData>();
    FillStore(*pSource, 3);
    const std::string path = Path("header.trc");
    ASSERT_TRUE(pSource->WriteTraceFile(path));
    std::string text = ReadFileBytes(path);
    const size_t nStart = text.find('\n') + 1, nEnd = text.find('\n', nStart);

    data.SetComPort(2);
    data.SetComPortIndex(1);
    data.m_nHoldTime = 5;
    data.m_nHoldTimeIndex = 23;
    WriteFileBytes(path, text.substr(0, nStart) + "9\t8\t3c\t1c\t1\t10\t0\t0\t0\r" + text.substr(nEnd));
    ASSERT_TRUE(data.LoadTraceFile(path));
    EXPECT_EQ(data.GetComPort(), 2u);
    EXPECT_EQ(data.GetComPortIndex(), 1u);
    EXPECT_EQ(data.m_nHoldTime, 5u);
    EXPECT_EQ(data.m_nHoldTimeIndex, 23u);
    EXPECT_EQ(data.m_nFramesBeforeTrigger, 16u); // the rest of the header is taken
    EXPECT_EQ(data.m_nRawTraceCount, 3u);

    // A header whose fields cannot all be read is not taken; the rest loads.
    WriteFileBytes(path, text.substr(0, nStart) + "3\tzz\t3c\t11\t1\t10\t0\t0\t0\r" + text.substr(nEnd));
    ASSERT_TRUE(data.LoadTraceFile(path));
    EXPECT_EQ(data.GetComPort(), 2u);
    EXPECT_EQ(data.m_nFramesBeforeTrigger, 16u);
    EXPECT_EQ(data.m_nRawTraceCount, 3u);
    EXPECT_EQ(GetCondition(data, 3, 0),
              [&]
              {
                  STraceCondition c = GetCondition(*pSource, 3, 0);
                  c.bError &= 0xFF;
                  c.bExtLowActive &= 0xFF;
                  return c;
              }());
    EXPECT_TRUE(Asked().empty());
}

// A damaged header or damaged conditions refuse the whole file (damaged
// frame lines keep what was read before them: DamagedFrameLines below).
TEST_F(TraceFile, DamagedFilesChangeNothing)
{
    auto pSource = std::make_unique<CMainFrameData>();
    FillStore(*pSource, 4);
    const std::string good = FormatTraceFile(*pSource);
    std::vector<std::string> lines;
    {
        size_t p = 0, q;
        while ((q = good.find("\r\n", p)) != std::string::npos)
        {
            lines.push_back(good.substr(p, q - p));
            p = q + 2;
        }
    }
    ASSERT_EQ(lines.size(), 18u);
    auto join = [](const std::vector<std::string>& v)
    {
        std::string s;
        for (const auto& l : v)
            s += l + "\r\n";
        return s;
    };
    auto with = [&](size_t i, const std::string& line)
    {
        std::vector<std::string> v = lines;
        v[i] = line;
        return join(v);
    };
    std::vector<std::string> endless(lines.begin(), lines.begin() + 2);
    for (int i = 0; i < 40; ++i)
        endless.push_back(lines[2].substr(0, lines[2].rfind('\t')) + "\t1"); // the countdown never reaches 0
    std::string tooMany = join(lines);
    for (int i = 0; i < 256001; ++i)
        tooMany += "80\t1\t2\t3\r\n";

    struct Case
    {
        const char* pszName;
        std::string text;
    } cases[] = {
        {"truncated condition line", with(7, lines[7].substr(0, lines[7].size() / 2))},
        {"condition mask without its l", with(3, "5" + lines[3].substr(lines[3].find('\t')))},
        {"file ends inside the conditions", join({lines.begin(), lines.begin() + 8})},
        {"version line only", "Version 3\r\n"},
        {"endless condition section", join(endless)},
        {"more frames than the buffer", tooMany},
        {"binary garbage", std::string("Version 3\r\n\x01\x02\x00\xff garbage", 24)},
        {"higher version read as version 0", "Version 4\r\n" + good.substr(good.find('\n') + 1)},
        {"empty file", ""},
    };

    FillStore(data, 50);
    data.ClearConditionTables();
    data.RebuildConditionImages();
    CopyAppliedToPending(data);
    // Pending edits differ from the applied ones; they must survive too.
    data.m_anCondCountEdit[1][2] = 77;
    const SStoreState before(data);
    const std::string path = Path("damaged.trc");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        WriteFileBytes(path, c.text);
        pf::MessageBoxScript::Begin();
        m_calls.clear();
        EXPECT_FALSE(data.LoadTraceFile(path));
        const auto asked = Asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].text.find("damaged"), std::string::npos) << asked[0].text;
        EXPECT_NE(asked[0].text.find(path), std::string::npos);
        EXPECT_EQ(asked[0].icon, pf::MbIcon::Exclamation);
        EXPECT_TRUE(SStoreState(data) == before);
        // A failed load is not remembered in the recent-file list.
        for (const std::string& call : m_calls)
            EXPECT_EQ(call.find("recent"), std::string::npos) << call;
    }
}

// A frame line that cannot be read keeps the frames before it: the file is
// loaded that far, one message says where and how much, and the trace is
// offered for saving. Damage before the frames refuses the file whole.
TEST_F(TraceFile, DamagedFrameLines)
{
    constexpr uint32_t WORDS = 20000;
    constexpr size_t FIRST_FRAME_LINE = 15;
    auto pSource = std::make_unique<CMainFrameData>();
    FillStore(*pSource, WORDS);
    const std::string good = FormatTraceFile(*pSource);
    // The start of line n (from 1) of the file.
    auto LineStart = [&](size_t n)
    {
        size_t p = 0;
        for (size_t i = 1; i < n; ++i)
            p = good.find('\n', p) + 1;
        return p;
    };
    const size_t nMiddle = LineStart(FIRST_FRAME_LINE + 10000);
    const struct
    {
        const char* pszWhat;
        std::string text;
        uint32_t nLoaded; // frames before the damage
    } cases[] = {
        // Cut after the third number of its last line.
        {"cut in its last line", good.substr(0, good.rfind('\t')), WORDS - 1},
        {"a bad line in the middle",
         good.substr(0, nMiddle) + "80\t1g\t2\t3\r\n" + good.substr(good.find('\n', nMiddle) + 1), 10000},
    };
    const std::string path = Path("damaged.trc");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        data.m_nRawTraceCount = 0;
        data.m_bTraceUnsaved = 0;
        WriteFileBytes(path, c.text);
        pf::MessageBoxScript::Begin();
        ASSERT_TRUE(data.LoadTraceFile(path)) << (Asked().empty() ? "" : Asked()[0].text);
        EXPECT_EQ(data.m_nRawTraceCount, c.nLoaded);
        EXPECT_EQ(std::memcmp(data.m_aRawTrace.data(), pSource->m_aRawTrace.data(), 4 * size_t(c.nLoaded)), 0);
        EXPECT_EQ(data.m_nFramesBeforeTrigger, 1234u) << "the header and conditions are taken";
        EXPECT_EQ(GetCondition(data, 2, 1).anSlaveMask[0], GetCondition(*pSource, 2, 1).anSlaveMask[0]);
        EXPECT_EQ(data.m_bTraceUnsaved, 1) << "what was loaded is not what was saved";
        ASSERT_EQ(Asked().size(), 1u);
        const std::string strText = Asked()[0].text;
        EXPECT_NE(strText.find(path), std::string::npos) << strText;
        EXPECT_NE(strText.find("damaged at line " + std::to_string(FIRST_FRAME_LINE + c.nLoaded)), std::string::npos)
            << strText;
        EXPECT_NE(strText.find(std::to_string(c.nLoaded) + " frames"), std::string::npos) << strText;
    }

    // The header line lost: the conditions that follow cannot be read, and
    // nothing of the file is taken.
    FillStore(data, 50);
    data.m_bTraceUnsaved = 0;
    const SStoreState before(data);
    WriteFileBytes(path, "Version 3\r\n" + good.substr(LineStart(3)));
    pf::MessageBoxScript::Begin();
    EXPECT_FALSE(data.LoadTraceFile(path));
    EXPECT_TRUE(SStoreState(data) == before);
    EXPECT_EQ(data.m_bTraceUnsaved, 0);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_NE(Asked()[0].text.find("was not loaded"), std::string::npos) << Asked()[0].text;
    EXPECT_NE(Asked()[0].text.find(path), std::string::npos);
}

TEST_F(TraceFile, FileTooLargeToBeATrace)
{
    const std::string path = Path("huge.trc");
    WriteFileBytes(path, "Version 3\r\n");
    ASSERT_EQ(truncate(path.c_str(), off_t(OUTSIDE_FILE_MAX_BYTES) + 1), 0); // sparse, instant
    FillStore(data, 5);
    const SStoreState before(data);
    EXPECT_FALSE(data.LoadTraceFile(path));
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_NE(Asked()[0].text.find("too large"), std::string::npos);
    EXPECT_TRUE(SStoreState(data) == before);
}

TEST_F(TraceFile, FilesThatCannotBeOpened)
{
    FillStore(data, 5);
    const SStoreState before(data);
    const std::string missing = Path("missing.trc");
    EXPECT_EQ(CMainFrameData::GetTraceFileVersion(missing), -1);
    // The version check fails: nothing happens and the document opening reports it.
    EXPECT_FALSE(data.LoadTraceFile(missing));
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(m_calls.empty());

    // Gone between the version check and the reader: a message, the path
    // leaves the recent-file list, and the conditions stay as they were.
    EXPECT_FALSE(data.ReadTraceFileV3(missing));
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].text.rfind("Can't open file.", 0), 0u);
    EXPECT_EQ(Asked()[0].icon, pf::MbIcon::Exclamation);
    EXPECT_TRUE(SStoreState(data) == before);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"goto -1", "remove recent " + missing, "write recent"}));
}

TEST_F(TraceFile, FailedWritesAreReportedAndKeepTheTraceUnsaved)
{
    FillStore(data, 5);
    data.m_bTraceUnsaved = 1;
    // The folder does not exist: the file cannot be created.
    EXPECT_FALSE(data.WriteTraceFile(Path("no/such/folder.trc")));
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].text.rfind("Can't open file.", 0), 0u);
    EXPECT_EQ(Asked()[0].icon, pf::MbIcon::Exclamation);
    EXPECT_EQ(data.m_bTraceUnsaved, 1);

    // The name is taken by a folder: refused, nothing is left behind.
    const std::string path = Path("folder.trc");
    fs::create_directory(path);
    WriteFileBytes(fs::path(path) / "inside", "keep");
    pf::MessageBoxScript::Begin();
    EXPECT_FALSE(data.WriteTraceFile(path));
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_NE(Asked()[0].text.find("is a directory"), std::string::npos) << Asked()[0].text;
    EXPECT_EQ(data.m_bTraceUnsaved, 1);
    EXPECT_EQ(ReadFileBytes(fs::path(path) / "inside"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(TraceFile, VersionLine)
{
    const std::pair<const char*, int> cases[] = {
        {"Version 3\r\nx", 3}, {"Version 2\n", 2},        {"Version 1", 1}, {"Version 4\r\n", 0},
        {"Version 3 \r\n", 0}, {"1\t0\t2\t1a\t1\r\n", 0}, {"", 0}};
    for (auto [pszText, nVersion] : cases)
    {
        WriteFileBytes(Path("v.trc"), pszText);
        EXPECT_EQ(CMainFrameData::GetTraceFileVersion(Path("v.trc")), nVersion) << pszText;
    }
}
} // namespace
