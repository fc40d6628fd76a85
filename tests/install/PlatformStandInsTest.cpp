// The platform's stand-ins for what the setup launcher asks of the system.
#include "InstallFixture.h"

#include <unistd.h>

using Strings = std::vector<std::string>;

class ShellOpenTest : public InstallFixture
{
};

TEST_F(ShellOpenTest, StartsTheFileItselfWithoutArguments)
{
    // No character of the path means anything to a shell.
    fs::path odd = m_root / "with space; touch injected $(touch injected2) 'q'.exe";
    WriteScript(odd);
    EXPECT_GT(pf::ShellOpen(odd.string()), 32);
    ASSERT_TRUE(WaitForStart(odd.filename().string()));
    EXPECT_EQ(Started(), Strings{odd.filename().string()});
    EXPECT_FALSE(fs::exists("injected"));
    EXPECT_FALSE(fs::exists(m_root / "injected"));
    EXPECT_FALSE(fs::exists("injected2"));
}

TEST_F(ShellOpenTest, FileThatCannotRunReportsAFailure)
{
    fs::path plain = m_root / "plain.msi";
    std::ofstream(plain) << "not a program";
    fs::path noFormat = m_root / "noformat.exe";
    std::ofstream(noFormat) << "no interpreter line";
    chmod(noFormat.c_str(), 0755);
    fs::path folder = m_root / "folder.exe";
    fs::create_directory(folder);

    const std::pair<fs::path, int> cases[] = {
        {m_root / "missing.exe", pf::SHELL_ERR_FILE_NOT_FOUND},
        {m_root / "missing" / "x.exe", pf::SHELL_ERR_FILE_NOT_FOUND},
        {plain, pf::SHELL_ERR_ACCESS_DENIED},
        {noFormat, pf::SHELL_ERR_BAD_FORMAT},
        {folder, pf::SHELL_ERR_ACCESS_DENIED},
        {"", pf::SHELL_ERR_FILE_NOT_FOUND},
    };
    for (const auto& [path, nExpected] : cases)
        EXPECT_EQ(pf::ShellOpen(path.string()), nExpected) << path;
}

class MachineKeyTest : public InstallFixture
{
};

TEST_F(MachineKeyTest, ValuesPersistUnderTheirKeyAndDeleteOnce)
{
    EXPECT_EQ(pf::MachineKey::Open(kRunKey, false), nullptr) << "no store yet";
    {
        auto key = pf::MachineKey::Open(kRunKey, true);
        ASSERT_NE(key, nullptr);
        EXPECT_TRUE(key->SetString(kRunValue, "/opt/korvane setup/install"));
        EXPECT_TRUE(key->SetString("Other", "kept"));
        auto other = pf::MachineKey::Open("Software\\Other", true);
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(other->SetString(kRunValue, "elsewhere"));
    }
    ASSERT_TRUE(fs::exists(m_store));

    auto key = pf::MachineKey::Open(kRunKey, false);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetString(kRunValue), "/opt/korvane setup/install");
    EXPECT_TRUE(key->DeleteValue(kRunValue));
    EXPECT_FALSE(key->DeleteValue(kRunValue)) << "a value that is gone cannot be deleted again";
    EXPECT_FALSE(key->GetString(kRunValue));
    EXPECT_EQ(key->GetString("Other"), "kept");
    EXPECT_EQ(pf::MachineKey::Open("Software\\Other", false)->GetString(kRunValue), "elsewhere");
}

TEST_F(MachineKeyTest, StoreInTheUsersConfigurationFolder)
{
    pf::SetMachineKeyStoreForTests("");
    setenv("XDG_CONFIG_HOME", (m_root / "xdg").c_str(), 1);
    EXPECT_EQ(pf::GetMachineKeyStorePath(), (m_root / "xdg" / "korvane" / "machine-keys.ini").string());
    auto key = pf::MachineKey::Open(kRunKey, true);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->SetString(kRunValue, "x"));
    EXPECT_TRUE(fs::exists(m_root / "xdg" / "korvane" / "machine-keys.ini"));
    unsetenv("XDG_CONFIG_HOME");
}

TEST(OsVersionTest, QueryNeedsTheRecordSizeAndTakesOnlyWellFormedVersions)
{
    pf::OsVersionInfo info;
    EXPECT_FALSE(pf::GetOsVersion(info)) << "size field not set";
    info.nSize = sizeof(info);
    ASSERT_TRUE(pf::SetOsVersionForTests("9x 4.90.3000"));
    ASSERT_TRUE(pf::GetOsVersion(info));
    EXPECT_EQ(info.nPlatform, pf::OS_PLATFORM_9X);
    EXPECT_EQ(info.nMajor, 4u);
    EXPECT_EQ(info.nMinor, 90u);
    EXPECT_EQ(info.nBuild, 3000u);

    for (const char* pszBad : {"nt", "nt 5", "nt 5.1 extra", "vista 6.0", "nt 5.x", "nt five.one"})
        EXPECT_FALSE(pf::SetOsVersionForTests(pszBad)) << pszBad;
    ASSERT_TRUE(pf::GetOsVersion(info));
    EXPECT_EQ(info.nMinor, 90u) << "a bad text changes nothing";

    ASSERT_TRUE(pf::SetOsVersionForTests("fail"));
    EXPECT_FALSE(pf::GetOsVersion(info));
    pf::SetOsVersionForTests("");
}

TEST(LibraryCheckTest, ParserStandsInForTheWindowsName)
{
    EXPECT_TRUE(pf::CanLoadLibrary("msxml3.dll"));
    EXPECT_TRUE(pf::CanLoadLibrary("MSXML3.DLL"));
    EXPECT_FALSE(pf::CanLoadLibrary("msxml6.dll"));
    pf::MapLibraryForTests("msxml3.dll", "libkorvane-no-such-parser.so.0");
    EXPECT_FALSE(pf::CanLoadLibrary("msxml3.dll"));
    pf::MapLibraryForTests("MsXml3.dll", "");
    EXPECT_TRUE(pf::CanLoadLibrary("msxml3.dll"));
}

class StateFolderTest : public InstallFixture
{
};

TEST_F(StateFolderTest, PrivateFolderUnderTheUsersStateHome)
{
    pf::SetStateFolderForTests("");
    setenv("XDG_STATE_HOME", (m_root / "xdg-state").c_str(), 1);
    EXPECT_EQ(pf::GetStateFolder(false), "") << "not made when only reading";
    EXPECT_EQ(pf::GetStateFolder(), (m_root / "xdg-state" / "korvane").string() + "/");
    struct stat st
    {
    };
    ASSERT_EQ(stat((m_root / "xdg-state" / "korvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link in the folder's place is not taken for it.
    fs::remove_all(m_root / "xdg-state" / "korvane");
    fs::create_directory(m_root / "elsewhere");
    fs::create_directory_symlink(m_root / "elsewhere", m_root / "xdg-state" / "korvane");
    EXPECT_EQ(pf::GetStateFolder(), "");

    setenv("XDG_STATE_HOME", (m_root / std::string(1000, 'x')).c_str(), 1);
    EXPECT_EQ(pf::GetStateFolder(), "") << "longer than the folder text may be";
    unsetenv("XDG_STATE_HOME");
}

TEST_F(StateFolderTest, OpensOnlyPlainFiles)
{
    fs::path fifo = m_state / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(pf::OpenStateFileForReading(fifo.string()), -1);
    EXPECT_EQ(pf::OpenStateFileForWriting(fifo.string()), -1);
    EXPECT_EQ(pf::OpenStateFileForWriting(m_state.string()), -1);

    int fd = pf::OpenStateFileForWriting((m_state / "plain").string());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "1f", 2), 2);
    close(fd);
    fd = pf::OpenStateFileForReading((m_state / "plain").string());
    ASSERT_GE(fd, 0);
    char sz[4] = {};
    EXPECT_EQ(read(fd, sz, sizeof(sz)), 2);
    close(fd);
    EXPECT_STREQ(sz, "1f");
}
