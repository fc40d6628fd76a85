#pragma once
// A sheet's tab bar drawn by its owner, with a check box on each tab. Every
// tab is filled in the colour of a state that the owner keeps for it
// (SetTabState; GetTabLook turns a state into a colour and a greyed title),
// and its title is drawn as given, trailing blanks included: they leave the
// room for the box at the right end of the tab. The boxes stay clickable
// while the user is kept from switching tabs, since switching is blocked by
// refusing it (SetSwitchingBlocked), not by disabling the bar; a click on a
// box toggles the box and never changes the tab.
//
// Put in place of a sheet's bar with PropertySheet::SetTabBar, best before
// DoModal; it takes over the tabs, each with state 0.
#include "platform/PropertySheet.h"

#include <QColor>
#include <vector>

class QCheckBox;

namespace pf
{
class CheckTabBar : public SheetTabBar
{
public:
    struct TabLook
    {
        QColor back;
        bool bGreyed = false;
    };

    explicit CheckTabBar(QWidget* pParent = nullptr);
    ~CheckTabBar() override;

    // One box per tab, made at once for every tab there is (and for tabs
    // added later), so that they can be set and read before they are drawn.
    void SetCheckBoxes(bool bOn);
    bool HasCheckBoxes() const { return m_bBoxes; }
    QCheckBox* CheckBox(int nTab) const;
    bool IsChecked(int nTab) const;
    void SetChecked(int nTab, bool bChecked);

    // Ignored for a tab that is not there; a changed state repaints its tab.
    void SetTabState(int nTab, int nState);
    void SetCurrentTabState(int nState);
    int TabState(int nTab) const;
    // Draws the tabs again with their states.
    void RedrawTabs() { update(); }

    // The look of a state; by default the button face with a normal title.
    virtual TabLook GetTabLook(int nState) const;

protected:
    // Draws one tab's inside: FillTab with its look, then DrawTabText.
    virtual void DrawItem(QPainter& painter, const QRect& rcItem, int nTab);
    virtual void DrawTabText(QPainter& painter, const QRect& rc, const QString& text, bool bGreyed);
    void FillTab(QPainter& painter, const QRect& rc, const QColor& color);
    // The inside of a tab, where DrawItem draws.
    QRect ItemRect(int nTab) const;

    void paintEvent(QPaintEvent* e) override;
    void tabInserted(int nTab) override;
    void tabRemoved(int nTab) override;
    void tabLayoutChange() override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void PlaceBoxes();
    QCheckBox* MakeBox();

    bool m_bBoxes = false;
    std::vector<int> m_anState;
    std::vector<QCheckBox*> m_boxes;
};
} // namespace pf
