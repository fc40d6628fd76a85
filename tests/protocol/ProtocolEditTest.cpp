// Editing the test protocol's fields in the view offscreen, with the mouse
// and the keyboard as a user does: each field by click and typing, Escape,
// a click beside the page, the signature, the unsaved flag, the description
// editor's hard lines, the editor following the scrolled page, Tab and
// Return, and the settling of an open edit before the protocol is saved.
#include "FullProtocol.h"
#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "common/Screenshot.h"
#include "protocol/ProtocolFields.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ui/ProtokolView.h"
#include "store/MainFrameData.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{
struct ViewHost : IProtocolHost
{
};

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

class ProtocolEdit : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
        setenv("TZ", "UTC", 1);
        tzset();
        g_nLastClickedField = 0;
        pf::MessageBoxScript::Begin();
        m_pData = std::make_unique<CMainFrameData>();
        FillFullProtocol(Protocol());
        Protocol().m_bStatisticsSaved = 1;
        m_pView = std::make_unique<CProtokolView>(*m_pData, m_host);
        m_pView->resize(1100, 700);
        m_pView->OnInitialUpdate();
        m_pView->show();
        Paint();
    }
    void TearDown() override
    {
        m_pView.reset();
        QApplication::processEvents();
        pf::MessageBoxScript::End();
    }

    CTestProtocol& Protocol() { return m_pData->m_TestProtocol; }
    CProtokolView& View() { return *m_pView; }

    void Paint()
    {
        m_pView->repaint();
        QApplication::processEvents();
    }
    SScreenPageLayout Layout() const
    {
        const pf::Rect rc = m_pView->GetClientRect();
        return ScreenPageLayout(std::max(rc.Width(), 1000), std::max(rc.Height(), 1500));
    }
    // Scrolls the page point into view when needed, then clicks it.
    void ClickPage(QPoint page)
    {
        const pf::Rect client = m_pView->GetClientRect();
        QPoint scroll = m_pView->GetScrollPosition();
        if (page.y() < scroll.y() || page.y() >= scroll.y() + client.Height())
        {
            m_pView->ScrollToPosition(QPoint(scroll.x(), std::max(0, page.y() - client.Height() / 2)));
            Paint();
            scroll = m_pView->GetScrollPosition();
        }
        QTest::mouseClick(m_pView.get(), Qt::LeftButton, Qt::NoModifier, page - scroll);
        QApplication::processEvents();
    }
    // A point inside the click rectangle of a field.
    QPoint FieldPoint(int nField) const
    {
        const ProtocolFieldRects& arc = m_pView->FieldRects();
        const SProtocolRect& rc = nField >= PROTOCOL_FIELD_SLAVE ? arc[static_cast<std::size_t>(nField - 11)]
                                                                 : arc[FieldClickIndex(nField)];
        return QPoint(rc.left + 4, rc.top + 4);
    }
    // Beside the page, on the header's height.
    void ClickBesideThePage()
    {
        const SScreenPageLayout l = Layout();
        m_pView->ScrollToPosition(QPoint(0, 0));
        Paint();
        QTest::mouseClick(m_pView.get(), Qt::LeftButton, Qt::NoModifier, QPoint(l.x385 + 20, l.y47 + 5));
        QApplication::processEvents();
    }
    QWidget* EditorWindow() { return View().Editor().Window(); }
    QString SelectedText()
    {
        if (auto* line = qobject_cast<QLineEdit*>(EditorWindow()))
            return line->selectedText();
        if (auto* text = qobject_cast<QPlainTextEdit*>(EditorWindow()))
            return text->textCursor().selectedText().replace(QChar::ParagraphSeparator, "\r\n");
        return {};
    }
    void Type(const QString& text)
    {
        ASSERT_NE(EditorWindow(), nullptr);
        QTest::keyClicks(EditorWindow(), text);
        QApplication::processEvents();
    }

    ViewHost m_host;
    std::unique_ptr<CMainFrameData> m_pData;
    std::unique_ptr<CProtokolView> m_pView;
};
} // namespace

TEST_F(ProtocolEdit, EachFieldIsEditedByClickAndKeyboardAndStoredByAClickBesideThePage)
{
    struct Case
    {
        const char* what;
        int nField;
        std::string strOld;
        QString typed;
        std::function<std::string(CTestProtocol&)> stored;
    } cases[] = {
        {"facility", PROTOCOL_FIELD_FACILITY, "Line 3 conveyor, packing hall", "Press shop",
         [](CTestProtocol& p) { return GetRecordText(p.m_Record.Facility); }},
        {"place", PROTOCOL_FIELD_PLACE, "Bremen", "Kiel",
         [](CTestProtocol& p) { return GetRecordText(p.m_Record.Place); }},
        {"company", PROTOCOL_FIELD_COMPANY, "Harbour Automation Ltd", "Dock Works",
         [](CTestProtocol& p) { return GetRecordText(p.m_Record.Company); }},
        {"name", PROTOCOL_FIELD_NAME, "K. Brandt", "J. Olsen",
         [](CTestProtocol& p) { return GetRecordText(p.m_Record.Name); }},
        {"slave 5A", PROTOCOL_FIELD_SLAVE + 5, "Sensor 5 at conveyor 1", "Door switch",
         [](CTestProtocol& p) { return p.m_astrSlaveDescription[5]; }},
        {"slave 9B", PROTOCOL_FIELD_SLAVE + 41, "Sensor 41 at conveyor 1", "Valve island",
         [](CTestProtocol& p) { return p.m_astrSlaveDescription[41]; }},
        {"description", PROTOCOL_FIELD_DESCRIPTION, GetRecordText(Protocol().m_Record.Description),
         "Two networks", [](CTestProtocol& p) { return GetRecordText(p.m_Record.Description); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Protocol().m_bStatisticsSaved = 1;
        ClickPage(FieldPoint(c.nField));
        ASSERT_EQ(View().EditField(), c.nField);
        ASSERT_NE(EditorWindow(), nullptr);
        EXPECT_TRUE(EditorWindow()->hasFocus());
        EXPECT_EQ(SelectedText().toStdString(), c.strOld) << "the whole text selected";
        EXPECT_EQ(Protocol().m_bStatisticsSaved, 0u) << "opening an editor marks the protocol unsaved";
        // The editor stands over its field, wherever the page is scrolled.
        const SProtocolRect rc = FieldEditorRect(View().FieldRects(), c.nField);
        const QPoint scroll = View().GetScrollPosition();
        EXPECT_EQ(EditorWindow()->geometry(),
                  QRect(rc.left - scroll.x(), rc.top - scroll.y(), rc.right - rc.left, rc.bottom - rc.top));
        EXPECT_EQ(bool(qobject_cast<QPlainTextEdit*>(EditorWindow())),
                  c.nField == PROTOCOL_FIELD_DESCRIPTION);

        Type(c.typed);
        EXPECT_EQ(c.stored(Protocol()), c.strOld) << "stored only when the edit ends";
        ClickBesideThePage();
        EXPECT_EQ(c.stored(Protocol()), c.typed.toStdString());
        EXPECT_EQ(View().EditField(), 0);
        EXPECT_FALSE(View().Editor().HasWindow());
    }
    // The page shows the new facility.
    Paint();
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Facility), "Press shop");
}

TEST_F(ProtocolEdit, EscapeKeepsTheOldTextAndTheDatesCannotBeEdited)
{
    ClickPage(FieldPoint(PROTOCOL_FIELD_FACILITY));
    Type("Nothing of this");
    QTest::keyClick(EditorWindow(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(View().Editor().HasWindow());
    EXPECT_EQ(View().EditField(), 0);
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Facility), "Line 3 conveyor, packing hall");
    // A click later stores nothing either.
    ClickBesideThePage();
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Facility), "Line 3 conveyor, packing hall");

    // The command does the same as the key, and nothing without an editor.
    ClickPage(FieldPoint(PROTOCOL_FIELD_NAME));
    Type("X");
    View().OnCancelFieldEdit();
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Name), "K. Brandt");
    View().OnCancelFieldEdit();

    // The start and stop dates and times: no editor, nothing marked.
    Protocol().m_bStatisticsSaved = 1;
    const SScreenPageLayout l = Layout();
    for (QPoint p :
         {QPoint(l.x29 + 5, l.y117 + 3), QPoint(l.x122 + 5, l.y117 + 3), QPoint(l.x219 + 5, l.y117 + 3),
          QPoint(l.x312 + 5, l.y117 + 3), QPoint(l.x122 + 5, l.y133 + 3)})
    {
        ClickPage(p);
        EXPECT_FALSE(View().Editor().HasWindow());
    }
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 1u);
}

TEST_F(ProtocolEdit, TheSignatureIsClearedByAClickWithoutMarkingTheProtocolUnsaved)
{
    Protocol().m_bStatisticsSaved = 1;
    ClickPage(FieldPoint(PROTOCOL_FIELD_SIGNATURE));
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Signature), "");
    EXPECT_FALSE(View().Editor().HasWindow());
    EXPECT_EQ(View().EditField(), 0);
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 1u);
    EXPECT_EQ(g_nLastClickedField, PROTOCOL_FIELD_SIGNATURE);

    // From an open edit: the text is stored, then the signature cleared.
    SetRecordText(Protocol().m_Record.Signature, "KB");
    ClickPage(FieldPoint(PROTOCOL_FIELD_COMPANY));
    Type("Shipyard");
    ClickPage(FieldPoint(PROTOCOL_FIELD_SIGNATURE));
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Company), "Shipyard");
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Signature), "");
    EXPECT_FALSE(View().Editor().HasWindow());
}

TEST_F(ProtocolEdit, OpeningAnEditorMarksUnsavedAndAnUnchangedSlaveTextLosesItsLineBreaks)
{
    Protocol().m_astrSlaveDescription[12] = "Light curtain\r\nnorth gate";
    Paint();
    ClickPage(FieldPoint(PROTOCOL_FIELD_SLAVE + 12));
    EXPECT_EQ(SelectedText(), "Light curtainnorth gate") << "shown without its line breaks";
    EXPECT_EQ(Protocol().m_astrSlaveDescription[12], "Light curtain\r\nnorth gate");
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 0u);
    ClickBesideThePage();
    EXPECT_EQ(Protocol().m_astrSlaveDescription[12], "Light curtainnorth gate");

    // A click on the field being edited, beside its editor, stores and opens
    // the field again with its text selected.
    ClickPage(FieldPoint(PROTOCOL_FIELD_FACILITY));
    Type("Hall 4");
    ClickPage(FieldPoint(PROTOCOL_FIELD_FACILITY));
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Facility), "Hall 4");
    EXPECT_EQ(View().EditField(), PROTOCOL_FIELD_FACILITY);
    EXPECT_EQ(SelectedText(), "Hall 4");
}

TEST_F(ProtocolEdit, AShorterDescriptionLeavesNothingOfTheOldOne)
{
    const std::string strOld = Repeat("An old line of description text, quite long\r\n", 13);
    ASSERT_GT(strOld.size(), 512u);
    SetRecordText(Protocol().m_Record.Description, strOld);
    Paint();
    ClickPage(FieldPoint(PROTOCOL_FIELD_DESCRIPTION));
    Type("Short");
    ClickBesideThePage();
    const SStatisticRecord& r = Protocol().m_Record;
    EXPECT_EQ(GetRecordText(r.Description), "Short");
    for (std::size_t i = 5; i < sizeof r.Description; ++i)
        ASSERT_EQ(r.Description[i], 0) << "byte " << i;
}

TEST_F(ProtocolEdit, TypingPastADescriptionLineEndMovesTheRestToAHardLine)
{
    SetRecordText(Protocol().m_Record.Description, "");
    Paint();
    ClickPage(FieldPoint(PROTOCOL_FIELD_DESCRIPTION));
    auto* pText = qobject_cast<QPlainTextEdit*>(EditorWindow());
    ASSERT_NE(pText, nullptr);
    // Word by word until the editor has wrapped twice.
    const QString word = "conveyor ";
    int nTyped = 0;
    while (pText->document()->blockCount() < 3 && nTyped < 60)
    {
        Type(word);
        ++nTyped;
        // After every change the text holds hard lines only, and the caret
        // stands behind the last character typed.
        EXPECT_EQ(View().Editor().DisplayLineLengths().size(),
                  static_cast<std::size_t>(pText->document()->blockCount()));
        const std::string strText = View().Editor().GetWindowText();
        EXPECT_EQ(View().Editor().GetSel().nStart, CountChars(strText)) << strText;
    }
    ASSERT_EQ(pText->document()->blockCount(), 3) << "the editor wrapped";
    // A word typed in the middle of the first line pushes its last word down
    // and the caret stays where it typed.
    QTextCursor c = pText->textCursor();
    c.setPosition(0);
    pText->setTextCursor(c);
    Type("belt ");
    EXPECT_EQ(View().Editor().GetSel().nStart, 5);
    const std::string strText = View().Editor().GetWindowText();
    ClickBesideThePage();
    const std::string strStored = GetRecordText(Protocol().m_Record.Description);
    EXPECT_EQ(strStored, strText);
    EXPECT_EQ(strStored.rfind("belt conveyor ", 0), 0u) << strStored;
    EXPECT_GE(CMainFrameData::CountTextLines(strStored), 3);
    EXPECT_EQ(strStored.find("\r\r"), std::string::npos) << "no soft breaks in the stored text";
}

TEST_F(ProtocolEdit, LimitsHoldForWhatIsTypedButALongerStoredTextIsKept)
{
    ClickPage(FieldPoint(PROTOCOL_FIELD_COMPANY));
    Type(QString(40, 'c'));
    ClickBesideThePage();
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Company), std::string(28, 'c'));

    // The description takes ten lines; an eleventh Return is refused.
    SetRecordText(Protocol().m_Record.Description, "");
    Paint();
    ClickPage(FieldPoint(PROTOCOL_FIELD_DESCRIPTION));
    for (int i = 0; i < 12; ++i)
    {
        Type(QString("l%1").arg(i));
        QTest::keyClick(EditorWindow(), Qt::Key_Return);
        QApplication::processEvents();
    }
    ClickBesideThePage();
    const std::string strDescription = GetRecordText(Protocol().m_Record.Description);
    // The Returns past the tenth line were refused, the characters typed.
    EXPECT_EQ(strDescription, "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9l10l11");

    // A facility read from a file longer than 50 characters stays whole when
    // its editor is opened and closed.
    const std::string strLong = Repeat("Long facility name ", 5);
    SetRecordText(Protocol().m_Record.Facility, strLong);
    ClickPage(FieldPoint(PROTOCOL_FIELD_FACILITY));
    QTest::keyClick(EditorWindow(), Qt::Key_End);
    QTest::keyClick(EditorWindow(), Qt::Key_A);
    ClickBesideThePage();
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Facility), strLong);
}

TEST_F(ProtocolEdit, TheOpenEditorScrollsWithThePageAndTheHitTestAddsTheScrollPosition)
{
    const SScreenPageLayout l = Layout();
    ClickPage(FieldPoint(PROTOCOL_FIELD_SLAVE + 40));
    ASSERT_NE(EditorWindow(), nullptr);
    const QPoint before = EditorWindow()->pos();
    const QPoint scroll = View().GetScrollPosition();
    ASSERT_GT(scroll.y(), 0);
    View().ScrollToPosition(scroll + QPoint(0, 50));
    Paint();
    EXPECT_EQ(EditorWindow()->pos(), before - QPoint(0, View().GetScrollPosition().y() - scroll.y()));

    // The hit test works in client coordinates and adds the scroll position.
    View().ScrollToPosition(QPoint(0, l.y1924));
    Paint();
    const QPoint s = View().GetScrollPosition();
    EXPECT_EQ(View().HitTestField(QPoint(l.x44 + 5, l.y1877 + 3) - s), PROTOCOL_FIELD_PLACE);
    EXPECT_EQ(View().HitTestField(QPoint(l.x44 + 5, l.y1877 + 3)), 0)
        << "the point without the scroll position";
    EXPECT_EQ(View().HitTestField(QPoint(l.x244 + 5, l.y1899 + 3) - s), PROTOCOL_FIELD_SIGNATURE);
}

TEST_F(ProtocolEdit, ReturnStoresAOneLineFieldAndTabMovesOnToTheNextField)
{
    ClickPage(FieldPoint(PROTOCOL_FIELD_PLACE));
    Type("Hamburg");
    QTest::keyClick(EditorWindow(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Place), "Hamburg");
    EXPECT_FALSE(View().Editor().HasWindow());

    // Tab: stored, and the next field's editor opens; Shift+Tab goes back.
    ClickPage(FieldPoint(PROTOCOL_FIELD_FACILITY));
    Type("Hall 7");
    QTest::keyClick(EditorWindow(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Facility), "Hall 7");
    EXPECT_EQ(View().EditField(), PROTOCOL_FIELD_DESCRIPTION);
    QTest::keyClick(EditorWindow(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(View().EditField(), PROTOCOL_FIELD_SLAVE + 0);
    EXPECT_EQ(View().Editor().GetWindowText().find('\t'), std::string::npos);
    QTest::keyClick(EditorWindow(), Qt::Key_Tab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(View().EditField(), PROTOCOL_FIELD_DESCRIPTION);
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Description).find('\t'), std::string::npos);
    // From the last slave of the first column block to the next one, past entry 32.
    View().CommitFieldEdit();
    ClickPage(FieldPoint(PROTOCOL_FIELD_SLAVE + 31));
    QTest::keyClick(EditorWindow(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(View().EditField(), PROTOCOL_FIELD_SLAVE + 33);
    // The editor is placed over its field, scrolled into view.
    const QRect client(0, 0, View().GetClientRect().Width(), View().GetClientRect().Height());
    EXPECT_TRUE(client.contains(EditorWindow()->geometry())) << "scrolled into view";
}

TEST_F(ProtocolEdit, AnOpenEditIsStoredBeforeTheProtocolIsSettledOrTheViewGoes)
{
    ClickPage(FieldPoint(PROTOCOL_FIELD_NAME));
    Type("A. Jensen");
    View().SettleFields();
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Name), "A. Jensen");
    EXPECT_FALSE(View().Editor().HasWindow());

    // The description too, with the reformatting still waiting.
    ClickPage(FieldPoint(PROTOCOL_FIELD_DESCRIPTION));
    QTest::keyClicks(EditorWindow(), "Typed just now");
    View().SettleFields();
    EXPECT_EQ(GetRecordText(Protocol().m_Record.Description), "Typed just now");

    // A view that goes with an edit open keeps what was typed.
    ClickPage(FieldPoint(PROTOCOL_FIELD_SLAVE + 2));
    Type("Emergency stop");
    m_pView.reset();
    EXPECT_EQ(Protocol().m_astrSlaveDescription[2], "Emergency stop");
}

TEST_F(ProtocolEdit, ScreenshotWithAnOpenEditor)
{
    SetRecordText(Protocol().m_Record.Description, "");
    Paint();
    ClickPage(FieldPoint(PROTOCOL_FIELD_DESCRIPTION));
    Type("The second network was checked after the refit of the palletiser; cable run 2 "
         "replaced and all slaves addressed again.");
    ASSERT_NE(EditorWindow(), nullptr);
    SaveScreenshot(View(), "protocol_editing.png");
    EXPECT_NE(View().Editor().GetWindowText().find("\r\n"), std::string::npos);

    // A one-line editor over a slave's field, its text selected.
    ClickPage(FieldPoint(PROTOCOL_FIELD_SLAVE + 20));
    ASSERT_NE(EditorWindow(), nullptr);
    SaveScreenshot(View(), "protocol_editing_slave.png");
}

TEST_F(ProtocolEdit, TheKeyboardScrollsThePageWhileAnEditorKeepsItsKeys)
{
    // Lower than the page; the page is as wide as the window, so the
    // left and right arrows have nothing to scroll.
    m_pView->resize(800, 600);
    Paint();
    const pf::Rect client = View().GetClientRect();
    const int h = client.Height();
    const int nBottom = View().GetTotalSize().height() - h;
    ASSERT_GT(nBottom, 2 * h);
    View().setFocus();
    struct Step
    {
        Qt::Key key;
        QPoint after;
    };
    const Step steps[] = {
        {Qt::Key_PageDown, {0, h}},
        {Qt::Key_Down, {0, h + h / 10}},
        {Qt::Key_Up, {0, h}},
        {Qt::Key_PageUp, {0, 0}},
        {Qt::Key_Up, {0, 0}},
        {Qt::Key_End, {0, nBottom}},
        {Qt::Key_PageDown, {0, nBottom}},
        {Qt::Key_Home, {0, 0}},
        {Qt::Key_Right, {0, 0}},
        {Qt::Key_Down, {0, h / 10}},
        {Qt::Key_Left, {0, h / 10}},
    };
    for (const Step& s : steps)
    {
        QTest::keyClick(m_pView.get(), s.key);
        EXPECT_EQ(View().GetScrollPosition(), s.after) << QKeySequence(s.key).toString().toStdString();
    }
    Paint();
    QImage shot = m_pView->grab().toImage();
    QTest::keyClick(m_pView.get(), Qt::Key_PageDown);
    Paint();
    SaveScreenshot(View(), "protocol_view_page_down.png");
    EXPECT_NE(m_pView->grab().toImage(), shot) << "the page moved on the screen";
    QTest::keyClick(m_pView.get(), Qt::Key_Home);

    // In the facility's editor, Home, End and the arrows move its cursor.
    ClickPage(FieldPoint(PROTOCOL_FIELD_FACILITY));
    auto* line = qobject_cast<QLineEdit*>(EditorWindow());
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->hasFocus());
    const QPoint scroll = View().GetScrollPosition();
    QTest::keyClick(line, Qt::Key_End);
    EXPECT_EQ(line->cursorPosition(), line->text().size());
    QTest::keyClick(line, Qt::Key_Home);
    EXPECT_EQ(line->cursorPosition(), 0);
    QTest::keyClick(line, Qt::Key_Right);
    EXPECT_EQ(line->cursorPosition(), 1);
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Left})
        QTest::keyClick(line, key);
    EXPECT_EQ(View().GetScrollPosition(), scroll) << "the editor's keys do not scroll the page";
    EXPECT_EQ(EditorWindow(), line);
}
