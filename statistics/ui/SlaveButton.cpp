#include "statistics/ui/SlaveButton.h"

#include "platform/ControlIds.h"
#include "platform/DC.h"
#include "platform/QtDC.h"
#include "platform/Resources.h"
#include "platform/SysColors.h"

#include <QPainter>

CSlaveButton::CSlaveButton(const CStatisticsStore& store, QWidget* pParent) : QWidget(pParent), m_store(store)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool CSlaveButton::Create(int left, int top, int right, int bottom, QWidget* pParent, unsigned nId)
{
    if (pParent)
        setParent(pParent);
    pf::SetControlId(this, nId);
    setGeometry(left, top, right - left, bottom - top);
    show();
    return true;
}

bool CSlaveButton::Create(int x, int y, QWidget* pParent, unsigned nId)
{
    return Create(x, y, x + 120, y + 12, pParent, nId);
}

void CSlaveButton::SetVisible(uint8_t bVisible)
{
    if (m_bVisible == bVisible)
        return;
    m_bVisible = bVisible;
    Redraw();
}

void CSlaveButton::SetPresent(uint8_t bPresent)
{
    if (m_bPresent == bPresent)
        return;
    m_bPresent = bPresent;
    Redraw();
}

void CSlaveButton::SetHeld(bool bHeld)
{
    if (m_bHeld == bHeld)
        return;
    m_bHeld = bHeld;
    Redraw();
}

void CSlaveButton::Redraw()
{
    update();
}

std::string CSlaveButton::BuildTipText() const
{
    return SlaveButtonTipText(m_nSlave, SlaveRunsOf(m_store, m_nSlave), pf::LoadString(40072),
                              pf::LoadString(40074), pf::LoadString(183));
}

void CSlaveButton::Draw(pf::DC& dc) const
{
    if (!m_bVisible)
        return;
    pf::Pen pen(pf::PS_SOLID, 1, pf::GetSysColor(pf::COLOR_3DDKSHADOW, this));
    pf::Pen* pOldPen = dc.SelectObject(&pen);
    std::vector<SSlaveBox> boxes =
        SlaveButtonBoxes(0, 0, width(), height(), m_nSlave, m_bPresent != 0, SlaveRunsOf(m_store, m_nSlave));
    if (m_bHeld)
        GreyBoxes(boxes);
    for (const SSlaveBox& b : boxes)
    {
        dc.Rectangle(pf::Rect(b.left, b.top, b.right, b.bottom));
        dc.FillSolidRect(pf::Rect(b.fillLeft, b.fillTop, b.fillRight, b.fillBottom), QColor(b.r, b.g, b.b));
    }
    dc.SelectObject(pOldPen);
}

void CSlaveButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    pf::QtDC dc(painter);
    Draw(dc);
}
