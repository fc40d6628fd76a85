#include "InstallFixture.h"

#include <stdexcept>

using Strings = std::vector<std::string>;

namespace
{
struct SClassCase
{
    const char* pszVersion;
    int nClass;
};

// A machine restart while an installer runs: install is gone mid-flow.
struct Restart : std::runtime_error
{
    Restart() : std::runtime_error("restart") {}
};
} // namespace

TEST(InstallWindowsClass, FollowsThePlatformAndVersion)
{
    const SClassCase cases[] = {
        {"9x 4.0", 0},  {"9x 4.10", 1},    {"9x 4.90", 2}, {"9x 4.3", 6},      {"9x 5.0", 6}, {"9x 3.95", 6},
        {"nt 3.51", 3}, {"nt 4.0", 3},     {"nt 5.0", 4},  {"nt 5.1.2600", 5}, {"nt 5.2", 6}, {"nt 6.0", 6},
        {"nt 10.0", 6}, {"win32s 4.0", 6}, {"3 5.1", 6},   {"fail", 6},
    };
    for (const SClassCase& c : cases)
    {
        ASSERT_TRUE(pf::SetOsVersionForTests(c.pszVersion)) << c.pszVersion;
        EXPECT_EQ(CInstallFlow::GetWindowsClass(), c.nClass) << c.pszVersion;
    }
    // Unset, install takes its road without a runtime package.
    pf::SetOsVersionForTests("");
    unsetenv("KORVANE_OS_VERSION");
    EXPECT_EQ(CInstallFlow::GetWindowsClass(), 5);
    setenv("KORVANE_OS_VERSION", "9x 4.10", 1);
    EXPECT_EQ(CInstallFlow::GetWindowsClass(), 1);
    unsetenv("KORVANE_OS_VERSION");
}

class InstallSequence : public InstallFixture
{
};

TEST_F(InstallSequence, ParserPresentStartsOnlyTheSetupProgramOfEachLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"English", "Setup_en.exe"},
        {"Deutsch", "Setup_de.exe"},
        {"Français ", "Setup_fr.exe"},
        {"Japanese", "Setup_jp.exe"},
    };
    for (const auto& [pszLanguage, pszSetup] : cases)
    {
        SCOPED_TRACE(pszLanguage);
        fs::remove(m_log);
        CInstallFlow flow;
        flow.m_strLanguage = pszLanguage;
        EXPECT_TRUE(flow.RunInstallSequence(false));
        EXPECT_TRUE(WaitForStart(pszSetup));
        EXPECT_EQ(StartedAfterFence(), Strings{pszSetup});
    }
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
    EXPECT_TRUE(m_waits.empty());
    // The Run value was never written: the store was not even made.
    EXPECT_FALSE(fs::exists(m_store));
}

struct SLanguageCase
{
    const char* pszLanguage;
    const char* pszCode;
    const char* pszXml;
    const char* pszSetup;
    const char* pszContinue;
};

const SLanguageCase kLanguages[] = {
    {"English", "0", "msxml3usa.msi", "Setup_en.exe", "Next"},
    {"Deutsch", "1", "msxml3ger.msi", "Setup_de.exe", "Weiter"},
    {"Français ", "2", "msxml3usa.msi", "Setup_fr.exe", "Poursuivre"},
    {"Japanese", "3", "msxml3usa.msi", "Setup_jp.exe", "Next"},
};

TEST_F(InstallSequence, ParserMissingRunsTheRuntimeOfTheClassThenTheParserThenTheSetup)
{
    ParserMissing();
    const std::pair<const char*, const char*> classes[] = {
        {"9x 4.0", "InstMsiA.exe"}, {"9x 4.90", "InstMsiA.exe"}, {"nt 4.0", "InstMsiW.exe"},
        {"nt 5.0", "InstMsiW.exe"}, {"nt 5.1", nullptr},
    };
    for (const SLanguageCase& language : kLanguages)
    {
        for (const auto& [pszVersion, pszRuntime] : classes)
        {
            SCOPED_TRACE(std::string(language.pszLanguage) + " on " + pszVersion);
            fs::remove(m_log);
            m_waits.clear();
            pf::MessageBoxScript::Begin();
            pf::SetOsVersionForTests(pszVersion);

            CInstallFlow flow;
            flow.m_strLanguage = language.pszLanguage;
            flow.ConfirmLanguage();
            EXPECT_EQ(StateFile(), language.pszCode);
            ASSERT_TRUE(WaitForStart(language.pszSetup));

            Strings expected;
            std::vector<std::pair<std::string, bool>> waits;
            if (pszRuntime)
            {
                expected.push_back(pszRuntime);
                waits.emplace_back(pszRuntime, true); // a restart now resumes
            }
            expected.push_back(language.pszXml);
            waits.emplace_back(language.pszXml, false);
            expected.push_back(language.pszSetup);
            EXPECT_EQ(StartedAfterFence(), expected);
            EXPECT_EQ(m_waits, waits);
            EXPECT_EQ(BoxTexts(), Strings(waits.size(), language.pszContinue));
            for (const pf::MessageBoxRequest& req : pf::MessageBoxScript::Asked())
            {
                EXPECT_EQ(req.caption, "install");
                EXPECT_EQ(req.icon, pf::MbIcon::Information);
                EXPECT_EQ(req.buttons, pf::MbButtons::Ok);
            }
            EXPECT_FALSE(RunValue());
        }
    }
}

TEST_F(InstallSequence, UnknownWindowsStopsWithNothingStartedAndNoRunValue)
{
    ParserMissing();
    for (const char* pszVersion : {"nt 6.0", "fail"})
    {
        SCOPED_TRACE(pszVersion);
        pf::SetOsVersionForTests(pszVersion);
        CInstallFlow flow;
        flow.m_strLanguage = "Deutsch";
        EXPECT_FALSE(flow.RunInstallSequence(false));
        EXPECT_EQ(StartedAfterFence(), Strings{});
        EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
        EXPECT_FALSE(RunValue()) << "install would run again at every logon";
    }
}

TEST_F(InstallSequence, RuntimePackageThatCannotStartStopsTheSequence)
{
    ParserMissing();
    pf::SetOsVersionForTests("nt 5.0");
    const std::pair<const char*, std::function<void(const fs::path&)>> breaks[] = {
        {"missing", [](const fs::path& p) { fs::remove(p); }},
        {"not executable", [](const fs::path& p) { chmod(p.c_str(), 0644); }},
        {"a folder", [](const fs::path& p) { fs::remove(p), fs::create_directory(p); }},
    };
    for (const auto& [pszHow, fnBreak] : breaks)
    {
        SCOPED_TRACE(pszHow);
        UseFolder(m_root / pszHow);
        fnBreak(m_folder / "InstMsiW.exe");
        CInstallFlow flow;
        flow.m_strLanguage = "English";
        EXPECT_FALSE(flow.RunInstallSequence(false));
        EXPECT_EQ(StartedAfterFence(), Strings{});
        EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
        EXPECT_FALSE(RunValue());
    }
}

TEST_F(InstallSequence, MissingParserPackageAndSetupProgramGoUnnoticed)
{
    ParserMissing();
    fs::remove(m_folder / "msxml3ger.msi");
    fs::remove(m_folder / "Setup_de.exe");
    CInstallFlow flow;
    flow.m_strLanguage = "Deutsch";
    EXPECT_TRUE(flow.RunInstallSequence(false));
    EXPECT_EQ(StartedAfterFence(), Strings{});
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

TEST_F(InstallSequence, RestartResumesWithTheEarlierLanguageAndRemovesTheRunValue)
{
    ParserMissing();
    pf::SetOsVersionForTests("nt 5.0");
    SetInstallWaitForTests(
        [this](const std::string& strPath)
        {
            ASSERT_TRUE(WaitForStart("InstMsiW.exe"));
            EXPECT_EQ(fs::path(strPath).filename(), "InstMsiW.exe");
            throw Restart();
        });
    {
        CInstallFlow flow;
        flow.m_strLanguage = "Français ";
        EXPECT_THROW(flow.ConfirmLanguage(), Restart);
    }
    EXPECT_EQ(RunValue(), (m_folder / "install").string());
    EXPECT_EQ(StateFile(), "2");
    EXPECT_EQ(Started(), Strings{"InstMsiW.exe"});

    // After the restart the parser may be there already: the package of the
    // language still runs, then the setup program.
    pf::MapLibraryForTests("msxml3.dll", "");
    SetInstallWaitForTests(
        [this](const std::string& strPath)
        {
            EXPECT_TRUE(WaitForStart(fs::path(strPath).filename()));
            m_waits.emplace_back(fs::path(strPath).filename(), RunValue().has_value());
        });
    fs::remove(m_log);
    CInstallFlow resumed;
    resumed.m_strLanguage = "Deutsch"; // as the language list leaves it
    EXPECT_TRUE(resumed.ResumeOnStart());
    EXPECT_EQ(resumed.m_strLanguage, "Français ");
    ASSERT_TRUE(WaitForStart("Setup_fr.exe"));
    EXPECT_EQ(StartedAfterFence(), (Strings{"msxml3usa.msi", "Setup_fr.exe"}));
    EXPECT_EQ(BoxTexts(), Strings{"Poursuivre"});
    EXPECT_FALSE(RunValue());

    // The next start is a normal one again, with the language preselected.
    fs::remove(m_log);
    CInstallFlow next;
    next.m_strLanguage = "Deutsch";
    EXPECT_FALSE(next.ResumeOnStart());
    EXPECT_EQ(next.m_strLanguage, "Français ");
    EXPECT_EQ(StartedAfterFence(), Strings{});
}

TEST_F(InstallSequence, FolderNamedLikeTheSetupProgramStillWaitsForThePackages)
{
    ParserMissing();
    pf::SetOsVersionForTests("nt 5.0");
    UseFolder(m_root / "Setup_de.exe" / "disk1");
    CInstallFlow flow;
    flow.m_strLanguage = "Deutsch";
    EXPECT_TRUE(flow.RunInstallSequence(false));
    ASSERT_TRUE(WaitForStart("Setup_de.exe"));
    EXPECT_EQ(StartedAfterFence(), (Strings{"InstMsiW.exe", "msxml3ger.msi", "Setup_de.exe"}));
    EXPECT_EQ(WaitedFor(), (Strings{"InstMsiW.exe", "msxml3ger.msi"}));
    EXPECT_EQ(BoxTexts(), (Strings{"Weiter", "Weiter"}));

    // Nor does it hide a runtime package that fails to start.
    pf::MessageBoxScript::Begin();
    fs::remove(m_log);
    fs::remove(m_folder / "InstMsiW.exe");
    EXPECT_FALSE(flow.RunInstallSequence(false));
    EXPECT_EQ(StartedAfterFence(), Strings{});
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

TEST_F(InstallSequence, KeyStoreThatCannotBeWrittenIsPassedOver)
{
    ParserMissing();
    fs::create_directories(m_root / "config");
    std::ofstream(m_root / "config" / "blocked") << "a file where a folder should be";
    pf::SetMachineKeyStoreForTests((m_root / "config" / "blocked" / "machine-keys.ini").string());
    CInstallFlow flow;
    flow.m_strLanguage = "English";
    EXPECT_TRUE(flow.RunInstallSequence(false));
    ASSERT_TRUE(WaitForStart("Setup_en.exe"));
    EXPECT_EQ(StartedAfterFence(), (Strings{"msxml3usa.msi", "Setup_en.exe"}));
    EXPECT_EQ(m_waits, (std::vector<std::pair<std::string, bool>>{{"msxml3usa.msi", false}}));
}

class InstallLanguageFile : public InstallFixture
{
};

TEST_F(InstallLanguageFile, ReadsTheCodeOfAnEarlierChoice)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0", "English"},  {"1", "Deutsch"},     {"2", "Français "}, {"3", "Japanese"}, {"4", "English"},
        {"ff", "English"}, {" 3\n", "Japanese"}, {"zz", "Deutsch"},  {"", "Deutsch"},
    };
    for (const auto& [pszContent, pszLanguage] : cases)
    {
        SCOPED_TRACE(std::string("content '") + pszContent + "'");
        WriteStateFile(pszContent);
        CInstallFlow flow;
        flow.m_strLanguage = "Deutsch";
        flow.ReadLanguageFile();
        EXPECT_EQ(flow.m_strLanguage, pszLanguage);
    }
    fs::remove(m_state / kLanguageFile);
    CInstallFlow flow;
    flow.m_strLanguage = "Deutsch";
    flow.ReadLanguageFile();
    EXPECT_EQ(flow.m_strLanguage, "Deutsch");
}

TEST_F(InstallLanguageFile, WritesTheCodeInHexWithoutALineEnd)
{
    WriteStateFile("a longer earlier content");
    for (const SLanguageCase& language : kLanguages)
    {
        CInstallFlow flow;
        flow.m_strLanguage = language.pszLanguage;
        flow.WriteLanguageFile();
        EXPECT_EQ(StateFile(), language.pszCode);
    }
    // Made afresh, it is the user's alone.
    fs::remove(m_state / kLanguageFile);
    CInstallFlow().WriteLanguageFile();
    struct stat st
    {
    };
    ASSERT_EQ(stat((m_state / kLanguageFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(InstallLanguageFile, FollowsNoLinkPlantedInItsPlace)
{
    fs::path victim = m_root / "victim";
    std::ofstream(victim) << "3";
    fs::create_symlink(victim, m_state / kLanguageFile);

    CInstallFlow reader;
    reader.m_strLanguage = "Deutsch";
    reader.ReadLanguageFile();
    EXPECT_EQ(reader.m_strLanguage, "Deutsch");

    CInstallFlow writer;
    writer.m_strLanguage = "English";
    writer.WriteLanguageFile();
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "3");
}

TEST_F(InstallLanguageFile, NoStateFolderMeansNoFile)
{
    pf::SetStateFolderForTests((m_root / "no-such-folder").string());
    CInstallFlow flow;
    flow.m_strLanguage = "Japanese";
    flow.WriteLanguageFile();
    flow.m_strLanguage = "Deutsch";
    flow.ReadLanguageFile();
    EXPECT_EQ(flow.m_strLanguage, "Deutsch");
    EXPECT_FALSE(fs::exists(m_root / "no-such-folder"));
}
