#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "base/ProgramPath.h"
#include "common/ProgramTest.h"
#include "platform/FileDialog.h"
#include "base/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Resources.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
struct RunResult
{
    int nExit;
    std::string strErr;
};

// Runs a copy of the real program from a folder of its own.
RunResult RunProgramIn(const QString& folder, const QStringList& extraEnv = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KORVANE_MESSAGES", "stderr");
    env.insert("XDG_CONFIG_HOME", folder + "/config");
    for (const QString& kv : extraEnv)
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(env);
    p.start(folder + "/korvane", {});
    EXPECT_TRUE(p.waitForFinished(20000)) << "the program kept running";
    if (p.state() != QProcess::NotRunning)
    {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError().toStdString()};
}

// The program started in the test's own process, from a program folder of
// its own, with its main timer running as at a real start.
class StartupFixture : public ProgramTest
{
protected:
    void SetUp() override { PrepareProgram(); }
    CMainFrame* Start() { return ProgramTest::Start(true); }
};
} // namespace

TEST(Startup, WithoutTheLanguageLibraryShowsTheTwoLanguageMessageAndEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(KORVANE_BIN_DIR "/korvane", dir.path() + "/korvane"));
    RunResult r = RunProgramIn(dir.path());
    EXPECT_NE(r.nExit, 0);
    // The file named as the program looks for it here.
    EXPECT_NE(r.strErr.find("English: Unable to load 'ressourcen.so'\n"), std::string::npos) << r.strErr;
    EXPECT_NE(r.strErr.find("Deutsch: 'ressourcen.so' konnte nicht geladen werden!"), std::string::npos);
}

TEST(Startup, ADamagedLanguageLibraryGetsTheSameMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(KORVANE_BIN_DIR "/korvane", dir.path() + "/korvane"));
    QFile junk(dir.path() + "/ressourcen.so");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a library");
    junk.close();
    RunResult r = RunProgramIn(dir.path());
    EXPECT_NE(r.nExit, 0);
    EXPECT_NE(r.strErr.find("Unable to load 'ressourcen.so'"), std::string::npos) << r.strErr;
}

// A broken copy, cut short: loading it as it is would fault inside the
// loader (SIGBUS) before any message could be shown.
TEST(Startup, ATruncatedLanguageLibraryGetsTheSameMessageInsteadOfACrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(KORVANE_BIN_DIR "/korvane", dir.path() + "/korvane"));
    QFile whole(KORVANE_BIN_DIR "/ressourcen.so");
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(dir.path() + "/ressourcen.so");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    RunResult r = RunProgramIn(dir.path());
    EXPECT_EQ(r.nExit, 1) << "ended, not crashed: " << r.strErr;
    EXPECT_NE(r.strErr.find("English: Unable to load 'ressourcen.so'"), std::string::npos) << r.strErr;
    EXPECT_NE(r.strErr.find("Deutsch: 'ressourcen.so' konnte nicht geladen werden!"), std::string::npos);
}

TEST(Startup, WithoutTheXmlParserShowsItsMessageFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(KORVANE_BIN_DIR "/korvane", dir.path() + "/korvane"));
    RunResult r = RunProgramIn(dir.path(), {"KORVANE_NO_XML_PARSER=1"});
    EXPECT_NE(r.nExit, 0);
    EXPECT_NE(r.strErr.find("English: \nThis function requires Microsoft XML V3!\n____________\n\nDeutsch: \n"
                            "Diese Funktion benötigt Microsoft XML V3!"),
              std::string::npos)
        << r.strErr;
    // The language library is not even looked at.
    EXPECT_EQ(r.strErr.find("ressourcen"), std::string::npos);
}

TEST_F(StartupFixture, MainWindowHasFivePanesMenusAndAcceleratorsFromTheLibrary)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(pf::LanguageLibraryLoaded());
    EXPECT_EQ(pf::ResourceRoot(), ":/lang");
    EXPECT_TRUE(f->isMaximized());

    ASSERT_EQ(f->m_wndStatusBar.GetCount(), 5);
    const unsigned ids[] = {0, 59137, 59138, 59139, 40023};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f->m_wndStatusBar.GetItemID(i), ids[i]);
    EXPECT_EQ(f->m_nInfoPane, 4);
    EXPECT_GT(f->m_wndToolBar.ButtonCount(), 0);

    QStringList titles;
    for (QAction* a : f->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Measure", "&Options", "&Window", "&Help"}));

    struct Accel
    {
        unsigned id;
        const char* keys;
    } accels[] = {{22780, "Ctrl+S"}, {22772, "Ctrl+T"}, {22775, "Ctrl+G"}, {22785, "Ctrl+E"}};
    for (const auto& a : accels)
    {
        QAction* act = f->CommandAction(a.id);
        ASSERT_NE(act, nullptr) << a.id;
        EXPECT_TRUE(act->shortcuts().contains(QKeySequence(a.keys))) << a.id;
    }

    // Items without a handler on the command route are disabled.
    f->UpdateAllActions();
    EXPECT_TRUE(f->CommandAction(57600)->isEnabled());  // File New: the application's
    EXPECT_TRUE(f->CommandAction(57664)->isEnabled());  // About
    EXPECT_TRUE(f->CommandAction(32797)->isEnabled());  // I/O Data: its window is there
}

TEST_F(StartupFixture, RecentFilesShowUpToTheFirstEmptyEntryAndEachOpensItsOwn)
{
    pf::Profile::WriteString("Korvane", "file1", "/nonexistent/first.trc");
    pf::Profile::WriteString("Korvane", "file2", "/nonexistent/second.trc");
    pf::Profile::WriteString("Korvane", "file3", "");
    pf::Profile::WriteString("Korvane", "file4", "/nonexistent/fourth.trc");
    pf::Profile::Sync();
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);

    QMenu* file = f->TopMenu(0);
    ASSERT_NE(file, nullptr);
    f->OnInitMenuPopup(file);
    QStringList recent;
    for (QAction* a : file->actions())
    {
        unsigned id = a->property("cmdId").toUInt();
        if (id >= 57616 && id <= 57619)
            recent << a->text();
    }
    ASSERT_EQ(recent.size(), 2) << recent.join("|").toStdString();
    EXPECT_TRUE(recent[0].endsWith("first.trc"));
    EXPECT_TRUE(recent[1].endsWith("second.trc"));

    // Each command opens its own entry (a missing file is reported by path).
    for (unsigned k : {1u, 0u})
    {
        pf::MessageBoxScript::Begin();
        f->DispatchCommand(57616 + k);
        auto asked = pf::MessageBoxScript::Asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].text.find(k == 0 ? "first.trc" : "second.trc"), std::string::npos) << asked[0].text;
    }
}

TEST_F(StartupFixture, ACommandLineThatCannotBeOpenedLeavesTheProgramRunning)
{
    m_app = std::make_unique<CKorvaneApp>();
    m_app->SetCommandLine("\"/nonexistent/folder/\"");
    EXPECT_TRUE(m_app->InitInstance());
    ASSERT_NE(m_app->GetMainFrame(), nullptr);
    EXPECT_TRUE(m_app->GetMainFrame()->isVisible());
    EXPECT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
}

TEST_F(StartupFixture, AnUnwritableProfileStartsAndSaysSoAtExit)
{
    // The configuration folder is a plain file: nothing can be written below it.
    QFile blocker(m_dir.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/blocked").toUtf8());
    pf::Profile::SetRegistryKey("Korvane", "Korvane");

    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    m_app->AddToRecentTraceList("/tmp/some.trc");
    f->close();
    pf::MessageBoxScript::Begin();
    m_app->ExitInstance();
    m_app.reset();
    auto asked = pf::MessageBoxScript::Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("could not be saved"), std::string::npos);
}

TEST_F(StartupFixture, OpeningATraceFileLoadsItShowsAWindowAndRemembersIt)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    // Upper-case extension: the extension decides in any case, the path keeps its own.
    std::string path = (dir.path() + "/Line3.TRC").toStdString();
    f->m_nRawTraceCount = 3;
    for (uint8_t i = 0; i < 3; ++i)
        f->m_aRawTrace[i] = SRawTraceWord{{uint8_t(0x80 | (i + 1) << 1), 0x0F, 0x10, 0x20}};
    ASSERT_TRUE(f->WriteTraceFile(path));
    f->m_nRawTraceCount = 0;
    f->m_aRawTrace[1] = SRawTraceWord{};

    pf::MessageBoxScript::Begin();
    ASSERT_NE(m_app->OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
    EXPECT_EQ(f->m_nRawTraceCount, 3u);
    EXPECT_EQ(f->m_aRawTrace[1].abByte[0], 0x84);
    EXPECT_EQ(f->ChildFrames().size(), 1u);
    EXPECT_EQ(f->m_strFileFolder, path);
    ASSERT_NE(m_app->RecentTraceList(), nullptr);
    EXPECT_EQ((*m_app->RecentTraceList())[0], path);

    // A statistics file never becomes a trace window.
    EXPECT_EQ(m_app->OpenDocumentFile((dir.path() + "/missing.stx").toStdString()), nullptr);
    EXPECT_EQ(f->ChildFrames().size(), 1u);
}

TEST_F(StartupFixture, CombinedSaveAsWritesWhatTheTypedExtensionNames)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/Run1.";
    struct Case
    {
        const char* ext;
        bool bWritten;
    } cases[] = {{"stx", true}, {"ptx", true}, {"txt", true}, {"TRC", true}, {"tsv", true}, {"doc", false}};
    for (const auto& c : cases)
    {
        pf::FileDialogScript::Begin({base + c.ext});
        EXPECT_EQ(f->SaveDataAs(""), c.bWritten) << c.ext;
        EXPECT_EQ(QFile::exists(QString::fromStdString(base + c.ext)), c.bWritten) << c.ext;
        auto asked = pf::FileDialogScript::Asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_FALSE(asked[0].bOpen);
        EXPECT_EQ(asked[0].strDefaultExt, ".stx");
        EXPECT_EQ(f->m_strFileFolder, base + c.ext); // the case stays as typed
    }
    // Cancel writes nothing and says so.
    pf::FileDialogScript::Begin({std::nullopt});
    EXPECT_FALSE(f->SaveDataAs(""));
    pf::FileDialogScript::End();
}

TEST_F(StartupFixture, TraceSaveAsAndOpenThroughTheFileMenu)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/saved.trc";
    f->m_nRawTraceCount = 1;
    f->m_aRawTrace[0] = SRawTraceWord{{0x8A, 0x33, 0x10, 0x20}};
    f->m_bTraceUnsaved = 1;

    // Open with an unsaved trace: Cancel at the question opens nothing.
    pf::MessageBoxScript::Begin({pf::IDCANCEL});
    pf::FileDialogScript::Begin();
    f->DispatchCommand(ID_TRACE_OPEN);
    EXPECT_EQ(pf::FileDialogScript::Asked().size(), 0u);
    EXPECT_EQ(f->m_bTraceUnsaved, 1);

    // Yes saves first through the save dialog, then the open dialog opens it.
    pf::MessageBoxScript::Begin({pf::IDYES});
    pf::FileDialogScript::Begin({path, path});
    f->DispatchCommand(ID_TRACE_OPEN);
    pf::FileDialogScript::End();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    EXPECT_EQ(f->m_bTraceUnsaved, 0);
    EXPECT_EQ(f->ChildFrames().size(), 1u);
    EXPECT_EQ(f->m_aRawTrace[0].abByte[0], 0x8A);
}
