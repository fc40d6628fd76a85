#pragma once
// Property sheets and their pages. A sheet is a modal window of tabbed pages
// with OK, Cancel and Help (a sheet never has an Apply button), or, in
// wizard mode, a sequence of pages with Back, Next, Finish, Cancel and Help.
// A page's controls come from a template (a Designer form of the resources)
// or are made in code in its OnInitDialog; either way the page is created the
// first time it is shown and gets OnInitDialog then, once, with its final
// size. Control ids and timers by id work on the sheet and on every page as
// on a dialog (platform/Dialog.h); ticks keep arriving in the modal loop and
// on hidden pages.
//
// The order pages rely on:
//  - A page change (a click on a tab, Next, Back, or SetActivePage by code)
//    sends OnKillActive to the page left, which refuses the change by
//    returning false; then the new page is created if it has not been yet
//    and gets OnSetActive.
//  - OK sends OnKillActive to the active page, then OnApply to every created
//    page in page order, stopping at the first that returns false; the sheet
//    then stays open (a page may end it later with EndDialog), else it ends
//    with IDOK.
//  - Cancel, Esc and the close box send OnCancel to every created page and
//    end with IDCANCEL.
//  - EndDialog ends the run with its result and sends nothing to the pages
//    (a page ending its sheet from its own timer, say).
// Return inside a page presses no button: a sheet has no default button.
//
// Wizard mode (SetWizardMode before DoModal): Next asks the active page's
// OnWizardNext, Back its OnWizardBack: 0 goes to the following or preceding
// page, -1 stays, any other value is the template id of the page to go to;
// then the page change as above. Finish asks OnWizardFinish; true ends the run
// with ID_WIZFINISH. Every page change sets the buttons by the page's place
// (Back but on the first page, Next but on the last, Finish on the last)
// before OnSetActive, which may set them itself with SetWizardButtons.
#include "base/MessageBox.h"
#include "platform/ControlIds.h"
#include "platform/Timers.h"

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QTabBar>
#include <string>
#include <vector>

namespace pf
{
class PropertySheet;
class SheetTabFrame;

// Button ids of a sheet, besides IDOK and IDCANCEL (base/MessageBox.h).
constexpr unsigned IDHELP = 9;
constexpr unsigned ID_WIZBACK = 12323;
constexpr unsigned ID_WIZNEXT = 12324;
constexpr unsigned ID_WIZFINISH = 12325;
// The control id of a sheet's tab bar.
constexpr unsigned IDC_SHEET_TAB = 12320;

// SetWizardButtons flags. Finish takes the place of Next while FINISH or
// DISABLEDFINISH is given.
constexpr unsigned PSWIZB_BACK = 0x1;
constexpr unsigned PSWIZB_NEXT = 0x2;
constexpr unsigned PSWIZB_FINISH = 0x4;
constexpr unsigned PSWIZB_DISABLEDFINISH = 0x8;

class PropertyPage : public QWidget
{
public:
    // nTemplateId 0: no template, the page makes its controls in OnInitDialog.
    // An empty title takes the template's caption.
    explicit PropertyPage(unsigned nTemplateId = 0, const std::string& title = {});
    ~PropertyPage() override;

    void SetTitle(const std::string& title);
    std::string Title() const;

    // Once, when the page is first shown; the page has its final size.
    // The result is not used.
    virtual bool OnInitDialog() { return true; }
    virtual void OnSetActive() {}
    // False keeps the page: the change of page (or OK) is refused.
    virtual bool OnKillActive() { return true; }
    // OK, to every created page in page order. False keeps the sheet open.
    virtual bool OnApply()
    {
        OnOK();
        return true;
    }
    virtual void OnOK() {}
    virtual void OnCancel() {}
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    virtual bool OnWizardFinish() { return true; }
    virtual void OnTimer(unsigned) {}

    void SetTimer(unsigned nId, unsigned nMs) { m_timers.Set(nId, nMs); }
    bool KillTimer(unsigned nId) { return m_timers.Kill(nId); }
    void KillAllTimers() { m_timers.KillAll(); }
    // Whether timer nId is set and not killed.
    bool TimerActive(unsigned nId) const { return m_timers.Running(nId); }

    QWidget* GetDlgItem(unsigned nId) const { return FindControl(this, nId); }
    template <class T> T* Item(unsigned nId) const { return qobject_cast<T*>(GetDlgItem(nId)); }
    std::string GetDlgItemText(unsigned nId) const { return ControlText(GetDlgItem(nId)); }
    void SetDlgItemText(unsigned nId, const std::string& text) { SetControlText(GetDlgItem(nId), text); }

    PropertySheet* GetSheet() const { return m_pSheet; }
    // The page has been shown and has its controls.
    bool IsCreated() const { return m_bCreated; }
    unsigned TemplateId() const { return m_nTemplateId; }
    QWidget* TemplateWidget() const { return m_pTemplate; }
    // The size the sheet leaves for the page: the template's, or at least
    // the page's minimum size.
    QSize PageSize() const;

private:
    friend class PropertySheet;
    void ReadTemplate() const;
    void Create();

    unsigned m_nTemplateId;
    std::string m_strTitle;
    TimerSet m_timers;
    PropertySheet* m_pSheet = nullptr;
    QWidget* m_pTemplate = nullptr;
    bool m_bCreated = false;
    // What the template tells before the page exists.
    mutable bool m_bTemplateRead = false;
    mutable std::string m_strTemplateTitle;
    mutable QSize m_templateSize;
};

// The tab bar of a sheet. The user's choice of a tab goes to the sheet, which
// may refuse it; while switching is blocked the bar refuses every choice of
// the user (mouse, keys, wheel) itself and stays enabled, so that controls on
// the tabs remain usable. Changes by code are not blocked.
class SheetTabBar : public QTabBar
{
public:
    explicit SheetTabBar(QWidget* pParent = nullptr);
    void SetSwitchingBlocked(bool bBlocked) { m_bBlocked = bBlocked; }
    bool SwitchingBlocked() const { return m_bBlocked; }

protected:
    // As wide as the title with its trailing blanks, which QTabBar leaves out.
    QSize tabSizeHint(int nTab) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* e) override;
#endif

private:
    bool m_bBlocked = false;
};

class PropertySheet : public QDialog
{
public:
    explicit PropertySheet(unsigned nCaptionId, QWidget* pParent = nullptr, int nSelectPage = 0);
    explicit PropertySheet(const std::string& caption, QWidget* pParent = nullptr, int nSelectPage = 0);
    ~PropertySheet() override;

    // The page joins the sheet's window: a page made with new is deleted with
    // the sheet, a page that is a member of the sheet is destroyed before it.
    void AddPage(PropertyPage* pPage);
    void SetWizardMode();
    bool IsWizard() const { return m_bWizard; }
    void SetTitle(const std::string& caption);

    // The modal run: the start page is created and activated, then the
    // sheet's OnInitDialog, then the modal loop. Returns the result given to
    // EndDialog (IDOK, IDCANCEL, ID_WIZFINISH or a page's own). A sheet runs once.
    int DoModal();
    void EndDialog(int nResult);
    bool IsRunning() const { return m_bRunning; }

    // After the start page is active; the result is not used.
    virtual bool OnInitDialog() { return true; }
    virtual void OnTimer(unsigned) {}
    // The Help button: the application's help.
    virtual void OnHelp();

    void SetTimer(unsigned nId, unsigned nMs) { m_timers.Set(nId, nMs); }
    bool KillTimer(unsigned nId) { return m_timers.Kill(nId); }

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* GetPage(int nPage) const;
    int GetPageIndex(const PropertyPage* pPage) const;
    PropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    // Before the run, the page the run starts with.
    int GetActiveIndex() const { return m_bRunning ? m_nActive : m_nStartPage; }
    // False when the page is not there or the page left refuses the change.
    bool SetActivePage(int nPage);
    bool SetActivePage(PropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

    SheetTabBar* GetTabControl() const { return m_pTabBar; }
    // Puts pBar in place of the tab bar; it takes over the tabs and the
    // current tab. The old bar is deleted when the sheet made it.
    void SetTabBar(SheetTabBar* pBar);

    void SetWizardButtons(unsigned nFlags);
    unsigned GetWizardButtons() const { return m_nWizardButtons; }

    // The sheet's own controls (buttons, tab bar); a page's are not found.
    QWidget* GetDlgItem(unsigned nId) const { return FindControl(this, nId); }
    template <class T> T* Item(unsigned nId) const { return qobject_cast<T*>(GetDlgItem(nId)); }
    std::string GetDlgItemText(unsigned nId) const { return ControlText(GetDlgItem(nId)); }
    void SetDlgItemText(unsigned nId, const std::string& text) { SetControlText(GetDlgItem(nId), text); }

    void setVisible(bool bVisible) override;

protected:
    void reject() override { PressCancel(); }
    void accept() override { PressOk(); }
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Construct(int nSelectPage);
    void CreateButtons();
    void PrepareGeometry();
    bool ChangePage(int nPage);
    void OnTabChosen(int nTab);
    void ConnectTabBar();
    void ShowWizardButtons();
    void PressOk();
    void PressCancel();
    void WizardStep(bool bNext);
    void PressFinish();
    int IndexOfTemplate(unsigned nTemplateId) const;

    std::vector<QPointer<PropertyPage>> m_pages;
    SheetTabFrame* m_pFrame = nullptr;
    QPointer<SheetTabBar> m_pTabBar;
    bool m_bOwnTabBar = true;
    TimerSet m_timers;
    int m_nStartPage = 0;
    int m_nActive = -1;
    bool m_bWizard = false;
    bool m_bRunning = false;
    bool m_bEnded = false;
    int m_nEndResult = 0;
    bool m_bButtonsMade = false;
    bool m_bSyncingTab = false;
    unsigned m_nWizardButtons = 0;
};
} // namespace pf
