#pragma once
// The multiple-document main window: menus, accelerators and toolbar from the
// resources, command routing by id, timers by id, and a status bar of panes.
#include "platform/CommandTarget.h"
#include "platform/DocView.h"
#include "platform/Timers.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <map>
#include <vector>

class QMdiArea;
class QMenu;
class QLabel;

namespace pf
{
class StatusBar : public QStatusBar
{
public:
    explicit StatusBar(QWidget* pParent = nullptr);
    // One pane per id: 0 the message pane, other ids name indicator strings.
    bool SetIndicators(const std::vector<unsigned>& ids);
    int CommandToIndex(unsigned nId) const;
    unsigned GetItemID(int nIndex) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    void SetPaneText(int nIndex, const std::string& text);
    std::string GetPaneText(int nIndex) const;
    void SetPaneWidth(int nIndex, int nWidth);
    QRect GetItemRect(int nIndex) const;
    QWidget* PaneWidget(int nIndex) const;
    // Panes drawn by the owner: DrawPane is called for them when they paint.
    void SetOwnerDrawn(int nIndex, bool bOwnerDrawn);
    virtual void DrawPane(int /*nIndex*/, QPainter& /*painter*/, const QRect& /*rect*/) {}
    void RedrawPane(int nIndex);
    // Fly-by help: the prompt of the hovered menu item or toolbar button,
    // empty when the pointer has left it. Shown as the bar's message.
    virtual void ShowFlyByHelp(const QString& strPrompt) { showMessage(strPrompt); }

private:
    struct Pane
    {
        unsigned nId;
        QWidget* pWidget;
    };
    std::vector<Pane> m_panes;
};

class ToolBar : public QToolBar
{
public:
    explicit ToolBar(QWidget* pParent = nullptr) : QToolBar(pParent) {}
    int ButtonCount() const;
};

// The framework's window commands.
constexpr unsigned ID_WINDOW_ARRANGE = 57649;
constexpr unsigned ID_WINDOW_CASCADE = 57650;
constexpr unsigned ID_WINDOW_TILE = 57651;

class MdiFrame : public QMainWindow, public CommandTarget
{
public:
    MdiFrame();
    ~MdiFrame() override;

    // Creates the window from resource nId: title (string nId), menu nId,
    // accelerators nId; then runs OnCreate. False when OnCreate fails.
    bool LoadFrame(unsigned nResourceId);
    virtual int OnCreate() { return 0; }
    // False keeps the window open.
    virtual bool OnClose() { return true; }
    virtual void OnDestroy() {}
    virtual void OnTimer(unsigned) {}

    void SetTimer(unsigned nId, unsigned nMs) { m_timers.Set(nId, nMs); }
    bool KillTimer(unsigned nId) { return m_timers.Kill(nId); }

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    MdiChildFrame* MDIGetActive() const;
    View* GetActiveView() const;
    std::vector<MdiChildFrame*> ChildFrames() const;

    // Routes a command to the active view, its document, this frame and the
    // application; false when nobody handles it.
    bool DispatchCommand(unsigned nId);
    // Whether the command is enabled (an update handler or a handler on the route).
    bool UpdateCommand(CmdUI& ui);
    QAction* CommandAction(unsigned nId) const;
    // All actions with their menu texts, for tests and the toolbar.
    const std::map<unsigned, QAction*>& Actions() const { return m_actions; }
    QMenu* TopMenu(int nIndex) const;
    // Replaces the menu bar by menu resource nId (0: the frame's own).
    void ShowMenuResource(unsigned nId);
    bool LoadToolBarResource(ToolBar& bar, unsigned nId);
    // Refreshes the enabled state of every action (menus do it when they open).
    void UpdateAllActions();
    // Called with each menu before it shows; the recent-file list hooks in here.
    virtual void OnInitMenuPopup(QMenu*) {}
    // The menu of the shown menu bar that holds the window commands (Cascade,
    // Tile, Arrange Icons), or null. Below them, each time it opens, it lists
    // the open windows, numbered, the active one checked; choosing one
    // brings it to the front.
    QMenu* WindowMenu() const { return m_pWindowMenu; }
    void UpdateWindowMenu();
    // Closes the window as the user would (asks OnClose).
    void CloseFrame() { close(); }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    QAction* ActionFor(unsigned nId);
    void SetPrompt(QAction* a, unsigned nId);
    void BuildMenu(QMenu* pMenu, const std::vector<struct MenuEntry>& entries);
    // Remembers pMenu as the window menu when its entries hold a window command.
    void NoteWindowMenu(QMenu* pMenu, const std::vector<struct MenuEntry>& entries);
    void OnSubWindowActivated();

    QMdiArea* m_pMdiArea;
    TimerSet m_timers;
    std::map<unsigned, QAction*> m_actions;
    unsigned m_nFrameMenu = 0;
    unsigned m_nShownMenu = 0;
    QTimer m_updateTimer;
    View* m_pLastActiveView = nullptr;
    QMenu* m_pWindowMenu = nullptr;
    std::vector<QAction*> m_windowEntries;
    bool m_bDestroyed = false;
};
} // namespace pf
