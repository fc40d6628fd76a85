#include "trace/ui/CheckTabCtrl.h"

#include "platform/ControlIds.h"

#include <QCheckBox>

namespace
{
// The control id of the boxes on the tabs.
constexpr unsigned IDC_LEVEL_CHECK = 255;
} // namespace

CCheckTabCtrl::CCheckTabCtrl() = default;

bool CCheckTabCtrl::SubclassTab(unsigned nId, pf::PropertySheet* pSheet)
{
    if (!pSheet || !dynamic_cast<pf::SheetTabBar*>(pSheet->GetDlgItem(nId)))
        return false;
    pSheet->SetTabBar(this);
    for (int i = 0; i < count(); ++i)
        SetTabState(i, 0);
    return true;
}

bool CCheckTabCtrl::AttachToSheet(pf::PropertySheet* pSheet)
{
    m_pSheet = pSheet;
    m_bAttached = pSheet && pSheet->GetTabControl() == this;
    return m_bAttached;
}

void CCheckTabCtrl::SetCheckBoxMode(int nMode)
{
    m_nCheckBoxMode = nMode;
    SetCheckBoxes(nMode == 0 || nMode == 2);
    for (int i = 0; i < count(); ++i)
        if (QCheckBox* box = CheckBox(i))
        {
            pf::SetControlId(box, IDC_LEVEL_CHECK);
            box->setObjectName(QStringLiteral("levelCheck%1").arg(i));
        }
}

QColor CCheckTabCtrl::GetStateColor(int nState)
{
    switch (nState)
    {
    case 0:
    case 2:
        return QColor(225, 225, 225);
    case 1:
        return QColor(0, 255, 170);
    case 3:
        return QColor(255, 0, 0);
    default:
        return QColor(255, 255, 255);
    }
}

CCheckTabCtrl::TabLook CCheckTabCtrl::GetTabLook(int nState) const
{
    return {GetStateColor(nState), (nState & 1) == 0};
}
