#pragma once
// A folder that plays install's own: small scripts stand in for the runtime
// packages, the XML parser packages and the setup programs, and each writes
// a line "<name><TAB><number of arguments>" to a log when it runs. The key store,
// the state folder, the OS version and the parser check are the test's own.
#include "install/InstallFlow.h"
#include "platform/LibraryCheck.h"
#include "platform/MachineKeys.h"
#include "base/MessageBox.h"
#include "platform/OsVersion.h"
#include "platform/ShellOpen.h"
#include "platform/StateFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

inline const std::vector<std::string> kAllPrograms = {"InstMsiA.exe",  "InstMsiW.exe", "msxml3ger.msi",
                                                      "msxml3usa.msi", "Setup_de.exe", "Setup_en.exe",
                                                      "Setup_fr.exe",  "Setup_jp.exe"};

class InstallFixture : public ::testing::Test
{
  protected:
    fs::path m_root;
    fs::path m_folder; // install's folder
    fs::path m_state;  // the state folder
    fs::path m_store;  // the key store file
    fs::path m_log;
    // Each wait for an installer: its name and whether the Run value was
    // there meanwhile.
    std::vector<std::pair<std::string, bool>> m_waits;

    void SetUp() override
    {
        char szTemplate[] = "/tmp/korvane-install-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_root = szTemplate;
        m_state = m_root / "state";
        m_store = m_root / "config" / "machine-keys.ini";
        m_log = m_root / "started.log";
        fs::create_directories(m_state);
        pf::SetStateFolderForTests(m_state.string());
        pf::SetMachineKeyStoreForTests(m_store.string());
        pf::SetOsVersionForTests("nt 5.1");
        pf::MapLibraryForTests("msxml3.dll", "");
        setenv("INSTALL_TEST_LOG", m_log.c_str(), 1);
        UseFolder(m_root / "programs");
        SetInstallWaitForTests(
            [this](const std::string& strPath)
            {
                std::string strName = fs::path(strPath).filename().string();
                EXPECT_TRUE(WaitForStart(strName)) << strName << " did not run";
                m_waits.emplace_back(strName, RunValue().has_value());
            });
        pf::MessageBoxScript::Begin();
    }

    void TearDown() override
    {
        pf::MessageBoxScript::End();
        SetInstallWaitForTests({});
        SetInstallProgramPathForTests("");
        pf::SetStateFolderForTests("");
        pf::SetMachineKeyStoreForTests("");
        pf::SetOsVersionForTests("");
        pf::MapLibraryForTests("msxml3.dll", "");
        unsetenv("INSTALL_TEST_LOG");
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // Makes the folder with every program in it and runs install from there.
    void UseFolder(const fs::path& folder)
    {
        m_folder = folder;
        fs::create_directories(folder);
        for (const std::string& strName : kAllPrograms)
            WriteScript(folder / strName);
        SetInstallProgramPathForTests((folder / "install").string());
    }

    static void WriteScript(const fs::path& path)
    {
        std::ofstream(path)
            << "#!/bin/sh\nprintf '%s\\t%s\\n' \"${0##*/}\" \"$#\" >> \"$INSTALL_TEST_LOG\"\n";
        chmod(path.c_str(), 0755);
    }

    static void ParserMissing() { pf::MapLibraryForTests("msxml3.dll", "libkorvane-no-such-parser.so.0"); }

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string strLine; std::getline(in, strLine);)
            lines.push_back(strLine);
        return lines;
    }

    // The programs that ran, in the order they wrote their lines; each must
    // have been started without arguments.
    std::vector<std::string> Started() const
    {
        std::vector<std::string> names;
        for (const std::string& strLine : LogLines())
        {
            auto nTab = strLine.rfind('\t');
            std::string strName = strLine.substr(0, nTab);
            std::string strArgs = nTab == std::string::npos ? "" : strLine.substr(nTab + 1);
            EXPECT_EQ(strArgs, "0") << strName << " got arguments";
            names.push_back(strName);
        }
        return names;
    }

    bool WaitForStart(const std::string& strName) const
    {
        // A generous deadline: a loaded machine may start a program slowly.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            for (const std::string& strLine : LogLines())
            {
                if (strLine.rfind(strName + '\t', 0) == 0)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // For "nothing (more) was started": a program started now writes its
    // line after any started before it has written its own.
    std::vector<std::string> StartedAfterFence()
    {
        fs::path fence = m_root / "fence";
        WriteScript(fence);
        EXPECT_GT(pf::ShellOpen(fence.string()), 32);
        EXPECT_TRUE(WaitForStart("fence"));
        std::vector<std::string> names = Started();
        std::erase(names, "fence");
        return names;
    }

    static std::optional<std::string> RunValue()
    {
        auto key = pf::MachineKey::Open(kRunKey, false);
        return key ? key->GetString(kRunValue) : std::nullopt;
    }

    std::optional<std::string> StateFile() const
    {
        std::ifstream in(m_state / kLanguageFile, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void WriteStateFile(const std::string& strContent) const
    {
        std::ofstream(m_state / kLanguageFile, std::ios::binary) << strContent;
    }

    static std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const pf::MessageBoxRequest& req : pf::MessageBoxScript::Asked())
            texts.push_back(req.text);
        return texts;
    }

    std::vector<std::string> WaitedFor() const
    {
        std::vector<std::string> names;
        for (const auto& wait : m_waits)
            names.push_back(wait.first);
        return names;
    }
};
