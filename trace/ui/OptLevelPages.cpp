#include "trace/ui/OptLevelPages.h"

#include "store/MainFrameData.h"

CConditionLevelPage::CConditionLevelPage(CMainFrameData& data, ITraceHost& host)
    : COptTraceTriggerBase(data, host)
{
}

bool CConditionLevelPage::OnKillActive()
{
    WriteCondition();
    return COptTraceTriggerBase::OnKillActive();
}

void CConditionLevelPage::WriteCondition()
{
    if (!IsCreated())
        return;
    STraceCondition cond = GetCondition(m_data, m_nKind, m_nLevel, true);
    WriteBoxesToCondition(ReadBoxes(), WriterOf(m_nKind), cond);
    SetCondition(m_data, m_nKind, m_nLevel, cond, true);
}
