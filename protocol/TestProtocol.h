#pragma once
// The test-protocol object embedded in the data store.
#include "protocol/StatisticRecord.h"
#include <cstdint>
#include <string>

class CTestProtocol
{
public:
    CTestProtocol();

    SStatisticRecord m_Record{};
    uint32_t m_bStatisticsSaved = 1; // 0 makes the unsaved-statistics questions appear
    std::string m_strLabelStart;
    std::string m_strLabelStop;
    std::string m_strLabelMeasuringTime;
};
