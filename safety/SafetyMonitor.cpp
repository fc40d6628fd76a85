#include "safety/SafetyMonitor.h"

#include "base/StringTable.h"
#include "store/MainFrameData.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr unsigned IDS_SAFETY_MONITOR = 32795;
constexpr unsigned IDS_DETECTED_CODE = 32804;
constexpr unsigned IDS_CODE_ERROR = 32806;
constexpr unsigned IDS_BOTH_OPEN = 40034;
constexpr unsigned IDS_CONTACT2_OPEN = 40035;
constexpr unsigned IDS_CONTACT1_OPEN = 40036;
constexpr unsigned IDS_BOTH_CLOSED = 40037;
constexpr unsigned IDS_NOT_DETECTED_1 = 40047;
constexpr unsigned IDS_NOT_DETECTED_2 = 40048;
constexpr unsigned IDS_NOT_DETECTED = 40051;
constexpr unsigned IDS_CODE_LOST = 40053;
constexpr unsigned IDS_TRANSIENT = 40055;
constexpr unsigned IDS_NOT_PRESENT = 40064;

constexpr uint8_t NO_PREVIOUS = 0xF0; // no remembered response
constexpr uint8_t PHASE_UNKNOWN = 0xF0;
constexpr uint8_t GUARD_ARMED = 0xF0; // the untaught slave's error row is still to come

std::string Text(unsigned nId, const char* pszEnglish)
{
    std::string s = LoadResString(nId);
    return s.empty() ? std::string(pszEnglish) : s;
}

bool IsTransient(uint8_t nStatus)
{
    const uint8_t nHigh = nStatus >> 4;
    return nHigh >= 1 && nHigh <= 3;
}

int IndexInTable(const uint8_t (&table)[8], uint8_t nValue)
{
    for (int j = 0; j < 8; ++j)
        if (table[j] == nValue)
            return j;
    return -1;
}

bool SingleBit(uint8_t v)
{
    return v == 1 || v == 2 || v == 4 || v == 8;
}
} // namespace

CSafetyMonitor::CSafetyMonitor(CMainFrameData& data) : m_data(data)
{
    m_strBothOpen = Text(IDS_BOTH_OPEN, "'00'=both safety inputs: contacts open");
    m_strCodeLost = Text(IDS_CODE_LOST, "warning: code lost");
    m_strContact2Open = Text(IDS_CONTACT2_OPEN, "'01'=safety inputs 2: contact open");
    m_strContact1Open = Text(IDS_CONTACT1_OPEN, "'10'=safety inputs 1: contact open");
    m_strTransient = Text(IDS_TRANSIENT, "transient state: monitor switches off");
    m_strCodeError = Text(IDS_CODE_ERROR, "code sequence : error");
    m_strNotPresent = Text(IDS_NOT_PRESENT, "slave not present: monitor switches off");
    m_strBothClosed = Text(IDS_BOTH_CLOSED, "'11'=both safety inputs: contacts closed");
    m_strDetected = Text(IDS_DETECTED_CODE, "detected code sequence");
    m_strNotDetected1 = Text(IDS_NOT_DETECTED_1, "code sequence not detected: contact 1 open");
    m_strNotDetected2 = Text(IDS_NOT_DETECTED_2, "code sequence not detected: contact 2 open");
    m_strNotDetected = Text(IDS_NOT_DETECTED, "code sequence not detected");
    m_strTitle = Text(IDS_SAFETY_MONITOR, "Safety Monitor");
    m_data.m_bSafetyMonitorOpen = 1;
    m_data.m_pSafetyMonitor = this;
}

CSafetyMonitor::~CSafetyMonitor()
{
    if (m_data.m_pSafetyMonitor == this)
    {
        m_data.m_pSafetyMonitor = nullptr;
        m_data.m_bSafetyMonitorOpen = 0;
    }
}

void CSafetyMonitor::Evaluate()
{
    m_report.Clear();
    FindSafetySlaves();
    EvaluateTrace(true);
    EvaluateTrace(false);
}

void CSafetyMonitor::FindSafetySlaves()
{
    std::fill(std::begin(m_abSafetySlave), std::end(m_abSafetySlave), false);
    const uint32_t nCount = std::min<uint32_t>(m_data.m_nRawTraceCount, m_data.m_aRawTrace.size());
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // Read_ID_Code (the A/B select bit I3 aside) answered with ID code B.
        const SRawTraceWord& w = m_data.m_aRawTrace[i];
        if (w.bComplete() && w.bCB() && w.bI4() && w.nInfoLow3() == 1 && w.nResponse() == 0xB)
            m_abSafetySlave[w.nAddress()] = true;
    }
}

void CSafetyMonitor::EvaluateTrace(bool bTeach)
{
    uint8_t abPrevious[SAFETY_ENTRIES];
    if (bTeach)
        for (auto& events : m_apEvents)
            events.clear();
    m_bHeaderPending = true;
    for (unsigned a = 0; a < SAFETY_ENTRIES; ++a)
    {
        m_abMissing[a] = 0;
        abPrevious[a] = NO_PREVIOUS;
        m_abTeachPhase[a] = PHASE_UNKNOWN;
        m_abLastStatus[a] = SAFE_NONE;
        m_abErrorGuard[a] = GUARD_ARMED;
        if (bTeach)
        {
            std::memset(m_aabCodeTable[a], 0, sizeof m_aabCodeTable[a]);
            m_abTeachCount[a] = 1;
            m_abLowPairSeen[a] = m_abHighPairSeen[a] = false;
        }
        else
            m_abNotPresentReported[a] = false;
    }

    const uint32_t nCount = std::min<uint32_t>(m_data.m_nRawTraceCount, m_data.m_aRawTrace.size());
    uint32_t nLongPauses = 0;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        const SRawTraceWord& w = m_data.m_aRawTrace[i];
        const uint32_t p = i - nLongPauses;
        const unsigned a = w.nAddress();
        if (w.bComplete())
        {
            // A data exchange with a safety slave.
            if (w.bCB() || w.bI4() || !m_abSafetySlave[a])
                continue;
            const uint8_t nCur = w.nResponse();
            if (nCur & 3)
                m_abLowPairSeen[a] = true;
            if (nCur & 12)
                m_abHighPairSeen[a] = true;
            if (bTeach)
            {
                TeachStep(a, EInput::Response, abPrevious[a], nCur);
                m_apEvents[a].push_back({m_data.m_adFrameTime[i], false, SAFE_UNMARKED, p, nCur});
            }
            else
                ReportResponse(EInput::Response, nCur, p, a);
            m_abMissing[a] = 0;
            abPrevious[a] = nCur;
        }
        else if (w.nEvent() == FEV_NO_RESPONSE)
        {
            if (w.bCB() || w.bI4() || !m_abSafetySlave[a])
                continue;
            ++m_abMissing[a];
            if (bTeach)
                m_apEvents[a].push_back({m_data.m_adFrameTime[i], true, SAFE_UNMARKED, p, 0});
            if (m_abMissing[a] > 2)
            {
                if (bTeach)
                    TeachStep(a, EInput::MissingRun, abPrevious[a], 0);
                else
                    ReportResponse(EInput::MissingRun, 0, p, a);
                abPrevious[a] = NO_PREVIOUS;
                m_abMissing[a] = 0;
            }
        }
        else if (w.nEvent() == FEV_LONG_PAUSE)
            ++nLongPauses;
    }

    if (bTeach)
        for (unsigned a = 0; a < SAFETY_ENTRIES; ++a)
        {
            m_anCursor[a] = 0;
            ComputeCycleTime(a);
            ClassifyEvents(a);
        }
}

void CSafetyMonitor::TeachStep(unsigned a, EInput input, uint8_t nPrevious, uint8_t nCur)
{
    if (m_abTeachCount[a] >= SAFETY_TAUGHT)
        return;
    uint8_t& nPhase = m_abTeachPhase[a];
    if (input == EInput::MissingRun || nCur == 15 || nPrevious == 15 || (nCur == 0 && nPrevious == 0) ||
        nPrevious == NO_PREVIOUS)
    {
        m_abTeachCount[a] = 1;
        nPhase = PHASE_UNKNOWN;
        return;
    }
    // Each bit pair is known active when it was non-zero in two responses in a
    // row, and known idle when it was zero in two.
    for (uint8_t m : {uint8_t(3), uint8_t(12)})
    {
        const bool bBothZero = !(nCur & m) && !(nPrevious & m);
        const bool bBothSet = (nCur & m) && (nPrevious & m);
        if (bBothZero && ((nPhase & m) || nPhase == PHASE_UNKNOWN))
            nPhase = uint8_t((nPhase & 0x0F) & ~m);
        else if (bBothSet && (!(nPhase & m) || nPhase == PHASE_UNKNOWN))
            nPhase = uint8_t((nPhase & 0x0F) | m);
    }
    if (nPhase == 0x0F && nCur != nPrevious)
        CollectCode(a, nPrevious);
    else
        m_abTeachCount[a] = 1;
}

void CSafetyMonitor::CollectCode(unsigned a, uint8_t nValue)
{
    uint8_t& nCount = m_abTeachCount[a];
    if (nCount >= 9)
        return;
    uint8_t(&table)[8] = m_aabCodeTable[a];
    table[nCount - 1] = nValue;
    ++nCount;
    if (nCount < 9)
        return;
    if (IsValidCodeTable(table))
    {
        NormaliseCodeTable(table);
        nCount = SAFETY_TAUGHT;
        return;
    }
    // Not a code table yet: slide on by one response.
    std::memmove(table, table + 1, 7);
    nCount = 8;
}

bool CSafetyMonitor::IsValidCodeTable(const uint8_t (&t)[8])
{
    int nLowOnly = 0;  // values with D3 D2 = 00
    int nHighOnly = 0; // values with D1 D0 = 00
    for (int i = 0; i < 8; ++i)
    {
        if (t[i] == 0 || t[i] >= 15)
            return false;
        for (int j = i + 1; j < 8; ++j)
        {
            if (t[i] == t[j])
                return false;
            if (SingleBit(t[i]) && SingleBit(t[j]) && j - i < 3)
                return false;
        }
        nLowOnly += t[i] <= 3;
        nHighOnly += (t[i] & 3) == 0;
    }
    if (nLowOnly > 1 || nHighOnly > 1)
        return false;
    // Each bit column, read down the table, holds both 0 and 1 and differs
    // from the other three.
    uint8_t anColumn[4] = {};
    for (int b = 0; b < 4; ++b)
    {
        for (int i = 0; i < 8; ++i)
            anColumn[b] = uint8_t(anColumn[b] | (((t[i] >> b) & 1) << i));
        if (anColumn[b] == 0 || anColumn[b] == 0xFF)
            return false;
        for (int c = 0; c < b; ++c)
            if (anColumn[c] == anColumn[b])
                return false;
    }
    return true;
}

void CSafetyMonitor::NormaliseCodeTable(uint8_t (&t)[8])
{
    std::rotate(t, std::min_element(t, t + 8), t + 8);
}

void CSafetyMonitor::ComputeCycleTime(unsigned a)
{
    constexpr double NONE = 50000.0;
    double dBest = NONE;
    const SSafetyEvent* pPrevResponse = nullptr;
    for (const SSafetyEvent& e : m_apEvents[a])
    {
        if (e.bMissing)
            continue;
        if (e.dTime > 0 && pPrevResponse && pPrevResponse->dTime > 0)
        {
            const double dGap = e.dTime - pPrevResponse->dTime;
            if (dGap > 0.9 && dGap < 5.0 && dGap < dBest)
                dBest = dGap;
        }
        pPrevResponse = &e;
    }
    m_adCycleTime[a] = dBest == NONE ? -1.0 : dBest;
}

// The state machine of the event classification. Every step either moves on
// to a later event, or hands the same event to another state that consumes
// it, or (states 6, 8 and 9, on two zeros in a row) goes back one event to
// state 4, which then consumes that event and the current one without going
// back again. The synchronisation looks ahead at most nine events before it
// decides. So the machine ends, in a number of steps linear in the events.
std::size_t CSafetyMonitor::ClassifyEvents(unsigned a)
{
    std::vector<SSafetyEvent>& ev = m_apEvents[a];
    const std::size_t n = ev.size();
    if (n == 0)
        return 0;
    const uint8_t(&table)[8] = m_aabCodeTable[a];
    const double dCycle = m_adCycleTime[a];
    // Without a measured cycle time every gap counts as long.
    auto IsLong = [dCycle](double dGap) { return dCycle < 0 || dGap >= 2.5 * dCycle; };

    // A run of missing events from i: where it ends and its gap, the time to
    // the response after it (a run that ends the list has none).
    struct SRun
    {
        std::size_t nEnd;
        bool bLongGap;
    };
    auto RunAt = [&](std::size_t i)
    {
        std::size_t j = i;
        while (j < n && ev[j].bMissing)
            ++j;
        return SRun{j, j < n && IsLong(ev[j].dTime - ev[i].dTime)};
    };
    auto Mark = [&](std::size_t from, std::size_t to, uint8_t nStatus)
    {
        for (std::size_t t = from; t < to; ++t)
            ev[t].nStatus = nStatus;
    };

    std::size_t i = 0;
    std::size_t nSteps = 0;
    int nState = ev[0].nValue != 0 ? 1 : 4;
    unsigned k = 0;      // expected table index
    unsigned nCount = 0; // matches (state 3) or events (states 4, 6, 7) since the state was entered
    auto Enter = [&](int nNew)
    {
        nState = nNew;
        nCount = 0;
    };
    // Missing answers at i in a stable state: a short run of them is passed
    // over, a long one (three or more, or a long pause after it) leaves for
    // the search, as does any run when bLeave.
    auto PassMissing = [&](bool bLeave)
    {
        const SRun run = RunAt(i);
        if (bLeave || run.nEnd - i >= 3 || run.bLongGap)
            Enter(1);
        else
        {
            Mark(i, run.nEnd, SAFE_IGNORE);
            i = run.nEnd;
        }
    };

    while (i < n)
    {
        ++nSteps;
        SSafetyEvent& e = ev[i];
        const uint8_t v = e.nValue;
        switch (nState)
        {
        case 1: // searching
            if (e.bMissing)
            {
                const SRun run = RunAt(i);
                for (std::size_t t = i; t < run.nEnd; ++t)
                {
                    const std::size_t c = t - i + 1;
                    const bool bLast = t + 1 == run.nEnd;
                    const bool bNotPresent = c == 3 || (c >= 5 && c % 2 == 1) || (bLast && run.bLongGap);
                    ev[t].nStatus = bNotPresent ? SAFE_NOT_PRESENT : SAFE_IGNORE;
                }
                i = run.nEnd;
            }
            else if (v == 15)
            {
                e.nStatus = SAFE_CODE_ERROR;
                ++i;
            }
            else if (v == 0)
                Enter(4);
            else if (int j = IndexInTable(table, v); j >= 0)
            {
                k = unsigned(j);
                Enter(2);
            }
            else
            {
                e.nStatus = SAFE_TRANSIENT_STRAY;
                ++i;
            }
            break;

        case 2: // synchronising: do eight events follow the table?
        {
            std::size_t j = i;
            unsigned kk = k;
            unsigned nMatched = 0;
            int nNext = 0; // 0: the list ended
            while (j < n)
            {
                const SSafetyEvent& x = ev[j];
                if (x.bMissing || x.nValue == 15)
                    nNext = 1;
                else if (x.nValue == 0)
                    nNext = 4;
                else if (nMatched == 8)
                    nNext = 3;
                else if (x.nValue != table[kk])
                    nNext = 1;
                if (nNext)
                    break;
                ++nMatched;
                kk = (kk + 1) % 8;
                ++j;
            }
            if (nNext == 3)
                Enter(3); // locked from the first of the eight, which state 3 marks
            else
            {
                Mark(i, j, SAFE_TRANSIENT_SYNC);
                i = j;
                if (nNext)
                    Enter(nNext);
            }
            break;
        }

        case 3: // locked
            if (e.bMissing)
                PassMissing(nCount < 8);
            else if (v == 0)
                Enter(4);
            else if (v == table[k])
            {
                e.nStatus = SAFE_BOTH_CLOSED;
                k = (k + 1) % 8;
                ++nCount;
                ++i;
            }
            else if (nCount >= 8 && i > 0 && !IsLong(e.dTime - ev[i - 1].dTime) && v == table[(k + 1) % 8])
            {
                e.nStatus = SAFE_CODE_LOST;
                k = (k + 2) % 8;
                ++i;
                Enter(3);
            }
            else
                Enter(1);
            break;

        case 4: // both contacts opening
            if (e.bMissing || ((v & 3) && (v & 12)))
                Enter(1);
            else if (v & 12)
                Enter(7);
            else if (v & 3)
                Enter(6);
            else
            {
                e.nStatus = SAFE_TRANSIENT_OPEN;
                if (i > 0 && !ev[i - 1].bMissing && ev[i - 1].nValue == 0)
                    ev[i - 1].nStatus = e.nStatus = SAFE_BOTH_OPEN;
                if (++nCount == 8)
                    Enter(5);
                else
                    ++i;
            }
            break;

        case 5: // both open, stable
            if (e.bMissing)
                PassMissing(false);
            else if (v != 0)
                Enter(1);
            else
            {
                e.nStatus = SAFE_BOTH_OPEN;
                ++i;
            }
            break;

        case 6: // D1 D0 active, D3 D2 zero
        case 7: // D3 D2 active, D1 D0 zero
        {
            const uint8_t nOther = nState == 6 ? 12 : 3;
            if (e.bMissing)
                Enter(1);
            else if (v == 0 && i > 0 && ev[i - 1].nValue == 0)
            {
                --i;
                Enter(4);
            }
            else if (v & nOther)
                Enter(1);
            else
            {
                e.nStatus = nState == 6 ? SAFE_TRANSIENT_01 : SAFE_TRANSIENT_10;
                if (i > 0 && (ev[i - 1].nValue & nOther) == 0)
                    ev[i - 1].nStatus = e.nStatus = nState == 6 ? SAFE_CONTACT2_OPEN : SAFE_CONTACT1_OPEN;
                if (++nCount == 8)
                    Enter(nState == 6 ? 8 : 9);
                else
                    ++i;
            }
            break;
        }

        case 8: // contact 2 open, stable
        case 9: // contact 1 open, stable
        {
            const uint8_t nOther = nState == 8 ? 12 : 3;
            if (e.bMissing)
                PassMissing(false);
            else if (v & nOther)
                Enter(1);
            else if (v == 0 && i > 0 && ev[i - 1].nValue == 0)
            {
                --i;
                Enter(4);
            }
            else
            {
                e.nStatus = nState == 8 ? SAFE_CONTACT2_OPEN : SAFE_CONTACT1_OPEN;
                ++i;
            }
            break;
        }
        }
    }
    return nSteps;
}

void CSafetyMonitor::ReportResponse(EInput input, uint8_t nCur, uint32_t p, unsigned a)
{
    if (m_bHeaderPending)
    {
        WriteHeaderRows();
        m_bHeaderPending = false;
    }
    if (m_abTeachCount[a] != SAFETY_TAUGHT)
        ClassifyUntaught(input, nCur, p, a);
    else
        ReportStatus(input, nCur, p, a);
}

void CSafetyMonitor::WriteHeaderRows()
{
    for (unsigned a = 0; a < SAFETY_ENTRIES; ++a)
    {
        if (!m_abSafetySlave[a])
            continue;
        std::string strText;
        if (m_abTeachCount[a] == SAFETY_TAUGHT)
        {
            static const char kHex[] = "0123456789abcdef";
            strText = m_strDetected + " ";
            for (int q = 0; q < 8; q += 2)
            {
                const uint8_t nFirst = m_aabCodeTable[a][q];
                if (nFirst)
                    strText += kHex[nFirst & 15];
                strText += kHex[m_aabCodeTable[a][q + 1] & 15];
                strText += "  ";
            }
        }
        else if (!m_abLowPairSeen[a] && m_abHighPairSeen[a])
            strText = m_strNotDetected1;
        else if (m_abLowPairSeen[a] && !m_abHighPairSeen[a])
            strText = m_strNotDetected2;
        else
            strText = m_strNotDetected;
        m_report.AddRow({"", std::to_string(a), "", strText});
    }
}

void CSafetyMonitor::ClassifyUntaught(EInput input, uint8_t nCur, uint32_t p, unsigned a)
{
    if (input == EInput::MissingRun)
    {
        if (!m_abNotPresentReported[a])
        {
            AddFinding(p, a, " ", m_strNotPresent);
            m_abNotPresentReported[a] = true;
        }
    }
    else if (nCur == 15 && m_abErrorGuard[a] == GUARD_ARMED)
    {
        AddFinding(p, a, ResponseBitsText(nCur), m_strCodeError);
        m_abErrorGuard[a] = 0;
    }
}

void CSafetyMonitor::ReportStatus(EInput input, uint8_t nCur, uint32_t p, unsigned a)
{
    const uint8_t nStatus = FindEventStatus(a, p);
    if (nStatus == SAFE_IGNORE || nStatus == m_abLastStatus[a])
        return;
    // Consecutive transient states make one row.
    const bool bStillTransient = IsTransient(nStatus) && IsTransient(m_abLastStatus[a]);
    m_abLastStatus[a] = nStatus;
    const std::string* pText = StatusText(nStatus);
    if (bStillTransient || !pText)
        return;
    std::string strResponse;
    if (nStatus == SAFE_CODE_ERROR || nStatus == SAFE_NOT_PRESENT)
        strResponse = " ";
    else if (input == EInput::Response)
        strResponse = ResponseBitsText(nCur);
    AddFinding(p, a, strResponse, *pText);
}

uint8_t CSafetyMonitor::FindEventStatus(unsigned a, uint32_t p)
{
    const std::vector<SSafetyEvent>& ev = m_apEvents[a];
    std::size_t& c = m_anCursor[a];
    while (c < ev.size() && ev[c].nPosition < p)
        ++c;
    return c < ev.size() && ev[c].nPosition == p ? ev[c].nStatus : uint8_t(SAFE_NONE);
}

const std::string* CSafetyMonitor::StatusText(uint8_t nStatus) const
{
    switch (nStatus)
    {
    case SAFE_BOTH_OPEN:
        return &m_strBothOpen;
    case SAFE_CODE_LOST:
        return &m_strCodeLost;
    case SAFE_CONTACT2_OPEN:
        return &m_strContact2Open;
    case SAFE_CONTACT1_OPEN:
        return &m_strContact1Open;
    case SAFE_TRANSIENT_OPEN:
    case SAFE_TRANSIENT_01:
    case SAFE_TRANSIENT_10:
    case SAFE_TRANSIENT_STRAY:
    case SAFE_TRANSIENT_SYNC:
        return &m_strTransient;
    case SAFE_CODE_ERROR:
        return &m_strCodeError;
    case SAFE_NOT_PRESENT:
        return &m_strNotPresent;
    case SAFE_BOTH_CLOSED:
        return &m_strBothClosed;
    default:
        return nullptr;
    }
}

void CSafetyMonitor::AddFinding(uint32_t p, unsigned a, const std::string& strResponse,
                                const std::string& strText)
{
    m_report.AddRow({std::to_string(p), std::to_string(a), strResponse, strText});
    if (p < m_data.m_astrFrameNote.size())
        m_data.m_astrFrameNote[p] = " / " + strText;
}

std::string CSafetyMonitor::ResponseBitsText(int nValue)
{
    if (nValue < 0)
        return "";
    if (nValue > 15)
        return std::string(16, ' ');
    std::string s;
    for (int b = 3; b >= 0; --b)
    {
        s += ((nValue >> b) & 1) ? '1' : '0';
        if (b)
            s += "    ";
    }
    return s;
}

void CSafetyMonitor::WriteTable(std::string& strOut) const
{
    strOut += "\r\n\r\n";
    strOut += m_strTitle;
    strOut += "\r\n";
    strOut += m_report.TableText();
}
