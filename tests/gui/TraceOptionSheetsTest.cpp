// The four trace option sheets as a user meets them: the level pages with
// their boxes, the count field, the templates and the select-all buttons,
// the coloured tabs with their level check boxes, OK held back while the
// condition shown can match nothing, the commit (the trigger sheet ends
// 150 ms after OK, the view filter at once, updating every view), pending
// edits that outlive a Cancel, and the detected-slave offer. The sheets'
// own 100 ms timer is stopped in each run and ticked by hand, so every step
// sees exactly the passes it asks for.
#include "app/ErrorMsgDlg.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "base/ProgramPath.h"
#include "common/ProgramTest.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "link/ComPort.h"
#include "link/DevCommands.h"
#include "link/DevExecute.h"
#include "platform/Profile.h"
#include "platform/Resources.h"
#include "sim/AnalyserSim.h"
#include "store/MainFrameData.h"
#include "trace/ConditionCodec.h"
#include "trace/TraceHost.h"
#include "trace/TraceRecorder.h"
#include "trace/ui/ListTraceView.h"
#include "trace/ui/OptTraceSheets.h"
#include "trace/ui/TraceDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>

namespace
{

// Takes the place of the program behind the option sheets: questions are answered from a queue the
// test fills, and view updates are merely counted, so a sheet can run without a main frame.
class FakeTraceHost : public ITraceHost
{
  public:
    bool AskQuestion(const std::string& strText) override
    {
        // The question is noted before it is answered, so a test can count the questions even when
        // it has queued no answer.
        asked.push_back(strText);
        // An empty queue means No. With answers = {true} the first question gets Yes and a second
        // one gets No, so an unexpected question changes no selection by itself.
        const bool bYes = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return bYes;
    }
    void UpdateAllViews() override { ++nViewUpdates; }

    std::deque<bool> answers;
    std::vector<std::string> asked;
    int nViewUpdates = 0;
};

// A condition that can match: one address, one type, one value, one response.
STraceCondition Matching(int nSingle = 5)
{
    // Each selection group gets exactly one entry, since a condition with an empty group could
    // match nothing and would colour its tab differently.
    STraceCondition c;
    // The first mask word holds the single slaves, so nSingle must stay within 0..31. Matching(9)
    // gives 0x200.
    c.anSlaveMask[0] = 1u << nSingle;
    c.nReqTypes = 1;
    c.anReqValues[0] = 1u << 3;
    c.anRespValues[0] = 1;
    c.nCount = 1;
    return c;
}

// Runs the sheets on a bare data store and the fake host, without starting the program. The sheets
// keep working on *d, so a test makes its sheet after SetUp and lets it go before the store does.
class TraceOptionSheets : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Sheet captions and texts come from this library. When it cannot be loaded the fatal
        // failure keeps the test body from running, so nobody touches the store that was not made
        // yet.
        ASSERT_TRUE(pf::LoadLanguageLibrary(KORVANE_BIN_DIR "/ressourcen.so"));
        d = std::make_unique<CMainFrameData>();
    }
    void TearDown() override { pf::FreeLanguageLibrary(); }

    // Runs the sheet modally with its timer stopped; the script runs from
    // its event loop once the sheet is up. A sheet the script leaves open is
    // cancelled after a while, so that no run hangs.
    static int Run(pf::PropertySheet& sheet, std::function<void()> script)
    {
        // Queued before DoModal, because DoModal returns only after the sheet has ended. The delay
        // of 0 lets the sheet's own event loop start the script, and the timer is killed first so
        // that no pass slips in between the script's ticks.
        QTimer::singleShot(0, &sheet,
                           [&sheet, script]
                           {
                               sheet.KillTimer(IDT_OPTION_SHEET);
                               script();
                           });
        // An ASSERT that fails inside the script only leaves the lambda and the sheet stays open;
        // this Cancel then ends it. The sheet is the context object, so a shot still pending when
        // the sheet is destroyed never fires.
        QTimer::singleShot(5000, &sheet,
                           [&sheet]
                           {
                               if (sheet.isVisible())
                                   Button(sheet, pf::IDCANCEL)->click();
                           });
        return sheet.DoModal();
    }
    static void Tick(pf::PropertySheet& sheet, int nTicks = 1)
    {
        // OnTimer is called directly, so the passes are finished when Tick returns and the next
        // line can check their result.
        for (int i = 0; i < nTicks; ++i)
            sheet.OnTimer(IDT_OPTION_SHEET);
    }
    static QPushButton* Button(pf::PropertySheet& sheet, unsigned nId)
    {
        auto* b = sheet.Item<QPushButton>(nId);
        EXPECT_NE(b, nullptr) << nId;
        return b;
    }
    static QCheckBox* Box(pf::PropertyPage& page, unsigned nId)
    {
        auto* b = page.Item<QCheckBox>(nId);
        EXPECT_NE(b, nullptr) << nId;
        // The lookup by id and the one by object name must lead to the same box; a second control
        // with the same number would show up here.
        EXPECT_EQ(b, page.findChild<QCheckBox*>(QStringLiteral("ctrl%1").arg(nId))) << nId;
        return b;
    }
    // The slaves are numbered through in three blocks: 0..31 single, 32..63 A, 64..95 B. Number 40
    // is therefore 8 A and 95 is 31 B.
    static QCheckBox* Slave(pf::PropertyPage& page, int n) { return Box(page, SlaveBoxId(n)); }
    static void Shoot(QWidget& w, const char* pszName)
    {
        // Pending layout and paint events are worked off first, so that the picture shows the
        // state the script has just reached.
        QApplication::processEvents();
        SaveScreenshot(w, QString(pszName) + ".png");
    }
    static void ChooseTemplate(pf::PropertyPage& page, int nEntry)
    {
        auto* combo = page.Item<QComboBox>(IDC_COND_TEMPLATE);
        ASSERT_NE(combo, nullptr);
        // Setting the index from code does not make a combo box send activated, which Qt keeps for
        // a choice by the user. The signal is therefore emitted by hand, after the index is in
        // place.
        combo->setCurrentIndex(nEntry);
        emit combo->activated(nEntry);
    }

    std::unique_ptr<CMainFrameData> d;
    FakeTraceHost host;
};

} // namespace

// Opens the sheet on three levels in different states and follows level 3 through all four tab
// states: 0 at the opening, 2 when switched off, 3 once it can match, 1 when switched on again.
TEST_F(TraceOptionSheets, TriggerSheetShowsTheAppliedEnablesAndColoursItsTabsByLevel)
{
    // Level 1 can match, level 2 can match but is off, level 3 selects nothing.
    SetCondition(*d, COND_TRIGGER, 0, Matching());
    STraceCondition off = Matching(9);
    off.bEnabled = 0;
    SetCondition(*d, COND_TRIGGER, 1, off);
    // Only the count is set. With no slave, type, value or response selected the condition can
    // match nothing, although the level itself is on.
    STraceCondition empty;
    empty.nCount = 1;
    SetCondition(*d, COND_TRIGGER, 2, empty);
    // Pending values of an earlier cancelled run: none of them survive the visit.
    for (int l = 0; l < 3; ++l)
        d->m_anCondEnabledEdit[COND_TRIGGER][l] = d->m_anCondEnabled[COND_TRIGGER][l] ? 0 : 1;
    // The applied copy holds 0 for this field, so finding 0 again after the opening proves that
    // the pending value was overwritten.
    d->m_anCondErrorEdit[COND_TRIGGER][1] = 1;

    COptTraceTrigger sheet(*d, host);
    const int nResult =
        Run(sheet,
            [&]
            {
                pf::CheckTabBar& tabs = sheet.m_wndCheckTab;
                ASSERT_EQ(sheet.GetTabControl(), &tabs);
                EXPECT_EQ(sheet.windowTitle().toStdString(), "Options Trace Trigger");
                EXPECT_EQ(tabs.tabText(0).toStdString(), "Trigger Level 1      ");
                EXPECT_EQ(tabs.tabText(2).toStdString(), "Trigger Level 3      ");
                EXPECT_EQ(sheet.GetDlgItemText(pf::IDHELP), "&Help");
                // Every page was visited at the opening and left its state.
                EXPECT_EQ(tabs.TabState(0), 1);
                // The tab state joins two facts: 0 is on but unable to match, 1 on and able to
                // match, 2 off and unable, 3 off but able. Level 2 has a usable condition and is
                // off, hence 3.
                EXPECT_EQ(tabs.TabState(1), 3);
                EXPECT_EQ(tabs.TabState(2), 0);
                EXPECT_EQ(sheet.GetActiveIndex(), 0);
                EXPECT_EQ(d->m_anCondErrorEdit[COND_TRIGGER][1], 0u) << "rewritten from the applied copy";

                Tick(sheet); // the first tick: the boxes show the applied enables
                ASSERT_TRUE(tabs.HasCheckBoxes());
                EXPECT_TRUE(tabs.IsChecked(0));
                EXPECT_FALSE(tabs.IsChecked(1));
                EXPECT_TRUE(tabs.IsChecked(2));
                // The pending enables were set to the opposite of the applied ones before the
                // opening, so equality here cannot be left over from the preparation.
                for (int l = 0; l < 3; ++l)
                    EXPECT_EQ(d->m_anCondEnabledEdit[COND_TRIGGER][l], d->m_anCondEnabled[COND_TRIGGER][l]);
                Tick(sheet);
                EXPECT_TRUE(Button(sheet, pf::IDOK)->isEnabled());
                // The argument of GetTabLook is a tab state, not a tab index: 1 asks for the look
                // of a level that is on and can match.
                EXPECT_EQ(tabs.GetTabLook(1).back, QColor(0, 255, 170));
                Shoot(sheet, "trace_trigger_sheet");

                // Level 3 can match nothing: no OK, no other level, the box stays usable.
                tabs.setCurrentIndex(2);
                // The change to level 3 has to come before the next tick, for it is the pass on
                // the shown level that blocks switching.
                ASSERT_EQ(sheet.GetActiveIndex(), 2);
                Tick(sheet);
                EXPECT_FALSE(Button(sheet, pf::IDOK)->isEnabled());
                EXPECT_TRUE(tabs.SwitchingBlocked());
                EXPECT_TRUE(tabs.GetTabLook(tabs.TabState(2)).bGreyed);
                tabs.CheckBox(2)->click();
                Tick(sheet);
                Tick(sheet);
                EXPECT_EQ(d->m_anCondEnabledEdit[COND_TRIGGER][2], 0u);
                // Switching the level off moves its state from 0 to 2 but does not release OK: the
                // shown condition still has to be able to match.
                EXPECT_EQ(tabs.TabState(2), 2);
                EXPECT_FALSE(Button(sheet, pf::IDOK)->isEnabled());

                // Error makes it match: red while off, green when on again.
                Box(sheet.m_page3, IDC_COND_ERROR)->click();
                Tick(sheet);
                EXPECT_EQ(tabs.TabState(2), 3);
                EXPECT_TRUE(Button(sheet, pf::IDOK)->isEnabled());
                EXPECT_FALSE(tabs.SwitchingBlocked());
                tabs.CheckBox(2)->click();
                Tick(sheet);
                Tick(sheet);
                EXPECT_EQ(tabs.TabState(2), 1);
                Button(sheet, pf::IDCANCEL)->click();
            });
    EXPECT_EQ(nResult, pf::IDCANCEL);
    EXPECT_EQ(d->m_anCondError[COND_TRIGGER][2], 0u) << "Cancel commits nothing";
    // Level 2 was off from the start and still is, although its pending value had been set to 1
    // before the sheet opened.
    EXPECT_EQ(d->m_anCondEnabled[COND_TRIGGER][1], 0u);
}

// What the screen shows of the running sheet, not a fresh rendering: the
// offscreen platform hands out the window's last painted picture.
QColor ShownPixel(QWidget& w, const QPoint& ptInW)
{
    // A repaint asked for by the last tick is still waiting in the event queue; without this call
    // the old colour would be read.
    QApplication::processEvents();
    QWidget* top = w.window();
    // The whole top-level window is grabbed, so the point has to be mapped from the widget to that
    // window before it is looked up.
    const QImage shown = top->screen()->grabWindow(top->winId()).toImage();
    const qreal dpr = shown.devicePixelRatio();
    // The mapped point is in logical units while the image is indexed in device pixels. At a ratio
    // of 2 the point (6, 10) becomes (12, 20).
    const QPoint pt = w.mapTo(top, ptInW) * dpr;
    return shown.pixelColor(pt);
}

// Checks the colour on the painted window and not just the tab's state, since a state can change
// without the bar being drawn again.
TEST_F(TraceOptionSheets, ATabShowsItsNewColourAsSoonAsItsBoxIsTicked)
{
    // As with fresh settings: level 1 off, and it can match (red).
    STraceCondition off = Matching();
    off.bEnabled = 0;
    SetCondition(*d, COND_TRIGGER, 0, off);
    COptTraceTrigger sheet(*d, host);
    Run(sheet,
        [&]
        {
            CCheckTabCtrl& tabs = sheet.m_wndCheckTab;
            // The tab's box is clicked below, so the sheet first gets the passes that bring the
            // boxes up with the applied enables.
            Tick(sheet, 2);
            // Inside tab 0, left of its title.
            const QPoint pt = tabs.tabRect(0).topLeft() + QPoint(6, tabs.tabRect(0).height() / 2);
            // Red belongs to state 3: the level is off, yet its condition could match.
            EXPECT_EQ(ShownPixel(tabs, pt), QColor(255, 0, 0));
            tabs.CheckBox(0)->click();
            Tick(sheet);
            EXPECT_EQ(tabs.TabState(0), 1);
            // One pass must do both, change the state and get the bar painted. The state alone
            // would already be right if the repaint were missing.
            EXPECT_EQ(ShownPixel(tabs, pt), QColor(0, 255, 170)) << "the bar was not repainted";
            Shoot(sheet, "trace_trigger_level1_ticked");
            // And back: red again as soon as it is switched off.
            tabs.CheckBox(0)->click();
            Tick(sheet);
            EXPECT_EQ(ShownPixel(tabs, pt), QColor(255, 0, 0));
            Button(sheet, pf::IDCANCEL)->click();
        });
}

// The ticks work off changed level boxes one at a time, so two clicks without a tick between them
// need two passes before both tabs show the truth.
TEST_F(TraceOptionSheets, TwoLevelsSwitchedOffBetweenTicksUpdateOneTabPerTick)
{
    // The levels get the singles 1, 2 and 3, and each of them is on and can match. The tabs all
    // start in state 1.
    for (int l = 0; l < 3; ++l)
        SetCondition(*d, COND_TRIGGER_OUTPUT, l, Matching(l + 1));
    COptTriggerOutput sheet(*d, host);
    Run(sheet,
        [&]
        {
            CCheckTabCtrl& tabs = sheet.m_wndCheckTab;
            EXPECT_EQ(tabs.tabText(0).toStdString(), "Options Trigger Output 1      ");
            Tick(sheet);
            EXPECT_EQ(tabs.CheckBoxMode(), 2);
            Tick(sheet);
            tabs.CheckBox(0)->click();
            tabs.CheckBox(1)->click();
            // After this pass tab 0 has gone to 3 while tab 1 still shows 1, although its box is
            // already unticked. The second pass brings tab 1 to 3.
            Tick(sheet);
            EXPECT_EQ(tabs.TabState(0), 3);
            EXPECT_EQ(tabs.TabState(1), 1);
            Tick(sheet);
            EXPECT_EQ(tabs.TabState(1), 3);
            // The tab of level 2 was brought up to date without leaving the page of level 1.
            EXPECT_EQ(sheet.GetActiveIndex(), 0);
            // The trigger and record filter pages list one entry more, six in all.
            EXPECT_EQ(sheet.m_page1.Item<QComboBox>(IDC_COND_TEMPLATE)->count(), 5)
                << "no \"Trigger output\" here";
            Shoot(sheet, "trigger_output_sheet");
            Button(sheet, pf::IDOK)->click();
        });
    // OK takes the pending enables over: the two levels switched off are stored as 0 and the
    // untouched third stays 1.
    EXPECT_EQ(d->m_anCondEnabled[COND_TRIGGER_OUTPUT][0], 0u);
    EXPECT_EQ(d->m_anCondEnabled[COND_TRIGGER_OUTPUT][1], 0u);
    EXPECT_EQ(d->m_anCondEnabled[COND_TRIGGER_OUTPUT][2], 1u);
}

// Feeds the count field a chain of inputs and compares after each one what is shown with what is
// pending. The two may differ, as a text that does not parse fully can still stand in the field.
TEST_F(TraceOptionSheets, CountFieldOpensWithOneForZeroAndKeepsItsRange)
{
    STraceCondition c = Matching();
    c.nCount = 0;
    SetCondition(*d, COND_TRIGGER, 0, c);
    COptTraceTrigger sheet(*d, host);
    Run(sheet,
        [&]
        {
            auto* edit = sheet.m_page1.Item<QLineEdit>(IDC_COND_COUNT);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), "1");
            // The 0 is replaced by 1 in the applied copy as well, already at the opening and
            // without any OK.
            EXPECT_EQ(d->m_anCondCount[COND_TRIGGER][0], 1);
            EXPECT_EQ(d->m_anCondCountEdit[COND_TRIGGER][0], 1);
            struct Step
            {
                const char* typed;
                const char* shown;
                int nPending;
            };
            // The steps build on each other, so their order matters. 256 is refused and the 7
            // before it returns; 12x counts as 12; an empty field keeps 12 pending. 0x20 is read
            // as hexadecimal 32, and 010 as octal 8. A refused 0 brings back the pending number in
            // decimal, 32, and not the text 0x20 typed before.
            const Step steps[] = {
                {"7", "7", 7},        {"256", "7", 7}, {"12x", "12x", 12}, {"", "", 12},
                {"0x20", "0x20", 32}, {"0", "32", 32}, {"010", "010", 8},  {"99999999999", "8", 8},
            };
            for (const Step& s : steps)
            {
                // The field reacts within setText, so text and pending count can be compared
                // without a tick.
                edit->setText(s.typed);
                EXPECT_EQ(edit->text().toStdString(), s.shown) << s.typed;
                EXPECT_EQ(d->m_anCondCountEdit[COND_TRIGGER][0], s.nPending) << s.typed;
            }
            // The page's own member ends on the last accepted number, not on the overlong input
            // that was refused after it.
            EXPECT_EQ(sheet.m_page1.m_nCount, 8);
            // The label beside it takes the id after the polarity radios.
            auto* label = sheet.m_page1.findChild<QLabel*>("ctrl647");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text().toStdString(), "&Number of Trigger Conditions");
            Button(sheet, pf::IDCANCEL)->click();
        });
}

// Walks through one trigger page. Some effects come with the click itself, such as the boxes and
// the count of a template; others come with the next pass, such as enabling boxes, the template
// shown and the polarity pair.
TEST_F(TraceOptionSheets, BoxesTemplatesAndSelectAllOnTheRealPage)
{
    SetCondition(*d, COND_TRIGGER, 0, Matching());
    // Index 39 is 32 + 7.
    d->m_abConfigSlaves[39] = 1; // 7 found as an A slave
    // Index 96 lies behind the 96 slave numbers 0..95, so it marks no slave of its own.
    d->m_abConfigSlaves[96] = 1;
    COptTraceTrigger sheet(*d, host);
    Run(sheet,
        [&]
        {
            COptTraceTriggerBase& page = sheet.m_page1;
            Tick(sheet, 2);
            // Captions and hidden boxes as made.
            EXPECT_EQ(Slave(page, 5)->text(), "5");
            // 40 = 32 + 8 is address 8 in the A block, and 95 = 64 + 31 is the last address in the
            // B block.
            EXPECT_EQ(Slave(page, 40)->text(), "8 A");
            EXPECT_EQ(Slave(page, 95)->text(), "31 B");
            // Number 32 would be 0 A. Its box exists but stays hidden, so code that goes over all
            // the boxes still finds it.
            EXPECT_FALSE(Slave(page, 32)->isVisible());
            EXPECT_EQ(Box(page, 500), Slave(page, 32));
            EXPECT_EQ(Box(page, 619)->text(), "A=1010");
            EXPECT_FALSE(Box(page, IDC_COND_REQ_VALUE + 16)->isVisible());
            EXPECT_FALSE(Box(page, IDC_COND_REQ_TYPE + 12)->isVisible());
            // The response boxes count from 0 to 15 for the values; the one after them, 16, stands
            // for a missing answer.
            EXPECT_EQ(Box(page, IDC_COND_RESP_VALUE + 16)->text(), "no answer");
            EXPECT_EQ(page.Item<QPushButton>(IDC_COND_SELALL_SINGLE)->text(), "&Set All");

            // Single slave 5 is ticked: its A and B boxes are disabled.
            EXPECT_FALSE(Slave(page, 37)->isEnabled());
            // Box 37 is 32 + 5, the A slave of the same address. It is released by the pass after
            // single 5 has been unticked, not by the click.
            Slave(page, 5)->click();
            Tick(sheet);
            EXPECT_TRUE(Slave(page, 37)->isEnabled());

            // "Errors": the boxes and the count; one more type leaves it.
            auto* combo = page.Item<QComboBox>(IDC_COND_TEMPLATE);
            EXPECT_EQ(combo->count(), 6);
            EXPECT_EQ(combo->itemText(5).toStdString(), "Trigger output");
            // A count other than 1 is entered first, otherwise the template's own count of 1 could
            // not be told from the one already there.
            page.Item<QLineEdit>(IDC_COND_COUNT)->setText("5");
            ChooseTemplate(page, TPL_ERRORS);
            EXPECT_EQ(page.Item<QLineEdit>(IDC_COND_COUNT)->text(), "1");
            EXPECT_EQ(d->m_anCondCountEdit[COND_TRIGGER][0], 1);
            EXPECT_TRUE(Box(page, IDC_COND_ERROR)->isChecked());
            EXPECT_TRUE(Box(page, IDC_COND_RESP_VALUE + 16)->isChecked());
            Tick(sheet);
            EXPECT_EQ(combo->currentIndex(), TPL_ERRORS);
            // With the single slaves all ticked by the template, the button now offers the
            // opposite action.
            EXPECT_EQ(page.Item<QPushButton>(IDC_COND_SELALL_SINGLE)->text(), "&Clear All");
            // One box away from the template is enough: the next pass compares no longer equal and
            // falls back to entry 0.
            Box(page, IDC_COND_REQ_TYPE + 4)->click();
            Tick(sheet);
            EXPECT_EQ(combo->currentIndex(), 0);
            EXPECT_EQ(page.m_nTemplate, 0);
            // The same boxes as in the template are ticked again, but a pass only drops a template
            // and does not recognise one.
            Box(page, IDC_COND_REQ_TYPE + 4)->click();
            Tick(sheet);
            EXPECT_EQ(combo->currentIndex(), 0) << "the template does not come back";

            // Clear All of the single column, then the configuration list.
            page.Item<QPushButton>(IDC_COND_SELALL_SINGLE)->click();
            EXPECT_FALSE(Slave(page, 12)->isChecked());
            EXPECT_EQ(d->m_anSelAllSingle[COND_TRIGGER][0], 1);
            auto* config = page.Item<QPushButton>(IDC_COND_CONFIG_SLAVES);
            ASSERT_TRUE(config->isEnabled());
            // Takes over the configured slaves: 39, which is 7 A, gets ticked while single 7 stays
            // clear.
            config->click();
            EXPECT_TRUE(Slave(page, 39)->isChecked());
            EXPECT_FALSE(Slave(page, 7)->isChecked());
            Tick(sheet, 2);
            // The exclusion works in this direction too: with 7 A ticked, the pass disables the
            // single slave 7.
            EXPECT_FALSE(Slave(page, 7)->isEnabled());

            // The polarity pair: a click selects, the pass clears the other.
            auto* ext = Box(page, IDC_COND_EXT_INPUT);
            auto* low = page.Item<QRadioButton>(IDC_COND_LOW_ACTIVE);
            auto* hi = page.Item<QRadioButton>(IDC_COND_HI_ACTIVE);
            ASSERT_TRUE(low && hi);
            // The polarity can be chosen only while the external input is ticked.
            EXPECT_FALSE(low->isEnabled());
            ext->click();
            Tick(sheet);
            // No low-active polarity was applied, so the high-active button is the one that comes
            // up.
            EXPECT_TRUE(hi->isChecked());
            EXPECT_TRUE(low->isEnabled());
            low->click();
            low->click(); // a click never unselects
            Tick(sheet);
            EXPECT_TRUE(low->isChecked());
            EXPECT_FALSE(hi->isChecked());
            ext->click();
            Tick(sheet);
            EXPECT_FALSE(low->isEnabled());
            // Taking the external input away disables the pair but keeps the choice, which would
            // be back if the input were ticked again.
            EXPECT_TRUE(low->isChecked());
            Button(sheet, pf::IDCANCEL)->click();
        });
}

// Edits two levels, presses OK and then checks three things: that the sheet ends late, that the
// edits of both pages have arrived in the applied copy, and that the images were rebuilt from it.
TEST_F(TraceOptionSheets, OkOnTheTriggerSheetCommitsAllAndEndsTheSheet150msLater)
{
    SetCondition(*d, COND_TRIGGER, 0, Matching());
    SetCondition(*d, COND_TRIGGER, 1, Matching(6));
    // Both entries must be back to 0 after OK. Should the sheet ask about detected slaves, the
    // empty answer queue says No, so the masks checked below hold just the clicks of the script.
    d->m_abDetectedSlaves[3] = d->m_abDetectedSlaves[96] = 1;
    COptTraceTrigger sheet(*d, host);
    QElapsedTimer clock;
    bool bOpenAfterOk = false;
    const int nResult = Run(sheet,
                            [&]
                            {
                                Tick(sheet, 2);
                                Slave(sheet.m_page1, 9)->click();
                                sheet.GetTabControl()->setCurrentIndex(1);
                                ASSERT_EQ(sheet.GetActiveIndex(), 1);
                                Box(sheet.m_page2, IDC_COND_REQ_TYPE + 9)->click();
                                Tick(sheet);
                                // Started right before the click and read after DoModal has
                                // returned, so the time measured covers the whole delay.
                                clock.start();
                                Button(sheet, pf::IDOK)->click();
                                // Read straight after the click: OK has been accepted, but the
                                // sheet must still be on the screen.
                                bOpenAfterOk = sheet.isVisible();
                            });
    EXPECT_EQ(nResult, pf::IDOK);
    EXPECT_TRUE(bOpenAfterOk);
    EXPECT_GE(clock.elapsed(), 140); // a coarse timer may fire up to 5 % early
    // Slave 5 comes from the preparation and slave 9 from the click: 0x20 | 0x200 = 0x220. The
    // edit was made on a page that had been left again before OK.
    EXPECT_EQ(d->m_anCondSlaveMask[COND_TRIGGER][0][0], (1u << 5) | (1u << 9));
    // Type 0 was applied before and type 9 was clicked on level 2, the page still shown when OK
    // was pressed.
    EXPECT_EQ(d->m_anCondReqTypes[COND_TRIGGER][1], (1u << 0) | (1u << 9));
    EXPECT_EQ(d->m_bTraceOptionsChanged, 1);
    EXPECT_EQ(d->m_abDetectedSlaves[3], 0);
    EXPECT_EQ(d->m_abDetectedSlaves[96], 0);

    // The images are the committed conditions' own. (They go to the
    // analyser with the next recording, which the trace dialog sends.)
    auto want = std::make_unique<CMainFrameData>();
    // All four kinds with three levels each go into a second store, because the images are made
    // from the conditions of several kinds and not from the edited sheet's alone.
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l)
            SetCondition(*want, k, l, GetCondition(*d, k, l));
    // The images do not follow SetCondition by themselves here; they are built once all conditions
    // are in place.
    want->RebuildConditionImages();
    EXPECT_EQ(std::memcmp(d->m_abSettingsBlock, want->m_abSettingsBlock, sizeof d->m_abSettingsBlock), 0);
    EXPECT_EQ(std::memcmp(d->m_abTrigTableA, want->m_abTrigTableA, sizeof d->m_abTrigTableA), 0);
    EXPECT_EQ(std::memcmp(d->m_abTrigTableB, want->m_abTrigTableB, sizeof d->m_abTrigTableB), 0);
    EXPECT_EQ(std::memcmp(d->m_abOutTableA, want->m_abOutTableA, sizeof d->m_abOutTableA), 0);
    EXPECT_EQ(std::memcmp(d->m_abFilterTableA, want->m_abFilterTableA, sizeof d->m_abFilterTableA), 0);
    EXPECT_EQ(std::memcmp(d->m_abOldTriggerImage, want->m_abOldTriggerImage, sizeof d->m_abOldTriggerImage),
              0);
    // The table starts behind 3 leading bytes and has 32 bytes for an address: 3 + 9 * 32 + 3 =
    // 294. Bit 0 stands for level 1, and the value is exactly 1 because level 2 selects single 6
    // and not 9.
    EXPECT_EQ(d->m_abTrigTableA[3 + 9 * 32 + 3], 1) << "single 9, value 3 at level 1";
}

// The view filter differs from the trigger sheet in several ways: one level, no count or external
// input, OK is not held back by an empty condition, and the sheet is gone as soon as OK has been
// handled.
TEST_F(TraceOptionSheets, ViewFilterClosesAtOnceUpdatesEveryViewAndCarriesSingleSlave0)
{
    // Set in the applied and the pending copy alike. The page has no control for the polarity, so
    // the value must come through the visit and the OK untouched.
    d->m_anCondExtLowActive[COND_VIEW_FILTER][0] = 1;
    d->m_anCondExtLowActiveEdit[COND_VIEW_FILTER][0] = 1;
    COptTraceViewFilter sheet(*d, host);
    bool bClosedByOk = false;
    const int nResult =
        Run(sheet,
            [&]
            {
                COptTraceTriggerBase& page = sheet.m_page1;
                EXPECT_EQ(sheet.windowTitle().toStdString(), "Options Trace View Filter");
                EXPECT_EQ(sheet.GetTabControl()->tabText(0).toStdString(), "Options Trace View Filter");
                EXPECT_EQ(page.Item<QComboBox>(IDC_COND_TEMPLATE)->count(), 5);
                EXPECT_EQ(page.Item<QLineEdit>(IDC_COND_COUNT), nullptr);
                EXPECT_EQ(page.Item<QCheckBox>(IDC_COND_EXT_INPUT), nullptr);
                // Nothing selected: OK stays enabled here.
                Tick(sheet, 2);
                EXPECT_TRUE(Button(sheet, pf::IDOK)->isEnabled());
                QCheckBox* type12 = Box(page, IDC_COND_REQ_TYPE + 12);
                // Type 12 has a visible box here, whereas the trigger page keeps the box hidden.
                EXPECT_TRUE(type12->isVisible());
                type12->click();
                Slave(page, 0)->click();
                Slave(page, 40)->click();
                Tick(sheet);
                Shoot(sheet, "trace_view_filter_sheet");
                Button(sheet, pf::IDOK)->click();
                // Still inside the click's call stack, without a tick or a wait between them.
                bClosedByOk = !sheet.isVisible();
            });
    EXPECT_EQ(nResult, pf::IDOK);
    EXPECT_TRUE(bClosedByOk);
    // One OK means one update, not one for each changed field.
    EXPECT_EQ(host.nViewUpdates, 1);
    const uint32_t* vf = d->m_anCondSlaveMask[COND_VIEW_FILTER][0];
    EXPECT_EQ(vf[0], 1u);
    // Bit 8 is the clicked box 40, which is 8 A. Bit 0 was not clicked: single slave 0 has been
    // carried over to the A word, and to the B word below.
    EXPECT_EQ(vf[1], 1u | 1u << 8);
    EXPECT_EQ(vf[2], 1u);
    EXPECT_EQ(d->m_anCondReqTypes[COND_VIEW_FILTER][0], 1u << 12);
    EXPECT_EQ(d->m_anCondExtLowActive[COND_VIEW_FILTER][0], 1u) << "the view filter keeps the polarity";
}

// The pending copy belongs to the store and not to a sheet. Cancel leaves it as it is, and an OK
// on any of the sheets used here commits the pending conditions of other kinds along with its own.
TEST_F(TraceOptionSheets, PendingEditsOutliveACancelAndTheNextOkOnAnotherSheetCommitsThem)
{
    SetCondition(*d, COND_TRIGGER, 1, Matching());
    d->m_anCondExtInput[COND_RECORD_FILTER][0] = 1;
    d->m_anCondExtLowActive[COND_RECORD_FILTER][0] = 1;
    SetCondition(*d, COND_RECORD_FILTER, 0, Matching());
    // Applied and pending start out equal, so a difference found later comes from the script.
    CopyAppliedToPending(*d);
    {
        COptTraceTrigger trigger(*d, host);
        const int nResult = Run(trigger,
                                [&]
                                {
                                    Tick(trigger, 2);
                                    trigger.GetTabControl()->setCurrentIndex(1);
                                    Slave(trigger.m_page2, 9)->click();
                                    // Leaving level 2 writes its pending condition.
                                    trigger.GetTabControl()->setCurrentIndex(2);
                                    Tick(trigger);
                                    Button(trigger, pf::IDCANCEL)->click();
                                });
        ASSERT_EQ(nResult, pf::IDCANCEL);
    }
    // After Cancel the two copies differ: applied still 0x20, pending 0x220 with slave 9 added.
    EXPECT_EQ(d->m_anCondSlaveMask[COND_TRIGGER][1][0], 1u << 5);
    EXPECT_EQ(d->m_anCondSlaveMaskEdit[COND_TRIGGER][1][0], (1u << 5) | (1u << 9));

    COptTraceRecFilter filter(*d, host);
    const int nResult = Run(filter,
                            [&]
                            {
                                CCheckTabCtrl& tabs = filter.m_wndCheckTab;
                                // This sheet has a single level and therefore no boxes to switch
                                // levels on and off.
                                EXPECT_FALSE(tabs.HasCheckBoxes());
                                EXPECT_EQ(filter.m_page1.Item<QComboBox>(IDC_COND_TEMPLATE)->count(), 6);
                                Tick(filter);
                                EXPECT_EQ(tabs.TabState(0), 1);
                                Button(filter, pf::IDOK)->click();
                            });
    EXPECT_EQ(nResult, pf::IDOK);
    // Slave 9 was ticked on the cancelled trigger sheet and is committed by the OK of the record
    // filter sheet.
    EXPECT_EQ(d->m_anCondSlaveMask[COND_TRIGGER][1][0], (1u << 5) | (1u << 9));
    // The recording filter has no external input: both fields 0 once left.
    EXPECT_EQ(d->m_anCondExtInput[COND_RECORD_FILTER][0], 0u);
    EXPECT_EQ(d->m_anCondExtLowActive[COND_RECORD_FILTER][0], 0u);
}

// Takes the record filter from letting everything through to letting nothing through, with the
// ordinary case in between: states 3, 1 and 0.
TEST_F(TraceOptionSheets, RecordFilterTabIsRedWhenEverythingPassesAndGreyWhenNothingCan)
{
    // Everything, Error included, as a loaded file can hold it (the page's
    // own passes would keep single, A and B slave of an address apart).
    STraceCondition all;
    all.anSlaveMask[0] = all.anSlaveMask[1] = all.anSlaveMask[2] = 0xFFFFFFFF;
    all.nReqTypes = 0x0FFF;
    all.anReqValues[0] = all.anReqValues[1] = 0xFF;
    all.anRespValues[0] = all.anRespValues[1] = 0xFF;
    // The responses need 17 bits: 16 values in the first two bytes and the missing answer as bit 0
    // of the third.
    all.anRespValues[2] = 1;
    all.bError = 1;
    SetCondition(*d, COND_RECORD_FILTER, 0, all);
    COptTraceRecFilter sheet(*d, host);
    Run(sheet,
        [&]
        {
            COptTraceTriggerBase& page = sheet.m_page1;
            CCheckTabCtrl& tabs = sheet.m_wndCheckTab;
            EXPECT_EQ(sheet.windowTitle().toStdString(), "Options Trace Record Filter");
            // Has to be read before the first tick, since the pass already changes the selection.
            // On this sheet 3 is not a level switched off but a filter without effect.
            EXPECT_EQ(tabs.TabState(0), 3) << "everything passes";
            EXPECT_EQ(tabs.GetTabLook(3).back, QColor(255, 0, 0));
            Tick(sheet);
            EXPECT_TRUE(Button(sheet, pf::IDOK)->isEnabled());
            Shoot(sheet, "trace_record_filter_sheet");
            // The pass has put each address on one kind of slave: it can match.
            Tick(sheet);
            EXPECT_EQ(tabs.TabState(0), 1);
            // Nothing ticked: grey, no OK.
            for (unsigned nId :
                 {IDC_COND_SELALL_SINGLE, IDC_COND_SELALL_A, IDC_COND_SELALL_B, IDC_COND_SELALL_REQ_TYPES,
                  IDC_COND_SELALL_REQ_VALUES, IDC_COND_SELALL_RESPONSES})
                page.Item<QPushButton>(nId)->click();
            // Error belongs to none of the groups cleared above and would alone be enough for a
            // match, so it is unticked separately.
            Box(page, IDC_COND_ERROR)->click();
            Tick(sheet);
            EXPECT_EQ(tabs.TabState(0), 0);
            EXPECT_FALSE(Button(sheet, pf::IDOK)->isEnabled());
            EXPECT_TRUE(tabs.GetTabLook(0).bGreyed);
            Button(sheet, pf::IDCANCEL)->click();
        });
}

// Opens three sheets in a row on the same detected slaves. The record filter must not ask, the
// trigger sheet asks and is told Yes, and the view filter after it must not ask again.
TEST_F(TraceOptionSheets, DetectedSlavesAreOfferedOnceAndYesSelectsThemOnEveryLevel)
{
    // The record filter gets a selection of its own, so that it can be seen to survive the Yes
    // given on another sheet.
    SetCondition(*d, COND_RECORD_FILTER, 0, Matching());
    d->m_abDetectedSlaves[3] = 1;
    d->m_abDetectedSlaves[39] = 1; // 7 A
    // Not on the recording filter page.
    {
        COptTraceRecFilter filter(*d, host);
        Run(filter, [&] { Button(filter, pf::IDCANCEL)->click(); });
        EXPECT_TRUE(host.asked.empty());
        // The record filter has also left entry 96 alone, so the offer is still open for the
        // trigger sheet that follows.
        EXPECT_EQ(d->m_abDetectedSlaves[96], 0);
    }
    // There is one answer only; a second question would get No and be seen in the number of
    // questions.
    host.answers = {true};
    {
        COptTraceTrigger sheet(*d, host);
        Run(sheet,
            [&]
            {
                for (COptTraceTriggerBase* page : {static_cast<COptTraceTriggerBase*>(&sheet.m_page1),
                                                   static_cast<COptTraceTriggerBase*>(&sheet.m_page3)})
                {
                    // Levels 1 and 3 show the selection without the script ever switching pages.
                    EXPECT_TRUE(Slave(*page, 3)->isChecked());
                    EXPECT_TRUE(Slave(*page, 39)->isChecked());
                }
                Button(sheet, pf::IDCANCEL)->click();
            });
    }
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0], "Use the detected slave addresses\nas selection for trace options?");
    // One word for each block: single 3 is bit 3 of the first, number 39 is bit 39 - 32 = 7 of the
    // second, and no B slave was detected.
    const uint32_t want[3] = {1u << 3, 1u << 7, 0};
    for (auto [k, l] : {std::pair{0, 0}, {0, 2}, {1, 1}, {3, 0}})
    {
        // The sheet was cancelled, yet the applied masks have changed: Yes writes the selection at
        // once into both copies and does not wait for OK. The 12 bytes are the three mask words.
        EXPECT_EQ(std::memcmp(d->m_anCondSlaveMask[k][l], want, 12), 0) << k << l;
        EXPECT_EQ(std::memcmp(d->m_anCondSlaveMaskEdit[k][l], want, 12), 0) << k << l;
    }
    EXPECT_EQ(d->m_anCondSlaveMask[COND_RECORD_FILTER][0][0], 1u << 5);
    // Not twice for one statistics read.
    COptTraceViewFilter again(*d, host);
    // The detected slaves are still set, since Cancel does not clear them, so a repeated offer
    // would show here as a second question.
    Run(again, [&] { Button(again, pf::IDCANCEL)->click(); });
    EXPECT_EQ(host.asked.size(), 1u);
}

// --- In the program: the Options menu, the real question box, the trace list

namespace
{
// Makes one raw trace word for position i, with addresses and values running through, so that a
// filter on one address keeps a small known part of the trace.
SRawTraceWord DataExchangeWord(uint32_t i)
{
    // Data exchanges with slave responses over the addresses 1..31.
    const uint8_t nAddress = uint8_t(1 + i % 31);
    // The address sits above bit 0 of the first byte: address 1 gives 0x82 and 31 gives 0xBE. The
    // second byte carries the low four bits of i twice, so i = 5 gives 0x55.
    return SRawTraceWord{{uint8_t(0x80 | (nAddress << 1)), uint8_t(((i & 15) << 4) | (i & 15)), 10, 20}};
}

// Starts the real program with a port that does not exist, so the sheets are reached through the
// menu actions and the trace comes from a file instead of an analyser.
class TraceOptionSheetsInTheProgram : public ProgramTest
{
  protected:
    void SetUp() override
    {
        // Must be set before the program starts, so that the start already finds this port name.
        setenv("KORVANE_COM1", "/dev/korvane-no-such-port", 1);
        StartProgram();
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        // The environment belongs to the whole test process. It is put back after the program has
        // ended, so later tests do not inherit the port.
        unsetenv("KORVANE_COM1");
    }

    CMainFrame* Frame() const { return m_app->GetMainFrame(); }

    // Writes a made-up trace to a file and opens that file through the application, so the list is
    // filled on the same path as for a user. Returns null when no trace window or another kind of
    // view came up.
    CListTraceView* OpenTrace()
    {
        CMainFrameData& d = *Frame();
        for (uint32_t i = 0; i < 500; ++i)
            d.m_aRawTrace[i] = DataExchangeWord(i);
        d.m_nRawTraceCount = 500;
        d.m_nFramesBeforeTrigger = 100;
        const std::string strPath = (m_dir.path() + "/Trace.trc").toStdString();
        EXPECT_TRUE(d.WriteTraceFile(strPath));
        m_app->OpenDocumentFile(strPath);
        QApplication::processEvents();
        if (!Frame()->m_pTraceFrame)
            return nullptr;
        return dynamic_cast<CListTraceView*>(Frame()->m_pTraceFrame->GetActiveView());
    }
};
} // namespace

TEST_F(TraceOptionSheetsInTheProgram, OptionsCommandsOpenTheSheetsAndTheViewFilterUpdatesTheTraceList)
{
    CMainFrame* f = Frame();
    // The enabled state of an action is refreshed first, or the loop below would read whatever an
    // earlier update left behind.
    f->UpdateAllActions();
    for (unsigned nId : {ID_OPTIONS_TRACE_TRIGGER, ID_OPTIONS_TRACE_REC_FILTER, ID_OPTIONS_TRACE_VIEW_FILTER,
                         ID_OPTIONS_TRIGGER_OUTPUT})
        EXPECT_TRUE(f->CommandAction(nId)->isEnabled()) << nId;

    CListTraceView* view = OpenTrace();
    ASSERT_NE(view, nullptr);
    const int nRowsBefore = view->List().GetItemCount();

    std::string strCaption;
    // The handler has to be in place before the command is triggered: the trigger call returns
    // only when the modal sheet has been closed again.
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* sheet = dynamic_cast<COptTraceViewFilter*>(w);
                            ASSERT_NE(sheet, nullptr);
                            strCaption = w->windowTitle().toStdString();
                            auto* combo = sheet->m_page1.Item<QComboBox>(IDC_COND_TEMPLATE);
                            combo->setCurrentIndex(TPL_ALL_SINGLE);
                            emit combo->activated(TPL_ALL_SINGLE);
                            // Single slave 1 only.
                            for (int n = 0; n < 32; ++n)
                                if (n != 1)
                                    sheet->m_page1.Item<QCheckBox>(SlaveBoxId(n))->click();
                            sheet->Item<QPushButton>(pf::IDOK)->click();
                        }});
    f->CommandAction(ID_OPTIONS_TRACE_VIEW_FILTER)->trigger();
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(strCaption, "Options Trace View Filter");
    // Only bit 1 is left, single slave 1, after 31 of the 32 ticked boxes were clicked off.
    EXPECT_EQ(f->m_anCondSlaveMask[COND_VIEW_FILTER][0][0], 2u);
    // Every view was updated at once: the list shows the rebuilt rows.
    EXPECT_EQ(view->List().GetItemCount(), int(f->m_nTraceRowCount));
    // Addresses repeat every 31 words, so slave 1 appears at i = 0, 31 and so on up to 496: 17 of
    // 500 words, well below a tenth.
    EXPECT_LT(view->List().GetItemCount(), nRowsBefore / 10);
}

TEST_F(TraceOptionSheetsInTheProgram, TheDetectedSlavesAreOfferedInTheProgramsOwnQuestionBox)
{
    CMainFrame* f = Frame();
    f->m_abDetectedSlaves[3] = 1;
    std::string strQuestion;
    int nResult = 0;
    // Two windows come up one after the other and are handled in this order: the question first,
    // then the sheet, whose box already has to show the answer.
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* dlg = dynamic_cast<pf::Dialog*>(w);
                            ASSERT_NE(dlg, nullptr);
                            EXPECT_EQ(w->windowTitle().toStdString(), "Korvane");
                            strQuestion = dlg->GetDlgItemText(IDC_MESSAGE_TEXT);
                            dlg->Item<QAbstractButton>(1)->click(); // Yes
                        },
                        [&](QWidget* w)
                        {
                            auto* sheet = dynamic_cast<COptTraceTrigger*>(w);
                            ASSERT_NE(sheet, nullptr);
                            // Stays 0 if the second window never comes or is of another type, so
                            // the check after the run fails in that case too.
                            nResult = sheet->m_page1.Item<QCheckBox>(SlaveBoxId(3))->isChecked();
                            sheet->Item<QPushButton>(pf::IDCANCEL)->click();
                        }});
    f->CommandAction(ID_OPTIONS_TRACE_TRIGGER)->trigger();
    EXPECT_EQ(driver.Handled(), 2);
    EXPECT_EQ(strQuestion, "Use the detected slave addresses\nas selection for trace options?");
    EXPECT_EQ(nResult, 1);
    // Level 3 has the slave in its applied mask although only level 1 was looked at and the sheet
    // was cancelled.
    EXPECT_EQ(f->m_anCondSlaveMask[COND_TRIGGER][2][0], 1u << 3);
}

// --- The committed conditions on the analyser: the next recording --------

namespace
{
// Connects the program to a simulated analyser and reads back from its model what was really sent.
// The recorder's state is reset around each test, before the program starts and after it has
// ended.
class TraceOptionsAndRecording : public ProgramTest
{
  protected:
    void SetUp() override
    {
        ResetTraceRecorderForTests();
        StartProgram(analyser.path());
        // A fatal failure inside StartProgram does not leave SetUp by itself; without this check
        // the frame pointer would be taken from a failed start.
        ASSERT_FALSE(HasFatalFailure());
        f = m_pFrame;
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        ResetTraceRecorderForTests();
    }

    // The payload the analyser got with command nCommand.
    std::vector<uint8_t> Received(uint8_t nCommand)
    {
        // Works on a copy of the model, so the data looked up below cannot change while the
        // simulator goes on.
        const sim::Model m = analyser.model();
        if (nCommand == ACMD_WRITE_SETTINGS_BLOCK)
            return m.settingsBlock;
        // The tables are filed under the opcode, so the command number is translated first. The
        // settings block has a place of its own and is returned above.
        const auto it = m.tables.find(DevFindCommand(nCommand)->nOpcode);
        // A table that never arrived comes back empty, which fails the comparison with the wanted
        // bytes instead of passing unnoticed.
        return it == m.tables.end() ? std::vector<uint8_t>{} : it->second;
    }

    sim::AnalyserSim analyser;
    CMainFrame* f = nullptr;
};
} // namespace

TEST_F(TraceOptionsAndRecording, TheNextRecordingSendsTheImagesOfTheCommittedConditions)
{
    analyser.withModel(
        [](sim::Model& m)
        {
            // With 100 frames a poll the limit of 200 is soon reached, so the recording comes to
            // its end without a Stop.
            m.recording.framesPerPoll = 100;
            m.recording.limit = 200;
        });
    // Trigger level 1 on single slave 9 and "Errors" for the recording filter.
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* sheet = dynamic_cast<COptTraceTrigger*>(w);
                            ASSERT_NE(sheet, nullptr);
                            auto* combo = sheet->m_page1.Item<QComboBox>(IDC_COND_TEMPLATE);
                            // The template brings single slave 0 along. With the click on 9 the
                            // mask becomes 1 | 0x200 = 0x201, which is checked after both sheets
                            // have closed.
                            combo->setCurrentIndex(TPL_TRIGGER_OUTPUT);
                            emit combo->activated(TPL_TRIGGER_OUTPUT);
                            sheet->m_page1.Item<QCheckBox>(SlaveBoxId(9))->click();
                            sheet->Item<QPushButton>(pf::IDOK)->click();
                        },
                        [&](QWidget* w)
                        {
                            auto* sheet = dynamic_cast<COptTraceRecFilter*>(w);
                            ASSERT_NE(sheet, nullptr);
                            auto* combo = sheet->m_page1.Item<QComboBox>(IDC_COND_TEMPLATE);
                            combo->setCurrentIndex(TPL_ERRORS);
                            emit combo->activated(TPL_ERRORS);
                            sheet->Item<QPushButton>(pf::IDOK)->click();
                        }});
    f->DispatchCommand(ID_OPTIONS_TRACE_TRIGGER);
    f->DispatchCommand(ID_OPTIONS_TRACE_REC_FILTER);
    ASSERT_EQ(driver.Handled(), 2);
    ASSERT_EQ(f->m_anCondSlaveMask[COND_TRIGGER][0][0], (1u << 0) | (1u << 9));

    bool bStarted = false;
    // Queued before the trace command, which stays in the dialog's modal loop until the recording
    // is over. Returning true ends the repetition; false asks for another round.
    RepeatLater(
        [&](bool)
        {
            auto* dlg = dynamic_cast<CTraceDlg*>(QApplication::activeModalWidget());
            // No trace dialog can mean not yet open or already closed. It counts as the end only
            // when the recording was started and no other modal window is up.
            if (!dlg)
                return bStarted && !QApplication::activeModalWidget();
            // Ticked by hand beside its own timer, so the recording goes
            // as fast as the analyser answers.
            dlg->OnTimer(IDT_TRACE);
            // The tick may have ended the dialog or brought another window up over it. The pointer
            // is not used again until the next round has looked the dialog up afresh.
            if (QApplication::activeModalWidget() != dlg)
                return false;
            // Button 1 changes its caption with the state of the dialog, so the click waits for
            // both the connection and the start caption. bStarted keeps it from being pressed a
            // second time.
            if (!bStarted && dlg->GetDlgItemText(IDC_TRACE_STATUS) == "Connected" &&
                dlg->GetDlgItemText(1) == "&Start Trace")
            {
                dlg->Item<QAbstractButton>(1)->click();
                bStarted = true;
            }
            return false;
        },
        30000, 10);
    f->DispatchCommand(ID_MEASURE_TRACE);
    ASSERT_TRUE(bStarted);
    ASSERT_NE(f->m_nFirmwareLevel, 0) << "the new format is sent";

    // The images of the committed conditions, built afresh. (A second store
    // would take the program's place as the current one, so the program's
    // own rebuilds them.)
    CMainFrameData* want = f;
    // Rebuilt after the recording, so the expected bytes come from the applied conditions and not
    // from anything the send may have left in the images.
    want->RebuildConditionImages();

    // nFrame is the length of the complete frame, which is longer than the payload the simulator
    // keeps.
    struct Image
    {
        uint8_t nCommand;
        const uint8_t* pImage;
        size_t nFrame;
    };
    const Image images[] = {
        {ACMD_WRITE_SETTINGS_BLOCK, want->m_abSettingsBlock, 260},
        {ACMD_WRITE_TRIGGER_TABLE_A, want->m_abTrigTableA, 1028},
        {ACMD_WRITE_TRIGGER_TABLE_B, want->m_abTrigTableB, 1059},
        {ACMD_WRITE_OUTPUT_TABLE_A, want->m_abOutTableA, 1028},
        {ACMD_WRITE_OUTPUT_TABLE_B, want->m_abOutTableB, 1051},
        {ACMD_WRITE_FILTER_TABLE_A, want->m_abFilterTableA, 1028},
        {ACMD_WRITE_FILTER_TABLE_B, want->m_abFilterTableB, 1046},
    };
    for (const Image& image : images)
    {
        // Drops the 3 leading bytes and the last one: a frame of 1028 bytes has a payload of 1024,
        // which is 32 addresses with 32 bytes each.
        std::vector<uint8_t> wanted(image.pImage + 3, image.pImage + image.nFrame - 1);
        if (image.nCommand == ACMD_WRITE_TRIGGER_TABLE_B)
        {
            // The driver's own fields: the frame limit and the frames before the trigger.
            condcodec::PutU32(&wanted[1047], 256000);
            // Two numbers of 4 bytes fill the end of the payload: 1047..1050 and 1051..1054, where
            // 1059 - 4 = 1055 bytes are there in all.
            condcodec::PutU32(&wanted[1051], f->m_nFramesBeforeTrigger);
        }
        // A level switched off goes with the count 0 (for the send only).
        const int nKind = image.nCommand == ACMD_WRITE_TRIGGER_TABLE_B  ? COND_TRIGGER
                          : image.nCommand == ACMD_WRITE_OUTPUT_TABLE_B ? COND_TRIGGER_OUTPUT
                                                                        : -1;
        // The counts of the three levels lie at 1041, 1043 and 1045. The kind is -1 for the images
        // without such levels, which are compared as they were built.
        if (nKind >= 0)
            for (int l = 0; l < 3; ++l)
                if (f->m_anCondEnabled[nKind][l] == 0)
                    wanted[1041 + 2 * l] = 0;
        // The command is a byte and would be printed as a character, so it is converted for the
        // message.
        EXPECT_EQ(Received(image.nCommand), wanted) << int(image.nCommand);
    }
    // Level 1 of the trigger marks the data exchanges of slave 9 with value 0.
    EXPECT_EQ(Received(ACMD_WRITE_TRIGGER_TABLE_A).at(9 * 32) & 1, 1);
    // The mask goes out with its lowest byte first: 0x201 puts 0x01 for slave 0 at offset 2 and
    // 0x02 for slave 9, bit 1 of the next byte, at offset 3.
    EXPECT_EQ(Received(ACMD_WRITE_SETTINGS_BLOCK).at(2), 0x01) << "single slaves 0 and 9";
    EXPECT_EQ(Received(ACMD_WRITE_SETTINGS_BLOCK).at(3), 0x02);
}
