#include "trace/ConditionEditor.h"

#include "store/MainFrameData.h"

#include <cctype>
#include <climits>
#include <cstring>

SEditorBoxes::SEditorBoxes()
{
    std::memset(abSlave, 0, sizeof abSlave);
    for (bool& b : abSlaveEnabled)
        b = true;
    std::memset(abReqType, 0, sizeof abReqType);
    std::memset(abReqValue, 0, sizeof abReqValue);
    std::memset(abRespValue, 0, sizeof abRespValue);
    bError = bExtInput = bLowActive = bHiActive = bPolarityEnabled = false;
}

namespace
{

bool SlaveBit(const std::uint32_t anMask[3], int n)
{
    return (anMask[n / 32] >> (n % 32) & 1) != 0;
}

// The address boxes of the single, A and B slave of address a (1..31).
constexpr int SingleBox(int a)
{
    return a;
}
constexpr int ABox(int a)
{
    return a + 32;
}
constexpr int BBox(int a)
{
    return a + 64;
}

} // namespace

// --- Opening and leaving the page -------------------------------------

SEditorBoxes BoxesFromCondition(const STraceCondition& cond, const SEditorPage& page)
{
    SEditorBoxes b;
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        b.abSlave[n] = IsSlaveBoxShown(n) && SlaveBit(cond.anSlaveMask, n);
    for (int t = 0; t < EDITOR_REQ_TYPE_BOXES; ++t)
        b.abReqType[t] = (cond.nReqTypes >> t & 1) != 0;
    // The hidden request-value box 16 starts clear; only templates tick it.
    for (int v = 0; v < 16; ++v)
        b.abReqValue[v] = TestValueBit(cond.anReqValues, v);
    for (int v = 0; v < COND_VALUE_COUNT; ++v)
        b.abRespValue[v] = TestValueBit(cond.anRespValues, v);
    b.bError = (cond.bError & 1) != 0;
    if (page.bShowExtInput && (cond.bExtInput & 1) != 0)
    {
        b.bExtInput = true;
        b.bPolarityEnabled = true;
        b.bLowActive = (cond.bExtLowActive & 1) != 0;
        b.bHiActive = !b.bLowActive;
    }
    return b;
}

ECondWriter WriterOf(int nKind)
{
    switch (nKind)
    {
    case COND_RECORD_FILTER:
        return ECondWriter::RecordFilter;
    case COND_VIEW_FILTER:
        return ECondWriter::ViewFilter;
    default:
        return ECondWriter::Full;
    }
}

void WriteBoxesToCondition(const SEditorBoxes& b, ECondWriter writer, STraceCondition& c)
{
    std::memset(c.anSlaveMask, 0, sizeof c.anSlaveMask);
    c.nReqTypes = 0;
    std::memset(c.anReqValues, 0, sizeof c.anReqValues);
    std::memset(c.anRespValues, 0, sizeof c.anRespValues);
    c.bError = b.bError ? 1 : 0;
    switch (writer)
    {
    case ECondWriter::Full:
        c.bExtInput = b.bExtInput ? 1 : 0;
        c.bExtLowActive = b.bLowActive ? 1 : 0;
        break;
    case ECondWriter::RecordFilter:
        c.bExtInput = 0;
        c.bExtLowActive = 0;
        break;
    case ECondWriter::ViewFilter:
        c.bExtInput = 0;
        break;
    }
    // Boxes 32 and 64 are never read: bit 0 of the A and B words stays clear.
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        if (IsSlaveBoxShown(n) && b.abSlave[n])
            c.anSlaveMask[n / 32] |= 1u << (n % 32);
    const int nTypes = writer == ECondWriter::ViewFilter ? EDITOR_REQ_TYPE_BOXES : RQT_ANALYSER_COUNT;
    for (int t = 0; t < nTypes; ++t)
        if (b.abReqType[t])
            c.nReqTypes = static_cast<std::uint16_t>(c.nReqTypes | 1u << t);
    for (int v = 0; v < COND_VALUE_COUNT; ++v)
    {
        SetValueBit(c.anRespValues, v, b.abRespValue[v]);
        SetValueBit(c.anReqValues, v, b.abReqValue[v]);
    }
}

// --- The count field ---------------------------------------------------

std::optional<long long> ScanInteger(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool bNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    {
        bNegative = s[i] == '-';
        ++i;
    }
    auto digit = [&](std::size_t j, int nBase) -> int
    {
        if (j >= s.size())
            return -1;
        const char ch = s[j];
        int d = -1;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        return d < nBase ? d : -1;
    };
    if (digit(i, 10) < 0)
        return std::nullopt;
    int nBase = 10;
    if (s[i] == '0')
    {
        if (i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') && digit(i + 2, 16) >= 0)
        {
            nBase = 16;
            i += 2;
        }
        else
            nBase = 8;
    }
    // Saturates rather than wraps: any value this large is out of every range.
    unsigned long long nValue = 0;
    const unsigned long long nLimit = static_cast<unsigned long long>(LLONG_MAX);
    for (int d; (d = digit(i, nBase)) >= 0; ++i)
        nValue = nValue > (nLimit - d) / nBase ? nLimit : nValue * nBase + d;
    const auto n = static_cast<long long>(nValue);
    return bNegative ? -n : n;
}

SCountEdit ParseCountField(const std::string& strText, int nPrevious)
{
    bool bBlank = true;
    for (char ch : strText)
        if (!std::isspace(static_cast<unsigned char>(ch)))
            bBlank = false;
    if (bBlank)
        return {nPrevious, false};
    const std::optional<long long> n = ScanInteger(strText);
    if (!n || *n < 1 || *n > 255)
        return {nPrevious, true};
    return {static_cast<int>(*n), false};
}

// --- The rules of each control pass --------------------------------------

void UpdatePolarity(SEditorBoxes& b, bool& bLowShown, bool& bHiShown)
{
    if (!b.bExtInput)
    {
        b.bPolarityEnabled = false;
        return;
    }
    b.bPolarityEnabled = true;
    if (b.bLowActive && b.bHiActive)
    {
        // The one that has just been selected wins; Low when both are new.
        if (!bLowShown)
            b.bHiActive = false;
        else
            b.bLowActive = false;
    }
    if (!b.bLowActive && !b.bHiActive)
        b.bHiActive = true;
    bLowShown = b.bLowActive;
    bHiShown = b.bHiActive;
}

void UpdateSlaveExclusivity(SEditorBoxes& b, std::uint32_t anPrev[TRACE_ADDRESS_COUNT])
{
    for (int a = 1; a < 32; ++a)
    {
        const int s = SingleBox(a), ab = ABox(a), bb = BBox(a);
        if (b.abSlave[s] || b.abSlave[ab] || b.abSlave[bb])
        {
            if (anPrev[ab] || anPrev[bb])
            {
                b.abSlaveEnabled[s] = false;
                b.abSlaveEnabled[ab] = b.abSlaveEnabled[bb] = true;
            }
            else if (anPrev[s])
            {
                b.abSlaveEnabled[ab] = b.abSlaveEnabled[bb] = false;
                b.abSlaveEnabled[s] = true;
            }
        }
        else
            b.abSlaveEnabled[s] = b.abSlaveEnabled[ab] = b.abSlaveEnabled[bb] = true;

        if (b.abSlave[s] && (b.abSlave[ab] || b.abSlave[bb]))
        {
            if (anPrev[ab])
            {
                b.abSlave[s] = false;
                b.abSlave[ab] = true;
            }
            else if (anPrev[bb])
            {
                b.abSlave[s] = false;
                b.abSlave[bb] = true;
            }
            else
            {
                b.abSlave[s] = true;
                b.abSlave[ab] = b.abSlave[bb] = false;
            }
        }
    }
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        if (IsSlaveBoxShown(n))
            anPrev[n] = b.abSlave[n] ? 1 : 0;
}

namespace
{

// The boxes of a column as [first, last].
struct SColumnRange
{
    bool* pBoxes;
    int nFirst;
    int nLast;
};

SColumnRange ColumnRange(SEditorBoxes& b, ESelectColumn column, const SEditorPage& page)
{
    switch (column)
    {
    case SEL_SINGLE:
        return {b.abSlave, 0, 31};
    case SEL_A:
        return {b.abSlave, 33, 63};
    case SEL_B:
        return {b.abSlave, 65, 95};
    case SEL_REQ_TYPES:
        return {b.abReqType, 0, page.ReqTypeBoxes() - 1};
    case SEL_REQ_VALUES:
        return {b.abReqValue, 0, 15};
    case SEL_RESPONSES:
    default:
        return {b.abRespValue, 0, COND_VALUE_COUNT - 1};
    }
}

} // namespace

bool IsColumnComplete(const SEditorBoxes& b, ESelectColumn column, const SEditorPage& page)
{
    const bool* s = b.abSlave;
    switch (column)
    {
    case SEL_SINGLE:
        if (!s[0])
            return false;
        for (int a = 1; a < 32; ++a)
            if (!s[SingleBox(a)] && !s[ABox(a)] && !s[BBox(a)])
                return false;
        return true;
    case SEL_A:
        for (int a = 1; a < 32; ++a)
            if (!s[ABox(a)] && !s[SingleBox(a)])
                return false;
        return true;
    case SEL_B:
        for (int a = 1; a < 32; ++a)
            if (!s[BBox(a)] && !s[SingleBox(a)])
                return false;
        return true;
    default:
    {
        const SColumnRange r = ColumnRange(const_cast<SEditorBoxes&>(b), column, page);
        for (int i = r.nFirst; i <= r.nLast; ++i)
            if (!r.pBoxes[i])
                return false;
        return true;
    }
    }
}

void PressSelectAll(SEditorBoxes& b, ESelectColumn column, const SEditorPage& page, std::uint8_t& nToggle)
{
    const SColumnRange r = ColumnRange(b, column, page);
    for (int i = r.nFirst; i <= r.nLast; ++i)
        r.pBoxes[i] = nToggle == 1;
    nToggle = nToggle == 0 ? 1 : 0;
}

std::uint8_t& SelectAllToggle(CTraceStore& store, ESelectColumn column, int nKind, int nLevel)
{
    const int k = nKind >= 0 && nKind < COND_KIND_COUNT ? nKind : 0;
    const int l = nLevel >= 0 && nLevel < COND_LEVEL_COUNT ? nLevel : 0;
    switch (column)
    {
    case SEL_SINGLE:
        return store.m_anSelAllSingle[k][l];
    case SEL_A:
        return store.m_anSelAllA[k][l];
    case SEL_B:
        return store.m_anSelAllB[k][l];
    case SEL_REQ_TYPES:
        return store.m_anSelAllReqTypes[k][l];
    case SEL_REQ_VALUES:
        return store.m_anSelAllReqValues[k][l];
    case SEL_RESPONSES:
    default:
        return store.m_anSelAllRespValues[k][l];
    }
}

void TickConfigSlaves(SEditorBoxes& b, const std::uint8_t abConfigSlaves[97])
{
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        if (IsSlaveBoxShown(n))
            b.abSlave[n] = abConfigSlaves[n] != 0;
}

// --- The condition state -------------------------------------------------

int GetConditionState(const SEditorBoxes& b, bool bWithLevelEnable, std::uint32_t nPendingEnable, int nCount)
{
    bool bAnyAddress = false, bAllAddresses = true;
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        if (IsSlaveBoxShown(n))
        {
            bAnyAddress = bAnyAddress || b.abSlave[n];
            bAllAddresses = bAllAddresses && b.abSlave[n];
        }
    bool bAnyType = false;
    for (int t = 0; t < RQT_ANALYSER_COUNT; ++t)
        bAnyType = bAnyType || b.abReqType[t];
    bool bAnyReqValue = false, bLowValues = true;
    for (int v = 0; v < COND_VALUE_COUNT; ++v)
    {
        bAnyReqValue = bAnyReqValue || b.abReqValue[v];
        if (v < 8)
            bLowValues = bLowValues && b.abReqValue[v];
    }
    bool bAnyResponse = false, bAllResponses = true;
    for (int v = 0; v < COND_VALUE_COUNT; ++v)
    {
        bAnyResponse = bAnyResponse || b.abRespValue[v];
        bAllResponses = bAllResponses && b.abRespValue[v];
    }
    const bool bSelects = bAnyAddress && bAnyType && bAnyReqValue && bAnyResponse;
    int nState = 0;
    if (bWithLevelEnable)
    {
        if (bSelects || b.bError || b.bExtInput)
            nState |= 1;
        if (nPendingEnable == 0 || static_cast<std::uint8_t>(nCount) == 0)
            nState |= 2;
    }
    else
    {
        if (bSelects || b.bError)
            nState |= 1;
        if (bAllAddresses && b.abReqType[2] && b.abReqType[3] && bLowValues && bAllResponses && b.bError)
            nState |= 2;
    }
    return nState;
}

// --- Templates -----------------------------------------------------------

int TemplateEntries(int nKind)
{
    return nKind == COND_TRIGGER || nKind == COND_RECORD_FILTER ? 6 : 5;
}

namespace
{

// The check state of every box a template sets (the external input too).
SEditorBoxes TemplateBoxes(int nTemplate)
{
    SEditorBoxes b;
    auto slaves = [&](bool bSingles, bool bSingle0, bool bAB)
    {
        b.abSlave[0] = bSingle0;
        for (int a = 1; a < 32; ++a)
        {
            b.abSlave[SingleBox(a)] = bSingles;
            b.abSlave[ABox(a)] = b.abSlave[BBox(a)] = bAB;
        }
    };
    auto allValues = [&](bool* p, int nCount)
    {
        for (int v = 0; v < nCount; ++v)
            p[v] = true;
    };
    switch (nTemplate)
    {
    case TPL_ALL_SINGLE:
    case TPL_ALL_AB:
        if (nTemplate == TPL_ALL_SINGLE)
            slaves(true, true, false);
        else
            slaves(false, true, true);
        allValues(b.abReqType, RQT_ANALYSER_COUNT);
        allValues(b.abReqValue, COND_VALUE_COUNT);
        allValues(b.abRespValue, COND_VALUE_COUNT);
        break;
    case TPL_ERRORS:
        slaves(true, true, false);
        b.abReqType[RQT_DATA_EXCHANGE] = true;
        allValues(b.abReqValue, COND_VALUE_COUNT);
        b.abRespValue[16] = true;
        b.bError = true;
        break;
    case TPL_PERIPHERAL_FAULT:
        slaves(false, true, true);
        b.abReqType[RQT_READ_STATUS] = true;
        allValues(b.abReqValue, COND_VALUE_COUNT);
        // The responses with the peripheral-fault bit (bit 1) set.
        for (int v = 0; v < 16; ++v)
            b.abRespValue[v] = (v & 2) != 0;
        break;
    case TPL_TRIGGER_OUTPUT:
        slaves(false, true, false);
        b.abReqType[0] = true;
        b.abReqValue[0] = true;
        b.abRespValue[0] = true;
        break;
    default:
        break;
    }
    return b;
}

bool IsTemplate(int nTemplate, int nKind)
{
    return nTemplate >= TPL_ALL_SINGLE && nTemplate < TemplateEntries(nKind);
}

} // namespace

void ApplyTemplate(SEditorBoxes& b, int nTemplate, const SEditorPage& page)
{
    if (!IsTemplate(nTemplate, page.nKind))
        return;
    const SEditorBoxes t = TemplateBoxes(nTemplate);
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        if (IsSlaveBoxShown(n))
            b.abSlave[n] = t.abSlave[n];
    std::memcpy(b.abReqType, t.abReqType, sizeof b.abReqType);
    std::memcpy(b.abReqValue, t.abReqValue, sizeof b.abReqValue);
    std::memcpy(b.abRespValue, t.abRespValue, sizeof b.abRespValue);
    b.bError = t.bError;
    if (page.bShowExtInput)
        b.bExtInput = t.bExtInput;
}

bool MatchesTemplate(const SEditorBoxes& b, int nTemplate, const SEditorPage& page,
                     const std::string& strCountText)
{
    if (!IsTemplate(nTemplate, page.nKind))
        return false;
    const SEditorBoxes t = TemplateBoxes(nTemplate);
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        if (IsSlaveBoxShown(n) && b.abSlave[n] != t.abSlave[n])
            return false;
    if (std::memcmp(b.abReqType, t.abReqType, sizeof b.abReqType) != 0 ||
        std::memcmp(b.abReqValue, t.abReqValue, sizeof b.abReqValue) != 0 ||
        std::memcmp(b.abRespValue, t.abRespValue, sizeof b.abRespValue) != 0 || b.bError != t.bError)
        return false;
    if (page.bShowExtInput && b.bExtInput != t.bExtInput)
        return false;
    if (page.bShowCount)
    {
        const std::optional<long long> n = ScanInteger(strCountText);
        if (!n || *n != 1)
            return false;
    }
    return true;
}

// --- The detected-slave offer --------------------------------------------

void SelectionFromSlaveList(const std::uint8_t abList[97], std::uint32_t anMask[3])
{
    anMask[0] = anMask[1] = anMask[2] = 0;
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        if (IsSlaveBoxShown(n) && abList[n] != 0)
            anMask[n / 32] |= 1u << (n % 32);
}

SDetectedOffer TakeDetectedSlaveOffer(CTraceStore& store, int nKind)
{
    SDetectedOffer offer;
    std::uint8_t* list = store.m_abDetectedSlaves;
    if (nKind == COND_RECORD_FILTER || list[96] != 0)
        return offer;
    bool bAny = false;
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        bAny = bAny || (IsSlaveBoxShown(n) && list[n] != 0);
    if (!bAny)
        return offer;
    list[96] = 1;
    SelectionFromSlaveList(list, offer.anMask);
    auto differs = [&](int k, int l)
    { return std::memcmp(store.m_anCondSlaveMask[k][l], offer.anMask, sizeof offer.anMask) != 0; };
    // Only the selections that a Yes would replace count; the recording
    // filter keeps its own and is not asked about.
    for (int l = 0; l < COND_LEVEL_COUNT; ++l)
        offer.bAsk = offer.bAsk || differs(COND_TRIGGER, l) || differs(COND_TRIGGER_OUTPUT, l);
    offer.bAsk = offer.bAsk || differs(COND_VIEW_FILTER, 0);
    return offer;
}

// --- The commit ----------------------------------------------------------

void CommitEditorConditions(CMainFrameData& d, bool bFromViewFilterPage)
{
    d.m_bTraceOptionsChanged = 1;
    std::memset(d.m_abDetectedSlaves, 0, sizeof d.m_abDetectedSlaves);
    CommitPendingConditions(d);
    if (bFromViewFilterPage)
    {
        std::uint32_t* mask = d.m_anCondSlaveMaskEdit[COND_VIEW_FILTER][0];
        // The trace list reads A and B slave 0 from their own words.
        if (mask[0] & 1)
        {
            mask[1] |= 1;
            mask[2] |= 1;
            std::memcpy(d.m_anCondSlaveMask[COND_VIEW_FILTER][0], mask, sizeof(std::uint32_t) * 3);
        }
    }
    d.RebuildConditionImages();
}

// --- Layout --------------------------------------------------------------

SEditorLayout ComputeEditorLayout(int W, int H)
{
    SEditorLayout L{};
    auto unit = [](double v) { return static_cast<int>(v); };
    L.m = unit(W / 91.5);
    L.r0 = unit(H / 23.75);
    L.cs = unit(W / 14.076);
    L.rh = unit(H / 23.77);
    L.top = 2 * L.rh;
    L.gw = unit(W / 7.32);
    L.gh = unit(H / 1.31);
    L.fw = unit(W / 13.5);
    L.fh = unit(H / 9.5);
    L.vw = unit(W / 7.63);
    L.tw = unit(W / 3.05);
    L.th = L.gh - 1 - L.fh;
    L.ew = L.tw - L.fw - 1;
    const int m = L.m, r0 = L.r0, cs = L.cs, rh = L.rh, top = L.top, gw = L.gw, gh = L.gh;
    const int fw = L.fw, fh = L.fh, vw = L.vw, tw = L.tw, th = L.th, ew = L.ew;
    auto rect = [](int l, int t, int r, int b) { return SEditorRect{l, t, r, b}; };
    auto sized = [](int l, int t, int w, int h) { return SEditorRect{l, t, l + w, t + h}; };

    L.selectAll[SEL_SINGLE] = rect(1, 5, gw - 1, 5 + rh);
    L.selectAll[SEL_A] = rect(gw + 2, 5, 2 * gw - 1, 5 + rh);
    L.selectAll[SEL_B] = rect(2 * gw + 3, 5, 3 * gw, 5 + rh);
    L.selectAll[SEL_REQ_TYPES] = rect(3 * gw + 4, 5, 4 * gw + 1, 5 + rh);
    L.selectAll[SEL_REQ_VALUES] = rect(3 * gw + tw + 5, 5, 3 * gw + tw + vw + 2, 5 + rh);
    L.selectAll[SEL_RESPONSES] = rect(3 * gw + tw + vw + 6, 5, 3 * gw + tw + 2 * vw + 3, 5 + rh);

    for (int i = 0; i < 3; ++i)
    {
        L.slaveGroup[i] = rect(i * (gw + 1), top, i * (gw + 1) + gw, top + gh);
        for (int j = 0; j < 32; ++j)
        {
            const int left = L.slaveGroup[i].left + m + unit((j / 16) * 0.9 * cs);
            L.slaveBox[32 * i + j] = sized(left, top + r0 + (j % 16) * rh, unit(0.8 * cs), rh);
        }
    }

    L.typeGroup = rect(3 * gw + 3, top, 3 * gw + 3 + tw, top + th);
    for (int t = 0; t < RQT_ANALYSER_COUNT; ++t)
        L.typeBox[t] = sized(3 * gw + m + 3, top + r0 + t * rh, tw - 2 * m, rh);
    L.typeBox[12] = sized(3 * gw + m + 3, top + r0 + 12 * rh, 2 * m, rh);
    L.type12Label = rect(L.typeBox[12].right, L.typeBox[12].top, L.typeGroup.right - m,
                         L.typeBox[12].top + unit(2.3 * rh));

    L.errorFrame = sized(3 * gw + 3, top + th + 1, fw, fh);
    L.errorBox = sized(3 * gw + m + 1, top + th + r0, fw - 2 * m + 3, rh);
    L.extFrame = sized(3 * gw + 4 + fw, top + th + 1, ew, fh);
    L.extBox = sized(3 * gw + fw + m, top + th + unit(r0 / 1.8), ew - m, rh);
    const int nRadioWidth = unit(0.47 * ew);
    L.lowRadio = sized(L.extBox.left, L.extBox.bottom, nRadioWidth, unit(0.8 * rh));
    L.hiRadio = sized(L.extBox.left + nRadioWidth, L.extBox.bottom, nRadioWidth, unit(0.8 * rh));

    L.countFrame = sized(3 * gw + 3, top + th + fh + 2, tw, fh);
    const int nCountRow = top + th + fh + r0 + 2 - rh / 4;
    const int nFieldWidth = unit(W / 18.3);
    L.countField = sized(L.countFrame.right - m - nFieldWidth, nCountRow, nFieldWidth, rh);
    L.countLabel = rect(L.countFrame.left + m, nCountRow, L.countField.left - m, nCountRow + rh);

    // Each as wide as the select-all button above it.
    L.reqValueGroup = rect(3 * gw + tw + 4, top, 3 * gw + tw + vw + 3, L.countFrame.bottom);
    L.respValueGroup = rect(3 * gw + tw + vw + 5, top, 3 * gw + tw + 2 * vw + 4, L.countFrame.bottom);
    for (int v = 0; v < COND_VALUE_COUNT; ++v)
    {
        L.reqValueBox[v] = sized(L.reqValueGroup.left + m, top + r0 + v * rh, vw - 2 * m, rh);
        L.respValueBox[v] = sized(L.respValueGroup.left + m, top + r0 + v * rh, vw - 2 * m, rh);
    }
    L.valueRangeLabel = sized(3 * gw + tw + 1, top + 2 * r0 + unit(H / 1.2666), 2 * vw, rh);

    L.templateGroup = sized(0, top + gh + 1, 3 * gw + 2, fh);
    L.templateCombo = sized(3, L.templateGroup.top + unit(1.1 * rh), 3 * gw - 4, 10 * rh);
    L.configButton = sized(1, top + gh + fh + 4, 3 * gw, rh);
    return L;
}
