// The trace window as a user meets it: a recorded trace saved and opened
// again from the command line, the recent list or a drop, shown in the owner-
// data list scrolled to its trigger, the unsaved-trace question on every way
// in and on closing, and a picture of a 256,000-frame trace.
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "common/ProgramTest.h"
#include "common/Screenshot.h"
#include "platform/FileDialog.h"
#include "platform/Profile.h"
#include "trace/TraceListModel.h"
#include "trace/ui/ListTraceView.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// Builds a reproducible word from its index. The address is 1 + i % 31, so it never becomes 0 and
// wraps back to 1 at i = 31.
SRawTraceWord Word(uint32_t i)
{
    // Data exchanges with slave responses over the addresses 1..31.
    const uint8_t nAddress = uint8_t(1 + i % 31);
    // The address sits in bits 1 to 5 under the fixed top bit, and the low four bits of i fill
    // both halves of the second byte. For i = 17 the address is 18, which gives 0xA4 and 0x11.
    return SRawTraceWord{{uint8_t(0x80 | (nAddress << 1)), uint8_t(((i & 15) << 4) | (i & 15)), 10, 20}};
}

class TraceWindow : public ProgramTest
{
  protected:
    void SetUp() override
    {
        // The port and the file dialog script are set up before StartProgram, so they are already
        // in force while the program starts. The last argument replaces any value inherited from
        // the shell.
        setenv("KORVANE_COM1", "/dev/korvane-no-such-port", 1);
        pf::FileDialogScript::Begin();
        StartProgram();
    }

    void TearDown() override
    {
        // The program goes down first, while the dialog script and the port setting still hold.
        ProgramTest::TearDown();
        pf::FileDialogScript::End();
        unsetenv("KORVANE_COM1");
    }

    CMainFrame* Frame() const { return m_app->GetMainFrame(); }
    // Only joins the name to the test's folder and creates nothing, so it also serves for a file
    // that must not exist.
    std::string PathOf(const char* pszName) const { return (m_dir.path() + "/" + pszName).toStdString(); }

    // A trace of nWords words written to strPath with the trigger after
    // nBefore of them.
    // Written from the program's own store, which is emptied again after.
    void WriteTrace(const std::string& strPath, uint32_t nWords, uint32_t nBefore, int32_t nTriggerTime = 0)
    {
        CMainFrameData& d = *Frame();
        // Only the count is put back at the end. The first nWords words, the trigger position and
        // the trigger time keep the written values, so write a file before the open whose result
        // is checked.
        const uint32_t nOldCount = d.m_nRawTraceCount;
        for (uint32_t i = 0; i < nWords; ++i)
            d.m_aRawTrace[i] = Word(i);
        d.m_nRawTraceCount = nWords;
        d.m_nFramesBeforeTrigger = nBefore;
        d.m_anTriggerTime[0] = nTriggerTime;
        ASSERT_TRUE(d.WriteTraceFile(strPath));
        d.m_nRawTraceCount = nOldCount;
    }

    CListTraceView* View() const
    {
        // Null means that there is no trace window or that its active view is of another type, so
        // tests assert on the result before using it.
        if (!Frame()->m_pTraceFrame)
            return nullptr;
        return dynamic_cast<CListTraceView*>(Frame()->m_pTraceFrame->GetActiveView());
    }

    static std::vector<std::string> AskedTexts()
    {
        std::vector<std::string> v;
        for (const auto& r : pf::MessageBoxScript::Asked())
            v.push_back(r.text);
        return v;
    }
};

TEST_F(TraceWindow, AnOpenedTraceIsListedWithItsTriggerRowSelectedAndItsPathKept)
{
    const std::string strPath = PathOf("Trace.TRC");
    WriteTrace(strPath, 500, 200, 1709647629);
    m_app->OpenDocumentFile(strPath);
    QApplication::processEvents();
    CListTraceView* v = View();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Frame()->m_strFileFolder, strPath) << "the path keeps its case";
    EXPECT_EQ(v->List().GetItemCount(), int(Frame()->m_nTraceRowCount));
    EXPECT_GE(Frame()->m_nTraceRowCount, 500u);
    // The trigger row is taken from the view's state, not assumed to be 200, because the list may
    // hold more rows than the 500 words written.
    const int64_t nTrigger = v->State().m_rebuild.m_nTriggerRow;
    // Stops the test here on a negative row, which would turn into a huge index in the size_t
    // casts below.
    ASSERT_GE(nTrigger, 0);
    EXPECT_EQ(v->List().GetSelectedRow(), nTrigger) << "the first scroll goes to the trigger";
    EXPECT_EQ(v->List().GetHeaderCtrl()->model()->headerData(7, Qt::Horizontal).toString().toStdString(), "Analysis");
    EXPECT_NE(v->Caption().find("Trace.TRC ( "), std::string::npos) << v->Caption();
    EXPECT_EQ(Frame()->m_pTraceFrame->windowTitle().toStdString(), v->Caption());
    // The dT pane shows the time from the trigger to the selection.
    v->List().SetSelectedRow(int(nTrigger) + 3);
    EXPECT_DOUBLE_EQ(Frame()->m_dDeltaTime,
                     Frame()->m_adRowTime[size_t(nTrigger) + 3] - Frame()->m_adRowTime[size_t(nTrigger)]);
    // The goto position follows the selection too: it must equal the position read back from the
    // text in column 0 of the selected row.
    EXPECT_EQ(m_app->m_nGotoPosition, ParsePositionText(FormatTraceCell(Frame()->m_aTraceRows[size_t(nTrigger) + 3], 0)));
}

TEST_F(TraceWindow, OpeningATraceAgainKeepsOneWindowAndAFailedLoadKeepsTheShownTrace)
{
    const std::string strA = PathOf("a.trc");
    WriteTrace(strA, 50, 10);
    m_app->OpenDocumentFile(strA);
    QApplication::processEvents();
    ASSERT_NE(View(), nullptr);
    m_app->OpenDocumentFile(strA);
    QApplication::processEvents();
    EXPECT_EQ(Frame()->ChildFrames().size(), 1u);
    EXPECT_EQ(Frame()->m_nRawTraceCount, 50u);

    const std::string strBad = PathOf("bad.trc");
    QFile f(QString::fromStdString(strBad));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Version 3\r\nnot a trace\r\n");
    f.close();
    m_app->OpenDocumentFile(strBad);
    QApplication::processEvents();
    EXPECT_EQ(Frame()->ChildFrames().size(), 1u);
    EXPECT_EQ(Frame()->m_nRawTraceCount, 50u) << "the shown trace stays";
    ASSERT_NE(View(), nullptr);
    EXPECT_FALSE(AskedTexts().empty()) << "the damaged file is reported";

    // Starts a new record of questions, so the message about the damaged file is not counted with
    // the next one.
    pf::MessageBoxScript::Begin();
    m_app->OpenDocumentFile(PathOf("missing.trc"));
    ASSERT_EQ(AskedTexts().size(), 1u);
    EXPECT_EQ(AskedTexts()[0], "Can't open file.\n\n" + PathOf("missing.trc") + "\nno such file or directory");

    // A file cut in its last line shows the frames before it, offered for saving.
    const std::string strCut = PathOf("cut.trc");
    WriteTrace(strCut, 30, 10);
    std::string strText;
    {
        // The inner block closes this reader before the same file is opened for writing, which
        // empties it.
        QFile in(QString::fromStdString(strCut));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        strText = in.readAll().toStdString();
    }
    QFile out(QString::fromStdString(strCut));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Cuts from the last tab onward, so the final line loses its last field and its line end. Of
    // 30 words written, 29 are left to load.
    out.write(strText.substr(0, strText.rfind('\t')).c_str());
    out.close();
    pf::MessageBoxScript::Begin();
    m_app->OpenDocumentFile(strCut);
    QApplication::processEvents();
    EXPECT_EQ(Frame()->m_nRawTraceCount, 29u);
    EXPECT_EQ(Frame()->m_bTraceUnsaved, 1);
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(AskedTexts().size(), 1u) << "one message";
}

TEST_F(TraceWindow, AnUnsavedRecordingIsNeverReplacedOrClosedWithoutAsking)
{
    const std::string strA = PathOf("a.trc");
    const std::string strB = PathOf("b.trc");
    WriteTrace(strA, 40, 10);
    WriteTrace(strB, 70, 10);
    m_app->OpenDocumentFile(strA);
    QApplication::processEvents();
    // Set by hand after the open to stand for a recording. The differing lengths, 40 and 70 words,
    // show below which trace is loaded.
    Frame()->m_bTraceUnsaved = 1;

    // Yes, then a cancelled save: nothing is replaced and the flag stays.
    pf::MessageBoxScript::Begin({pf::IDYES});
    // The empty entry is the cancelled save dialog that follows the Yes.
    pf::FileDialogScript::Begin({std::nullopt});
    m_app->OpenDocumentFile(strB);
    QApplication::processEvents();
    EXPECT_EQ(AskedTexts(), (std::vector<std::string>{"The data on trace are not saved yet. Do you want to save?"}));
    EXPECT_EQ(Frame()->m_nRawTraceCount, 40u);
    EXPECT_EQ(Frame()->m_bTraceUnsaved, 1);

    // The close box asks too; Cancel keeps the window.
    pf::MessageBoxScript::Begin({pf::IDCANCEL});
    Frame()->m_pTraceFrame->close();
    QApplication::processEvents();
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(AskedTexts().size(), 1u);

    // No: the other trace comes in.
    pf::MessageBoxScript::Begin({pf::IDNO});
    // The flag is still 1 from the cancelled close, so this open has to ask again.
    m_app->OpenDocumentFile(strB);
    QApplication::processEvents();
    EXPECT_EQ(Frame()->m_nRawTraceCount, 70u);
    EXPECT_EQ(Frame()->m_bTraceUnsaved, 0);
    EXPECT_EQ(Frame()->ChildFrames().size(), 1u);
}

TEST_F(TraceWindow, A256000FrameTraceOpensScrolledToItsTrigger)
{
    const std::string strPath = PathOf("big.trc");
    WriteTrace(strPath, 256000, 128000, 1709647629);
    m_app->OpenDocumentFile(strPath);
    // The window is shown and sized before the events run, so the page height read below belongs
    // to a laid-out list.
    Frame()->showNormal();
    Frame()->resize(1200, 700);
    QApplication::processEvents();
    CListTraceView* v = View();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->List().GetItemCount(), int(Frame()->m_nTraceRowCount));
    const int nTop = v->List().GetTopIndex();
    const int64_t nTrigger = v->State().m_rebuild.m_nTriggerRow;
    EXPECT_LE(nTop, nTrigger);
    // Together with the check above, this puts the trigger within one page of the top row. With 30
    // rows a page and the trigger at row 1000, a top row from 970 to 1000 passes.
    EXPECT_GE(nTop + v->List().GetCountPerPage(), nTrigger);
    SaveScreenshot(Frame(), "trace_window.png");
}
} // namespace
