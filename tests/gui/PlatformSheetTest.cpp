// Property sheets, wizards, the check-box tab bar and the small services of
// the platform layer, driven on real windows as a user and the pages' code
// would drive them.
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "platform/CheckTabBar.h"
#include "platform/Clipboard.h"
#include "platform/PropertySheet.h"
#include "platform/Resources.h"
#include "platform/SysColors.h"
#include "platform/TimedPage.h"
#include "platform/ToolTips.h"
#include "platform/WaitCursor.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
using pf::IDCANCEL;
using pf::IDOK;
using Log = std::vector<std::string>;
constexpr unsigned IDD_TEST_PAGE = 64901;
constexpr unsigned IDC_NAME = 1001;
constexpr unsigned IDC_PRESS = 1002;

// A page that writes every call it gets into a log shared by its sheet, as
// "name:call", and answers as told.
class LogPage : public pf::PropertyPage
{
  public:
    LogPage(Log& log, const std::string& name, unsigned nTemplate = 0)
        : PropertyPage(nTemplate, nTemplate ? "" : name), m_log(log), m_name(name)
    {
        if (!nTemplate)
            setMinimumSize(300, 170);
    }

    bool OnInitDialog() override
    {
        ++nInits;
        rcAtInit = rect();
        Add("init");
        if (!TemplateWidget())
        {
            // Made in code, placed from the page's rectangle.
            auto* label = new QLabel(QString::fromStdString("Page " + m_name), this);
            label->setGeometry(12, 12, width() / 2, 20);
            label->show();
            auto* box = new QCheckBox("Enabled", this);
            box->setGeometry(12, 40, width() / 2, 20);
            box->setChecked(true);
            box->show();
        }
        if (onInit)
            onInit(*this);
        return true;
    }
    void OnSetActive() override
    {
        Add("set");
        if (onSetActive)
            onSetActive(*this);
    }
    bool OnKillActive() override
    {
        Add("kill");
        return bKill;
    }
    bool OnApply() override
    {
        Add("apply");
        return bApply;
    }
    void OnCancel() override { Add("cancel"); }
    int OnWizardNext() override
    {
        Add("next");
        return nNext;
    }
    int OnWizardBack() override
    {
        Add("back");
        return 0;
    }
    bool OnWizardFinish() override
    {
        Add("finish");
        return bFinish;
    }
    void OnTimer(unsigned nId) override
    {
        ++ticks[nId];
        if (onTimer)
            onTimer(*this, nId);
    }

    bool bKill = true;
    bool bApply = true;
    bool bFinish = true;
    int nNext = 0;
    int nInits = 0;
    QRect rcAtInit;
    std::map<unsigned, int> ticks;
    std::function<void(LogPage&)> onInit;
    std::function<void(LogPage&)> onSetActive;
    std::function<void(LogPage&, unsigned)> onTimer;

  private:
    void Add(const char* call) { m_log.push_back(m_name + ":" + call); }
    Log& m_log;
    std::string m_name;
};

// Runs the sheet modally; act runs inside its modal loop. A sheet that the
// test forgets to end ends with -99.
int RunSheet(pf::PropertySheet& sheet, std::function<void(pf::PropertySheet&)> act)
{
    ModalDriver driver({[&](QWidget*) { act(sheet); }});
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { sheet.EndDialog(-99); });
    guard.start(10000);
    return sheet.DoModal();
}

// A left click at pos of top, delivered to the widget under that point.
QWidget* ClickAt(QWidget* top, QPoint pos)
{
    QWidget* w = top->childAt(pos);
    if (!w)
        w = top;
    const QPointF local = w->mapFrom(top, pos);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    return w;
}

// A click on the title of tab n, away from a box at its right end.
QWidget* ClickTab(QTabBar* bar, int nTab)
{
    const QRect r = bar->tabRect(nTab);
    return ClickAt(bar, QPoint(r.left() + 8, r.center().y()));
}

void Key(QWidget* w, int nKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, nKey, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, nKey, mods);
    QApplication::sendEvent(w, &release);
}

void Settle(int nMs = 30)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < nMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QPushButton* Button(pf::PropertySheet& sheet, unsigned nId)
{
    return sheet.Item<QPushButton>(nId);
}

class PlatformSheet : public ::testing::Test
{
  protected:
    void SetUp() override { pf::UseOwnResources(); }
    Log log;
};
} // namespace

TEST_F(PlatformSheet, PagesAreCreatedOnFirstShowAndGetOnInitDialogOnceWithTheirFinalSize)
{
    pf::PropertySheet sheet("Three Pages");
    LogPage a(log, "A"), b(log, "B"), c(log, "C", IDD_TEST_PAGE);
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
    EXPECT_EQ(sheet.GetTabControl()->tabText(2), "From the Template");
    EXPECT_EQ(c.GetDlgItem(IDC_NAME), nullptr) << "no controls before the page is shown";

    int nResult = RunSheet(sheet,
                           [&](pf::PropertySheet& s)
                           {
                               EXPECT_TRUE(a.IsCreated());
                               EXPECT_FALSE(b.IsCreated());
                               EXPECT_FALSE(c.IsCreated());
                               EXPECT_EQ(a.rcAtInit.size(), a.size());
                               EXPECT_GE(a.rcAtInit.width(), c.PageSize().width());

                               EXPECT_TRUE(s.SetActivePage(2));
                               EXPECT_TRUE(c.IsCreated());
                               EXPECT_FALSE(b.IsCreated());
                               EXPECT_NE(c.GetDlgItem(IDC_NAME), nullptr);
                               // The sheet finds its own controls, not a page's.
                               EXPECT_EQ(s.GetDlgItem(IDC_NAME), nullptr);
                               EXPECT_NE(Button(s, IDOK), nullptr);
                               // OK, Cancel and Help; no Apply.
                               QStringList sheetButtons;
                               for (QPushButton* pb : s.findChildren<QPushButton*>())
                                   if (!pf::ControlId(pb) || pb->parentWidget() == &s)
                                       sheetButtons << pb->text();
                               EXPECT_EQ(sheetButtons, (QStringList{"OK", "Cancel", "Help"}));
                               EXPECT_FALSE(s.windowFlags() &
                                            (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
                                   << "a sheet keeps its size";

                               EXPECT_TRUE(s.SetActivePage(&a));
                               EXPECT_TRUE(s.SetActivePage(2));
                               EXPECT_EQ(a.nInits, 1);
                               EXPECT_EQ(c.nInits, 1);
                               EXPECT_EQ(s.GetActivePage(), &c);
                               EXPECT_EQ(s.GetActiveIndex(), 2);
                               EXPECT_EQ(s.GetPageCount(), 3);
                               EXPECT_EQ(s.GetTabControl()->currentIndex(), 2);
                               EXPECT_TRUE(c.isVisible());
                               EXPECT_FALSE(a.isVisible());

                               // A click on the tab: the same path.
                               ClickTab(s.GetTabControl(), 1);
                               EXPECT_EQ(s.GetActiveIndex(), 1);
                               s.EndDialog(IDOK);
                           });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(log, (Log{"A:init", "A:set", "A:kill", "C:init", "C:set", "C:kill", "A:set", "A:kill", "C:set",
                        "C:kill", "B:init", "B:set"}))
        << "EndDialog sends nothing to the pages";
}

TEST_F(PlatformSheet, OkKillsTheActivePageThenAppliesTheCreatedPagesInOrderUpToTheFirstFalse)
{
    struct Case
    {
        const char* name;
        bool bMiddleKills;
        int nApplyFalse; // page index whose OnApply returns false, -1 none
        bool bShowThird;
        Log expected;
        bool bCloses;
    };
    const Case cases[] = {
        {"all apply", true, -1, true, {"B:kill", "A:apply", "B:apply", "C:apply"}, true},
        {"the middle page refuses to apply", true, 1, true, {"B:kill", "A:apply", "B:apply"}, false},
        {"the first page refuses to apply", true, 0, true, {"B:kill", "A:apply"}, false},
        {"the active page refuses to be left", false, -1, true, {"B:kill"}, false},
        {"a page never shown gets nothing", true, -1, false, {"B:kill", "A:apply", "B:apply"}, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        log.clear();
        pf::PropertySheet sheet("OK order");
        LogPage a(log, "A"), b(log, "B"), c(log, "C");
        LogPage* pages[] = {&a, &b, &c};
        for (LogPage* p : pages)
            sheet.AddPage(p);
        b.bKill = k.bMiddleKills;
        if (k.nApplyFalse >= 0)
            pages[k.nApplyFalse]->bApply = false;
        Log afterOk;
        bool bStayed = false;
        int nResult = RunSheet(sheet,
                               [&](pf::PropertySheet& s)
                               {
                                   if (k.bShowThird)
                                       s.SetActivePage(2);
                                   s.SetActivePage(1);
                                   log.clear();
                                   Button(s, IDOK)->click();
                                   afterOk = log;
                                   Settle();
                                   bStayed = s.isVisible();
                                   if (bStayed)
                                       Button(s, IDCANCEL)->click();
                               });
        EXPECT_EQ(afterOk, k.expected);
        EXPECT_EQ(bStayed, !k.bCloses);
        if (k.bCloses)
            EXPECT_EQ(nResult, IDOK);
        else
        {
            // Cancel then goes to every created page.
            EXPECT_EQ(nResult, IDCANCEL);
            Log cancels(log.begin() + static_cast<long>(afterOk.size()), log.end());
            EXPECT_EQ(cancels, (Log{"A:cancel", "B:cancel", "C:cancel"}));
        }
    }
}

namespace
{
// A timed page that counts its ticks.
class TickPage : public pf::TimedPage
{
  public:
    explicit TickPage(const char* pszTitle) : pf::TimedPage(0, 7, 20) { SetTitle(pszTitle); }
    void OnTimer(unsigned nId) override
    {
        ++nTicks;
        pf::TimedPage::OnTimer(nId);
    }
    int nTicks = 0;
};
} // namespace

// Which page's timer runs is asked of the timer itself; that a running one
// reaches the page is waited for, well within the run's guard.
TEST_F(PlatformSheet, ATimedPagesTimerRunsOnlyWhileThePageIsShown)
{
    pf::PropertySheet sheet("Timed Pages");
    TickPage a("A"), b("B");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    RunSheet(sheet,
             [&](pf::PropertySheet& s)
             {
                 EXPECT_TRUE(a.TimerRunning());
                 EXPECT_FALSE(b.TimerRunning()) << "a page never shown has no timer";
                 EXPECT_TRUE(WaitUntil([&] { return a.nTicks > 0; }, 8000));

                 EXPECT_TRUE(s.SetActivePage(&b));
                 EXPECT_FALSE(a.TimerRunning()) << "stopped when another page is chosen";
                 EXPECT_TRUE(b.TimerRunning());
                 EXPECT_TRUE(WaitUntil([&] { return b.nTicks > 0; }, 8000));

                 EXPECT_TRUE(s.SetActivePage(&a));
                 EXPECT_TRUE(a.TimerRunning());
                 EXPECT_FALSE(b.TimerRunning());
                 Button(s, IDOK)->click();
             });
    EXPECT_FALSE(a.TimerRunning()) << "OK leaves the shown page too";
}

TEST_F(PlatformSheet, APageThatRefusesToBeLeftKeepsItsTabWhateverAsksForTheChange)
{
    pf::PropertySheet sheet("Refused");
    LogPage a(log, "A"), b(log, "B");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    a.bKill = false;
    RunSheet(sheet,
             [&](pf::PropertySheet& s)
             {
                 EXPECT_FALSE(s.SetActivePage(1));
                 ClickTab(s.GetTabControl(), 1);
                 Key(&a, Qt::Key_Tab, Qt::ControlModifier);
                 EXPECT_EQ(s.GetActiveIndex(), 0);
                 EXPECT_EQ(s.GetTabControl()->currentIndex(), 0);
                 EXPECT_FALSE(b.IsCreated());
                 EXPECT_TRUE(a.isVisible());

                 a.bKill = true;
                 Key(&a, Qt::Key_Tab, Qt::ControlModifier);
                 EXPECT_EQ(s.GetActiveIndex(), 1);
                 s.EndDialog(IDCANCEL);
             });
    EXPECT_EQ(log, (Log{"A:init", "A:set", "A:kill", "A:kill", "A:kill", "A:kill", "B:init", "B:set"}));
}

TEST_F(PlatformSheet, APageEndsItsSheetFromItsOwnTimerWhileTheOtherPagesTimersKeepTicking)
{
    // The sheet's own timer ticks in the modal loop as well.
    struct TickingSheet : pf::PropertySheet
    {
        using PropertySheet::PropertySheet;
        bool OnInitDialog() override
        {
            SetTimer(2001, 15);
            return true;
        }
        void OnTimer(unsigned nId) override { nTicks += nId == 2001; }
        int nTicks = 0;
    } sheet("Timers");
    LogPage a(log, "A"), b(log, "B");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    a.onInit = [](LogPage& p) { p.SetTimer(3, 15); };
    b.onInit = [](LogPage& p) { p.SetTimer(24, 15); };
    // The shown page ends the sheet once the hidden page's timer and the
    // sheet's own have each ticked three times, however slowly the machine
    // runs them (a deadline within the run's guard ends it regardless).
    QElapsedTimer clock;
    clock.start();
    int nTicksAtEnd = -1;
    b.onTimer = [&](LogPage& p, unsigned nId)
    {
        if (nId != 24)
            return;
        if ((a.ticks[3] < 3 || sheet.nTicks < 3) && clock.elapsed() < 8000)
            return;
        p.KillTimer(24);
        nTicksAtEnd = p.ticks[24];
        p.GetSheet()->EndDialog(IDOK);
    };
    int nResult = RunSheet(sheet, [](pf::PropertySheet& s) { s.SetActivePage(1); });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(b.ticks[24], nTicksAtEnd) << "a killed timer ticks no more";
    EXPECT_FALSE(b.TimerActive(24));
    EXPECT_GE(a.ticks[3], 3) << "a hidden page's timer ticks";
    EXPECT_GE(sheet.nTicks, 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "B:apply"), 0) << "the end by the page commits nothing";
    // The run is over: its timers are stopped, and none that was due still
    // reaches a page.
    EXPECT_FALSE(a.TimerActive(3));
    const int nAfter = a.ticks[3];
    QApplication::processEvents();
    EXPECT_EQ(a.ticks[3], nAfter);
}

TEST_F(PlatformSheet, ReturnInsideAPagePressesNoButtonAndEscCancels)
{
    pf::PropertySheet sheet("Return");
    LogPage t(log, "T", IDD_TEST_PAGE), b(log, "B");
    sheet.AddPage(&t);
    sheet.AddPage(&b);
    int nPressed = 0;
    bool bOpenAfterReturn = false;
    bool bOpenAfterButtonReturn = false;
    int nResult = RunSheet(sheet,
                           [&](pf::PropertySheet& s)
                           {
                               s.activateWindow();
                               auto* edit = t.Item<QLineEdit>(IDC_NAME);
                               auto* press = t.Item<QPushButton>(IDC_PRESS);
                               ASSERT_NE(edit, nullptr);
                               ASSERT_NE(press, nullptr);
                               QObject::connect(press, &QPushButton::clicked, [&] { ++nPressed; });
                               for (QPushButton* pb : s.findChildren<QPushButton*>())
                                   EXPECT_FALSE(pb->isDefault()) << pb->text().toStdString();

                               // Tab from the tab bar goes into the page first.
                               QWidget* pAfterBar = s.GetTabControl()->nextInFocusChain();
                               while (pAfterBar &&
                                      !(pAfterBar->isVisible() && (pAfterBar->focusPolicy() & Qt::TabFocus)))
                                   pAfterBar = pAfterBar->nextInFocusChain();
                               EXPECT_EQ(pAfterBar, edit);

                               edit->setFocus();
                               edit->setText("typed");
                               Key(edit, Qt::Key_Return);
                               Key(edit, Qt::Key_Enter, Qt::KeypadModifier);
                               Settle();
                               bOpenAfterReturn = s.isVisible();

                               // Return on a button that has the focus presses that button.
                               press->setFocus();
                               Key(press, Qt::Key_Return);
                               Settle();
                               bOpenAfterButtonReturn = s.isVisible();

                               Key(edit, Qt::Key_Escape);
                           });
    EXPECT_TRUE(bOpenAfterReturn);
    EXPECT_TRUE(bOpenAfterButtonReturn);
    EXPECT_EQ(nPressed, 1);
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(log, (Log{"T:init", "T:set", "T:cancel"}));
}

TEST_F(PlatformSheet, WizardButtonsFollowThePagesAndFinishEndsWithItsId)
{
    struct Buttons
    {
        bool bBack, bNextShown, bNext, bFinishShown, bFinish;
        bool operator==(const Buttons&) const = default;
    };
    auto buttons = [](pf::PropertySheet& s)
    {
        return Buttons{Button(s, pf::ID_WIZBACK)->isEnabled(), Button(s, pf::ID_WIZNEXT)->isVisible(),
                       Button(s, pf::ID_WIZNEXT)->isEnabled(), Button(s, pf::ID_WIZFINISH)->isVisible(),
                       Button(s, pf::ID_WIZFINISH)->isEnabled()};
    };
    const Buttons first{false, true, true, false, false};
    const Buttons middleOwn{true, false, false, true, false}; // the page asks for Back and a disabled Finish
    const Buttons last{true, false, false, true, true};

    pf::PropertySheet wizard("Wizard");
    wizard.SetWizardMode();
    LogPage p0(log, "P0"), p1(log, "P1"), p2(log, "P2", IDD_TEST_PAGE);
    wizard.AddPage(&p0);
    wizard.AddPage(&p1);
    wizard.AddPage(&p2);
    p1.onSetActive = [](LogPage& p)
    { p.GetSheet()->SetWizardButtons(pf::PSWIZB_BACK | pf::PSWIZB_DISABLEDFINISH); };
    p2.bFinish = false;

    std::vector<std::pair<Log, Buttons>> steps;
    auto step = [&](pf::PropertySheet& s, unsigned nButton)
    {
        log.clear();
        Button(s, nButton)->click();
        steps.push_back({log, buttons(s)});
    };
    int nResult = RunSheet(wizard,
                           [&](pf::PropertySheet& s)
                           {
                               EXPECT_FALSE(s.GetTabControl()->isVisible());
                               EXPECT_EQ(Button(s, IDOK), nullptr);
                               steps.push_back({log, buttons(s)});
                               step(s, pf::ID_WIZNEXT);
                               step(s, pf::ID_WIZBACK);
                               p0.nNext = static_cast<int>(IDD_TEST_PAGE); // straight to the template's page
                               step(s, pf::ID_WIZNEXT);
                               step(s, pf::ID_WIZFINISH); // refused by the page
                               p2.bFinish = true;
                               log.clear();
                               Button(s, pf::ID_WIZFINISH)->click();
                           });
    EXPECT_EQ(nResult, static_cast<int>(pf::ID_WIZFINISH));
    EXPECT_EQ(log, (Log{"P2:finish"})) << "Finish sends neither OnApply nor OnCancel";
    const std::vector<std::pair<Log, Buttons>> expected = {
        {{"P0:init", "P0:set"}, first},
        {{"P0:next", "P0:kill", "P1:init", "P1:set"}, middleOwn},
        {{"P1:back", "P1:kill", "P0:set"}, first},
        {{"P0:next", "P0:kill", "P2:init", "P2:set"}, last},
        {{"P2:finish"}, last},
    };
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(steps[i].first, expected[i].first);
        EXPECT_TRUE(steps[i].second == expected[i].second);
    }
}

TEST_F(PlatformSheet, OnePageWizardWithACaptionedFinishButton)
{
    pf::PropertySheet wizard(40026u);
    wizard.SetWizardMode();
    LogPage time(log, "Time");
    wizard.AddPage(&time);
    time.onInit = [](LogPage& p)
    {
        auto* label = new QLabel("Time of measure:", &p);
        label->setGeometry(12, 80, 120, 20);
        label->show();
        for (int i = 0; i < 2; ++i)
        {
            auto* edit = new QLineEdit(i == 0 ? "1" : "30", &p);
            pf::SetControlId(edit, 1117 + static_cast<unsigned>(i));
            edit->setGeometry(140 + 70 * i, 78, 60, 24);
            edit->show();
        }
    };
    time.onSetActive = [](LogPage& p)
    {
        p.GetSheet()->SetWizardButtons(pf::PSWIZB_FINISH);
        p.GetSheet()->SetDlgItemText(pf::ID_WIZFINISH, pf::LoadString(40056));
    };
    int nResult = RunSheet(wizard,
                           [&](pf::PropertySheet& s)
                           {
                               EXPECT_EQ(s.windowTitle(), "Test Assistant");
                               EXPECT_FALSE(Button(s, pf::ID_WIZBACK)->isEnabled());
                               EXPECT_FALSE(Button(s, pf::ID_WIZNEXT)->isVisible());
                               EXPECT_TRUE(Button(s, pf::ID_WIZFINISH)->isEnabled());
                               EXPECT_EQ(s.GetDlgItemText(pf::ID_WIZFINISH), "Start");
                               Settle();
                               SaveScreenshot(s, "platform_wizard.png");
                               Button(s, pf::ID_WIZFINISH)->click();
                           });
    EXPECT_EQ(nResult, static_cast<int>(pf::ID_WIZFINISH));
}

namespace
{
// The tab bar of the trace option sheets, in short: green when the level can
// match, red when it is switched off but could, grey when it cannot.
class StateTabBar : public pf::CheckTabBar
{
  public:
    TabLook GetTabLook(int nState) const override
    {
        switch (nState)
        {
        case 1:
            return {QColor(0, 255, 170), false};
        case 3:
            return {QColor(255, 0, 0), false};
        default:
            return {QColor(225, 225, 225), true};
        }
    }
    using CheckTabBar::ItemRect;
};
} // namespace

TEST_F(PlatformSheet, ABoxOnABlockedTabBarTogglesAndKeepsTheTab)
{
    const QString blanks = "      ";
    // As the trace option sheets do it: the bar is a member, put in place
    // when the sheet starts, its boxes made at once.
    struct CheckSheet : pf::PropertySheet
    {
        using PropertySheet::PropertySheet;
        bool OnInitDialog() override
        {
            PropertySheet::OnInitDialog();
            SetTabBar(&m_bar);
            m_bar.SetCheckBoxes(true);
            m_bar.SetChecked(0, true); // the boxes exist before they are first drawn
            return true;
        }
        StateTabBar m_bar;
    } sheet(40001u);
    LogPage a(log, "Trigger Level 1"), b(log, "Trigger Level 2"), c(log, "Trigger Level 3");
    for (LogPage* p : {&a, &b, &c})
    {
        p->SetTitle(p->Title() + blanks.toStdString());
        sheet.AddPage(p);
    }
    StateTabBar* bar = &sheet.m_bar;

    int nResult =
        RunSheet(sheet,
                 [&](pf::PropertySheet& s)
                 {
                     EXPECT_EQ(s.GetTabControl(), bar);
                     EXPECT_EQ(s.windowTitle(), "Options Trace Trigger");
                     for (int i = 0; i < 3; ++i)
                         EXPECT_EQ(bar->tabText(i), "Trigger Level " + QString::number(i + 1) + blanks);
                     bar->SetTabState(0, 1);
                     bar->SetTabState(1, 3);
                     bar->SetTabState(2, 0);
                     bar->SetTabState(3, 1); // no such tab
                     bar->RedrawTabs();
                     Button(s, IDOK)->setEnabled(false);
                     bar->SetSwitchingBlocked(true);
                     log.clear();

                     // The box of tab 1 lies on its tab and takes the click.
                     QCheckBox* box = bar->CheckBox(1);
                     ASSERT_NE(box, nullptr);
                     const QPoint onBox = box->geometry().center();
                     EXPECT_TRUE(bar->tabRect(1).contains(box->geometry()));
                     EXPECT_EQ(ClickAt(bar, onBox), box);
                     EXPECT_TRUE(box->isChecked());
                     EXPECT_EQ(bar->currentIndex(), 0);

                     // The tabs themselves refuse the user while blocked.
                     ClickTab(bar, 2);
                     Key(bar, Qt::Key_Right);
                     Key(&a, Qt::Key_Tab, Qt::ControlModifier);
                     EXPECT_EQ(s.GetActiveIndex(), 0);
                     EXPECT_TRUE(log.empty()) << "a blocked switch does not reach the page";
                     EXPECT_TRUE(bar->isEnabled());

                     Settle();
                     QImage img = bar->grab().toImage();
                     for (int i = 0; i < 3; ++i)
                     {
                         const QPoint p = bar->ItemRect(i).topLeft() + QPoint(2, 2);
                         EXPECT_EQ(img.pixelColor(p), bar->GetTabLook(bar->TabState(i)).back) << "tab " << i;
                     }
                     SaveScreenshot(s, "platform_check_tabs.png");

                     // Unblocked, a tab switches; its box still only toggles.
                     bar->SetSwitchingBlocked(false);
                     ClickTab(bar, 2);
                     EXPECT_EQ(s.GetActiveIndex(), 2);
                     ClickAt(bar, onBox);
                     EXPECT_FALSE(box->isChecked());
                     EXPECT_EQ(s.GetActiveIndex(), 2);
                     s.EndDialog(IDCANCEL);
                 });
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_TRUE(bar->IsChecked(0));
    EXPECT_EQ(log, (Log{"Trigger Level 1:kill", "Trigger Level 3:init", "Trigger Level 3:set"}));
}

TEST_F(PlatformSheet, ScreenshotOfASampleSheet)
{
    pf::PropertySheet sheet("Sample Sheet");
    LogPage a(log, "General"), b(log, "Details"), c(log, "", IDD_TEST_PAGE);
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
    sheet.SetActivePage(2);
    RunSheet(sheet,
             [&](pf::PropertySheet& s)
             {
                 EXPECT_EQ(s.GetActivePage(), &c);
                 s.SetDlgItemText(IDCANCEL, "C&ancel");
                 Settle();
                 SaveScreenshot(s, "platform_sheet.png");
                 s.EndDialog(IDOK);
             });
}

// --- Small services ---

TEST(PlatformServices, WaitCursorGuardsNest)
{
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        pf::WaitCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            pf::WaitCursor inner;
            QApplication::changeOverrideCursor(Qt::ArrowCursor); // a box shown meanwhile
            inner.Restore();
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(PlatformServices, SystemColoursComeFromThePalette)
{
    struct Case
    {
        pf::SysColor nIndex;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    const Case cases[] = {
        {pf::COLOR_BTNFACE, QPalette::Active, QPalette::Button},
        {pf::COLOR_3DFACE, QPalette::Active, QPalette::Button},
        {pf::COLOR_BTNTEXT, QPalette::Active, QPalette::ButtonText},
        {pf::COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight},
        {pf::COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText},
        {pf::COLOR_GRAYTEXT, QPalette::Disabled, QPalette::ButtonText},
        {pf::COLOR_BTNHIGHLIGHT, QPalette::Active, QPalette::Light},
        {pf::COLOR_3DLIGHT, QPalette::Active, QPalette::Midlight},
        {pf::COLOR_3DSHADOW, QPalette::Active, QPalette::Dark},
        {pf::COLOR_3DDKSHADOW, QPalette::Active, QPalette::Shadow},
        {pf::COLOR_WINDOW, QPalette::Active, QPalette::Base},
        {pf::COLOR_WINDOWTEXT, QPalette::Active, QPalette::Text},
    };
    // A palette of distinct colours, so that no two roles can be mistaken.
    QPalette pal;
    int n = 0;
    for (auto group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            pal.setColor(group, static_cast<QPalette::ColorRole>(role),
                         QColor::fromRgb(0x100000 + 977 * ++n));
    QWidget w;
    w.setPalette(pal);
    for (const Case& k : cases)
        EXPECT_EQ(pf::GetSysColor(k.nIndex, &w), pal.color(k.group, k.role)) << k.nIndex;
    EXPECT_EQ(pf::GetSysColor(pf::COLOR_BTNFACE), QApplication::palette().color(QPalette::Button));
    EXPECT_NE(pf::GetSysColor(pf::COLOR_GRAYTEXT), pf::GetSysColor(pf::COLOR_BTNTEXT));
}

TEST(PlatformServices, ClipboardTextGoesAndComesBackAsUtf8)
{
    const std::string text = "Slave\tGr\xC3\xBC\xC3\x9F"
                             "e\r\n5A\t\xE2\x9C\x93\r\n";
    ASSERT_TRUE(pf::SetClipboardText(text));
    EXPECT_EQ(pf::GetClipboardText(), text);
    ASSERT_TRUE(pf::SetClipboardText(""));
    EXPECT_EQ(pf::GetClipboardText(), "");
}

TEST(PlatformServices, ATooltipIsOneToolPerControlWhoseTextIsReplaced)
{
    QWidget window;
    window.resize(200, 100);
    auto* hold = new QWidget(&window);
    hold->setGeometry(5, 60, 32, 32);
    auto* other = new QWidget(&window);
    other->setGeometry(100, 60, 32, 32);
    window.show();

    pf::ToolTips tips(&window);
    // The initial delay stands well apart from the reshow delay, so that the
    // deadline for a reshow leaves a loaded machine time and still tells the
    // two apart.
    tips.SetDelays(5000, 1000, 20);
    tips.SetToolText(hold, "Statistics on hold");
    tips.SetToolText(hold, "Statistics running");
    tips.SetToolText(other, "Another tool");
    EXPECT_EQ(tips.GetToolCount(), 2);
    EXPECT_EQ(tips.GetToolText(hold), "Statistics running");

    auto enter = [](QWidget* w)
    {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(w, &e);
    };
    auto leave = [](QWidget* w)
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    };
    enter(hold);
    Settle(60);
    EXPECT_EQ(tips.ShownTool(), nullptr) << "not before the initial delay";
    ASSERT_TRUE(WaitUntil([&] { return tips.ShownTool() == hold; }, 10000));
    EXPECT_EQ(QToolTip::text(), "Statistics running");

    // Replaced while it shows: the tip shows the new text at once.
    tips.SetToolText(hold, "Statistics on hold");
    EXPECT_EQ(QToolTip::text(), "Statistics on hold");
    EXPECT_EQ(tips.GetToolCount(), 2);

    // On to the next tool: it comes after the short reshow delay.
    leave(hold);
    EXPECT_EQ(tips.ShownTool(), nullptr);
    enter(other);
    EXPECT_TRUE(WaitUntil([&] { return tips.ShownTool() == other; }, 800));
    leave(other);

    // A long text is broken to the maximum width.
    tips.SetMaxTipWidth(80);
    tips.SetToolText(other, "a tip text far wider than eighty pixels");
    enter(other);
    ASSERT_TRUE(WaitUntil([&] { return tips.ShownTool() == other; }, 10000));
    EXPECT_TRUE(QToolTip::text().contains('\n'));
    leave(other);

    tips.Activate(false);
    enter(hold);
    Settle(500);
    EXPECT_EQ(tips.ShownTool(), nullptr);
}
