#include "safety/ui/SafetyDoc.h"

#include "base/StringTable.h"
#include "store/MainFrameData.h"

CSafetyDoc::CSafetyDoc(CMainFrameData& data) : m_data(data)
{
    SetTitle(LoadResString(32795));
}

void CSafetyDoc::OnCloseDocument()
{
    // The base deletes the document.
    CMainFrameData& data = m_data;
    pf::Document::OnCloseDocument();
    data.m_pSafetyFrame = nullptr;
}
