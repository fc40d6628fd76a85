#include "trace/TraceListModel.h"

#include "base/StringTable.h"
#include "store/MainFrameData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
struct SColumn
{
    const char* pszHeader; // null: from the string table
    int nWidth;
};

constexpr SColumn kColumns[TRACE_LIST_COLUMNS] = {
    {"Pos.   ", 75},
    {"Time (\xC2\xB5s)", 125},
    {"Slave", 125},
    {nullptr, 75},
    {"CB I4       I3  I2  I1  I0", 75},
    {"Master Pause (\xC2\xB5s)", 150},
    {"D3D2D1D0 (Response)", 150},
    {nullptr, 150},
};

const char kNoRequestBits[] = "-     -         -    -    -    -";
const char kNoResponseBits[] = "-    -    -    -";

std::size_t Put(char* pBuf, std::size_t nBufSize, const char* psz)
{
    if (nBufSize == 0)
        return 0;
    std::size_t n = std::strlen(psz);
    if (n >= nBufSize)
        n = nBufSize - 1;
    std::memcpy(pBuf, psz, n);
    pBuf[n] = '\0';
    return n;
}

template <class... A> std::size_t Print(char* pBuf, std::size_t nBufSize, const char* pszFormat, A... args)
{
    char sz[64];
    std::snprintf(sz, sizeof sz, pszFormat, args...);
    return Put(pBuf, nBufSize, sz);
}
} // namespace

std::string TraceListHeader(unsigned nColumn)
{
    if (nColumn >= TRACE_LIST_COLUMNS)
        return {};
    if (nColumn == 3)
        return LoadResString(IDS_MASTER_REQUESTS) + std::string(15, ' ');
    if (nColumn == 7)
        return LoadResString(IDS_ANALYSIS);
    return kColumns[nColumn].pszHeader;
}

int TraceListInitialWidth(unsigned nColumn)
{
    return nColumn < TRACE_LIST_COLUMNS ? kColumns[nColumn].nWidth : 0;
}

int TraceFrameWidth(const int anColumnWidth[TRACE_LIST_COLUMNS])
{
    int nWidth = anColumnWidth[TRACE_LIST_COLUMNS - 1] + 17;
    for (unsigned c = 0; c + 1 < TRACE_LIST_COLUMNS; ++c)
        nWidth += anColumnWidth[c] + 2;
    return nWidth;
}

std::size_t FormatTraceCell(const STraceRow& row, unsigned nColumn, char* pBuf, std::size_t nBufSize)
{
    if (row.nPosition == TRACE_PLACEHOLDER_POSITION)
    {
        if (nColumn == 4)
            return Put(pBuf, nBufSize, kNoRequestBits);
        if (nColumn == 6)
            return Put(pBuf, nBufSize, kNoResponseBits);
        return Put(pBuf, nBufSize, " -");
    }
    const SRawTraceWord& w = row.frame;
    switch (nColumn)
    {
    case 0:
        return Print(pBuf, nBufSize, "%i", static_cast<int32_t>(static_cast<uint32_t>(row.nPosition)));
    case 1:
        return row.nTimeUs == 0 ? Put(pBuf, nBufSize, "-") : Print(pBuf, nBufSize, "%u", row.nTimeUs);
    case 2:
    {
        // By text, not by address: a literal's address may differ between
        // the files that use the text table.
        const bool bBroadcast =
            row.pszRequest && std::strcmp(row.pszRequest, g_apszTraceText[REQ_BROADCAST_RESET]) == 0;
        const bool bWrongLength = !w.bComplete() && w.nEvent() == FEV_WRONG_LENGTH;
        if (bBroadcast || bWrongLength)
            return Put(pBuf, nBufSize, " - ");
        const char* pszFormat = row.nSlaveType == SLAVE_A   ? "%i A"
                                : row.nSlaveType == SLAVE_B ? "%i B"
                                                            : "%i  ";
        return Print(pBuf, nBufSize, pszFormat, int(w.nAddress()));
    }
    case 3:
        return Put(pBuf, nBufSize, row.pszRequest ? row.pszRequest : "");
    case 4:
        if (row.bNoRequest)
            return Put(pBuf, nBufSize, kNoRequestBits);
        return Print(pBuf, nBufSize, "%i    %i         %i   %i   %i   %i", int(w.bCB()), int(w.bI4()),
                     int((w.nInfo() >> 3) & 1), int((w.nInfo() >> 2) & 1), int((w.nInfo() >> 1) & 1),
                     int(w.nInfo() & 1));
    case 5:
        if (row.bNoResponse)
            return Put(pBuf, nBufSize, "  -");
        return Print(pBuf, nBufSize, "%i", static_cast<int>(w.nMasterPause() * TRACE_TICK_US));
    case 6:
        if (row.bNoResponse)
            return Put(pBuf, nBufSize, kNoResponseBits);
        return Print(pBuf, nBufSize, "%i   %i   %i   %i", int((w.nResponse() >> 3) & 1),
                     int((w.nResponse() >> 2) & 1), int((w.nResponse() >> 1) & 1), int(w.nResponse() & 1));
    case 7:
        return Put(pBuf, nBufSize, row.pszAnalysis ? row.pszAnalysis : "");
    default:
        return Put(pBuf, nBufSize, "");
    }
}

std::string FormatTraceCell(const STraceRow& row, unsigned nColumn)
{
    char sz[260];
    const std::size_t n = FormatTraceCell(row, nColumn, sz, sizeof sz);
    return std::string(sz, n);
}

SRgb TraceRowColour(int64_t nRow, int64_t nTriggerRow)
{
    if (nRow == nTriggerRow)
        return {255, 30, 30};
    return nRow % 2 == 0 ? SRgb{230, 230, 230} : SRgb{255, 255, 255};
}

std::string TraceWindowCaption(const std::string& strBase, const int32_t anTriggerTime[3],
                               const std::string& strTriggerLabel, bool bYearFirst)
{
    int32_t nLatest = 0;
    for (int i = 0; i < 3; ++i)
        if (anTriggerTime[i] > nLatest)
            nLatest = anTriggerTime[i];
    if (nLatest <= 0)
        return strBase;
    const std::time_t t = nLatest;
    std::tm tm{};
    localtime_r(&t, &tm);
    char szDate[48];
    char szTime[32];
    if (bYearFirst)
        std::snprintf(szDate, sizeof szDate, "  %i/%02i/%02i", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    else
        std::snprintf(szDate, sizeof szDate, "  %02i/%02i/%i", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    std::snprintf(szTime, sizeof szTime, "  %02i:%02i:%02i", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return strBase + " ( " + strTriggerLabel + " -" + szDate + " " + szTime + " )";
}

bool CTraceListState::OnActivate(CMainFrameData& data)
{
    data.m_nActiveViews |= 1;
    bool bRebuild = false;
    if (data.m_bTraceListRefresh == 1)
    {
        m_bScrollPending = true;
        m_rebuild.m_nGotoRow = -1;
        m_rebuild.m_nTriggerRow = -1;
        bRebuild = true;
    }
    else if (data.m_bTraceOptionsChanged == 1)
        bRebuild = true;
    data.m_bTraceOptionsChanged = 0;
    return bRebuild;
}

void CTraceListState::OnDeactivate(CMainFrameData& data)
{
    m_bScrollPending = false;
    data.m_nActiveViews &= static_cast<uint8_t>(~1u);
}

int64_t CTraceListState::TakeScrollTarget(CMainFrameData& data, bool& bScroll)
{
    bScroll = false;
    int64_t nTarget = -1;
    if (m_bScrollPending && data.m_bTraceListRefresh == 1)
    {
        data.m_bTraceListRefresh = 0;
        bScroll = true;
        if (m_rebuild.m_nGotoRow < 0 && m_rebuild.m_nTriggerRow >= 0)
            nTarget = m_rebuild.m_nTriggerRow;
        else if (m_rebuild.m_nGotoRow >= 0)
            nTarget = m_rebuild.m_nGotoRow;
        if (m_bFirstScroll && m_rebuild.m_nTriggerRow >= 0)
        {
            nTarget = m_rebuild.m_nTriggerRow;
            m_rebuild.m_nGotoRow = m_rebuild.m_nTriggerRow;
            m_bFirstScroll = false;
        }
    }
    m_bScrollPending = false;
    return nTarget;
}

int64_t ParsePositionText(const std::string& strText)
{
    const char* p = strText.c_str();
    char* pEnd = nullptr;
    const long long n = std::strtoll(p, &pEnd, 10);
    return pEnd == p ? 0 : static_cast<int64_t>(n);
}

int64_t CTraceListState::OnSelectionChanged(CMainFrameData& data, int64_t nRow)
{
    const int64_t nCount = data.m_nTraceRowCount;
    if (nRow >= nCount)
        nRow = -1;
    m_rebuild.m_nGotoRow = nRow;
    int64_t nPosition = -1;
    if (nRow >= 0)
    {
        std::string strPos = FormatTraceCell(data.m_aTraceRows[static_cast<std::size_t>(nRow)], 0);
        if (strPos == " -" && nRow > 0)
            strPos = FormatTraceCell(data.m_aTraceRows[static_cast<std::size_t>(nRow - 1)], 0);
        nPosition = ParsePositionText(strPos);
    }
    if (m_rebuild.m_nGotoRow < 0 || m_rebuild.m_nTriggerRow < 0 || m_rebuild.m_nTriggerRow >= nCount)
        data.m_dDeltaTime = TRACE_NO_DELTA_TIME;
    else
        data.m_dDeltaTime = data.m_adRowTime[static_cast<std::size_t>(m_rebuild.m_nGotoRow)] -
                            data.m_adRowTime[static_cast<std::size_t>(m_rebuild.m_nTriggerRow)];
    return nPosition;
}
