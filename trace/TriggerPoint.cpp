#include "trace/TriggerPoint.h"

#include "store/MainFrameData.h"
#include "trace/TraceRecorder.h"

CTriggerPointEdit::CTriggerPointEdit(CMainFrameData& data)
    : m_nSavedFramesBeforeTrigger(data.m_nFramesBeforeTrigger), m_strMaxFrames(data.m_strMaxFrames),
      m_nMaxFrames(MaxFramesOf(data.m_strMaxFrames, TRACE_MAX_RECORD_FRAMES)), m_data(data)
{
}

void CTriggerPointEdit::OnChangeFramesBeforeTrigger(const std::string& strText)
{
    ParseFrameNumber(strText, m_data.m_nFramesBeforeTrigger);
}

std::string CTriggerPointEdit::OnChangeMaxFrames(const std::string& strText)
{
    m_nMaxFrames = MaxFramesOf(strText, m_nMaxFrames);
    uint32_t v = 0;
    if (!ParseFrameNumber(strText, v) && strText.find_first_not_of(" \t") == std::string::npos)
        m_strMaxFrames = strText;
    else
        m_strMaxFrames = FormatFrameNumber(m_nMaxFrames);
    return m_strMaxFrames;
}

bool CTriggerPointEdit::OnOK()
{
    // What is stored is always a number, also when the field was left empty.
    m_data.m_strMaxFrames = FormatFrameNumber(m_nMaxFrames);
    return (m_data.m_nActiveViews & 1) != 0;
}

void CTriggerPointEdit::OnCancel()
{
    m_data.m_nFramesBeforeTrigger = m_nSavedFramesBeforeTrigger;
}

std::string CTriggerPointEdit::FramesBeforeText() const
{
    return FormatFrameNumber(m_data.m_nFramesBeforeTrigger);
}
