#include "trace/TraceCondition.h"

#include "store/MainFrameData.h"

#include <cstring>

namespace
{

bool ValidIndex(int kind, int level)
{
    return kind >= 0 && kind < COND_KIND_COUNT && level >= 0 && level < COND_LEVEL_COUNT;
}

// Every field but the level enable, from one copy's arrays into the other's.
struct SCondArrays
{
    uint32_t (*pEnabled)[3];
    uint32_t (*pSlaveMask)[3][3];
    uint16_t (*pReqTypes)[3];
    uint8_t (*pReqValues)[3][3];
    uint8_t (*pRespValues)[3][3];
    uint32_t (*pError)[3];
    uint32_t (*pExtInput)[3];
    uint32_t (*pExtLowActive)[3];
    uint8_t (*pCount)[3];
};

SCondArrays Applied(CMainFrameData& d)
{
    return {d.m_anCondEnabled,   d.m_anCondSlaveMask,    d.m_anCondReqTypes,
            d.m_anCondReqValues, d.m_anCondRespValues,   d.m_anCondError,
            d.m_anCondExtInput,  d.m_anCondExtLowActive, d.m_anCondCount};
}

SCondArrays Pending(CMainFrameData& d)
{
    return {d.m_anCondEnabledEdit,   d.m_anCondSlaveMaskEdit,    d.m_anCondReqTypesEdit,
            d.m_anCondReqValuesEdit, d.m_anCondRespValuesEdit,   d.m_anCondErrorEdit,
            d.m_anCondExtInputEdit,  d.m_anCondExtLowActiveEdit, d.m_anCondCountEdit};
}

void CopyFields(const SCondArrays& from, const SCondArrays& to, int k, int l, bool bWithEnable)
{
    if (bWithEnable)
        to.pEnabled[k][l] = from.pEnabled[k][l];
    std::memcpy(to.pSlaveMask[k][l], from.pSlaveMask[k][l], sizeof(uint32_t) * 3);
    to.pReqTypes[k][l] = from.pReqTypes[k][l];
    std::memcpy(to.pReqValues[k][l], from.pReqValues[k][l], 3);
    std::memcpy(to.pRespValues[k][l], from.pRespValues[k][l], 3);
    to.pError[k][l] = from.pError[k][l];
    to.pExtInput[k][l] = from.pExtInput[k][l];
    to.pExtLowActive[k][l] = from.pExtLowActive[k][l];
    to.pCount[k][l] = from.pCount[k][l];
}

} // namespace

const char* CondRequestTypeCaption(int t)
{
    static const char* const s_apszCaption[] = {
        "Data_Exchange",
        "Write_Parameter",
        "Address_Assignment",
        "Write_Ext_ID_1",
        "Delete_Address",
        "Reset_Slave",
        "Read_IO_Configuration",
        "Read_ID_Code",
        "Read_Ext_ID_1/2",
        "Read_Status",
        "R1",
        "Broadcast(Reset)",
        " ",
    };
    if (t < 0 || t >= static_cast<int>(std::size(s_apszCaption)))
        return "";
    return s_apszCaption[t];
}

STraceCondition GetCondition(const CMainFrameData& data, int kind, int level, bool bPending)
{
    STraceCondition c;
    if (!ValidIndex(kind, level))
        return c;
    // The arrays are only read here.
    auto& d = const_cast<CMainFrameData&>(data);
    const SCondArrays a = bPending ? Pending(d) : Applied(d);
    c.bEnabled = a.pEnabled[kind][level];
    std::memcpy(c.anSlaveMask, a.pSlaveMask[kind][level], sizeof c.anSlaveMask);
    c.nReqTypes = a.pReqTypes[kind][level];
    std::memcpy(c.anReqValues, a.pReqValues[kind][level], 3);
    std::memcpy(c.anRespValues, a.pRespValues[kind][level], 3);
    c.bError = a.pError[kind][level];
    c.bExtInput = a.pExtInput[kind][level];
    c.bExtLowActive = a.pExtLowActive[kind][level];
    c.nCount = a.pCount[kind][level];
    return c;
}

void SetCondition(CMainFrameData& data, int kind, int level, const STraceCondition& c, bool bPending)
{
    if (!ValidIndex(kind, level))
        return;
    const SCondArrays a = bPending ? Pending(data) : Applied(data);
    a.pEnabled[kind][level] = c.bEnabled;
    std::memcpy(a.pSlaveMask[kind][level], c.anSlaveMask, sizeof c.anSlaveMask);
    a.pReqTypes[kind][level] = c.nReqTypes;
    std::memcpy(a.pReqValues[kind][level], c.anReqValues, 3);
    std::memcpy(a.pRespValues[kind][level], c.anRespValues, 3);
    a.pError[kind][level] = c.bError;
    a.pExtInput[kind][level] = c.bExtInput;
    a.pExtLowActive[kind][level] = c.bExtLowActive;
    a.pCount[kind][level] = c.nCount;
}

void CopyAppliedToPending(CMainFrameData& data)
{
    const SCondArrays from = Applied(data), to = Pending(data);
    for (int k = 0; k < COND_KIND_COUNT; ++k)
        for (int l = 0; l < COND_LEVEL_COUNT; ++l)
            CopyFields(from, to, k, l, false);
}

void CopyEnabledToPending(CMainFrameData& data)
{
    std::memcpy(data.m_anCondEnabledEdit, data.m_anCondEnabled, sizeof data.m_anCondEnabled);
}

void CommitPendingConditions(CMainFrameData& data)
{
    const SCondArrays from = Pending(data), to = Applied(data);
    for (int k = 0; k < COND_KIND_COUNT; ++k)
        for (int l = 0; l < COND_LEVEL_COUNT; ++l)
            CopyFields(from, to, k, l, k == COND_TRIGGER || k == COND_TRIGGER_OUTPUT);
}

void ApplyDetectedSelection(CMainFrameData& data, const std::uint32_t anSlaveMask[3])
{
    auto put = [&](int k, int l)
    {
        std::memcpy(data.m_anCondSlaveMask[k][l], anSlaveMask, sizeof(uint32_t) * 3);
        std::memcpy(data.m_anCondSlaveMaskEdit[k][l], anSlaveMask, sizeof(uint32_t) * 3);
    };
    for (int l = 0; l < COND_LEVEL_COUNT; ++l)
    {
        put(COND_TRIGGER, l);
        put(COND_TRIGGER_OUTPUT, l);
    }
    put(COND_VIEW_FILTER, 0);
}

void RaiseZeroCounts(CMainFrameData& data)
{
    for (auto& level : data.m_anCondCount)
        for (auto& n : level)
            if (n == 0)
                n = 1;
}
