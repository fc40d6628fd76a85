#include "protocol/ProtocolText.h"

#include <atomic>
#include <map>

namespace
{
const std::map<unsigned, std::string>& EnglishTable()
{
    static const std::map<unsigned, std::string> table = {
        {IDS_CYCLE_TIME, "Cycle Time:"},
        {IDS_NO_VALUE, "no Value"},
        {IDS_OVERVIEW, "Overview"},
        {IDS_LANGUAGE_CODE, "en"},
        {IDS_STATE_GREEN, "    Green   "},
        {IDS_STATE_WARNING, "  Warning "},
        {IDS_STATE_ERROR, "     Error    "},
        {IDS_NO_SLAVE, "No Slave"},
        {IDS_CONFIGURATION, "Configuration"},
        {IDS_MISSING, "Missing"},
        {IDS_FACILITY, "Facility"},
        {IDS_FACILITY_DESCRIPTION, "Description of Facility"},
        {IDS_TESTPROTOCOL, "Testprotocol"},
        {IDS_START_OF_MEASURING, "Start of measuring"},
        {IDS_STOP_OF_MEASURING, "Stop of measuring"},
        {IDS_DATE, "Date"},
        {IDS_TIME, "Time"},
        {IDS_PLACE, "Place"},
        {IDS_NAME, "Name"},
        {IDS_COMPANY, "Company"},
        {IDS_OFFLINE_STATISTICS, "Offline Statistics"},
        {IDS_CANT_OPEN_FILE, "Can't open file."},
        {IDS_TESTPROTOCOL_EXPORT, "Testprotocol export"},
        {IDS_STATUS, "Status"},
        {IDS_PRODUCT_NAME, "Korvane"},
        {IDS_SLAVE_PREFIX, "Slave-"},
        {IDS_STATISTICS_NOT_SAVED, "The data on statistics are not saved yet. Do you want to save?"},
        {IDS_MASTER_TELEGRAMS, "Master.Tel."},
        {IDS_SLAVE_TEL_WITHOUT_MASTER, "Slave Telegrams without Master Call:"},
        {IDS_SIGNATURE, "Signature"},
        {IDS_ADVANCED_STATISTIC, "Advanced statistic"},
        {IDS_ADDRESS, "address"},
        {IDS_LEGEND_WARNING, "Warning: 1%...5% errors within one second average"},
        {IDS_LEGEND_INACTIVE, "Inactive: Type Conflict"},
        {IDS_STATISTICS, "Statistics"},
        {IDS_SLAVE_DESCRIPTION, "Description"},
        {IDS_SLAVES_EXISTING, " slaves existing"},
        {IDS_VOLTAGE_OK, "Voltage OK"},
        {IDS_VOLTAGE_NOT_OK, "Voltage NOT OK"},
        {IDS_CYCLE_TIME_OK, "Cycle time OK"},
        {IDS_CYCLE_TIME_NOT_OK, "Cycle time NOT OK"},
        {IDS_EXISTING_SLAVES_OK, "Existing slaves OK"},
        {IDS_EXISTING_SLAVES_NOT_OK, "Existing slaves NOT OK"},
        {IDS_SLAVE_EXISTING, " slave existing"},
        {IDS_EXISTING_SLAVE_OK, "Existing slave OK"},
        {IDS_EXISTING_SLAVE_NOT_OK, "Existing slave NOT OK"},
        {IDS_SLAVES_NOT_EXISTING, "Slaves not existing"},
        {IDS_CONSECUTIVE_ERRORS, "Consecutive Errors"},
        {IDS_CONSECUTIVE_1X, "1x:"},
        {IDS_CONSECUTIVE_1X + 1, "2x:"},
        {IDS_CONSECUTIVE_1X + 2, "3x:"},
        {IDS_CONSECUTIVE_1X + 3, "4x:"},
        {IDS_CONSECUTIVE_1X + 4, "5x:"},
        {IDS_CONSECUTIVE_6X, "6x:"},
        {IDS_FOOTER_DISTRIBUTOR, "Korvane"},
        {IDS_STATE_GRAY, "    gray    "},
        {IDS_MEASURING_TIME, "Measuring Time"},
        {IDS_DURATION_PATTERN, "HHHH:MM:SS"},
        {IDS_LEGEND_GREEN, "green: less than 1% of errors within one second average"},
        {IDS_LEGEND_ERROR, "Error: more than 5% of errors within one second average"},
    };
    return table;
}

std::atomic<ProtocolTextSource> g_pfnSource{nullptr};
} // namespace

void SetProtocolTextSource(ProtocolTextSource pfnSource)
{
    g_pfnSource = pfnSource;
}

std::string ProtocolEnglishString(unsigned nId)
{
    const auto& table = EnglishTable();
    auto it = table.find(nId);
    return it == table.end() ? std::string() : it->second;
}

std::string ProtocolString(unsigned nId)
{
    ProtocolTextSource pfn = g_pfnSource;
    return pfn ? pfn(nId) : ProtocolEnglishString(nId);
}
