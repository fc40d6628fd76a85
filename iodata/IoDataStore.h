#pragma once
// The I/O data subsystem's part of the data store. Plain data.
#include <cstdint>

class CIoDataStore
{
public:
    uint8_t m_bProcessImageOutput = 1;
};
