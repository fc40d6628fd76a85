#include "store/MainFrameData.h"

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
    // Every member starts at its default through its initialiser or its
    // part's constructor.
    g_pCurrentData = this;
}

CMainFrameData::~CMainFrameData()
{
    if (g_pCurrentData == this)
        g_pCurrentData = nullptr;
}
