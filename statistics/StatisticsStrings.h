#pragma once
// String ids of the statistics window and its pages that the test protocol
// does not share (those are in protocol/ProtocolStrings.h).
#include "protocol/ProtocolStrings.h"

constexpr unsigned IDS_ONLINE_STATISTICS = 40000;
constexpr unsigned IDS_HOLD_TIME = 175;
constexpr unsigned IDS_OK_ACCEL = 40100;
constexpr unsigned IDS_CANCEL = 105;
constexpr unsigned IDS_HELP = 106;
constexpr unsigned IDS_TIMED_RUN_MESSAGE = 40090;
constexpr unsigned IDS_TIP_RUN = 40103;
constexpr unsigned IDS_TIP_HOLD = 40104;
constexpr unsigned IDS_STATE_INACTIVE = 40310;
constexpr unsigned IDS_SINGLE_A_SLAVES = 40067;
constexpr unsigned IDS_B_SLAVES = 40068;
constexpr unsigned IDS_CLEAR = 40101;
constexpr unsigned IDS_CLEAR_ALL = 107;
constexpr unsigned IDS_OUTPUT = 180;
constexpr unsigned IDS_INPUT = 181;
constexpr unsigned IDS_PROCESS_IMAGE_OUTPUT = 40238;
constexpr unsigned IDS_ASI_LEVEL_OUTPUT = 40239;
constexpr unsigned IDS_GO = 110;
constexpr unsigned IDS_HOLD = 111;
