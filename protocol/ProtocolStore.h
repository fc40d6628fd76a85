#pragma once
// The test-protocol subsystem's part of the data store: the two statistics
// records and the test-protocol object. Plain data.
#include "protocol/StatisticRecord.h"
#include "protocol/TestProtocol.h"

class CProtocolStore
{
public:
    SStatisticRecord m_StatisticRecord{};
    SStatisticRecord m_StatisticRecordBackup{};
    CTestProtocol m_TestProtocol;
};
