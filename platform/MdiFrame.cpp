#include "platform/MdiFrame.h"
#include "platform/Application.h"
#include "platform/Resources.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStatusTipEvent>

namespace pf
{
namespace
{
// A pane that draws itself through the status bar when it is owner-drawn.
class PaneLabel : public QLabel
{
public:
    PaneLabel(StatusBar* pBar, int nIndex) : m_pBar(pBar), m_nIndex(nIndex) {}
    bool m_bOwnerDrawn = false;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (!m_bOwnerDrawn)
        {
            QLabel::paintEvent(e);
            return;
        }
        QPainter painter(this);
        m_pBar->DrawPane(m_nIndex, painter, rect());
    }

private:
    StatusBar* m_pBar;
    int m_nIndex;
};

QString MenuText(const std::string& text)
{
    // The shortcut after the tab is shown by the action's own shortcut.
    auto nTab = text.find('\t');
    return QString::fromStdString(nTab == std::string::npos ? text : text.substr(0, nTab));
}
} // namespace

StatusBar::StatusBar(QWidget* pParent) : QStatusBar(pParent)
{
    setSizeGripEnabled(true);
}

bool StatusBar::SetIndicators(const std::vector<unsigned>& ids)
{
    for (auto& p : m_panes)
    {
        removeWidget(p.pWidget);
        delete p.pWidget;
    }
    m_panes.clear();
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        auto* label = new PaneLabel(this, static_cast<int>(i));
        label->setProperty("paneId", ids[i]);
        if (ids[i] == 0)
            addWidget(label, 1);
        else
        {
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setAlignment(Qt::AlignCenter);
            std::string text = LoadString(ids[i]);
            label->setText(QString::fromStdString(text));
            label->setMinimumWidth(fontMetrics().horizontalAdvance(QString::fromStdString(text)) + 8);
            // Lock-key indicators: the state of the keys cannot be read here, so
            // they show their text greyed.
            if (ids[i] >= 59137 && ids[i] <= 59139)
                label->setEnabled(false);
            addPermanentWidget(label);
        }
        m_panes.push_back({ids[i], label});
    }
    return true;
}

int StatusBar::CommandToIndex(unsigned nId) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].nId == nId)
            return static_cast<int>(i);
    return -1;
}

unsigned StatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<std::size_t>(nIndex)].nId : 0;
}

QWidget* StatusBar::PaneWidget(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<std::size_t>(nIndex)].pWidget : nullptr;
}

void StatusBar::SetPaneText(int nIndex, const std::string& text)
{
    if (auto* l = qobject_cast<QLabel*>(PaneWidget(nIndex)))
        l->setText(QString::fromStdString(text));
}

std::string StatusBar::GetPaneText(int nIndex) const
{
    auto* l = qobject_cast<QLabel*>(PaneWidget(nIndex));
    return l ? l->text().toStdString() : std::string();
}

void StatusBar::SetPaneWidth(int nIndex, int nWidth)
{
    if (QWidget* w = PaneWidget(nIndex))
        w->setMinimumWidth(nWidth);
}

QRect StatusBar::GetItemRect(int nIndex) const
{
    QWidget* w = PaneWidget(nIndex);
    return w ? w->geometry() : QRect();
}

void StatusBar::SetOwnerDrawn(int nIndex, bool bOwnerDrawn)
{
    if (auto* l = dynamic_cast<PaneLabel*>(PaneWidget(nIndex)))
        l->m_bOwnerDrawn = bOwnerDrawn;
}

void StatusBar::RedrawPane(int nIndex)
{
    if (QWidget* w = PaneWidget(nIndex))
        w->update();
}

int ToolBar::ButtonCount() const
{
    int n = 0;
    for (QAction* a : actions())
        if (!a->isSeparator())
            ++n;
    return n;
}

MdiFrame::MdiFrame() : m_pMdiArea(new QMdiArea(this)), m_timers([this](unsigned nId) { OnTimer(nId); })
{
    setCentralWidget(m_pMdiArea);
    DocTemplate::SetFrameHost(this);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] { OnSubWindowActivated(); });
    // Toolbar buttons follow the commands' states, as the idle update does.
    connect(&m_updateTimer, &QTimer::timeout, this, [this] { UpdateAllActions(); });
    m_updateTimer.start(500);
    // The Window menu's framework commands.
    OnCommand(ID_WINDOW_CASCADE, [this] { m_pMdiArea->cascadeSubWindows(); });
    OnCommand(ID_WINDOW_TILE, [this] { m_pMdiArea->tileSubWindows(); });
    OnCommand(57652, [this] { m_pMdiArea->tileSubWindows(); });
    OnCommand(ID_WINDOW_ARRANGE, [this] { m_pMdiArea->tileSubWindows(); });
}

MdiFrame::~MdiFrame()
{
    m_timers.KillAll();
    m_updateTimer.stop();
    DocTemplate::SetFrameHost(nullptr);
}

QAction* MdiFrame::ActionFor(unsigned nId)
{
    auto it = m_actions.find(nId);
    if (it != m_actions.end())
        return it->second;
    auto* a = new QAction(this);
    a->setProperty("cmdId", nId);
    connect(a, &QAction::triggered, this, [this, nId] { DispatchCommand(nId); });
    addAction(a); // shortcuts work even when no menu shows the item
    m_actions[nId] = a;
    return a;
}

void MdiFrame::SetPrompt(QAction* a, unsigned nId)
{
    // Fly-by help: the command's string is its prompt, up to a line break
    // (what follows would be a tool tip). The frame's status bar shows it
    // while the item or button is hovered.
    std::string prompt = LoadString(nId);
    if (const auto nl = prompt.find('\n'); nl != std::string::npos)
        prompt.erase(nl);
    a->setStatusTip(QString::fromStdString(prompt));
}

QAction* MdiFrame::CommandAction(unsigned nId) const
{
    auto it = m_actions.find(nId);
    return it == m_actions.end() ? nullptr : it->second;
}

void MdiFrame::BuildMenu(QMenu* pMenu, const std::vector<MenuEntry>& entries)
{
    for (const auto& e : entries)
    {
        if (e.kind == MenuEntry::Separator)
            pMenu->addSeparator();
        else if (e.kind == MenuEntry::Popup)
        {
            QMenu* sub = pMenu->addMenu(QString::fromStdString(e.text));
            BuildMenu(sub, e.children);
            NoteWindowMenu(sub, e.children);
            connect(sub, &QMenu::aboutToShow, this, [this, sub] {
                OnInitMenuPopup(sub);
                UpdateAllActions();
            });
        }
        else
        {
            QAction* a = ActionFor(e.nId);
            a->setText(MenuText(e.text));
            SetPrompt(a, e.nId);
            pMenu->addAction(a);
        }
    }
}

void MdiFrame::ShowMenuResource(unsigned nId)
{
    if (nId == 0)
        nId = m_nFrameMenu;
    auto entries = LoadMenuResource(nId);
    if (entries.empty() && nId != m_nFrameMenu)
    {
        nId = m_nFrameMenu;
        entries = LoadMenuResource(nId);
    }
    if (nId == m_nShownMenu && !menuBar()->actions().isEmpty())
        return;
    m_nShownMenu = nId;
    m_pWindowMenu = nullptr;
    m_windowEntries.clear();
    menuBar()->clear();
    for (const auto& e : entries)
    {
        if (e.kind != MenuEntry::Popup)
            continue;
        QMenu* top = menuBar()->addMenu(QString::fromStdString(e.text));
        BuildMenu(top, e.children);
        NoteWindowMenu(top, e.children);
        connect(top, &QMenu::aboutToShow, this, [this, top] {
            OnInitMenuPopup(top);
            UpdateAllActions();
        });
    }
    UpdateAllActions();
}

void MdiFrame::NoteWindowMenu(QMenu* pMenu, const std::vector<MenuEntry>& entries)
{
    for (const auto& e : entries)
        if (e.kind == MenuEntry::Item && (e.nId == ID_WINDOW_CASCADE || e.nId == ID_WINDOW_TILE))
        {
            m_pWindowMenu = pMenu;
            connect(pMenu, &QMenu::aboutToShow, this,
                    [this, pMenu]
                    {
                        if (pMenu == m_pWindowMenu)
                            UpdateWindowMenu();
                    });
            return;
        }
}

void MdiFrame::UpdateWindowMenu()
{
    if (!m_pWindowMenu)
        return;
    for (QAction* a : m_windowEntries)
    {
        m_pWindowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowEntries.clear();
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    m_windowEntries.push_back(m_pWindowMenu->addSeparator());
    QMdiSubWindow* pActive = m_pMdiArea->activeSubWindow();
    for (int i = 0; i < windows.size() && i < 9; ++i)
    {
        QPointer<QMdiSubWindow> w = windows[i];
        QAction* a = m_pWindowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(w->windowTitle()));
        // Only the active one carries a mark.
        a->setCheckable(w == pActive);
        a->setChecked(w == pActive);
        connect(a, &QAction::triggered, this,
                [this, w]
                {
                    if (!w)
                        return;
                    if (w->isMinimized())
                        w->showNormal();
                    m_pMdiArea->setActiveSubWindow(w);
                    w->raise();
                });
        m_windowEntries.push_back(a);
    }
}

QMenu* MdiFrame::TopMenu(int nIndex) const
{
    auto actions = menuBar()->actions();
    return nIndex >= 0 && nIndex < actions.size() ? actions[nIndex]->menu() : nullptr;
}

bool MdiFrame::LoadFrame(unsigned nResourceId)
{
    m_nFrameMenu = nResourceId;
    std::string title = LoadString(nResourceId);
    auto nl = title.find('\n');
    setWindowTitle(QString::fromStdString(nl == std::string::npos ? title : title.substr(0, nl)));
    ShowMenuResource(nResourceId);
    for (const auto& acc : LoadAcceleratorResource(nResourceId))
    {
        QAction* a = ActionFor(acc.nId);
        QList<QKeySequence> keys = a->shortcuts();
        keys.append(QKeySequence(QString::fromStdString(acc.keys)));
        a->setShortcuts(keys);
    }
    return OnCreate() != -1;
}

bool MdiFrame::LoadToolBarResource(ToolBar& bar, unsigned nId)
{
    auto buttons = pf::LoadToolBarResource(nId);
    if (buttons.empty())
        return false;
    for (const auto& b : buttons)
    {
        if (b.bSeparator)
        {
            bar.addSeparator();
            continue;
        }
        QAction* a = ActionFor(b.nId);
        SetPrompt(a, b.nId);
        if (!b.icon.empty())
            a->setIcon(LoadIconResource(b.icon));
        if (!b.tip.empty())
            a->setToolTip(QString::fromStdString(b.tip));
        else if (a->text().isEmpty())
            a->setToolTip(QString::number(b.nId));
        bar.addAction(a);
    }
    return true;
}

MdiChildFrame* MdiFrame::MDIGetActive() const
{
    return dynamic_cast<MdiChildFrame*>(m_pMdiArea->activeSubWindow());
}

View* MdiFrame::GetActiveView() const
{
    MdiChildFrame* f = MDIGetActive();
    return f ? f->GetActiveView() : nullptr;
}

std::vector<MdiChildFrame*> MdiFrame::ChildFrames() const
{
    std::vector<MdiChildFrame*> frames;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (auto* f = dynamic_cast<MdiChildFrame*>(w))
            frames.push_back(f);
    return frames;
}

bool MdiFrame::DispatchCommand(unsigned nId)
{
    if (View* v = GetActiveView())
    {
        if (v->RouteCommand(nId))
            return true;
        if (Document* d = v->GetDocument(); d && d->RouteCommand(nId))
            return true;
    }
    if (RouteCommand(nId))
        return true;
    Application* app = Application::Instance();
    return app && app->RouteCommand(nId);
}

bool MdiFrame::UpdateCommand(CmdUI& ui)
{
    if (View* v = GetActiveView())
    {
        if (v->RouteUpdate(ui))
            return true;
        if (Document* d = v->GetDocument(); d && d->RouteUpdate(ui))
            return true;
    }
    if (RouteUpdate(ui))
        return true;
    Application* app = Application::Instance();
    return app && app->RouteUpdate(ui);
}

void MdiFrame::UpdateAllActions()
{
    for (auto& [id, a] : m_actions)
    {
        CmdUI ui(id);
        // A command that nobody on the route handles is disabled.
        bool bHandled = UpdateCommand(ui);
        a->setEnabled(bHandled && ui.m_bEnabled);
        if (ui.m_bChecked || a->isCheckable())
        {
            a->setCheckable(true);
            a->setChecked(ui.m_bChecked);
        }
        if (ui.m_bTextSet)
            a->setText(QString::fromStdString(ui.m_strText));
    }
}

void MdiFrame::OnSubWindowActivated()
{
    View* v = GetActiveView();
    if (v != m_pLastActiveView)
    {
        // Only tell views that still exist: the old one may be gone.
        bool bOldAlive = false;
        for (MdiChildFrame* f : ChildFrames())
            if (f->GetActiveView() == m_pLastActiveView)
                bOldAlive = true;
        if (m_pLastActiveView && bOldAlive)
            m_pLastActiveView->OnActivateView(false);
        m_pLastActiveView = v;
        if (v)
            v->OnActivateView(true);
    }
    MdiChildFrame* f = MDIGetActive();
    ShowMenuResource(f && f->GetTemplate() ? f->GetTemplate()->GetResourceId() : 0);
}

bool MdiFrame::event(QEvent* e)
{
    // The prompts of hovered commands go to the frame's own status bar.
    if (e->type() == QEvent::StatusTip)
        if (auto* pBar =
                dynamic_cast<StatusBar*>(findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)))
        {
            pBar->ShowFlyByHelp(static_cast<QStatusTipEvent*>(e)->tip());
            return true;
        }
    return QMainWindow::event(e);
}

void MdiFrame::closeEvent(QCloseEvent* e)
{
    if (m_bDestroyed)
    {
        e->accept();
        return;
    }
    if (!OnClose())
    {
        e->ignore();
        return;
    }
    if (Application* app = Application::Instance())
        app->CloseAllDocuments(false);
    m_bDestroyed = true;
    m_timers.KillAll();
    OnDestroy();
    e->accept();
}
} // namespace pf
