// The test-protocol window in the running program: File > Testprotocol edit
// opens it, its menu's print commands are enabled while it is active, File
// Close asks about unsaved statistics, an opened protocol file shows it, and
// closing it leaves the other windows alone. Fields edited in the window
// reach the saved files, also when an edit is still open as the file is
// saved or the window closes.
#include "FullProtocol.h"
#include "app/CommandWindows.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "common/ProgramTest.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "platform/FileDialog.h"
#include "platform/Profile.h"
#include "protocol/ProtocolFields.h"
#include "protocol/ui/ProtokolView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
class ProtocolWindow : public ProgramTest
{
  protected:
    void SetUp() override
    {
        StartProgram();
        ASSERT_FALSE(HasFatalFailure());
        pf::FileDialogScript::Begin();
        g_nLastClickedField = 0;
        m_pFrame->showNormal();
        m_pFrame->resize(1200, 800);
        FillFullProtocol(m_pFrame->m_TestProtocol);
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        pf::FileDialogScript::End();
    }

    static void Settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    CProtokolView* View() const
    {
        return m_pFrame->m_pProtocolFrame
                   ? dynamic_cast<CProtokolView*>(m_pFrame->m_pProtocolFrame->GetActiveView())
                   : nullptr;
    }

    void Trigger(unsigned nId)
    {
        m_pFrame->UpdateAllActions();
        QAction* a = m_pFrame->CommandAction(nId);
        ASSERT_NE(a, nullptr) << nId;
        ASSERT_TRUE(a->isEnabled()) << nId;
        a->trigger();
        Settle();
    }

    // Opens the protocol window, painted, so that its fields can be clicked.
    CProtokolView* OpenPainted()
    {
        m_app->ShowProtocolWindow();
        Settle();
        CProtokolView* pView = View();
        if (pView)
        {
            m_pFrame->m_pProtocolFrame->showMaximized();
            Settle();
            pView->repaint();
            Settle();
        }
        return pView;
    }
    // Clicks a point inside a field's click rectangle, scrolled into view.
    void ClickField(CProtokolView& view, int nField)
    {
        const ProtocolFieldRects& arc = view.FieldRects();
        const SProtocolRect& rc = nField >= PROTOCOL_FIELD_SLAVE ? arc[static_cast<std::size_t>(nField - 11)]
                                                                 : arc[FieldClickIndex(nField)];
        ClickPage(view, QPoint(rc.left + 4, rc.top + 4));
    }
    void ClickPage(CProtokolView& view, QPoint page)
    {
        view.ScrollToPosition(QPoint(0, std::max(0, page.y() - view.GetClientRect().Height() / 2)));
        view.repaint();
        Settle();
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, page - view.GetScrollPosition());
        Settle();
    }
    void Type(CProtokolView& view, const QString& text)
    {
        ASSERT_NE(view.Editor().Window(), nullptr);
        QTest::keyClicks(view.Editor().Window(), text);
        Settle();
    }
    std::string Path(const char* name) const { return (m_dir.path() + "/" + name).toStdString(); }
    // Reads a saved protocol back into the program's protocol, emptied first.
    void ReadBack(const std::string& strPath)
    {
        CTestProtocol& p = m_pFrame->m_TestProtocol;
        p.m_bStatisticsSaved = 1;
        p.Reset();
        for (std::string& s : p.m_astrSlaveDescription)
            s.clear();
        ASSERT_TRUE(m_pFrame->LoadProtocolFile(strPath));
        Settle();
    }
};
} // namespace

TEST_F(ProtocolWindow, TestprotocolEditOpensTheProtocolWithItsPrintCommands)
{
    // Testprotocol edit hands the statistics record over again: the user's
    // texts stay, the statistics become the record's.
    m_pFrame->m_StatisticRecord = m_pFrame->m_TestProtocol.m_Record;
    Trigger(ID_TESTPROTOCOL_EDIT);
    CProtokolView* pView = View();
    ASSERT_NE(pView, nullptr) << "the protocol's own view, not a placeholder";
    EXPECT_EQ(m_pFrame->MDIGetActive(), m_pFrame->m_pProtocolFrame);
    EXPECT_EQ(m_pFrame->m_nActiveViews & ACTIVE_PROTOCOL_VIEW, ACTIVE_PROTOCOL_VIEW);
    EXPECT_EQ(m_pFrame->m_pProtocolFrame->windowTitle(), "Testprotocol");

    m_pFrame->UpdateAllActions();
    for (unsigned nId : {ID_PROTOCOL_FILE_PRINT, ID_PROTOCOL_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP,
                         ID_PROTOCOL_FILE_CLOSE})
    {
        ASSERT_NE(m_pFrame->CommandAction(nId), nullptr) << nId;
        EXPECT_TRUE(m_pFrame->CommandAction(nId)->isEnabled()) << nId;
    }

    // Shown again, the same window shows the protocol as it stands now.
    pf::MdiChildFrame* pFirst = m_pFrame->m_pProtocolFrame;
    Trigger(ID_TESTPROTOCOL_EDIT);
    EXPECT_EQ(m_pFrame->m_pProtocolFrame, pFirst);
    EXPECT_EQ(m_pFrame->ChildFrames().size(), 1u);

    QApplication::processEvents();
    SaveScreenshot(m_pFrame, "protocol_window.png");
    EXPECT_GT(pView->FieldRects()[FieldClickIndex(PROTOCOL_FIELD_FACILITY)].right, 0)
        << "the window was painted";
}

TEST_F(ProtocolWindow, FileCloseAsksAboutUnsavedStatisticsAndCancelKeepsTheWindow)
{
    m_app->ShowProtocolWindow();
    ASSERT_NE(View(), nullptr);
    m_pFrame->m_TestProtocol.m_bStatisticsSaved = 0;

    pf::MessageBoxScript::Begin({pf::IDCANCEL});
    Trigger(ID_PROTOCOL_FILE_CLOSE);
    EXPECT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
    ASSERT_NE(View(), nullptr) << "Cancel keeps the window";
    EXPECT_EQ(m_pFrame->m_TestProtocol.m_bStatisticsSaved, 0u);

    // The close box asks the same; No closes and marks the data saved.
    pf::MessageBoxScript::Begin({pf::IDNO});
    m_pFrame->m_pProtocolFrame->close();
    Settle();
    EXPECT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
    EXPECT_EQ(m_pFrame->m_pProtocolFrame, nullptr);
    EXPECT_TRUE(m_pFrame->ChildFrames().empty());
    EXPECT_EQ(m_pFrame->m_TestProtocol.m_bStatisticsSaved, 1u);
    EXPECT_EQ(m_pFrame->m_nActiveViews & ACTIVE_PROTOCOL_VIEW, 0);

    // Saved data: File Close asks nothing.
    m_app->ShowProtocolWindow();
    pf::MessageBoxScript::Begin();
    Trigger(ID_PROTOCOL_FILE_CLOSE);
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
    EXPECT_EQ(m_pFrame->m_pProtocolFrame, nullptr);
}

TEST_F(ProtocolWindow, AnOpenedProtocolFileShowsTheWindow)
{
    const std::string path = (m_dir.path() + "/line3.ptx").toStdString();
    ASSERT_TRUE(m_pFrame->m_TestProtocol.SaveTestProtocol(path));
    m_pFrame->m_TestProtocol.Reset();
    m_app->OpenDocumentFile(path);
    Settle();
    CProtokolView* pView = View();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(GetRecordText(m_pFrame->m_TestProtocol.m_Record.Facility), "Line 3 conveyor, packing hall");
    EXPECT_EQ(m_pFrame->MDIGetActive(), m_pFrame->m_pProtocolFrame);
}

TEST_F(ProtocolWindow, ClosingTheProtocolWindowLeavesTheActiveTraceWindowAlone)
{
    m_app->FileNew();
    Settle();
    pf::MdiChildFrame* pTrace = m_pFrame->m_pTraceFrame;
    ASSERT_NE(pTrace, nullptr);
    m_app->ShowProtocolWindow();
    ASSERT_NE(m_pFrame->m_pProtocolFrame, nullptr);
    m_pFrame->MdiArea()->setActiveSubWindow(pTrace);
    ASSERT_EQ(m_pFrame->MDIGetActive(), pTrace);

    // As a trace load does: the protocol's window goes, not the active one.
    m_app->CloseProtocolWindow();
    Settle();
    EXPECT_EQ(m_pFrame->m_pProtocolFrame, nullptr);
    EXPECT_EQ(m_pFrame->m_pTraceFrame, pTrace);
    EXPECT_EQ(m_pFrame->ChildFrames().size(), 1u);
    // And with no protocol window, nothing goes.
    m_app->CloseProtocolWindow();
    Settle();
    EXPECT_EQ(m_pFrame->ChildFrames().size(), 1u);
}

TEST_F(ProtocolWindow, FieldsEditedByClickAndKeyboardAreSavedAsPtxAndReadBack)
{
    CProtokolView* pView = OpenPainted();
    ASSERT_NE(pView, nullptr);
    CProtokolView& view = *pView;
    CTestProtocol& p = m_pFrame->m_TestProtocol;
    p.m_bStatisticsSaved = 1;

    ClickField(view, PROTOCOL_FIELD_FACILITY);
    EXPECT_EQ(p.m_bStatisticsSaved, 0u);
    Type(view, "Press shop");
    // The next click stores the text and opens the next field.
    ClickField(view, PROTOCOL_FIELD_DESCRIPTION);
    Type(view, "Two networks");
    QTest::keyClick(view.Editor().Window(), Qt::Key_Return);
    Type(view, "one supply");
    ClickField(view, PROTOCOL_FIELD_PLACE);
    Type(view, "Kiel");
    ClickField(view, PROTOCOL_FIELD_COMPANY);
    Type(view, "Dock Works");
    ClickField(view, PROTOCOL_FIELD_NAME);
    Type(view, "J. Olsen");
    ClickField(view, PROTOCOL_FIELD_SLAVE + 20);
    Type(view, "Valve island");
    // Escape, the main window's accelerator, drops an edit.
    ClickField(view, PROTOCOL_FIELD_SLAVE + 21);
    Type(view, "Not kept");
    m_pFrame->UpdateAllActions();
    QTest::keyClick(view.Editor().Window(), Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(view.Editor().HasWindow());
    ClickField(view, PROTOCOL_FIELD_SIGNATURE);

    pf::FileDialogScript::Begin({Path("edited.ptx")});
    ASSERT_TRUE(m_pFrame->SaveDataAs(""));
    ReadBack(Path("edited.ptx"));
    const SStatisticRecord& r = p.m_Record;
    EXPECT_EQ(GetRecordText(r.Facility), "Press shop");
    EXPECT_EQ(GetRecordText(r.Description), "Two networks\r\none supply");
    EXPECT_EQ(GetRecordText(r.Place), "Kiel");
    EXPECT_EQ(GetRecordText(r.Company), "Dock Works");
    EXPECT_EQ(GetRecordText(r.Name), "J. Olsen");
    EXPECT_EQ(GetRecordText(r.Signature), "");
    EXPECT_EQ(p.m_astrSlaveDescription[20], "Valve island");
    EXPECT_EQ(p.m_astrSlaveDescription[21], "Sensor 21 at conveyor 1");
}

TEST_F(ProtocolWindow, AnOpenEditIsStoredBeforeSaveAndBeforeTheWindowCloses)
{
    CProtokolView* pView = OpenPainted();
    ASSERT_NE(pView, nullptr);
    CTestProtocol& p = m_pFrame->m_TestProtocol;

    // Testprotocol save as with the facility's editor still open: the
    // statistics are taken over again, the typed text stays.
    m_pFrame->m_nStartTime = 1700000000;
    ClickField(*pView, PROTOCOL_FIELD_FACILITY);
    Type(*pView, "Typed before saving");
    ASSERT_TRUE(pView->Editor().HasWindow());
    pf::FileDialogScript::Begin({Path("open.stx")});
    Trigger(ID_TESTPROTOCOL_SAVE_AS);
    EXPECT_FALSE(pView->Editor().HasWindow());
    EXPECT_EQ(GetRecordText(p.m_Record.Facility), "Typed before saving");
    EXPECT_EQ(p.m_bStatisticsSaved, 1u);
    ReadBack(Path("open.stx"));
    EXPECT_EQ(GetRecordText(p.m_Record.Facility), "Typed before saving");
    EXPECT_EQ(GetRecordText(p.m_Record.Place), "Bremen") << "the other texts as they were";

    // A slave's description through the combined Save As as .ptx.
    pView = OpenPainted();
    ASSERT_NE(pView, nullptr);
    ClickField(*pView, PROTOCOL_FIELD_SLAVE + 50);
    Type(*pView, "Typed into slave 18B");
    pf::FileDialogScript::Begin({Path("open.ptx")});
    ASSERT_TRUE(m_pFrame->SaveDataAs(""));
    ReadBack(Path("open.ptx"));
    EXPECT_EQ(p.m_astrSlaveDescription[50], "Typed into slave 18B");

    // The text export with the company's editor open.
    pView = OpenPainted();
    ASSERT_NE(pView, nullptr);
    ClickField(*pView, PROTOCOL_FIELD_COMPANY);
    Type(*pView, "Typed before export");
    pf::FileDialogScript::Begin({Path("open.txt")});
    Trigger(ID_TESTPROTOCOL_EXPORT);
    QFile exported(QString::fromStdString(Path("open.txt")));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_TRUE(exported.readAll().contains("Typed before export"));
    EXPECT_EQ(GetRecordText(p.m_Record.Company), "Typed before export");

    // Closing the window with an edit open: the question comes, No closes,
    // and what was typed stays in the protocol.
    pView = OpenPainted();
    ASSERT_NE(pView, nullptr);
    ClickField(*pView, PROTOCOL_FIELD_NAME);
    Type(*pView, "Closed while typing");
    pf::MessageBoxScript::Begin({pf::IDNO});
    m_pFrame->m_pProtocolFrame->close();
    Settle();
    EXPECT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
    EXPECT_EQ(m_pFrame->m_pProtocolFrame, nullptr);
    EXPECT_EQ(GetRecordText(p.m_Record.Name), "Closed while typing");
}

TEST_F(ProtocolWindow, AnOpenEditNeverLandsInAProtocolFileOpenedMeanwhile)
{
    const std::string strOther = Path("other.ptx");
    SetRecordText(m_pFrame->m_TestProtocol.m_Record.Facility, "From the other file");
    ASSERT_TRUE(m_pFrame->m_TestProtocol.SaveTestProtocol(strOther));
    FillFullProtocol(m_pFrame->m_TestProtocol);

    CProtokolView* pView = OpenPainted();
    ASSERT_NE(pView, nullptr);
    ClickField(*pView, PROTOCOL_FIELD_FACILITY);
    Type(*pView, "Typed, then discarded");
    // No: the other file is opened, and what was typed goes with the
    // protocol it was typed into.
    pf::MessageBoxScript::Begin({pf::IDNO});
    ASSERT_TRUE(m_pFrame->LoadProtocolFile(strOther));
    Settle();
    EXPECT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
    pView = View();
    ASSERT_NE(pView, nullptr);
    EXPECT_FALSE(pView->Editor().HasWindow());
    ClickPage(*pView, QPoint(pView->FieldRects()[FieldClickIndex(PROTOCOL_FIELD_FACILITY)].right + 20, 5));
    EXPECT_EQ(GetRecordText(m_pFrame->m_TestProtocol.m_Record.Facility), "From the other file");
}
