#include "app/MainFrameData.h"

namespace
{
CMainFrameData* g_pCurrentData = nullptr;
}

CMainFrameData* GetMainData()
{
    return g_pCurrentData;
}

CMainFrameData::CMainFrameData()
{
    // Every member starts at its default through its initialiser; the
    // trace buffers are zero-filled and their texts empty by construction.
    for (auto& level : m_anCondEnabled)
        for (auto& v : level)
            v = 1;
    for (auto& level : m_anCondEnabledEdit)
        for (auto& v : level)
            v = 1;
    g_pCurrentData = this;
}

CMainFrameData::~CMainFrameData()
{
    if (g_pCurrentData == this)
        g_pCurrentData = nullptr;
}
