// Every file the program saves, under what goes wrong on a user's machine: a
// full disk, a folder or file the user may not write, a symbolic link, and
// what a killed save left behind. Whatever happens, the old file stays whole
// or is replaced whole, the message names the file and the reason, and no
// temporary file is left beside it.
#include "base/AtomicFile.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "base/StringTable.h"
#include "common/FileBytes.h"
#include "protocol/StatisticRecord.h"
#include "store/MainFrameData.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A small file system of its own for the full disk: a tmpfs in a private
// mount namespace, where the machine allows it (the superuser on Linux).
bool MountSmallDisk(const fs::path& folder)
{
    static const bool bPrivate = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return bPrivate && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
}

// Fills what is left of the file system mounted at folder.
void FillDisk(const fs::path& folder)
{
    std::ofstream out(folder / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (out.write(block.data(), block.size()))
        ;
}

struct SSaver
{
    const char* pszName;
    const char* pszFile;
    // Saves the store to the path; messages go to the script.
    std::function<void(CMainFrameData&, const std::string&)> fnSave;
};

const SSaver SAVERS[] = {
    {"trace file", "trace.trc", [](CMainFrameData& d, const std::string& s) { d.WriteTraceFile(s); }},
    {"trace export", "trace.tsv", [](CMainFrameData& d, const std::string& s) { d.ExportTrace(s); }},
    {"statistics file", "statistics.stx",
     [](CMainFrameData& d, const std::string& s) { d.SaveStatisticsFile(s); }},
    {"test-protocol file", "protocol.ptx", [](CMainFrameData& d, const std::string& s) { d.SaveProtocolFile(s); }},
    {"test-protocol export", "protocol.txt",
     [](CMainFrameData& d, const std::string& s) { d.ExportTestProtocol(s); }},
    // The settings go where the program keeps them: its folder, set to the path's.
    {"settings file", "tolvek.ini",
     [](CMainFrameData& d, const std::string& s)
     {
         ASSERT_EQ(CMainFrameData::GetIniPath(), s);
         d.SaveSettings();
     }},
};

enum class ECase
{
    FullDisk,
    ReadOnlyFolder,
    WriteProtectedFile,
    SymbolicLink,
    LeftoverTemporaryFile,
};

class SaveFilesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        char szTemplate[] = "/tmp/korvane-save-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_root = szTemplate;
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        m_pData = std::make_unique<CMainFrameData>();
        // Enough content that no saver's file fits the small disk's last page.
        m_pData->m_nRawTraceCount = 20000;
        for (uint32_t i = 0; i < m_pData->m_nRawTraceCount; ++i)
            m_pData->m_aRawTrace[i] = SRawTraceWord{{uint8_t(i), uint8_t(i >> 8), 0x12, 0x34}};
        SetRecordText(m_pData->m_TestProtocol.m_Record.Facility, "Bottling line 3");
    }

    void TearDown() override
    {
        SetAtomicWriteFailureForTests(0);
        pf::MessageBoxScript::End();
        SetProgramFolderForTests("");
        unsetenv("XDG_CONFIG_HOME");
        SetStringTable({});
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            if (!entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        for (const auto& entry : fs::directory_iterator(m_root))
            umount2(entry.path().c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    static std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto& request : pf::MessageBoxScript::Asked())
            texts.push_back(request.text);
        return texts;
    }

    fs::path m_root;
    std::unique_ptr<CMainFrameData> m_pData;
};

TEST_F(SaveFilesTest, EverySaveKeepsTheOldFileOrReplacesItWholeAndSaysWhy)
{
    const std::string strOld = "the file as it was before this save\n";
    int nRow = 0;
    for (const SSaver& saver : SAVERS)
        for (ECase eCase : {ECase::FullDisk, ECase::ReadOnlyFolder, ECase::WriteProtectedFile, ECase::SymbolicLink,
                            ECase::LeftoverTemporaryFile})
        {
            SCOPED_TRACE(std::string(saver.pszName) + ", case " + std::to_string(int(eCase)));
            const fs::path folder = m_root / ("row" + std::to_string(nRow++));
            fs::create_directory(folder);
            bool bSeam = false;
            if (eCase == ECase::FullDisk && !MountSmallDisk(folder))
                bSeam = true; // no mount here: the writer's own seam fails as the disk would
            const fs::path filesFolder = eCase == ECase::FullDisk ? folder / "files" : folder;
            fs::create_directory(filesFolder);
            const fs::path path = filesFolder / saver.pszFile;
            SetProgramFolderForTests(filesFolder.string());

            // Where the bytes are: the link's file lives in a folder of its own.
            fs::path real = path;
            if (eCase == ECase::SymbolicLink)
            {
                fs::create_directory(folder / "elsewhere");
                real = folder / "elsewhere" / "real";
                fs::create_symlink(real, path);
            }
            WriteFileBytes(real, strOld);
            fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            const std::string strLeftover = std::string(saver.pszFile) + ATOMIC_TEMP_INFIX + "Zq81kP";
            switch (eCase)
            {
            case ECase::FullDisk:
                if (bSeam)
                    SetAtomicWriteFailureForTests(ENOSPC);
                else
                    FillDisk(folder);
                break;
            case ECase::ReadOnlyFolder:
                fs::permissions(filesFolder, fs::perms::owner_read | fs::perms::owner_exec);
                break;
            case ECase::WriteProtectedFile:
                fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                break;
            case ECase::SymbolicLink:
                break;
            case ECase::LeftoverTemporaryFile:
                WriteFileBytes(filesFolder / strLeftover, std::string(100000, 'x')); // a save killed halfway
                break;
            }
            const std::set<std::string> namesBefore = Names(filesFolder);

            // A read-only program folder moves the settings to the user's own folder.
            const bool bSettingsMove = eCase == ECase::ReadOnlyFolder && std::string(saver.pszFile) == "tolvek.ini";
            pf::MessageBoxScript::Begin();
            if (bSettingsMove)
                m_pData->SaveSettings();
            else
                saver.fnSave(*m_pData, path.string());
            SetAtomicWriteFailureForTests(0);

            const std::vector<std::string> messages = Messages();
            const bool bWritten = eCase == ECase::SymbolicLink || eCase == ECase::LeftoverTemporaryFile;
            if (bWritten || bSettingsMove)
            {
                EXPECT_EQ(messages, std::vector<std::string>{});
                EXPECT_EQ(ReadFileBytes(real) == strOld, bSettingsMove);
                EXPECT_FALSE(ReadFileBytes(bSettingsMove ? fs::path(CMainFrameData::GetIniPath()) : real).empty());
                // The new file keeps the permissions of the one it replaced.
                EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            }
            else
            {
                EXPECT_EQ(ReadFileBytes(real), strOld) << "the old file byte for byte";
                EXPECT_EQ(messages.size(), 1u);
                const std::string strMessage = messages.empty() ? "" : messages[0];
                EXPECT_NE(strMessage.find("\n" + path.string() + "\n"), std::string::npos) << strMessage;
                const char* pszReason = eCase == ECase::FullDisk ? "\nno space left on device" : "\npermission denied";
                EXPECT_NE(strMessage.find(pszReason), std::string::npos) << strMessage;
            }
            if (eCase == ECase::SymbolicLink)
            {
                EXPECT_TRUE(fs::is_symlink(path)) << "the link stays a link";
                EXPECT_EQ(Names(real.parent_path()), std::set<std::string>{"real"});
            }
            std::set<std::string> namesExpected = namesBefore;
            namesExpected.erase(strLeftover);
            EXPECT_EQ(Names(filesFolder), namesExpected) << "nothing is left beside the file";
        }
}

// A save that runs while another save of the same file is writing leaves
// that one's temporary file alone: only leftovers of ended saves go.
TEST_F(SaveFilesTest, ARunningSavesTemporaryFileIsNotTakenForALeftover)
{
    const fs::path path = m_root / "a.trc";
    int nError = 0;
    bool bInner = false;
    const bool bOuter = WriteFileAtomically(
        path.string(),
        [&](const FileWriteFn& fnWrite)
        {
            fnWrite("outer", 5);
            bInner = WriteFileAtomically(path.string(), std::string("inner"), nError);
            fnWrite(" save", 5);
        },
        nError);
    EXPECT_TRUE(bInner);
    EXPECT_TRUE(bOuter);
    EXPECT_EQ(ReadFileBytes(path), "outer save");
    EXPECT_EQ(Names(m_root), std::set<std::string>{"a.trc"});
}
// A save killed while it writes (the program ended from outside, the power
// gone) leaves the old file byte for byte; its temporary file is what the
// next save of that file takes away.
TEST_F(SaveFilesTest, ASaveKilledWhileItWritesLeavesTheOldFileAsItWas)
{
    const fs::path path = m_root / "a.trc";
    const std::string strOld = "the file as it was before this save\n";
    WriteFileBytes(path, strOld);
    int fdReady[2];
    ASSERT_EQ(pipe(fdReady), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        close(fdReady[0]);
        int nError = 0;
        WriteFileAtomically(
            path.string(),
            [&](const FileWriteFn& fnWrite)
            {
                const std::string strHalf(100000, 'n');
                fnWrite(strHalf.data(), strHalf.size());
                const char c = 'w';
                (void)!write(fdReady[1], &c, 1);
                for (;;)
                    pause(); // the rest never comes: the save is killed here
            },
            nError);
        _exit(1);
    }
    close(fdReady[1]);
    char c = 0;
    const ssize_t nRead = read(fdReady[0], &c, 1);
    close(fdReady[0]);
    kill(pid, SIGKILL);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_EQ(nRead, 1) << "the child got as far as the middle of its write";
    ASSERT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL);

    EXPECT_EQ(ReadFileBytes(path), strOld) << "the old file byte for byte";
    const std::set<std::string> names = Names(m_root);
    ASSERT_EQ(names.size(), 2u) << "the killed save's temporary file is still there";
    EXPECT_EQ(names.begin()->rfind(std::string("a.trc") + ATOMIC_TEMP_INFIX, 0), std::string::npos);
    EXPECT_EQ(std::next(names.begin())->rfind(std::string("a.trc") + ATOMIC_TEMP_INFIX, 0), 0u);

    int nError = 0;
    EXPECT_TRUE(WriteFileAtomically(path.string(), std::string("new"), nError));
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(Names(m_root), std::set<std::string>{"a.trc"});
}
} // namespace
