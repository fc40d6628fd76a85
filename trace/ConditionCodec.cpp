#include "trace/ConditionCodec.h"

#include "store/MainFrameData.h"

#include <cstring>

namespace condcodec
{

int SettingsIndex(int kind, int level)
{
    if ((kind == COND_TRIGGER || kind == COND_TRIGGER_OUTPUT) && level >= 0 && level < COND_LEVEL_COUNT)
        return 3 * kind + level;
    if (kind == COND_RECORD_FILTER)
        return 6;
    return -1;
}

std::uint8_t LevelBit(int kind, int level)
{
    if ((kind == COND_TRIGGER || kind == COND_TRIGGER_OUTPUT) && level >= 0 && level < COND_LEVEL_COUNT)
        return static_cast<std::uint8_t>(1u << level);
    if (kind == COND_RECORD_FILTER)
        return 1;
    return 0;
}

void EncodeCondition(std::uint8_t* pMask64, std::uint8_t* pTypeBits, const std::uint32_t anSlaveMask[3],
                     std::uint16_t nReqTypes)
{
    const std::uint32_t nSingle = anSlaveMask[0];
    const std::uint32_t nA = anSlaveMask[1];
    const std::uint32_t nB = anSlaveMask[2];
    if (nA == 0 && nB == 0)
    {
        PutU64(pMask64, nSingle);
        pTypeBits[0] = static_cast<std::uint8_t>(nReqTypes);
        pTypeBits[1] = static_cast<std::uint8_t>(nReqTypes >> 8 & 0x0F);
        pTypeBits[2] = 0;
        return;
    }
    // A/B form: single and A selections share the low word.
    PutU64(pMask64, static_cast<std::uint64_t>(nB) << 32 | (nSingle | nA));
    pTypeBits[0] = static_cast<std::uint8_t>(nReqTypes & 0x0C);
    pTypeBits[1] = static_cast<std::uint8_t>((nReqTypes >> 11 & 1) << 3 | (nReqTypes & 0x03) << 4);
    pTypeBits[2] = static_cast<std::uint8_t>(nReqTypes >> 4 & 0x7F);
}

void DecodeCondition(const std::uint8_t* pMask64, const std::uint8_t* pTypeBits, std::uint32_t anSlaveMask[3],
                     std::uint16_t& nReqTypes)
{
    const std::uint64_t nMask = GetU64(pMask64);
    const auto nLow = static_cast<std::uint32_t>(nMask);
    const auto nHigh = static_cast<std::uint32_t>(nMask >> 32);
    unsigned nTypes = pTypeBits[0] | (pTypeBits[1] & 0x0Fu) << 8;
    if ((pTypeBits[1] & 0xF0) == 0 && pTypeBits[2] == 0 && nHigh <= 1)
    {
        anSlaveMask[0] = nLow;
        anSlaveMask[1] = 0;
        anSlaveMask[2] = 0;
    }
    else
    {
        anSlaveMask[0] = 0;
        anSlaveMask[1] = nLow;
        anSlaveMask[2] = nHigh;
        nTypes |= (pTypeBits[1] & 0x30u) >> 4 | static_cast<unsigned>(pTypeBits[2]) << 4;
    }
    nReqTypes = static_cast<std::uint16_t>(nTypes);
}

void EncodeOldRecord(std::uint8_t* pRecord, const STraceCondition& cond)
{
    EncodeCondition(pRecord + OLD_COND_MASK, pRecord + OLD_COND_TYPES, cond.anSlaveMask, cond.nReqTypes);
    std::memcpy(pRecord + OLD_COND_REQVALUES, cond.anReqValues, 3);
    std::memcpy(pRecord + OLD_COND_RESPVALUES, cond.anRespValues, 3);
    pRecord[OLD_COND_FLAGS] = static_cast<std::uint8_t>((cond.bError & 1) | (cond.bExtInput & 1) << 1);
    pRecord[OLD_COND_COUNT] = cond.nCount;
}

void DecodeOldRecord(const std::uint8_t* pRecord, STraceCondition& cond)
{
    DecodeCondition(pRecord + OLD_COND_MASK, pRecord + OLD_COND_TYPES, cond.anSlaveMask, cond.nReqTypes);
    std::memcpy(cond.anReqValues, pRecord + OLD_COND_REQVALUES, 3);
    std::memcpy(cond.anRespValues, pRecord + OLD_COND_RESPVALUES, 3);
    cond.bError = pRecord[OLD_COND_FLAGS] & 1u;
    cond.bExtInput = pRecord[OLD_COND_FLAGS] >> 1 & 1u;
    cond.nCount = pRecord[OLD_COND_COUNT];
}

void EncodeOldRecFilter(std::uint8_t* pImage, const STraceCondition& cond)
{
    EncodeCondition(pImage + OLD_COND_MASK, pImage + OLD_COND_TYPES, cond.anSlaveMask, cond.nReqTypes);
    std::memcpy(pImage + OLD_COND_REQVALUES, cond.anReqValues, 3);
    std::memcpy(pImage + OLD_COND_RESPVALUES, cond.anRespValues, 3);
    pImage[OLD_COND_FLAGS] = static_cast<std::uint8_t>(cond.bError & 1);
}

void DecodeOldRecFilter(const std::uint8_t* pImage, STraceCondition& cond)
{
    DecodeCondition(pImage + OLD_COND_MASK, pImage + OLD_COND_TYPES, cond.anSlaveMask, cond.nReqTypes);
    std::memcpy(cond.anReqValues, pImage + OLD_COND_REQVALUES, 3);
    std::memcpy(cond.anRespValues, pImage + OLD_COND_RESPVALUES, 3);
    cond.bError = pImage[OLD_COND_FLAGS] & 1u;
}

std::uint16_t MapRequestCode(std::uint8_t t, std::uint8_t n, std::uint8_t d)
{
    if (n >= TRACE_ADDRESS_COUNT)
        return NO_REQUEST_CODE;
    const unsigned a32 = 32u * (n % 32);
    const bool bA = n >= 32 && n < 64;
    const bool bB = n >= 64;
    unsigned nCode;
    switch (t)
    {
    case RQT_DATA_EXCHANGE:
        nCode = bA ? a32 + 8 + (d & 7u) : bB ? a32 + (d & 7u) : a32 + (d & 15u);
        break;
    case RQT_WRITE_PARAMETER:
        nCode = bA ? a32 + 0x18 + (d & 7u) : bB ? a32 + 0x10 + (d & 7u) : a32 + 0x10 + (d & 15u);
        break;
    case RQT_ADDRESS_ASSIGNMENT:
        // Sent to address 0; the information bits carry the new address.
        nCode = n % 32;
        break;
    case RQT_WRITE_EXT_ID1:
        nCode = 0x400 + (d & 15u);
        break;
    case RQT_DELETE_ADDRESS:
        nCode = (bB ? 0x408 : 0x400) + a32;
        break;
    case RQT_RESET_SLAVE:
        nCode = (bB ? 0x414 : 0x41C) + a32;
        break;
    case RQT_READ_IO_CONFIG:
        nCode = (bB ? 0x418 : 0x410) + a32;
        break;
    case RQT_READ_ID_CODE:
        nCode = (bB ? 0x419 : 0x411) + a32;
        break;
    case RQT_READ_EXT_ID:
        nCode = (bB ? 0x41A : 0x412) + a32;
        break;
    case RQT_READ_STATUS:
        nCode = (bB ? 0x416 : 0x41E) + a32;
        break;
    case RQT_R1:
        nCode = (bB ? 0x417 : 0x41F) + a32;
        break;
    case RQT_BROADCAST_RESET:
        nCode = BROADCAST_RESET_CODE;
        break;
    default:
        return NO_REQUEST_CODE;
    }
    return static_cast<std::uint16_t>(nCode);
}

bool TestSlaveBit(const std::uint32_t anSlaveMask[3], int n)
{
    // A slave 0 and B slave 0 name no slave: they follow single slave 0.
    if (n == 32 || n == 64)
        return (anSlaveMask[0] & 1) != 0;
    if (n >= 0 && n < 32)
        return (anSlaveMask[0] >> n & 1) != 0;
    if (n > 32 && n < 64)
        return (anSlaveMask[1] >> (n - 32) & 1) != 0;
    if (n > 64 && n < 96)
        return (anSlaveMask[2] >> (n - 64) & 1) != 0;
    return false;
}

bool TestDataBit(const std::uint8_t anReqValues[3], int d)
{
    return d >= 0 && d < 16 && TestValueBit(anReqValues, d);
}

namespace
{

void MarkCode(std::uint8_t* pCodesA, std::uint8_t* pCodesB, std::uint16_t nCode, std::uint8_t nLevelBit)
{
    if (nCode < TABLE_CODES)
        pCodesA[nCode] |= nLevelBit;
    else if (nCode < 2 * TABLE_CODES)
        pCodesB[nCode - TABLE_CODES] |= nLevelBit;
}

} // namespace

void BuildConditionTables(std::uint8_t* pTableA, std::uint8_t* pTableB, int kind, int level,
                          const STraceCondition& cond)
{
    const std::uint8_t L = LevelBit(kind, level);
    if (L == 0)
        return;
    std::uint8_t* pCodesA = pTableA + FRAME_HEADER;
    std::uint8_t* pPayloadB = pTableB + FRAME_HEADER;
    std::uint8_t* pCodesB = pPayloadB;
    std::uint8_t* pResponses = pPayloadB + TB_RESPONSES;

    if (level == 0 || kind == COND_RECORD_FILTER)
    {
        std::memset(pCodesA, 0, TABLE_CODES);
        std::memset(pCodesB, 0, TABLE_CODES);
        std::memset(pResponses, 0, COND_VALUE_COUNT);
    }

    if (kind == COND_RECORD_FILTER)
    {
        pPayloadB[TB_FILTER_ERROR] = (cond.bError & 1) ? 1 : 0;
    }
    else
    {
        pPayloadB[TB_LEVEL_COUNT + 2 * level] = cond.nCount;
        std::uint8_t nFlags = 0;
        if (cond.bError & 1)
            nFlags |= TB_FLAG_ERROR;
        if (cond.bExtInput & 1)
            nFlags |= TB_FLAG_EXT_INPUT;
        if (cond.bExtLowActive == 0)
            nFlags |= TB_FLAG_HI_ACTIVE;
        pPayloadB[TB_LEVEL_FLAGS + 2 * level] = nFlags;
    }

    for (int v = 0; v < COND_VALUE_COUNT; ++v)
        if (TestValueBit(cond.anRespValues, v))
            pResponses[v] |= L;

    if (cond.bError & 1)
    {
        // Faulty telegrams: every code with the control bit that no request
        // type uses.
        for (unsigned a = 0; a < 32; ++a)
        {
            std::uint8_t* pAddr = pCodesB + 32 * a;
            if (a < 31) // at address 31 I = 0x15 is Broadcast(Reset)
                pAddr[0x15] |= L;
            pAddr[0x1D] |= L;
            if (a >= 1) // at address 0 these are Write_Ext_ID_1
            {
                for (unsigned i = 0x01; i <= 0x0F; ++i)
                    if (i != 0x08)
                        pAddr[i] |= L;
            }
        }
    }

    for (int t = 0; t < RQT_ANALYSER_COUNT; ++t)
    {
        if ((cond.nReqTypes >> t & 1) == 0)
            continue;
        const auto bt = static_cast<std::uint8_t>(t);
        switch (t)
        {
        case RQT_DATA_EXCHANGE:
        case RQT_WRITE_PARAMETER:
            for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
            {
                if (!TestSlaveBit(cond.anSlaveMask, n))
                    continue;
                for (int d = 0; d < 16; ++d)
                    if (TestDataBit(cond.anReqValues, d))
                        MarkCode(
                            pCodesA, pCodesB,
                            MapRequestCode(bt, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(d)),
                            L);
            }
            break;
        case RQT_WRITE_EXT_ID1:
            for (int d = 0; d < 16; ++d)
                if (TestDataBit(cond.anReqValues, d))
                    MarkCode(pCodesA, pCodesB, MapRequestCode(bt, 0, static_cast<std::uint8_t>(d)), L);
            break;
        case RQT_BROADCAST_RESET:
            MarkCode(pCodesA, pCodesB, MapRequestCode(bt, 0, 0), L);
            break;
        default:
            for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
            {
                if (!TestSlaveBit(cond.anSlaveMask, n))
                    continue;
                const std::uint16_t nCode = MapRequestCode(bt, static_cast<std::uint8_t>(n), 0);
                MarkCode(pCodesA, pCodesB, nCode, L);
                // Both extended ID reads: the second follows the first.
                if (t == RQT_READ_EXT_ID && nCode < 2047)
                    MarkCode(pCodesA, pCodesB, static_cast<std::uint16_t>(nCode + 1), L);
            }
            break;
        }
    }
}

void EncodeSettingsBlock(std::uint8_t* pBlock, int kind, int level, const STraceCondition& cond,
                         const std::uint32_t anKindEnables[3], std::uint32_t nFramesBeforeTrigger)
{
    std::uint8_t* p = pBlock + FRAME_HEADER;
    if (kind == COND_TRIGGER || kind == COND_TRIGGER_OUTPUT)
    {
        const int nShift = 3 * kind;
        std::uint8_t nEnables = p[SB_LEVEL_ENABLES];
        nEnables &= static_cast<std::uint8_t>(~(0x07u << nShift));
        for (int i = 0; i < COND_LEVEL_COUNT; ++i)
            if (anKindEnables[i] != 0)
                nEnables |= static_cast<std::uint8_t>(1u << (nShift + i));
        p[SB_LEVEL_ENABLES] = static_cast<std::uint8_t>(nEnables & 0x3F);
    }
    const int k = SettingsIndex(kind, level);
    if (k < 0)
        return;

    p[0] = 0;
    p[SB_VERSION] = SB_VERSION_CURRENT;
    for (int w = 0; w < 3; ++w)
        PutU32(p + SB_SLAVES + 12 * k + 4 * w, cond.anSlaveMask[w]);
    PutU16(p + SB_REQTYPES + 2 * k, cond.nReqTypes);
    // Request value 16 is not carried.
    p[SB_REQVALUES + 2 * k] = cond.anReqValues[0];
    p[SB_REQVALUES + 2 * k + 1] = cond.anReqValues[1];
    for (int i = 0; i < 3; ++i)
        p[SB_RESPVALUES + 3 * k + i] = cond.anRespValues[i];
    p[SB_ERROR + k] = static_cast<std::uint8_t>(cond.bError);
    p[SB_EXTINPUT + k] = static_cast<std::uint8_t>(cond.bExtInput);
    p[SB_POLARITY + k] = static_cast<std::uint8_t>(cond.bExtLowActive);
    p[SB_COUNT + k] = cond.nCount;
    PutU32(p + SB_FRAME_LIMIT, 0);
    PutU32(p + SB_TRIGGER_POINT, nFramesBeforeTrigger);
    if (k == 6)
    {
        // The recording filter has no external input and no count.
        p[SB_EXTINPUT + k] = 0;
        p[SB_COUNT + k] = 0;
    }
}

bool DecodeSettingsBlock(const std::uint8_t* pBlock, int kind, int level, STraceCondition& cond,
                         std::uint32_t anKindEnables[3], std::uint32_t& nFramesBeforeTrigger)
{
    const std::uint8_t* p = pBlock + FRAME_HEADER;
    if (kind == COND_TRIGGER || kind == COND_TRIGGER_OUTPUT)
    {
        // Blocks before version 2 carry no level enables.
        const int nShift = 3 * kind;
        for (int i = 0; i < COND_LEVEL_COUNT; ++i)
            anKindEnables[i] = p[SB_VERSION] < 2 ? 1u : (p[SB_LEVEL_ENABLES] >> (nShift + i) & 1u);
    }
    const int k = SettingsIndex(kind, level);
    if (k < 0)
        return false;

    for (int w = 0; w < 3; ++w)
        cond.anSlaveMask[w] = GetU32(p + SB_SLAVES + 12 * k + 4 * w);
    cond.nReqTypes = GetU16(p + SB_REQTYPES + 2 * k);
    cond.anReqValues[0] = p[SB_REQVALUES + 2 * k];
    cond.anReqValues[1] = p[SB_REQVALUES + 2 * k + 1];
    cond.anReqValues[2] = 0;
    for (int i = 0; i < 3; ++i)
        cond.anRespValues[i] = p[SB_RESPVALUES + 3 * k + i];
    cond.nCount = p[SB_COUNT + k];
    cond.bError = p[SB_ERROR + k];
    cond.bExtInput = p[SB_EXTINPUT + k];
    cond.bExtLowActive = p[SB_POLARITY + k];
    nFramesBeforeTrigger = GetU32(p + SB_TRIGGER_POINT);
    if (k == 6)
    {
        cond.bExtInput = 0;
        cond.nCount = 0;
        cond.bExtLowActive = 0;
    }
    return true;
}

} // namespace condcodec

// The data store's codec members: the functions above on its applied
// conditions and its image members.

namespace
{

struct STableImages
{
    uint8_t* pA;
    uint8_t* pB;
};

STableImages TablesOf(CMainFrameData& d, int kind)
{
    switch (kind)
    {
    case COND_TRIGGER:
        return {d.m_abTrigTableA, d.m_abTrigTableB};
    case COND_TRIGGER_OUTPUT:
        return {d.m_abOutTableA, d.m_abOutTableB};
    case COND_RECORD_FILTER:
        return {d.m_abFilterTableA, d.m_abFilterTableB};
    default:
        return {nullptr, nullptr};
    }
}

bool ValidCondition(int kind, int level)
{
    return kind >= 0 && kind < COND_KIND_COUNT && level >= 0 && level < COND_LEVEL_COUNT;
}

} // namespace

void CMainFrameData::EncodeCondition(uint8_t* pMask64, uint8_t* pTypeBits, const uint32_t anSlaveMask[3],
                                     uint16_t nReqTypes)
{
    condcodec::EncodeCondition(pMask64, pTypeBits, anSlaveMask, nReqTypes);
}

void CMainFrameData::DecodeCondition(const uint8_t* pMask64, const uint8_t* pTypeBits,
                                     uint32_t anSlaveMask[3], uint16_t& nReqTypes)
{
    condcodec::DecodeCondition(pMask64, pTypeBits, anSlaveMask, nReqTypes);
}

uint16_t CMainFrameData::MapRequestCode(uint8_t nType, uint8_t nAddress, uint8_t nValue)
{
    return condcodec::MapRequestCode(nType, nAddress, nValue);
}

bool CMainFrameData::TestSlaveBit(uint8_t nAddress, uint8_t nKind, uint8_t nLevel) const
{
    if (!ValidCondition(nKind, nLevel))
        return false;
    return condcodec::TestSlaveBit(m_anCondSlaveMask[nKind][nLevel], nAddress);
}

bool CMainFrameData::TestDataBit(uint8_t nValue, uint8_t nKind, uint8_t nLevel) const
{
    if (!ValidCondition(nKind, nLevel))
        return false;
    return condcodec::TestDataBit(m_anCondReqValues[nKind][nLevel], nValue);
}

void CMainFrameData::BuildConditionTables(uint8_t nKind, uint8_t nLevel)
{
    const STableImages t = TablesOf(*this, nKind);
    if (t.pA == nullptr || !ValidCondition(nKind, nLevel))
        return;
    condcodec::BuildConditionTables(t.pA, t.pB, nKind, nLevel, GetCondition(*this, nKind, nLevel));
}

void CMainFrameData::EncodeSettingsBlock(uint8_t* pBlock, uint8_t nKind, uint8_t nLevel)
{
    if (nKind > COND_RECORD_FILTER)
        return;
    // Levels above 2 of the trigger and the output still write the enables.
    const STraceCondition cond = GetCondition(*this, nKind, nLevel < COND_LEVEL_COUNT ? nLevel : 0);
    condcodec::EncodeSettingsBlock(pBlock, nKind, nLevel, cond, m_anCondEnabled[nKind],
                                   m_nFramesBeforeTrigger);
}

void CMainFrameData::DecodeSettingsBlock(const uint8_t* pBlock, uint8_t nKind, uint8_t nLevel)
{
    if (nKind > COND_RECORD_FILTER)
        return;
    const int nEntry = nLevel < COND_LEVEL_COUNT ? nLevel : 0;
    STraceCondition cond = GetCondition(*this, nKind, nEntry);
    uint32_t anEnables[3] = {m_anCondEnabled[nKind][0], m_anCondEnabled[nKind][1], m_anCondEnabled[nKind][2]};
    uint32_t nFramesBeforeTrigger = m_nFramesBeforeTrigger;
    const bool bCondition =
        condcodec::DecodeSettingsBlock(pBlock, nKind, nLevel, cond, anEnables, nFramesBeforeTrigger);
    if (nKind != COND_RECORD_FILTER)
        for (int i = 0; i < COND_LEVEL_COUNT; ++i)
            m_anCondEnabled[nKind][i] = anEnables[i];
    if (!bCondition || nLevel >= COND_LEVEL_COUNT)
        return;
    cond.bEnabled = m_anCondEnabled[nKind][nEntry];
    SetCondition(*this, nKind, nEntry, cond);
    m_nFramesBeforeTrigger = nFramesBeforeTrigger;
}

void CMainFrameData::ClearConditionTables()
{
    std::memset(m_abTrigTableA, 0, sizeof m_abTrigTableA);
    std::memset(m_abTrigTableB, 0, sizeof m_abTrigTableB);
    std::memset(m_abOutTableA, 0, sizeof m_abOutTableA);
    std::memset(m_abOutTableB, 0, sizeof m_abOutTableB);
    std::memset(m_abFilterTableA, 0, sizeof m_abFilterTableA);
    std::memset(m_abFilterTableB, 0, sizeof m_abFilterTableB);
}

void CMainFrameData::EncodeOldConditionImages()
{
    for (int kind = COND_TRIGGER; kind <= COND_TRIGGER_OUTPUT; ++kind)
        for (int level = 0; level < COND_LEVEL_COUNT; ++level)
            condcodec::EncodeOldRecord(m_abOldTriggerImage + condcodec::OLD_COND_SIZE * (3 * kind + level),
                                       GetCondition(*this, kind, level));
    m_anOldBlockTail[0] = condcodec::OLD_BLOCK_TAIL_VALUE;
    m_anOldBlockTail[1] = condcodec::OLD_BLOCK_TAIL_VALUE;
    condcodec::PutU32(m_abOldTriggerImage + condcodec::OLD_TRIGGER_FRAME_LIMIT, m_anOldBlockTail[0]);
    condcodec::PutU32(m_abOldTriggerImage + condcodec::OLD_TRIGGER_POINT, m_anOldBlockTail[1]);
    condcodec::EncodeOldRecFilter(m_abOldRecFilterImage, GetCondition(*this, COND_RECORD_FILTER, 0));
}

void CMainFrameData::DecodeOldConditionImages()
{
    for (int kind = COND_TRIGGER; kind <= COND_TRIGGER_OUTPUT; ++kind)
        for (int level = 0; level < COND_LEVEL_COUNT; ++level)
        {
            STraceCondition cond = GetCondition(*this, kind, level);
            condcodec::DecodeOldRecord(m_abOldTriggerImage + condcodec::OLD_COND_SIZE * (3 * kind + level),
                                       cond);
            SetCondition(*this, kind, level, cond);
        }
    m_anOldBlockTail[0] = condcodec::GetU32(m_abOldTriggerImage + condcodec::OLD_TRIGGER_FRAME_LIMIT);
    m_anOldBlockTail[1] = condcodec::GetU32(m_abOldTriggerImage + condcodec::OLD_TRIGGER_POINT);
    STraceCondition filter = GetCondition(*this, COND_RECORD_FILTER, 0);
    condcodec::DecodeOldRecFilter(m_abOldRecFilterImage, filter);
    SetCondition(*this, COND_RECORD_FILTER, 0, filter);
}

void CMainFrameData::RebuildConditionImages()
{
    // The analyser counts at least once; a count of 0 only means "never set".
    RaiseZeroCounts(*this);
    std::memset(m_abSettingsBlock, 0, sizeof m_abSettingsBlock);
    for (uint8_t kind = COND_TRIGGER; kind <= COND_TRIGGER_OUTPUT; ++kind)
        for (uint8_t level = 0; level < COND_LEVEL_COUNT; ++level)
        {
            BuildConditionTables(kind, level);
            EncodeSettingsBlock(m_abSettingsBlock, kind, level);
        }
    BuildConditionTables(COND_RECORD_FILTER, 0);
    EncodeSettingsBlock(m_abSettingsBlock, COND_RECORD_FILTER, 0);
    EncodeOldConditionImages();
}
