#include "trace/ui/OptLevelPages.h"

#include "store/MainFrameData.h"

CConditionLevelPage::CConditionLevelPage(CMainFrameData& data, ITraceHost& host, int nKind, int nLevel)
    : COptTraceTriggerBase(data, host), m_nPageKind(nKind), m_nPageLevel(nLevel)
{
    Bind();
}

void CConditionLevelPage::Bind()
{
    m_nKind = m_nPageKind;
    m_nLevel = m_nPageLevel;
}

bool CConditionLevelPage::OnInitDialog()
{
    Bind();
    return COptTraceTriggerBase::OnInitDialog();
}

bool CConditionLevelPage::OnKillActive()
{
    WriteCondition();
    return COptTraceTriggerBase::OnKillActive();
}

void CConditionLevelPage::WriteCondition()
{
    Bind();
    if (!IsCreated())
        return;
    STraceCondition cond = GetCondition(m_data, m_nKind, m_nLevel, true);
    WriteBoxesToCondition(ReadBoxes(), WriterOf(m_nKind), cond);
    SetCondition(m_data, m_nKind, m_nLevel, cond, true);
}
