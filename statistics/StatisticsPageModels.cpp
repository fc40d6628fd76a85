#include "statistics/StatisticsPageModels.h"

#include "statistics/StatisticsEvaluation.h"
#include "statistics/StatisticsStore.h"
#include "statistics/StatisticsStrings.h"

#include <cstdio>

namespace
{
bool Has(uint64_t nList, unsigned nEntry)
{
    return (nList >> nEntry) & 1u;
}

EOverviewState ByLevel(uint32_t nLevel)
{
    if (nLevel == 0)
        return EOverviewState::Green;
    return nLevel == 1 ? EOverviewState::Warning : EOverviewState::Error;
}

const SLegendRow g_aLegend[4] = {
    {EOverviewState::Green, IDS_STATE_GREEN, IDS_LEGEND_GREEN},
    {EOverviewState::Warning, IDS_STATE_WARNING, IDS_LEGEND_WARNING},
    {EOverviewState::Error, IDS_STATE_ERROR, IDS_LEGEND_ERROR},
    {EOverviewState::Inactive, IDS_STATE_INACTIVE, IDS_LEGEND_INACTIVE},
};
} // namespace

EOverviewState OverviewWorstState(const CStatisticsStore& d, unsigned nEntry)
{
    if (nEntry >= 64 || nEntry == 32 || !Has(d.m_nDatapresentOnceDisp, nEntry))
        return EOverviewState::Empty;
    if (Has(d.m_nDataexchangeDisp, nEntry))
        return ByLevel(d.m_anDifFlagExtDisp[nEntry]);
    if (Has(d.m_nDataexchangeOnceDisp, nEntry))
        return EOverviewState::Error; // dropped out of data exchange
    return EOverviewState::Inactive;
}

EOverviewState OverviewHeldState(const CStatisticsStore& d, unsigned nEntry)
{
    if (nEntry >= 64 || nEntry == 32 || !Has(d.m_nDatapresentHeldDisp, nEntry))
        return EOverviewState::Empty;
    if (Has(d.m_nDataexchangeDisp, nEntry))
        return ByLevel(d.m_anDifFlagDisp[nEntry]);
    return Has(d.m_nDatapresentDisp, nEntry) ? EOverviewState::Inactive : EOverviewState::Error;
}

unsigned OverviewStateStringId(EOverviewState state)
{
    switch (state)
    {
    case EOverviewState::Green:
        return IDS_STATE_GREEN;
    case EOverviewState::Warning:
        return IDS_STATE_WARNING;
    case EOverviewState::Error:
        return IDS_STATE_ERROR;
    case EOverviewState::Inactive:
        return IDS_STATE_INACTIVE;
    default:
        return 0;
    }
}

std::string OverviewStateText(EOverviewState state)
{
    const unsigned nId = OverviewStateStringId(state);
    return nId ? LoadResString(nId) : std::string();
}

SCellColours OverviewCellColours(EOverviewState state, bool bHeld)
{
    if (!bHeld || state == EOverviewState::Empty)
        return OverviewStateColours(state);
    SCellColours c;
    c.bDefault = false;
    c.bTextColour = true;
    c.nBack = OVERVIEW_HELD_BACK;
    c.nText = OVERVIEW_HELD_TEXT;
    return c;
}

SCellColours OverviewStateColours(EOverviewState state)
{
    SCellColours c;
    switch (state)
    {
    case EOverviewState::Green:
        c.nBack = OVERVIEW_GREEN;
        break;
    case EOverviewState::Warning:
        c.nBack = OVERVIEW_YELLOW;
        break;
    case EOverviewState::Error:
        c.nBack = OVERVIEW_RED;
        break;
    case EOverviewState::Inactive:
        c.nBack = OVERVIEW_GREY;
        c.bTextColour = true;
        c.nText = OVERVIEW_WHITE;
        break;
    default:
        return c;
    }
    c.bDefault = false;
    return c;
}

const SLegendRow& OverviewLegendRow(unsigned nRow)
{
    return g_aLegend[nRow < 4 ? nRow : 3];
}

std::string SlaveNumberLabel(unsigned nEntry)
{
    if (nEntry == 32 || nEntry >= 64)
        return {};
    char sz[8];
    std::snprintf(sz, sizeof sz, "%u:", nEntry < 32 ? nEntry : nEntry - 32);
    return sz;
}

std::string NibbleBitsText(uint8_t nNibble)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%i %i %i %i", (nNibble >> 3) & 1, (nNibble >> 2) & 1, (nNibble >> 1) & 1,
                  nNibble & 1);
    return sz;
}

SDataBitsText DataPageBits(const CStatisticsStore& d, unsigned nEntry, bool bProcessImageOutput)
{
    if (nEntry >= 64 || nEntry == 32 || !Has(d.m_nDatapresent, nEntry))
        return {};
    const uint8_t b = d.m_abSlaveDataReply[STAT_FRAME_HEADER + SlavePlace(nEntry)];
    uint8_t nOutputs = b >> 4;
    if (bProcessImageOutput)
        nOutputs = ~nOutputs & 0x0F;
    return {NibbleBitsText(nOutputs), NibbleBitsText(b & 0x0F)};
}
