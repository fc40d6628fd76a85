#include "iodata/IoDataAnswers.h"

SIoSlaveCodes IoSlaveCodes(const uint8_t (&abConfig)[IO_CONFIG_REPLY_SIZE], unsigned nEntry)
{
    SIoSlaveCodes codes;
    if (nEntry == 32 || nEntry > 63)
        return codes;
    const uint8_t* p = abConfig + IO_FRAME_HEADER + 3 * IoPlace(nEntry);
    codes.nIo = p[0] >> 4;
    codes.nId = p[0] & 0x0F;
    codes.nId1 = p[1] >> 4;
    codes.nId2 = p[1] & 0x0F;
    codes.nValid = p[2] & 0x0F;
    return codes;
}

bool IsAnalogSlave(const SIoSlaveCodes& codes)
{
    return codes.nIo == 0x7 && codes.nId == 0x3;
}

bool IsSafetySlave(const SIoSlaveCodes& codes)
{
    return (codes.nIo == 0x0 || codes.nIo == 0x7) && codes.nId == 0xB;
}

uint8_t IoDigitalByte(const uint8_t (&abDigital)[IO_DIGITAL_REPLY_SIZE], unsigned nEntry)
{
    if (nEntry == 32 || nEntry > 63)
        return 0;
    return abDigital[IO_FRAME_HEADER + IoPlace(nEntry)];
}

SIoAnalogSlave IoAnalogSlave(const uint8_t (&abAnalog)[IO_ANALOG_REPLY_SIZE], unsigned nAddress)
{
    SIoAnalogSlave slave;
    if (nAddress < 1 || nAddress > 31)
        return slave;
    const uint8_t* p = abAnalog + IO_ANALOG_VALUES + 8 * (nAddress - 1);
    for (int j = 0; j < 4; ++j)
        slave.anValue[j] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * j] | p[2 * j + 1] << 8));
    slave.nFlags = abAnalog[IO_ANALOG_FLAGS + nAddress];
    return slave;
}

uint64_t IoAnalogSlaveList(const uint8_t (&abAnalog)[IO_ANALOG_REPLY_SIZE])
{
    uint64_t n = 0;
    for (int i = 0; i < 8; ++i)
        n |= uint64_t{abAnalog[IO_ANALOG_SLAVE_LIST + i]} << (8 * i);
    return n;
}

uint8_t IoSafetyByte(const uint8_t (&abSafety)[IO_SAFETY_REPLY_SIZE], unsigned nAddress)
{
    return nAddress < 32 ? abSafety[IO_FRAME_HEADER + nAddress] : 0;
}
