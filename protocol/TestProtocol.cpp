#include "protocol/TestProtocol.h"

#include "protocol/ProtocolHost.h"
#include "protocol/ProtocolStrings.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace
{
constexpr const char* NO_TIME = "--:--:--";

std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    char sz[128];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(sz, sizeof(sz), pszFormat, args);
    va_end(args);
    return sz;
}

// A measuring time as total hours (at least four digits), minutes, seconds.
std::string FormatDuration(int32_t nSeconds)
{
    return Format("  %04i:%02i:%02i", nSeconds / 3600, (nSeconds % 3600) / 60, nSeconds % 60);
}

void BuildDateTime(int32_t nSeconds, bool bYearFirst, RecordText<512>& date, RecordText<512>& time)
{
    if (nSeconds < 1)
    {
        SetRecordText(date, NO_TIME);
        SetRecordText(time, NO_TIME);
        return;
    }
    std::time_t t = nSeconds;
    std::tm tmLocal{};
    localtime_r(&t, &tmLocal);
    int nYear = tmLocal.tm_year + 1900;
    int nMonth = tmLocal.tm_mon + 1;
    SetRecordText(date, bYearFirst ? Format("  %i/%02i/%02i", nYear, nMonth, tmLocal.tm_mday)
                                   : Format("  %02i/%02i/%i", tmLocal.tm_mday, nMonth, nYear));
    SetRecordText(time, Format("  %02i:%02i:%02i", tmLocal.tm_hour, tmLocal.tm_min, tmLocal.tm_sec));
}

bool HasIdentity(const SStatisticRecord& r)
{
    return r.HardwareName[0] || r.HardwareVersion[0] || r.HardwareDate[0] || r.HardwareFeature[0];
}

void CopyIdentity(SStatisticRecord& to, const SStatisticRecord& from)
{
    std::memcpy(to.HardwareName, from.HardwareName, sizeof(to.HardwareName));
    std::memcpy(to.HardwareVersion, from.HardwareVersion, sizeof(to.HardwareVersion));
    std::memcpy(to.HardwareDate, from.HardwareDate, sizeof(to.HardwareDate));
    std::memcpy(to.HardwareFeature, from.HardwareFeature, sizeof(to.HardwareFeature));
}

template <class T> void Copy(T& to, const T& from)
{
    std::memcpy(&to, &from, sizeof(T));
}

template <class T> void Zero(T& field)
{
    std::memset(&field, 0, sizeof(T));
}
} // namespace

CTestProtocol::CTestProtocol()
{
    m_bStatisticsSaved = 1;
    LoadLabelTexts();
    Reset();
}

CTestProtocol::~CTestProtocol() = default;

void CTestProtocol::LoadLabelTexts()
{
    for (std::string* p : {&m_strSlaveCountLine, &m_strVoltageLine, &m_strCycleTimeLine,
                           &m_strExistingSlavesLine, &m_strSnokLine, &m_strMeasuringTime, &m_strFooter2,
                           &m_strFooter3, &m_strFooter4, &m_strFooter5, &m_strLabelCodes})
        p->clear();
    for (int i = 0; i < 64; ++i)
    {
        m_astrSlaveStatus[i].clear();
        m_astrSlaveDescription[i].clear();
        for (auto& row : m_astrConsecutive)
            row[i].clear();
    }

    const std::pair<std::string*, unsigned> labels[] = {
        {&m_strLegendGreen, IDS_LEGEND_GREEN},
        {&m_strLegendError, IDS_LEGEND_ERROR},
        {&m_strLegendWarning, IDS_LEGEND_WARNING},
        {&m_strLegendInactive, IDS_LEGEND_INACTIVE},
        {&m_strFooter1, IDS_FOOTER_DISTRIBUTOR},
        {&m_strLabelPlace, IDS_PLACE},
        {&m_strLabelName, IDS_NAME},
        {&m_strLabelCompany, IDS_COMPANY},
        {&m_strLabelSignature, IDS_SIGNATURE},
        {&m_strLabelProduct, IDS_PRODUCT_NAME},
        {&m_strLabelTestprotocol, IDS_TESTPROTOCOL},
        {&m_strLabelFacility, IDS_FACILITY},
        {&m_strLabelDescription, IDS_FACILITY_DESCRIPTION},
        {&m_strLabelStart, IDS_START_OF_MEASURING},
        {&m_strLabelStop, IDS_STOP_OF_MEASURING},
        {&m_strLabelMeasuringTime, IDS_MEASURING_TIME},
        {&m_strLabelDate, IDS_DATE},
        {&m_strLabelTime, IDS_TIME},
        {&m_strLabelOverview, IDS_OVERVIEW},
        {&m_strLabelConsecutive, IDS_CONSECUTIVE_ERRORS},
        {&m_strLabel1x, IDS_CONSECUTIVE_1X},
        {&m_strLabel2x, IDS_CONSECUTIVE_1X + 1},
        {&m_strLabel3x, IDS_CONSECUTIVE_1X + 2},
        {&m_strLabel4x, IDS_CONSECUTIVE_1X + 3},
        {&m_strLabel5x, IDS_CONSECUTIVE_1X + 4},
        {&m_strLabel6x, IDS_CONSECUTIVE_6X},
        {&m_strLabelSlave, IDS_SLAVE_PREFIX},
        {&m_strLabelAddress, IDS_ADDRESS},
        {&m_strLabelStatus, IDS_STATUS},
        {&m_strLabelConfiguration, IDS_CONFIGURATION},
        {&m_strLabelAdvanced, IDS_ADVANCED_STATISTIC},
        {&m_strLabelMasterTel, IDS_MASTER_TELEGRAMS},
        {&m_strLabelMissing, IDS_MISSING},
        {&m_strLabelSlaveDescription, IDS_SLAVE_DESCRIPTION},
        {&m_strDurationPattern, IDS_DURATION_PATTERN},
    };
    for (const auto& [pText, nId] : labels)
        *pText = LoadResString(nId);
    m_strLabelCodes = "IO.ID.ID1.ID2";

    // Languages that put the address before "slave" carry no final hyphen.
    if (!m_strLabelSlave.empty() && m_strLabelSlave.back() != '-')
        std::swap(m_strLabelSlave, m_strLabelAddress);
}

void CTestProtocol::SetRecord(SStatisticRecord record)
{
    // Without an analyser the identity read gives nothing; the measurement
    // then keeps the identity it was taken with (a record shown offline
    // carries its own), else the protocol's, so that a protocol saved offline
    // keeps its analyser and with it its firmware level.
    SStatisticRecord identity{};
    CopyIdentity(identity, HasIdentity(record) ? record : m_Record);

    ClearStatisticParts();
    SStatisticRecord& r = m_Record;
    Copy(r.Cdi, record.Cdi);
    Copy(r.Adv, record.Adv);
    Copy(r.Error, record.Error);
    Copy(r.InheritedError1x, record.InheritedError1x);
    Copy(r.InheritedError2x, record.InheritedError2x);
    Copy(r.InheritedError3x, record.InheritedError3x);
    Copy(r.InheritedError4x, record.InheritedError4x);
    Copy(r.InheritedError5x, record.InheritedError5x);
    Copy(r.InheritedError6x, record.InheritedError6x);
    Copy(r.DifFlagExt, record.DifFlagExt);
    Copy(r.DifFlag, record.DifFlag);
    Copy(r.OldMReq, record.OldMReq);
    Copy(r.IOdate, record.IOdate);
    Copy(r.Config, record.Config);
    Copy(r.slvname, record.slvname);
    Copy(r.DifFlagDrv, record.DifFlagDrv);
    r.Dataexchange = record.Dataexchange;
    r.Datapresent = record.Datapresent;
    r.DataexchangeOnce = record.DataexchangeOnce;
    r.DatapresentOnce = record.DatapresentOnce;
    r.DatapresentOnceDrv = record.DatapresentOnceDrv;
    r.DataexchangeDrv = record.DataexchangeDrv;
    r.DatapresentDrv = record.DatapresentDrv;
    r.StartSeconds = record.StartSeconds;
    r.StopSeconds = record.StopSeconds;
    r.MeasuringTime = record.MeasuringTime;
    r.CycleTime = record.CycleTime;
    r.Uasi = record.Uasi;
    r.UasiMin = record.UasiMin;
    r.UasiMax = record.UasiMax;
    r.Snok = record.Snok;
    r.UasiOK = record.UasiOK;
    r.CycleTimeOK = record.CycleTimeOK;

    ReadIdentity();
    if (!HasIdentity(r))
        CopyIdentity(r, identity);
    BuildTexts(true);
}

void CTestProtocol::ReadIdentity()
{
    SDeviceIdentity identity;
    if (!ProtocolHost().ReadIdentity(identity))
        identity = SDeviceIdentity();
    SetRecordText(m_Record.HardwareName, identity.strName);
    SetRecordText(m_Record.HardwareVersion, identity.strVersion);
    SetRecordText(m_Record.HardwareDate, identity.strDatecode);
    SetRecordText(m_Record.HardwareFeature, identity.strFeatures);
}

void CTestProtocol::BuildTexts(bool bValues)
{
    SStatisticRecord& r = m_Record;
    // Entry 32 is no slave; a loaded record may still carry its bit.
    const uint64_t nNoSlave = uint64_t(1) << 32;
    r.Dataexchange &= ~nNoSlave;
    r.DataexchangeOnce &= ~nNoSlave;
    r.Datapresent &= ~nNoSlave;
    r.DatapresentOnce &= ~nNoSlave;

    const std::string strGreen = LoadResString(IDS_STATE_GREEN);
    const std::string strWarning = LoadResString(IDS_STATE_WARNING);
    const std::string strError = LoadResString(IDS_STATE_ERROR);
    const std::string strGray = LoadResString(IDS_STATE_GRAY);
    const std::string strNoSlave = LoadResString(IDS_NO_SLAVE);
    const uint64_t* const apnRuns[6] = {r.InheritedError1x, r.InheritedError2x, r.InheritedError3x,
                                        r.InheritedError4x, r.InheritedError5x, r.InheritedError6x};

    int n = 0;
    bool bAllGood = true;
    for (int i = 0; i < 64; ++i)
    {
        const uint64_t nBit = uint64_t(1) << i;
        if (r.DatapresentOnce & nBit)
        {
            ++n;
            if (r.Dataexchange & nBit)
            {
                uint32_t nLevel = r.DifFlagExt[i];
                m_astrSlaveStatus[i] = nLevel == 0 ? strGreen : nLevel == 1 ? strWarning : strError;
                if (nLevel != 0)
                    bAllGood = false;
            }
            else
            {
                // Dropped out of data exchange, or never reached it.
                bAllGood = false;
                m_astrSlaveStatus[i] = (r.DataexchangeOnce & nBit) ? strError : strGray;
            }
            for (int k = 0; k < 6; ++k)
            {
                std::string strCount = Format("%" PRIu64, apnRuns[k][i]);
                if (strCount.size() < 10)
                    strCount.append(10 - strCount.size(), ' ');
                m_astrConsecutive[k][i] = strCount;
            }
        }
        else
        {
            m_astrSlaveStatus[i] = strNoSlave;
            m_astrConsecutive[0][i] = "No Slave";
            for (int k = 1; k < 6; ++k)
                m_astrConsecutive[k][i].clear();
        }
    }

    if (n > 1)
        m_strSlaveCountLine = Format("%d", n) + LoadResString(IDS_SLAVES_EXISTING);
    else if (n == 1)
        m_strSlaveCountLine = Format("%d", n) + LoadResString(IDS_SLAVE_EXISTING);
    else
        m_strSlaveCountLine = LoadResString(IDS_SLAVES_NOT_EXISTING);

    std::string strVoltage = LoadResString(r.UasiOK ? IDS_VOLTAGE_OK : IDS_VOLTAGE_NOT_OK) +
                             Format(" ( Min.: %.1f V / Max.: %.1f V )", double(r.UasiMin), double(r.UasiMax));
    std::string strCycle = LoadResString(r.CycleTimeOK ? IDS_CYCLE_TIME_OK : IDS_CYCLE_TIME_NOT_OK);

    if (bAllGood)
        m_strExistingSlavesLine = n > 1    ? LoadResString(IDS_EXISTING_SLAVES_OK)
                                  : n == 1 ? LoadResString(IDS_EXISTING_SLAVE_OK)
                                           : std::string();
    else
        m_strExistingSlavesLine =
            LoadResString(n > 1 ? IDS_EXISTING_SLAVES_NOT_OK : IDS_EXISTING_SLAVE_NOT_OK);

    // A text protocol carries no voltage or cycle-time verdict.
    m_strVoltageLine = bValues ? strVoltage : " ";
    m_strCycleTimeLine = bValues ? strCycle : " ";

    std::string strCycleTime =
        r.CycleTime >= 0.0f ? Format("%.2f ms", double(r.CycleTime)) : LoadResString(IDS_NO_VALUE);
    m_strSnokLine = Format("U AS-Interface: %.1f V", double(r.Uasi)) + "      " +
                    LoadResString(IDS_CYCLE_TIME) + " " + strCycleTime + "      " +
                    LoadResString(IDS_SLAVE_TEL_WITHOUT_MASTER) + " " + Format("%" PRIu64, r.Snok);

    const std::string strLanguage = LoadResString(IDS_LANGUAGE_CODE);
    const bool bYearFirst = !strLanguage.empty() && strLanguage[0] == 'j';
    BuildDateTime(r.StartSeconds, bYearFirst, r.StartDate, r.StartTime);
    BuildDateTime(r.StopSeconds, bYearFirst, r.StopDate, r.StopTime);

    m_strMeasuringTime = NO_TIME;
    if (GetRecordText(r.StartDate) != NO_TIME && GetRecordText(r.StartTime) != NO_TIME &&
        r.MeasuringTime != 0)
        m_strMeasuringTime = FormatDuration(r.MeasuringTime);
}

void CTestProtocol::ClearStatisticParts()
{
    SStatisticRecord& r = m_Record;
    Zero(r.Cdi);
    Zero(r.Adv);
    Zero(r.Error);
    Zero(r.InheritedError1x);
    Zero(r.InheritedError2x);
    Zero(r.InheritedError3x);
    Zero(r.InheritedError4x);
    Zero(r.InheritedError5x);
    Zero(r.InheritedError6x);
    Zero(r.DifFlagExt);
    Zero(r.DifFlag);
    Zero(r.DifFlagDrv);
    r.Dataexchange = r.Datapresent = r.DataexchangeOnce = r.DatapresentOnce = 0;
    r.DatapresentOnceDrv = r.DataexchangeDrv = r.DatapresentDrv = 0;
    r.StartSeconds = r.StopSeconds = r.MeasuringTime = 0;
    Zero(r.HardwareName);
    Zero(r.HardwareVersion);
    Zero(r.HardwareDate);
    Zero(r.HardwareFeature);
    Zero(r.UasiCiclTime);
    r.CycleTime = r.Uasi = r.UasiMin = r.UasiMax = 0.0f;
    r.Snok = 0;
    Zero(r.OldMReq);
    Zero(r.IOdate);
    Zero(r.Config);
    Zero(r.slvname);
    r.UasiOK = r.CycleTimeOK = 0;
}

void CTestProtocol::Reset()
{
    std::memset(&m_Record, 0, sizeof(m_Record));
    for (int i = 0; i < 64; ++i)
    {
        m_astrSlaveStatus[i].clear();
        for (auto& row : m_astrConsecutive)
            row[i].clear();
    }
}
