#include "iodata/IoDataPages.h"

#include "base/StringTable.h"
#include "iodata/IoDataPoll.h"

namespace
{
bool Present(const CIoDataPoll& poll, unsigned nEntry)
{
    return nEntry < 64 && (poll.m_nIoSlaveList >> nEntry & 1) != 0;
}
} // namespace

std::string IoAddressLabel(unsigned nEntry)
{
    if (nEntry == 0 || nEntry == 32 || nEntry > 63)
        return {};
    return std::to_string(nEntry < 32 ? nEntry : nEntry - 32) + ":";
}

std::string DigitalBitsText(uint8_t nNibble, bool bInvert)
{
    std::string s;
    for (int b = 3; b >= 0; --b)
    {
        const bool bSet = (nNibble >> b & 1) != 0;
        s += (bSet != bInvert) ? '1' : '0';
        if (b != 0)
            s += ' ';
    }
    return s;
}

SDigitalTexts DigitalEntryTexts(const CIoDataPoll& poll, unsigned nEntry, bool bProcessImageOutput)
{
    if (nEntry == 32 || nEntry > 63)
        return {};
    if (!Present(poll, nEntry))
    {
        // The B half is blanked with spaces, the other half emptied.
        const std::string s = nEntry > 32 ? std::string(32, ' ') : std::string();
        return {s, s};
    }
    const uint8_t nByte = IoDigitalByte(poll.m_abIoDigitalReply, nEntry);
    return {DigitalBitsText(nByte >> 4, bProcessImageOutput), DigitalBitsText(nByte & 0x0F, false)};
}

SAnalogSlaveView AnalogSlaveView(const CIoDataPoll& poll, unsigned nAddress)
{
    SAnalogSlaveView v;
    if (nAddress < 1 || nAddress > 31 || !Present(poll, nAddress))
        return v;
    const SIoSlaveCodes codes = IoSlaveCodes(poll.m_abIoConfigReply, nAddress);
    if (!IsAnalogSlave(codes))
        return v;
    const SIoAnalogSlave a = IoAnalogSlave(poll.m_abIoAnalogReply, nAddress);
    const bool bInput = (codes.nId2 & 0x8) != 0;
    v.eRow = bInput ? EAnalogRow::Input : EAnalogRow::Output;
    const unsigned nFlagShift = bInput ? 0 : 4;
    // Low bits of ID2: 0 one channel, 1 two, 2 and 3 all four.
    const unsigned nChannels = (codes.nId2 & 0x3) == 0 ? 1 : (codes.nId2 & 0x3) == 1 ? 2 : 4;
    for (unsigned j = 0; j < 4; ++j)
    {
        v.anValue[j] = a.anValue[j];
        v.abAlarm[j] = (a.nFlags >> (nFlagShift + j) & 1) != 0 ? 1 : 0;
        v.abActive[j] = j < nChannels ? 1 : 0;
    }
    return v;
}

unsigned SafetyStateString(uint8_t nFirmwareLevel, uint8_t nSafetyByte, uint8_t nInputBits)
{
    if (nFirmwareLevel < IO_LEVEL_SAFETY)
        return (nInputBits & 0x0F) == 0 ? IDS_SAFETY_BOTH_OPEN : IDS_SAFETY_BOTH_CLOSED;
    if ((nSafetyByte & 0x0F) == 0)
        return IDS_SAFETY_BOTH_OPEN;
    if ((nSafetyByte & 0x03) == 0)
        return IDS_SAFETY_INPUT1_OPEN;
    if ((nSafetyByte & 0x0C) == 0)
        return IDS_SAFETY_INPUT2_OPEN;
    return IDS_SAFETY_BOTH_CLOSED;
}

std::optional<std::string> SafetyStateText(const CIoDataPoll& poll, unsigned nAddress, uint8_t nFirmwareLevel)
{
    if (nAddress < 1 || nAddress > 31)
        return std::nullopt;
    if (!Present(poll, nAddress))
        return std::string(3, ' ');
    if (!IsSafetySlave(IoSlaveCodes(poll.m_abIoConfigReply, nAddress)))
        return std::nullopt;
    const uint8_t nInputs = IoDigitalByte(poll.m_abIoDigitalReply, nAddress) & 0x0F;
    return LoadResString(
        SafetyStateString(nFirmwareLevel, IoSafetyByte(poll.m_abIoSafetyReply, nAddress), nInputs));
}
