#pragma once
// Builders of trace words and view filters for the trace tests.
#include "store/MainFrameData.h"
#include "trace/TraceWord.h"

#include <cstdint>

namespace tracetest
{
// A complete transaction: master request with its slave response.
inline SRawTraceWord Complete(bool bCB, uint8_t nAddress, bool bI4, uint8_t nInfo, uint8_t nResponse,
                              uint8_t nMasterPause = 0, uint8_t nPrePause = 0)
{
    return SRawTraceWord{{uint8_t(0x80 | (bCB ? 0x40 : 0) | ((nAddress & 31) << 1) | (bI4 ? 1 : 0)),
                          uint8_t((nInfo & 15) << 4 | (nResponse & 15)), nMasterPause, nPrePause}};
}

// The complete word for an 11-bit request code CB x 1024 + A x 32 + I.
inline SRawTraceWord FromRequestCode(uint16_t nCode, uint8_t nResponse = 0)
{
    return Complete((nCode >> 10) & 1, (nCode >> 5) & 31, (nCode >> 4) & 1, nCode & 15, nResponse);
}

// An event word: byte 3 carries the event code in bits 7..5.
inline SRawTraceWord Event(uint8_t nEvent, uint8_t b0 = 0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t nLow5 = 0)
{
    return SRawTraceWord{{uint8_t(b0 & 0x7F), b1, b2, uint8_t((nEvent << 5) | (nLow5 & 31))}};
}

inline SRawTraceWord LongPause(uint16_t nTicks, bool bTimes65536 = false)
{
    return Event(FEV_LONG_PAUSE, bTimes65536 ? 1 : 0, uint8_t(nTicks & 0xFF), uint8_t(nTicks >> 8));
}

struct ViewFilter
{
    uint16_t nReqTypes = 0x0FFF;
    uint32_t nSingle = 0xFFFFFFFF;
    uint32_t nA = 0xFFFFFFFE;
    uint32_t nB = 0xFFFFFFFE;
    uint32_t nReqValues = 0x1FFFF;
    uint32_t nRespValues = 0x1FFFF;
    uint32_t bError = 1;

    void ApplyTo(CMainFrameData& data) const
    {
        data.m_anCondReqTypes[3][0] = nReqTypes;
        data.m_anCondSlaveMask[3][0][0] = nSingle;
        data.m_anCondSlaveMask[3][0][1] = nA;
        data.m_anCondSlaveMask[3][0][2] = nB;
        for (int b = 0; b < 3; ++b)
        {
            data.m_anCondReqValues[3][0][b] = uint8_t(nReqValues >> (8 * b));
            data.m_anCondRespValues[3][0][b] = uint8_t(nRespValues >> (8 * b));
        }
        data.m_anCondError[3][0] = bError;
    }
};
} // namespace tracetest
