#pragma once
// The plain record of one statistics measurement (full layout comes with the
// statistics file code).
#include <cstdint>

struct SStatisticRecord
{
    char HardwareVersion[512];
    uint32_t Config[64];
    char Cdi[64][100];
    char Adv[64][100];
};
