#include "platform/PropertySheet.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>

namespace pf
{
namespace
{
// Room between the tab pane's frame and the page.
constexpr int kPageMargin = 4;
// The narrowest sheet button, as wide as the framework's.
constexpr int kButtonMinWidth = 75;

// Tab goes from the tab bar into the page before it reaches the buttons: the
// page's controls, made after the buttons, move behind pAfter in the focus
// chain, in the order they have among themselves.
void FocusAfter(QWidget* pPage, QWidget* pAfter)
{
    std::vector<QWidget*> chain;
    for (QWidget* w = pPage->nextInFocusChain(); w && w != pPage; w = w->nextInFocusChain())
        if (pPage->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain.push_back(w);
    QWidget* pPrev = pAfter;
    for (QWidget* w : chain)
    {
        QWidget::setTabOrder(pPrev, w);
        pPrev = w;
    }
}

void NoAutoDefault(QWidget* pRoot)
{
    for (QPushButton* b : pRoot->findChildren<QPushButton*>())
        b->setAutoDefault(false);
}
} // namespace

// The tab bar over the pane that holds the pages, placed and drawn the way
// the style places and draws a tab widget; in wizard mode only the pages.
class SheetTabFrame : public QWidget
{
  public:
    explicit SheetTabFrame(QWidget* pParent) : QWidget(pParent) {}

    void SetTabBar(QTabBar* pBar)
    {
        m_pBar = pBar;
        pBar->setParent(this);
        pBar->setDrawBase(false);
        pBar->setExpanding(false);
        pBar->setElideMode(Qt::ElideNone);
        pBar->setUsesScrollButtons(true);
        pBar->setVisible(!m_bWizard);
        Relayout();
    }
    void SetWizard(bool bWizard)
    {
        m_bWizard = bWizard;
        if (m_pBar)
            m_pBar->setVisible(!bWizard);
        updateGeometry();
        Relayout();
    }
    void SetContentSize(const QSize& size)
    {
        m_content = size;
        updateGeometry();
    }

    QRect PageRect() const
    {
        if (m_bWizard)
            return rect();
        QStyleOptionTabWidgetFrame opt;
        InitOption(opt);
        return style()
            ->subElementRect(QStyle::SE_TabWidgetTabContents, &opt, this)
            .adjusted(kPageMargin, kPageMargin, -kPageMargin, -kPageMargin);
    }

    QSize sizeHint() const override
    {
        if (m_bWizard)
            return m_content;
        QStyleOptionTabWidgetFrame opt;
        InitOption(opt);
        QSize s = m_content + QSize(2 * kPageMargin, 2 * kPageMargin);
        QSize t = m_pBar ? m_pBar->sizeHint() : QSize();
        QSize contents(std::max(s.width(), t.width()), s.height() + t.height());
        return style()->sizeFromContents(QStyle::CT_TabWidget, &opt, contents, this);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    void Relayout()
    {
        if (m_pBar && !m_bWizard)
        {
            QStyleOptionTabWidgetFrame opt;
            InitOption(opt);
            m_pBar->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabBar, &opt, this));
        }
        const QRect page = PageRect();
        for (QObject* child : children())
            if (auto* p = dynamic_cast<PropertyPage*>(child))
                p->setGeometry(page);
        update();
    }

  protected:
    void resizeEvent(QResizeEvent*) override { Relayout(); }
    void paintEvent(QPaintEvent*) override
    {
        if (m_bWizard)
            return;
        QStylePainter p(this);
        QStyleOptionTabWidgetFrame opt;
        InitOption(opt);
        opt.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &opt, this);
        p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
    }

  private:
    void InitOption(QStyleOptionTabWidgetFrame& opt) const
    {
        opt.initFrom(this);
        opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        opt.shape = QTabBar::RoundedNorth;
        QSize t = m_pBar ? m_pBar->sizeHint() : QSize(0, 0);
        t.setWidth(std::min(t.width(), width()));
        opt.tabBarSize = t;
        if (m_pBar)
        {
            opt.tabBarRect = m_pBar->geometry();
            opt.selectedTabRect =
                m_pBar->tabRect(m_pBar->currentIndex()).translated(opt.tabBarRect.topLeft());
        }
    }

    QTabBar* m_pBar = nullptr;
    QSize m_content{0, 0};
    bool m_bWizard = false;
};

// --- PropertyPage ---

PropertyPage::PropertyPage(unsigned nTemplateId, const std::string& title)
    : m_nTemplateId(nTemplateId), m_strTitle(title), m_timers([this](unsigned nId) { OnTimer(nId); })
{
    SetControlScope(this);
    hide();
}

PropertyPage::~PropertyPage()
{
    m_timers.KillAll();
}

void PropertyPage::SetTitle(const std::string& title)
{
    m_strTitle = title;
    if (m_pSheet)
    {
        int n = m_pSheet->GetPageIndex(this);
        if (n >= 0 && m_pSheet->GetTabControl())
            m_pSheet->GetTabControl()->setTabText(n, QString::fromStdString(Title()));
    }
}

std::string PropertyPage::Title() const
{
    if (!m_strTitle.empty())
        return m_strTitle;
    ReadTemplate();
    return m_strTemplateTitle;
}

void PropertyPage::ReadTemplate() const
{
    if (m_bTemplateRead)
        return;
    m_bTemplateRead = true;
    if (m_nTemplateId == 0)
        return;
    // The template once more, only for its caption and size: the page's
    // own controls are made when it is first shown.
    std::unique_ptr<QWidget> form(LoadDialogTemplate(m_nTemplateId, nullptr));
    if (!form)
        return;
    m_strTemplateTitle = form->windowTitle().toStdString();
    m_templateSize = form->size().expandedTo(form->minimumSize());
}

QSize PropertyPage::PageSize() const
{
    ReadTemplate();
    QSize size = minimumSize();
    if (m_templateSize.isValid())
        size = size.expandedTo(m_templateSize);
    return size;
}

void PropertyPage::Create()
{
    if (m_bCreated)
        return;
    if (m_nTemplateId != 0)
    {
        m_pTemplate = LoadDialogTemplate(m_nTemplateId, this);
        if (m_pTemplate)
        {
            auto* layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(m_pTemplate);
            // The controls have their places before OnInitDialog reads them.
            layout->setGeometry(rect());
        }
    }
    m_bCreated = true;
    OnInitDialog();
    // Return inside the page presses no button of it.
    NoAutoDefault(this);
}

// --- SheetTabBar ---

SheetTabBar::SheetTabBar(QWidget* pParent) : QTabBar(pParent)
{
    SetControlId(this, IDC_SHEET_TAB);
}

QSize SheetTabBar::tabSizeHint(int nTab) const
{
    QSize size = QTabBar::tabSizeHint(nTab);
    const QString text = tabText(nTab);
    const QFontMetrics fm = fontMetrics();
    const int nBlanks = fm.size(Qt::TextShowMnemonic | Qt::TextIncludeTrailingSpaces, text).width() -
                        fm.size(Qt::TextShowMnemonic, text).width();
    if (nBlanks > 0)
        size.rwidth() += nBlanks;
    return size;
}

void SheetTabBar::mousePressEvent(QMouseEvent* e)
{
    if (m_bBlocked)
        e->accept();
    else
        QTabBar::mousePressEvent(e);
}

void SheetTabBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_bBlocked)
        e->accept();
    else
        QTabBar::mouseReleaseEvent(e);
}

void SheetTabBar::keyPressEvent(QKeyEvent* e)
{
    if (m_bBlocked)
        e->accept();
    else
        QTabBar::keyPressEvent(e);
}

#if QT_CONFIG(wheelevent)
void SheetTabBar::wheelEvent(QWheelEvent* e)
{
    if (m_bBlocked)
        e->accept();
    else
        QTabBar::wheelEvent(e);
}
#endif

// --- PropertySheet ---

PropertySheet::PropertySheet(unsigned nCaptionId, QWidget* pParent, int nSelectPage)
    : QDialog(pParent), m_timers([this](unsigned nId) { OnTimer(nId); })
{
    setWindowTitle(QString::fromStdString(LoadString(nCaptionId)));
    Construct(nSelectPage);
}

PropertySheet::PropertySheet(const std::string& caption, QWidget* pParent, int nSelectPage)
    : QDialog(pParent), m_timers([this](unsigned nId) { OnTimer(nId); })
{
    setWindowTitle(QString::fromStdString(caption));
    Construct(nSelectPage);
}

void PropertySheet::Construct(int nSelectPage)
{
    SetFixedDialogFrame(*this);
    m_nStartPage = nSelectPage;
    auto* layout = new QVBoxLayout(this);
    m_pFrame = new SheetTabFrame(this);
    layout->addWidget(m_pFrame);
    m_pTabBar = new SheetTabBar;
    m_pFrame->SetTabBar(m_pTabBar);
    ConnectTabBar();
}

PropertySheet::~PropertySheet()
{
    m_timers.KillAll();
}

void PropertySheet::SetTitle(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void PropertySheet::SetWizardMode()
{
    m_bWizard = true;
    m_pFrame->SetWizard(true);
}

void PropertySheet::AddPage(PropertyPage* pPage)
{
    if (!pPage || GetPageIndex(pPage) >= 0)
        return;
    pPage->m_pSheet = this;
    pPage->setParent(m_pFrame);
    pPage->hide();
    m_pages.emplace_back(pPage);
    m_bSyncingTab = true;
    m_pTabBar->addTab(QString::fromStdString(pPage->Title()));
    m_bSyncingTab = false;
    if (m_bRunning)
        pPage->setGeometry(m_pFrame->PageRect());
}

PropertyPage* PropertySheet::GetPage(int nPage) const
{
    if (nPage < 0 || nPage >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(nPage)];
}

int PropertySheet::GetPageIndex(const PropertyPage* pPage) const
{
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (pPage && m_pages[i] == pPage)
            return static_cast<int>(i);
    return -1;
}

int PropertySheet::IndexOfTemplate(unsigned nTemplateId) const
{
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] && m_pages[i]->TemplateId() == nTemplateId)
            return static_cast<int>(i);
    return -1;
}

void PropertySheet::SetTabBar(SheetTabBar* pBar)
{
    if (!pBar || pBar == m_pTabBar)
        return;
    QPointer<SheetTabBar> pOld = m_pTabBar;
    m_bSyncingTab = true;
    while (pBar->count() > 0)
        pBar->removeTab(0);
    if (pOld)
    {
        for (int i = 0; i < pOld->count(); ++i)
            pBar->addTab(pOld->tabText(i));
        pBar->setCurrentIndex(pOld->currentIndex());
        QObject::disconnect(pOld, nullptr, this, nullptr);
    }
    m_bSyncingTab = false;
    SetControlId(pBar, IDC_SHEET_TAB);
    m_pTabBar = pBar;
    m_pFrame->SetTabBar(pBar);
    ConnectTabBar();
    if (pOld)
    {
        if (m_bOwnTabBar)
            delete pOld;
        else
            pOld->hide();
    }
    m_bOwnTabBar = false;
}

void PropertySheet::ConnectTabBar()
{
    connect(m_pTabBar, &QTabBar::currentChanged, this, [this](int nTab) { OnTabChosen(nTab); });
}

void PropertySheet::OnTabChosen(int nTab)
{
    if (m_bSyncingTab)
        return;
    if (!m_bRunning)
    {
        m_nStartPage = nTab;
        return;
    }
    if (!ChangePage(nTab))
    {
        // Refused: the tab goes back to the page that stays.
        m_bSyncingTab = true;
        m_pTabBar->setCurrentIndex(m_nActive);
        m_bSyncingTab = false;
    }
}

bool PropertySheet::SetActivePage(int nPage)
{
    if (!GetPage(nPage))
        return false;
    if (!m_bRunning)
    {
        m_nStartPage = nPage;
        m_bSyncingTab = true;
        m_pTabBar->setCurrentIndex(nPage);
        m_bSyncingTab = false;
        return true;
    }
    return ChangePage(nPage);
}

bool PropertySheet::ChangePage(int nPage)
{
    PropertyPage* pNext = GetPage(nPage);
    if (!pNext)
        return false;
    if (nPage == m_nActive)
        return true;
    if (PropertyPage* pOld = GetPage(m_nActive); pOld && !pOld->OnKillActive())
        return false;
    if (!pNext->IsCreated())
    {
        pNext->setGeometry(m_pFrame->PageRect());
        pNext->Create();
        FocusAfter(pNext, m_pTabBar);
    }
    m_nActive = nPage;
    m_bSyncingTab = true;
    m_pTabBar->setCurrentIndex(nPage);
    m_bSyncingTab = false;
    if (m_bWizard)
    {
        unsigned nFlags = 0;
        if (nPage > 0)
            nFlags |= PSWIZB_BACK;
        nFlags |= nPage + 1 < GetPageCount() ? PSWIZB_NEXT : PSWIZB_FINISH;
        SetWizardButtons(nFlags);
    }
    pNext->OnSetActive();
    // OnSetActive may itself have moved on: show whichever page is active.
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i])
            m_pages[i]->setVisible(static_cast<int>(i) == m_nActive);
    return true;
}

void PropertySheet::CreateButtons()
{
    if (m_bButtonsMade)
        return;
    m_bButtonsMade = true;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (m_bWizard)
    {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->addWidget(line);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    std::vector<QPushButton*> buttons;
    auto add = [&](unsigned nId, const char* text, std::function<void()> handler)
    {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        SetControlId(b, nId);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(handler));
        row->addWidget(b);
        buttons.push_back(b);
    };
    if (m_bWizard)
    {
        add(ID_WIZBACK, "< &Back", [this] { WizardStep(false); });
        add(ID_WIZNEXT, "&Next >", [this] { WizardStep(true); });
        add(ID_WIZFINISH, "Finish", [this] { PressFinish(); });
        row->addSpacing(6);
    }
    else
        add(IDOK, "OK", [this] { PressOk(); });
    add(IDCANCEL, "Cancel", [this] { PressCancel(); });
    add(IDHELP, "Help", [this] { OnHelp(); });
    layout->addLayout(row);

    // One width for all, so that Finish in the place of Next moves nothing.
    int nWidth = kButtonMinWidth;
    for (QPushButton* b : buttons)
        nWidth = std::max(nWidth, b->sizeHint().width());
    for (QPushButton* b : buttons)
        b->setMinimumWidth(nWidth);
    ShowWizardButtons();
}

void PropertySheet::SetWizardButtons(unsigned nFlags)
{
    m_nWizardButtons = nFlags;
    ShowWizardButtons();
}

void PropertySheet::ShowWizardButtons()
{
    auto* pBack = Item<QPushButton>(ID_WIZBACK);
    auto* pNext = Item<QPushButton>(ID_WIZNEXT);
    auto* pFinish = Item<QPushButton>(ID_WIZFINISH);
    if (!pBack || !pNext || !pFinish)
        return;
    const unsigned n = m_nWizardButtons;
    pBack->setEnabled(n & PSWIZB_BACK);
    const bool bFinish = n & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    pNext->setVisible(!bFinish);
    pNext->setEnabled(n & PSWIZB_NEXT);
    pFinish->setVisible(bFinish);
    pFinish->setEnabled(n & PSWIZB_FINISH);
}

void PropertySheet::PrepareGeometry()
{
    QSize content(0, 0);
    for (const auto& p : m_pages)
        if (p)
            content = content.expandedTo(p->PageSize());
    m_pFrame->SetContentSize(content);
    // The sheet keeps the size it has now: pages place their controls from
    // the rectangle they get when they are created.
    ensurePolished();
    setFixedSize(sizeHint());
    layout()->setGeometry(rect());
    m_pFrame->Relayout();
}

int PropertySheet::DoModal()
{
    CreateButtons();
    PrepareGeometry();
    m_bRunning = true;
    m_bEnded = false;
    m_nActive = -1;
    ChangePage(std::clamp(m_nStartPage, 0, std::max(0, GetPageCount() - 1)));
    OnInitDialog();
    int nResult = m_nEndResult;
    if (!m_bEnded)
        nResult = exec();
    m_bRunning = false;
    m_timers.KillAll();
    for (const auto& p : m_pages)
        if (p)
            p->KillAllTimers();
    return nResult;
}

void PropertySheet::EndDialog(int nResult)
{
    if (!m_bRunning)
        return;
    m_bEnded = true;
    m_nEndResult = nResult;
    if (isVisible())
        done(nResult);
}

void PropertySheet::PressOk()
{
    if (!m_bRunning || m_bEnded)
        return;
    if (PropertyPage* p = GetActivePage(); p && !p->OnKillActive())
        return;
    for (const auto& p : m_pages)
        if (p && p->IsCreated() && !p->OnApply())
            return;
    EndDialog(IDOK);
}

void PropertySheet::PressCancel()
{
    if (!m_bRunning || m_bEnded)
        return;
    for (const auto& p : m_pages)
        if (p && p->IsCreated())
            p->OnCancel();
    EndDialog(IDCANCEL);
}

void PropertySheet::WizardStep(bool bNext)
{
    PropertyPage* p = GetActivePage();
    if (!p || m_bEnded)
        return;
    int nGo = bNext ? p->OnWizardNext() : p->OnWizardBack();
    if (nGo == -1)
        return;
    int nPage = nGo == 0 ? m_nActive + (bNext ? 1 : -1) : IndexOfTemplate(static_cast<unsigned>(nGo));
    ChangePage(nPage);
}

void PropertySheet::PressFinish()
{
    PropertyPage* p = GetActivePage();
    if (m_bEnded || (p && !p->OnWizardFinish()))
        return;
    EndDialog(static_cast<int>(ID_WIZFINISH));
}

void PropertySheet::OnHelp()
{
    if (Application* app = Application::Instance())
        app->OpenHelp();
}

void PropertySheet::setVisible(bool bVisible)
{
    // No button becomes the default when the sheet shows.
    if (bVisible)
        NoAutoDefault(this);
    QDialog::setVisible(bVisible);
}

void PropertySheet::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key())
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No default button: Return presses only a button that has the focus.
        if (mods == Qt::NoModifier)
        {
            if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled() && b->isVisible())
                b->click();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        // Ctrl+Tab and Ctrl+PgDn to the next tab, with Shift or PgUp back.
        if ((mods & Qt::ControlModifier) && !m_bWizard && GetPageCount() > 0)
        {
            if (!m_pTabBar->SwitchingBlocked())
            {
                const bool bBack =
                    e->key() == Qt::Key_Backtab || e->key() == Qt::Key_PageUp || (mods & Qt::ShiftModifier);
                const int n = GetPageCount();
                m_pTabBar->setCurrentIndex((m_nActive + (bBack ? n - 1 : 1)) % n);
            }
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}
} // namespace pf
