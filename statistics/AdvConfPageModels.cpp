#include "statistics/AdvConfPageModels.h"

#include "statistics/StatisticsStrings.h"
#include "store/MainFrameData.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace
{
bool Has(uint64_t nList, unsigned nEntry)
{
    return (nList >> nEntry) & 1u;
}

std::string Count(uint64_t n)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "%" PRIu64, n);
    return sz;
}

char HexDigit(unsigned n)
{
    return "0123456789ABCDEF"[n & 0x0F];
}

// The four code characters of a text.
std::array<std::string, 4> Shown(const char* psz)
{
    std::array<std::string, 4> a;
    for (int i = 0; i < 4 && psz[i]; ++i)
        a[i] = std::string(1, psz[i]);
    return a;
}

// Steps 3 and 5 for one entry.
void ConfigEntry(CMainFrameData& d, const uint8_t (&abReply)[SLAVE_CONFIG_REPLY_SIZE], bool bOffline,
                 unsigned k, std::array<std::string, 4>& fields)
{
    if (!Has(d.m_nDatapresentOnceDisp, k))
    {
        fields = {};
        d.m_astrSlaveConfig[k] = LoadResString(IDS_NO_SLAVE);
        return;
    }
    if (bOffline)
    {
        fields = FirstFourCharacters(GetRecordText(d.m_StatisticRecord.Cdi[k]));
        return;
    }
    if (!d.m_bStatisticsHold)
    {
        const std::string t = ConfigCodeText(abReply, k);
        std::snprintf(d.m_aszSlaveCode[k], sizeof d.m_aszSlaveCode[k], "%s", t.c_str());
    }
    fields = Shown(d.m_aszSlaveCode[k]);
}
} // namespace

// ------------------------------------------------------------ advanced page

void RenewAdvancedRecordTexts(CStatisticsStore& d)
{
    for (unsigned i = 0; i < 64; ++i)
    {
        if (i == 32)
            continue;
        if (d.m_anOldMReq[i] != 0)
            d.m_astrSlaveAdv[i] = Count(d.m_anOldMReq[i]);
        else if (!Has(d.m_nDatapresentOnce, i))
            d.m_astrSlaveAdv[i] = LoadResString(IDS_NO_SLAVE);
    }
}

void AdvanceMeasuringTime(CStatisticsStore& d, bool bOffline, int32_t nNow)
{
    if (bOffline || d.m_bStatisticsHold)
        return;
    // The first window after start-up takes its run's start before the
    // first status answer stamps the measurement's start; without this the
    // whole first run would measure 0.
    if (d.m_nRunStartTime == 0 && d.m_nStartTime >= 1)
        d.m_nRunStartTime = d.m_nStartTime;
    d.m_nMeasuringTime = d.m_nRunStartTime >= 1 && d.m_nRunStartTime < nNow ? nNow - d.m_nRunStartTime : 0;
}

SAdvancedPageView AdvancedPageView(const CMainFrameData& d, bool bOffline)
{
    SAdvancedPageView v;
    for (unsigned i = 0; i < 64; ++i)
    {
        if (i == 32)
            continue;
        const bool bShown = Has(d.m_nDatapresentOnceDisp, i) ||
                            (Has(d.m_nDatapresentDisp, i) && Has(d.m_nDataexchangeDisp, i));
        if (bShown)
        {
            v.astrCount[i] = Count(d.m_anOldMReqDisp[i]);
            v.astrMissing[i] = Count(d.m_anErrorDisp[i]);
        }
    }
    v.strSnok = Count(d.m_nSnokDisp);
    char sz[64];
    if (d.m_fCycleTimeDisp > 0.0f)
    {
        std::snprintf(sz, sizeof sz, "%.2f ms", static_cast<double>(d.m_fCycleTimeDisp));
        v.strCycle = sz;
    }
    else
        v.strCycle = LoadResString(IDS_NO_VALUE);
    std::snprintf(sz, sizeof sz, "%.1f V", static_cast<double>(d.m_fUasiDisp));
    v.strUasi = sz;
    v.strTime = d.FormatMeasuringTime(bOffline);
    return v;
}

std::optional<SAdvancedPageView> RefreshAdvancedPage(CMainFrameData& d, bool bOffline, bool bActive, bool bHeld,
                                                     int32_t nNow)
{
    RenewAdvancedRecordTexts(d);
    if (!bHeld)
        AdvanceMeasuringTime(d, bOffline, nNow);
    if (!bActive)
        return std::nullopt;
    return AdvancedPageView(d, bOffline);
}

unsigned ToggleStatisticsHold(CStatisticsStore& d, int32_t nNow)
{
    if (d.m_bStatisticsHold)
        d.m_bStatisticsHold = 0;
    else
    {
        d.m_bStatisticsHold = 1;
        d.m_nStopTime = nNow;
    }
    return HoldButtonStringId(d);
}

unsigned HoldButtonStringId(const CStatisticsStore& d)
{
    return d.m_bStatisticsHold ? IDS_GO : IDS_HOLD;
}

// ------------------------------------------------------------ configuration page

std::string ConfigCodeText(const uint8_t (&abReply)[SLAVE_CONFIG_REPLY_SIZE], unsigned nEntry)
{
    if (nEntry >= 64 || nEntry == 32)
        return {};
    const uint8_t* p = abReply + STAT_FRAME_HEADER + CONFIG_ENTRY * SlavePlace(nEntry);
    const uint8_t nValid = p[2];
    const unsigned nId1 = nEntry > 32 ? (p[1] >> 4) & 0x07 : p[1] >> 4;
    const char szCodes[5] = {(nValid & 0x08) ? HexDigit(p[0] >> 4) : '-',
                             (nValid & 0x04) ? HexDigit(p[0]) : '-', (nValid & 0x01) ? HexDigit(nId1) : '-',
                             (nValid & 0x02) ? HexDigit(p[1]) : '-', 0};
    return szCodes;
}

std::optional<SConfigPageView> RefreshConfigPage(CMainFrameData& d,
                                                 const uint8_t (&abReply)[SLAVE_CONFIG_REPLY_SIZE],
                                                 bool bOffline, bool bActive)
{
    // The record's texts of the slaves detected since the Clear, single, A
    // and B slaves alike.
    if (!bOffline)
        for (unsigned k = 0; k < 64; ++k)
            if (k != 32 && Has(d.m_nDatapresentOnce, k))
                d.m_astrSlaveConfig[k] = ConfigCodeText(abReply, k);

    SConfigPageView v;
    for (unsigned k = 0; k < 32; ++k)
        ConfigEntry(d, abReply, bOffline, k, v.aCodes[k]);
    d.m_astrSlaveConfig[32].clear();
    for (unsigned k = 33; k < 64; ++k)
        ConfigEntry(d, abReply, bOffline, k, v.aCodes[k]);
    if (!bActive)
        return std::nullopt;
    return v;
}

std::array<std::string, 4> FirstFourCharacters(const std::string& strText)
{
    std::array<std::string, 4> a;
    std::size_t i = 0;
    for (std::string& c : a)
    {
        if (i >= strText.size())
            break;
        std::size_t n = 1;
        // The continuation bytes of a UTF-8 sequence stay with their lead byte.
        while (i + n < strText.size() && (static_cast<unsigned char>(strText[i + n]) & 0xC0) == 0x80)
            ++n;
        c = strText.substr(i, n);
        i += n;
    }
    return a;
}
