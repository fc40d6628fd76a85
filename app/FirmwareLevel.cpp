// The firmware level: how much of the analyser the program may use, derived
// from its version text.
#include "app/Connect.h"
#include "store/MainFrameData.h"
#include "link/DeviceInfo.h"

#include <cstring>

uint8_t FirmwareLevelOf(const std::string& strVersion)
{
    const std::size_t p = strVersion.find('.');
    if (p == std::string::npos || p == 0)
        return FWLEVEL_EXTENDED;
    // Character codes, not numbers: "10.0" is read by its "0", "12.x" by its "2".
    const auto before = static_cast<unsigned char>(strVersion[p - 1]);
    if (before >= '2')
    {
        if (before == '2' && p + 1 < strVersion.size() &&
            static_cast<unsigned char>(strVersion[p + 1]) >= '2')
            return FWLEVEL_FULL;
        return FWLEVEL_EXTENDED;
    }
    return p > 1 ? FWLEVEL_FULL : FWLEVEL_BASIC;
}

void CMainFrameData::CheckFirmwareLevel()
{
    // The identity of an analyser that cannot be asked now (another thread
    // holds the driver) is not read; the level stays as it was.
    if (!WaitForDriver())
        return;
    CDeviceInfo info(DeviceLink());
    m_nFirmwareLevel = FirmwareLevelOf(info.GetVersion());
}

void CMainFrameData::CheckStoredFirmwareLevel()
{
    const char* psz = m_StatisticRecord.HardwareVersion;
    m_nFirmwareLevel =
        FirmwareLevelOf(std::string(psz, strnlen(psz, sizeof m_StatisticRecord.HardwareVersion)));
}
