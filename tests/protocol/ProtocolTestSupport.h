#pragma once
// Shared set-up of the test-protocol tests: the shipped string table, UTC
// for the date texts, a data store of its own, a scratch folder that also
// stands in for the program's folder, and window hooks that record what the
// logic asked of the windows. Message boxes are scripted.
#include "store/MainFrameData.h"
#include "base/ProgramPath.h"
#include "base/StringTable.h"
#include "base/MessageBox.h"
#include "common/TestProtocolHooks.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ProtocolStrings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class ProtocolTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        setenv("TZ", "UTC", 1);
        tzset();
        char szTemplate[] = "/tmp/korvane-protocol-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
        SetProgramFolderForTests(m_dir.string());

        ResetTestProtocolHooks();
        auto& hooks = TestProtocolHooks();
        hooks.ShowProtocolWindow = [this] { ++m_nProtocolWindows; };
        hooks.OnOfflineStatistics = [this]
        {
            ++m_nOfflineWindows;
            m_anHoldTimeInOffline.push_back(m_pData->m_nHoldTime);
        };
        hooks.SaveDataAs = [this]
        {
            ++m_nSaveDataAs;
            return m_bSaveDataAsWrites;
        };
        pf::MessageBoxScript::Begin();
        m_pData = std::make_unique<CMainFrameData>();
    }

    void TearDown() override
    {
        m_pData.reset();
        pf::MessageBoxScript::End();
        ResetTestProtocolHooks();
        SetProgramFolderForTests("");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // A fresh data store and fresh counts, for the next case of a table.
    void ResetState()
    {
        m_pData.reset();
        m_pData = std::make_unique<CMainFrameData>();
        m_nProtocolWindows = m_nOfflineWindows = m_nSaveDataAs = 0;
        m_anHoldTimeInOffline.clear();
    }

    std::string PathOf(const std::string& strName) const { return (m_dir / strName).string(); }

    // The program's strings with the language code of Japanese or English.
    static void UseLanguage(bool bJapanese)
    {
        auto table = ParseStringTable(ReadFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        table[IDS_LANGUAGE_CODE] = bJapanese ? "jp" : "en";
        SetStringTable(std::move(table));
    }

    static std::string ReadFile(const std::string& strPath)
    {
        std::ifstream in(strPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteFile(const std::string& strPath, const std::string& strBytes)
    {
        std::ofstream(strPath, std::ios::binary) << strBytes;
    }

    // Texts of the message boxes shown so far.
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto& request : pf::MessageBoxScript::Asked())
            texts.push_back(request.text);
        return texts;
    }

    CTestProtocol& Protocol() { return m_pData->m_TestProtocol; }

    std::filesystem::path m_dir;
    std::unique_ptr<CMainFrameData> m_pData;
    int m_nProtocolWindows = 0;
    int m_nOfflineWindows = 0;
    int m_nSaveDataAs = 0;
    bool m_bSaveDataAsWrites = false;
    std::vector<uint32_t> m_anHoldTimeInOffline;
};

constexpr const char* CANT_OPEN_FILE = "Can't open file.";
// The one message about a file: the program's message, the path, the reason.
inline std::vector<std::string> FileMessage(const std::string& strPath, const std::string& strReason)
{
    return {std::string(CANT_OPEN_FILE) + "\n\n" + strPath + "\n" + strReason};
}
constexpr const char* NOT_SAVED = "The data on statistics are not saved yet. Do you want to save?";
