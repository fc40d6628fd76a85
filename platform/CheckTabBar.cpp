#include "platform/CheckTabBar.h"
#include "platform/SysColors.h"

#include <QCheckBox>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace pf
{
namespace
{
// The box sits this far from the right end of its tab.
constexpr int kBoxRightGap = 7;
} // namespace

CheckTabBar::CheckTabBar(QWidget* pParent) : SheetTabBar(pParent) {}

CheckTabBar::~CheckTabBar() = default;

QCheckBox* CheckTabBar::MakeBox()
{
    auto* box = new QCheckBox(this);
    box->setFixedSize(box->sizeHint());
    box->show();
    return box;
}

void CheckTabBar::SetCheckBoxes(bool bOn)
{
    if (bOn == m_bBoxes)
        return;
    m_bBoxes = bOn;
    if (bOn)
    {
        m_boxes.clear();
        for (int i = 0; i < count(); ++i)
            m_boxes.push_back(MakeBox());
        PlaceBoxes();
    }
    else
    {
        for (QCheckBox* box : m_boxes)
            delete box;
        m_boxes.clear();
    }
}

QCheckBox* CheckTabBar::CheckBox(int nTab) const
{
    if (nTab < 0 || nTab >= static_cast<int>(m_boxes.size()))
        return nullptr;
    return m_boxes[static_cast<std::size_t>(nTab)];
}

bool CheckTabBar::IsChecked(int nTab) const
{
    QCheckBox* box = CheckBox(nTab);
    return box && box->isChecked();
}

void CheckTabBar::SetChecked(int nTab, bool bChecked)
{
    if (QCheckBox* box = CheckBox(nTab))
        box->setChecked(bChecked);
}

void CheckTabBar::SetTabState(int nTab, int nState)
{
    if (nTab < 0 || nTab >= static_cast<int>(m_anState.size()))
        return;
    int& nStored = m_anState[static_cast<std::size_t>(nTab)];
    if (nStored == nState)
        return;
    nStored = nState;
    // The tab shows its new colour at once, not at the next paint of the bar.
    update();
}

void CheckTabBar::SetCurrentTabState(int nState)
{
    SetTabState(currentIndex(), nState);
}

int CheckTabBar::TabState(int nTab) const
{
    if (nTab < 0 || nTab >= static_cast<int>(m_anState.size()))
        return 0;
    return m_anState[static_cast<std::size_t>(nTab)];
}

CheckTabBar::TabLook CheckTabBar::GetTabLook(int) const
{
    return {GetSysColor(COLOR_BTNFACE, this), false};
}

QRect CheckTabBar::ItemRect(int nTab) const
{
    return tabRect(nTab).adjusted(3, 3, -3, -1);
}

void CheckTabBar::FillTab(QPainter& painter, const QRect& rc, const QColor& color)
{
    painter.fillRect(rc, color);
}

void CheckTabBar::DrawTabText(QPainter& painter, const QRect& rc, const QString& text, bool bGreyed)
{
    painter.setPen(GetSysColor(bGreyed ? COLOR_GRAYTEXT : COLOR_BTNTEXT, this));
    // Centred with its trailing blanks, which move the title off the box.
    painter.drawText(rc, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextIncludeTrailingSpaces, text);
}

void CheckTabBar::DrawItem(QPainter& painter, const QRect& rcItem, int nTab)
{
    const TabLook look = GetTabLook(TabState(nTab));
    FillTab(painter, rcItem, look.back);
    DrawTabText(painter, rcItem, tabText(nTab), look.bGreyed);
}

void CheckTabBar::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    auto drawTab = [&](int nTab)
    {
        QStyleOptionTab opt;
        initStyleOption(&opt, nTab);
        painter.drawControl(QStyle::CE_TabBarTabShape, opt);
        DrawItem(painter, ItemRect(nTab), nTab);
    };
    // The current tab last, over its neighbours, as the style draws it.
    const int nCurrent = currentIndex();
    for (int i = 0; i < count(); ++i)
        if (i != nCurrent)
            drawTab(i);
    if (nCurrent >= 0)
        drawTab(nCurrent);
}

void CheckTabBar::PlaceBoxes()
{
    for (int i = 0; i < static_cast<int>(m_boxes.size()); ++i)
    {
        QCheckBox* box = m_boxes[static_cast<std::size_t>(i)];
        const QRect tab = tabRect(i);
        box->move(tab.right() - kBoxRightGap - box->width() + 1, tab.center().y() - box->height() / 2 + 1);
        box->setVisible(rect().contains(box->geometry()));
        box->raise();
    }
}

void CheckTabBar::tabInserted(int nTab)
{
    SheetTabBar::tabInserted(nTab);
    m_anState.insert(m_anState.begin() + nTab, 0);
    if (m_bBoxes)
        m_boxes.insert(m_boxes.begin() + nTab, MakeBox());
    PlaceBoxes();
}

void CheckTabBar::tabRemoved(int nTab)
{
    SheetTabBar::tabRemoved(nTab);
    if (nTab >= 0 && nTab < static_cast<int>(m_anState.size()))
        m_anState.erase(m_anState.begin() + nTab);
    if (nTab >= 0 && nTab < static_cast<int>(m_boxes.size()))
    {
        delete m_boxes[static_cast<std::size_t>(nTab)];
        m_boxes.erase(m_boxes.begin() + nTab);
    }
    PlaceBoxes();
}

void CheckTabBar::tabLayoutChange()
{
    SheetTabBar::tabLayoutChange();
    PlaceBoxes();
}

void CheckTabBar::resizeEvent(QResizeEvent* e)
{
    SheetTabBar::resizeEvent(e);
    PlaceBoxes();
}

void CheckTabBar::showEvent(QShowEvent* e)
{
    SheetTabBar::showEvent(e);
    PlaceBoxes();
}
} // namespace pf
