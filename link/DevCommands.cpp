#include "link/DevCommands.h"

#include <atomic>

namespace
{
using R = EDevRequest;
using A = EDevAnswer;

// clang-format off
const SDevCommand g_aDevCommandTable[] = {
    {ACMD_READ_SLAVE_CONFIG,        0xF0, R::ZeroByte,  5,    A::Fixed,     194, 10,   0, "ACMD_READ_SLAVE_CONFIG"},
    {ACMD_READ_STATISTICS,          0xF1, R::Empty,     4,    A::Fixed,     527, 20,   0, "ACMD_READ_STATISTICS"},
    {ACMD_READ_DIGITAL_DATA,        0xF2, R::Empty,     4,    A::Fixed,     67,  10,   0, "ACMD_READ_DIGITAL_DATA"},
    {ACMD_WRITE_TRIGGER_CONDITIONS, 0xF3, R::Payload,   126,  A::Fixed,     5,   122,  0, "ACMD_WRITE_TRIGGER_CONDITIONS"},
    {ACMD_WRITE_RECORD_FILTER,      0xF4, R::Payload,   22,   A::Fixed,     5,   18,   0, "ACMD_WRITE_RECORD_FILTER"},
    {ACMD_GET_STATUS,               0xF5, R::Empty,     4,    A::Fixed,     16,  15,   0, "ACMD_GET_STATUS"},
    {ACMD_GET_IDENTITY,             0xF6, R::Empty,     4,    A::Fixed,     48,  10,   0, "ACMD_GET_IDENTITY"},
    {ACMD_READ_FRAMES,              0xF7, R::Chunk,     9,    A::Chunk,     0,   0,    0, "ACMD_READ_FRAMES"},
    {ACMD_START_TRACE,              0xF8, R::Mode,      8,    A::Fixed,     5,   10,   AMODE_TRACE, "ACMD_START_TRACE"},
    {ACMD_START_STATISTICS,         0xF8, R::Mode,      8,    A::Fixed,     5,   10,   AMODE_STATISTICS, "ACMD_START_STATISTICS"},
    {ACMD_STOP,                     0xF8, R::Mode,      8,    A::Fixed,     5,   10,   AMODE_STOP, "ACMD_STOP"},
    {ACMD_RESET_DRIVER,             0x00, R::None,      0,    A::None,      0,   10,   0, "ACMD_RESET_DRIVER"},
    {ACMD_CLOSE_PORT,               0x00, R::None,      0,    A::None,      0,   10,   0, "ACMD_CLOSE_PORT"},
    {ACMD_READ_TRIGGER_CONDITIONS,  0xFB, R::Empty,     4,    A::LenPlus4,  0,   122,  0, "ACMD_READ_TRIGGER_CONDITIONS"},
    {ACMD_READ_RECORD_FILTER,       0xFC, R::Empty,     4,    A::LenPlus4,  0,   18,   0, "ACMD_READ_RECORD_FILTER"},
    {ACMD_READ_ANALOG_DATA,         0xD0, R::Empty,     4,    A::Len,       0,   291,  0, "ACMD_READ_ANALOG_DATA"},
    {ACMD_WRITE_SETTINGS_BLOCK,     0xDD, R::Image,     260,  A::Fixed,     5,   260,  0, "ACMD_WRITE_SETTINGS_BLOCK"},
    {ACMD_READ_SETTINGS_BLOCK,      0xDE, R::Empty,     4,    A::LenMinus4, 0,   260,  0, "ACMD_READ_SETTINGS_BLOCK"},
    {ACMD_WRITE_TRIGGER_TABLE_A,    0xD3, R::Image,     1028, A::Fixed,     5,   1028, 0, "ACMD_WRITE_TRIGGER_TABLE_A"},
    {ACMD_WRITE_TRIGGER_TABLE_B,    0xD4, R::Image,     1059, A::Fixed,     5,   1059, 0, "ACMD_WRITE_TRIGGER_TABLE_B"},
    {ACMD_WRITE_OUTPUT_TABLE_A,     0xD5, R::Image,     1028, A::Fixed,     5,   1028, 0, "ACMD_WRITE_OUTPUT_TABLE_A"},
    {ACMD_WRITE_OUTPUT_TABLE_B,     0xD6, R::Image,     1051, A::Fixed,     5,   1051, 0, "ACMD_WRITE_OUTPUT_TABLE_B"},
    {ACMD_WRITE_FILTER_TABLE_A,     0xD1, R::Image,     1028, A::Fixed,     5,   1028, 0, "ACMD_WRITE_FILTER_TABLE_A"},
    {ACMD_WRITE_FILTER_TABLE_B,     0xD2, R::Image,     1046, A::Fixed,     5,   1046, 0, "ACMD_WRITE_FILTER_TABLE_B"},
    {ACMD_START_IO_DATA,            0xF8, R::Mode,      8,    A::Fixed,     5,   10,   AMODE_IO_DATA, "ACMD_START_IO_DATA"},
    {ACMD_READ_STATISTICS_EXT,      0xC0, R::StatParam, 5,    A::LenPlus4,  0,   1027, 0, "ACMD_READ_STATISTICS_EXT"},
    {ACMD_READ_CONSECUTIVE_ERRORS,  0xC1, R::StatParam, 5,    A::LenPlus4,  0,   756,  0, "ACMD_READ_CONSECUTIVE_ERRORS"},
    {ACMD_READ_SAFETY_DATA,         0xC2, R::Empty,     4,    A::Len,       0,   36,   0, "ACMD_READ_SAFETY_DATA"},
};
// clang-format on

std::atomic<uint32_t> g_nDevFramesBeforeTrigger{0};
std::atomic<uint32_t (*)()> g_pfnDevFramesBeforeTrigger{nullptr};
std::atomic<uint8_t> g_nDevStatReadParam{0};
std::atomic<uint8_t (*)()> g_pfnDevStatReadParam{nullptr};

void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
} // namespace

const SDevCommand* DevFindCommand(uint8_t nCommand)
{
    for (const SDevCommand& c : g_aDevCommandTable)
        if (c.nCode == nCommand)
            return &c;
    return nullptr;
}

const SDevCommand* DevCommandTable(std::size_t* pCount)
{
    *pCount = sizeof(g_aDevCommandTable) / sizeof(g_aDevCommandTable[0]);
    return g_aDevCommandTable;
}

uint32_t DevAnswerLength(uint8_t nCommand, uint32_t nLen, uint8_t nChunkFrames)
{
    const SDevCommand* c = DevFindCommand(nCommand);
    if (!c)
        return 0;
    switch (c->eAnswer)
    {
    case EDevAnswer::None:
        return 0;
    case EDevAnswer::Fixed:
        return c->nAnswerLen;
    case EDevAnswer::Chunk:
        return 4u * nChunkFrames + 5u;
    case EDevAnswer::Len:
        return nLen;
    case EDevAnswer::LenPlus4:
        return nLen <= UINT32_MAX - 4 ? nLen + 4 : 0;
    case EDevAnswer::LenMinus4:
        return nLen >= 4 ? nLen - 4 : 0;
    }
    return 0;
}

uint32_t DevBuildRequest(uint8_t nCommand, uint8_t nChunkFrames, uint32_t nStart, uint8_t* pFrame,
                         uint8_t nMode)
{
    const SDevCommand* c = DevFindCommand(nCommand);
    if (!c || c->eRequest == EDevRequest::None)
        return 0;
    const uint32_t n = c->nRequestLen;
    const uint32_t nPayload = n - 4;
    uint8_t* payload = pFrame + 3;
    pFrame[0] = c->nOpcode;
    pFrame[1] = static_cast<uint8_t>(nPayload);
    pFrame[2] = static_cast<uint8_t>(nPayload >> 8);
    switch (c->eRequest)
    {
    case EDevRequest::ZeroByte:
        payload[0] = 0;
        break;
    case EDevRequest::Chunk:
        PutU32(payload, nStart);
        payload[4] = nChunkFrames;
        break;
    case EDevRequest::Mode:
        payload[0] = nMode;
        payload[1] = payload[2] = payload[3] = 0;
        break;
    case EDevRequest::StatParam:
        payload[0] = DevStatReadParam();
        break;
    case EDevRequest::Payload:
        if (nCommand == ACMD_WRITE_TRIGGER_CONDITIONS)
        {
            PutU32(payload + 114, DEV_FRAME_LIMIT);
            PutU32(payload + 118, DevFramesBeforeTrigger());
        }
        break;
    case EDevRequest::Image:
        if (nCommand == ACMD_WRITE_TRIGGER_TABLE_B)
        {
            PutU32(payload + 1047, DEV_FRAME_LIMIT);
            PutU32(payload + 1051, DevFramesBeforeTrigger());
        }
        break;
    default:
        break;
    }
    pFrame[n - 1] = FrameChecksum(pFrame, n);
    return n;
}

uint8_t FrameChecksum(const uint8_t* pFrame, uint32_t nLength)
{
    uint8_t sum = 0;
    for (uint32_t i = 0; i + 1 < nLength; ++i)
        sum = static_cast<uint8_t>(sum + pFrame[i]);
    return sum;
}

void DevSetFramesBeforeTrigger(uint32_t nFrames)
{
    g_nDevFramesBeforeTrigger = nFrames;
}

void DevSetFramesBeforeTriggerSource(uint32_t (*pfnSource)())
{
    g_pfnDevFramesBeforeTrigger = pfnSource;
}

void DevSetStatReadParam(uint8_t nParam)
{
    g_nDevStatReadParam = nParam;
}

void DevSetStatReadParamSource(uint8_t (*pfnSource)())
{
    g_pfnDevStatReadParam = pfnSource;
}

uint32_t DevFramesBeforeTrigger()
{
    auto pfn = g_pfnDevFramesBeforeTrigger.load();
    return pfn ? pfn() : g_nDevFramesBeforeTrigger.load();
}

uint8_t DevStatReadParam()
{
    auto pfn = g_pfnDevStatReadParam.load();
    return pfn ? pfn() : g_nDevStatReadParam.load();
}
