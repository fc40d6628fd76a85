#pragma once
// String ids of the test protocol and its file commands. Their texts come
// from the program's string table (LoadResString), which the start-up fills
// from the language library before the main frame, and with it the
// protocol's label texts, is built.
#include "base/StringTable.h"

constexpr unsigned IDS_CYCLE_TIME = 112;
constexpr unsigned IDS_NO_VALUE = 113;
constexpr unsigned IDS_OVERVIEW = 115;
constexpr unsigned IDS_LANGUAGE_CODE = 132;
constexpr unsigned IDS_STATE_GREEN = 176;
constexpr unsigned IDS_STATE_WARNING = 177;
constexpr unsigned IDS_STATE_ERROR = 178;
constexpr unsigned IDS_NO_SLAVE = 179;
constexpr unsigned IDS_CONFIGURATION = 182;
constexpr unsigned IDS_MISSING = 183;
constexpr unsigned IDS_FACILITY = 189;
constexpr unsigned IDS_FACILITY_DESCRIPTION = 190;
constexpr unsigned IDS_TESTPROTOCOL = 191;
constexpr unsigned IDS_START_OF_MEASURING = 192;
constexpr unsigned IDS_STOP_OF_MEASURING = 193;
constexpr unsigned IDS_DATE = 194;
constexpr unsigned IDS_TIME = 195;
constexpr unsigned IDS_PLACE = 197;
constexpr unsigned IDS_NAME = 198;
constexpr unsigned IDS_COMPANY = 199;
constexpr unsigned IDS_OFFLINE_STATISTICS = 40024;
constexpr unsigned IDS_CANT_OPEN_FILE = 40025;
constexpr unsigned IDS_TESTPROTOCOL_EXPORT = 40029;
constexpr unsigned IDS_STATUS = 40066;
constexpr unsigned IDS_PRODUCT_NAME = 40071;
constexpr unsigned IDS_SLAVE_PREFIX = 40072;
constexpr unsigned IDS_STATISTICS_NOT_SAVED = 40073;
constexpr unsigned IDS_MASTER_TELEGRAMS = 40074;
constexpr unsigned IDS_SLAVE_TEL_WITHOUT_MASTER = 40075;
constexpr unsigned IDS_SIGNATURE = 40078;
constexpr unsigned IDS_ADVANCED_STATISTIC = 40079;
constexpr unsigned IDS_ADDRESS = 40081;
constexpr unsigned IDS_LEGEND_WARNING = 40201;
constexpr unsigned IDS_LEGEND_INACTIVE = 40202;
constexpr unsigned IDS_STATISTICS = 40206;
constexpr unsigned IDS_SLAVE_DESCRIPTION = 40208;
constexpr unsigned IDS_SLAVES_EXISTING = 40211;
constexpr unsigned IDS_VOLTAGE_OK = 40212;
constexpr unsigned IDS_VOLTAGE_NOT_OK = 40213;
constexpr unsigned IDS_CYCLE_TIME_OK = 40214;
constexpr unsigned IDS_CYCLE_TIME_NOT_OK = 40215;
constexpr unsigned IDS_EXISTING_SLAVES_OK = 40216;
constexpr unsigned IDS_EXISTING_SLAVES_NOT_OK = 40217;
constexpr unsigned IDS_SLAVE_EXISTING = 40218;
constexpr unsigned IDS_EXISTING_SLAVE_OK = 40219;
constexpr unsigned IDS_EXISTING_SLAVE_NOT_OK = 40220;
constexpr unsigned IDS_SLAVES_NOT_EXISTING = 40221;
constexpr unsigned IDS_CONSECUTIVE_ERRORS = 40228;
constexpr unsigned IDS_CONSECUTIVE_1X = 40229; // 1x to 6x follow in order
constexpr unsigned IDS_CONSECUTIVE_6X = 40234;
constexpr unsigned IDS_FOOTER_DISTRIBUTOR = 40300;
constexpr unsigned IDS_STATE_GRAY = 40301;
constexpr unsigned IDS_MEASURING_TIME = 40304;
constexpr unsigned IDS_DURATION_PATTERN = 40305;
constexpr unsigned IDS_LEGEND_GREEN = 40306;
constexpr unsigned IDS_LEGEND_ERROR = 40307;
