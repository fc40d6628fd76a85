#include "trace/ConditionLine.h"

#include "store/MainFrameData.h"
#include "trace/ConditionCodec.h"

#include <charconv>
#include <cstring>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

template <class T> bool ParseNumber(std::string_view s, int nBase, T& v)
{
    if (s.empty())
        return false;
    const char* pEnd = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), pEnd, v, nBase);
    return ec == std::errc() && p == pEnd;
}

// A mask field: decimal digits and the letter l.
bool ParseMask(std::string_view s, std::uint32_t& v)
{
    if (s.size() < 2 || s.back() != 'l')
        return false;
    return ParseNumber(s.substr(0, s.size() - 1), 10, v);
}

template <class T> bool ParseHex(std::string_view s, T& v)
{
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s.remove_prefix(2);
    return ParseNumber(s, 16, v);
}

void AppendHex(std::string& s, std::uint32_t v, char cEnd)
{
    AppendHexField(s, v);
    if (cEnd)
        s.push_back(cEnd);
}

void AppendMask(std::string& s, std::uint32_t v)
{
    char sz[16];
    auto [p, ec] = std::to_chars(sz, sz + sizeof sz, v, 10);
    (void)ec;
    s.append(sz, p);
    s += "l\t";
}

std::uint8_t Low(std::uint32_t v)
{
    return static_cast<std::uint8_t>(v);
}

std::uint8_t Toggle(std::uint32_t v)
{
    return Low(v) != 0 ? 1 : 0;
}

bool ValidIndex(int kind, int level)
{
    return kind >= 0 && kind < COND_KIND_COUNT && level >= 0 && level < COND_LEVEL_COUNT;
}

} // namespace

std::size_t SplitTextFields(std::string_view line, std::string_view* aField, std::size_t nMax)
{
    std::size_t nCount = 0;
    std::size_t i = 0;
    while (true)
    {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            return nCount;
        const std::size_t nStart = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (nCount == nMax)
            return nMax + 1;
        aField[nCount++] = line.substr(nStart, i - nStart);
    }
}

bool ParseHexField(std::string_view field, std::uint32_t& v)
{
    return ParseHex(field, v);
}

bool ParseHexField(std::string_view field, std::uint64_t& v)
{
    return ParseHex(field, v);
}

void AppendHexField(std::string& s, std::uint32_t v)
{
    char sz[16];
    auto [p, ec] = std::to_chars(sz, sz + sizeof sz, v, 16);
    (void)ec;
    s.append(sz, p);
}

std::string FormatConditionLine(const STraceCondition& c, const SCondSelectAll& t, std::uint32_t nCountdown,
                                bool bViewFilterLevel0)
{
    std::string s;
    s.reserve(240);
    AppendMask(s, c.anSlaveMask[0]);
    AppendMask(s, c.anSlaveMask[1]);
    AppendMask(s, c.anSlaveMask[2]);
    AppendMask(s, c.bEnabled);
    AppendHex(s, c.nReqTypes & 0xFFu, '\t');
    AppendHex(s, (c.nReqTypes >> 8) & (bViewFilterLevel0 ? 0x1Fu : 0x0Fu), '\t');
    for (int i = 0; i < 3; ++i)
        AppendHex(s, c.anRespValues[i], '\t');
    for (int i = 0; i < 3; ++i)
        AppendHex(s, c.anReqValues[i], '\t');
    AppendHex(s, c.bError, '\t');
    AppendHex(s, c.bExtInput, '\t');
    AppendHex(s, c.nCount, '\t');
    AppendHex(s, t.nSpare1, '\t');
    AppendHex(s, t.nReqValues, '\t');
    AppendHex(s, t.nRespValues, '\t');
    AppendHex(s, t.nSingle, '\t');
    AppendHex(s, t.nA, '\t');
    AppendHex(s, t.nB, '\t');
    AppendHex(s, t.nReqTypes, '\t');
    AppendHex(s, t.nSpare2, '\t');
    AppendHex(s, c.bExtLowActive, '\t');
    AppendHex(s, nCountdown, 0);
    return s;
}

bool ParseConditionLine(std::string_view line, ECondLineForm form, SCondLine& out)
{
    std::string_view f[25];
    const std::size_t n = SplitTextFields(line, f, 25);

    SCondLine r;
    if (form == ECondLineForm::Old)
    {
        if (n != 18)
            return false;
        std::uint32_t v[17];
        if (!ParseHex(f[0], r.nOldMask64))
            return false;
        for (int i = 0; i < 17; ++i)
            if (!ParseHex(f[i + 1], v[i]))
                return false;
        std::uint8_t abMask[8];
        condcodec::PutU64(abMask, r.nOldMask64);
        for (int i = 0; i < 3; ++i)
            r.abOldTypeBits[i] = Low(v[i]);
        condcodec::DecodeCondition(abMask, r.abOldTypeBits, r.cond.anSlaveMask, r.cond.nReqTypes);
        for (int i = 0; i < 3; ++i)
        {
            r.cond.anRespValues[i] = Low(v[3 + i]);
            r.cond.anReqValues[i] = Low(v[6 + i]);
        }
        r.cond.bError = Low(v[9]);
        r.cond.bExtInput = Low(v[10]);
        r.cond.nCount = Low(v[11]);
        r.selAll.nSpare1 = Toggle(v[12]);
        r.selAll.nReqValues = Toggle(v[13]);
        r.selAll.nRespValues = Toggle(v[14]);
        r.selAll.nSpare2 = Toggle(v[15]);
        r.nCountdown = v[16];
        out = r;
        return true;
    }

    const bool bEnable = form == ECondLineForm::Current;
    const std::size_t nMasks = bEnable ? 4 : 3;
    if (n != nMasks + 21)
        return false;
    std::uint32_t anMask[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < nMasks; ++i)
        if (!ParseMask(f[i], anMask[i]))
            return false;
    std::uint32_t v[21];
    for (int i = 0; i < 21; ++i)
        if (!ParseHex(f[nMasks + i], v[i]))
            return false;

    for (int w = 0; w < 3; ++w)
        r.cond.anSlaveMask[w] = anMask[w];
    r.cond.bEnabled = anMask[3];
    r.cond.nReqTypes = static_cast<std::uint16_t>((v[0] & 0xFF) | (v[1] & 0xFF) << 8);
    for (int i = 0; i < 3; ++i)
    {
        r.cond.anRespValues[i] = Low(v[2 + i]);
        r.cond.anReqValues[i] = Low(v[5 + i]);
    }
    r.cond.bError = Low(v[8]);
    r.cond.bExtInput = Low(v[9]);
    r.cond.nCount = Low(v[10]);
    r.selAll.nSpare1 = Toggle(v[11]);
    r.selAll.nReqValues = Toggle(v[12]);
    r.selAll.nRespValues = Toggle(v[13]);
    r.selAll.nSingle = Toggle(v[14]);
    r.selAll.nA = Toggle(v[15]);
    r.selAll.nB = Toggle(v[16]);
    r.selAll.nReqTypes = Toggle(v[17]);
    r.selAll.nSpare2 = Toggle(v[18]);
    r.cond.bExtLowActive = Low(v[19]);
    r.nCountdown = v[20];
    out = r;
    return true;
}

SCondSelectAll GetSelectAll(const CMainFrameData& d, int k, int l)
{
    SCondSelectAll t;
    if (!ValidIndex(k, l))
        return t;
    t.nSpare1 = d.m_anSelAllSpare1[k][l];
    t.nReqValues = d.m_anSelAllReqValues[k][l];
    t.nRespValues = d.m_anSelAllRespValues[k][l];
    t.nSingle = d.m_anSelAllSingle[k][l];
    t.nA = d.m_anSelAllA[k][l];
    t.nB = d.m_anSelAllB[k][l];
    t.nReqTypes = d.m_anSelAllReqTypes[k][l];
    t.nSpare2 = d.m_anSelAllSpare2[k][l];
    return t;
}

void SetSelectAll(CMainFrameData& d, int k, int l, const SCondSelectAll& t)
{
    if (!ValidIndex(k, l))
        return;
    d.m_anSelAllSpare1[k][l] = t.nSpare1;
    d.m_anSelAllReqValues[k][l] = t.nReqValues;
    d.m_anSelAllRespValues[k][l] = t.nRespValues;
    d.m_anSelAllSingle[k][l] = t.nSingle;
    d.m_anSelAllA[k][l] = t.nA;
    d.m_anSelAllB[k][l] = t.nB;
    d.m_anSelAllReqTypes[k][l] = t.nReqTypes;
    d.m_anSelAllSpare2[k][l] = t.nSpare2;
}

std::string FormatConditionLine(const CMainFrameData& data, int kind, int level, std::uint32_t nCountdown)
{
    return FormatConditionLine(GetCondition(data, kind, level), GetSelectAll(data, kind, level), nCountdown,
                               kind == COND_VIEW_FILTER && level == 0);
}

void StoreConditionLine(CMainFrameData& data, int kind, int level, const SCondLine& line, bool bHasEnable)
{
    if (!ValidIndex(kind, level))
        return;
    STraceCondition cond = line.cond;
    if (!bHasEnable)
        cond.bEnabled = data.m_anCondEnabled[kind][level];
    // Only the request types the line form writes back are kept (bits above
    // them name no type), so that a stored line reads back as it was.
    cond.nReqTypes &= kind == COND_VIEW_FILTER && level == 0 ? 0x1FFFu : 0x0FFFu;
    SetCondition(data, kind, level, cond);
    SetSelectAll(data, kind, level, line.selAll);
}

bool CTextLineReader::Next(std::string_view& line)
{
    if (m_nPos >= m_text.size())
        return false;
    std::size_t nEnd = m_text.find('\n', m_nPos);
    const std::size_t nNext = nEnd == std::string_view::npos ? m_text.size() : nEnd + 1;
    if (nEnd == std::string_view::npos)
        nEnd = m_text.size();
    if (nEnd > m_nPos && m_text[nEnd - 1] == '\r')
        --nEnd;
    std::size_t nLen = nEnd - m_nPos;
    if (nLen > m_nMaxLine)
    {
        nLen = m_nMaxLine;
        // Do not split a UTF-8 sequence: back off over continuation bytes
        // when the cut falls inside one.
        std::size_t nCut = m_nPos + nLen;
        std::size_t nBack = 0;
        while (nBack < 4 && nBack < nLen && (static_cast<unsigned char>(m_text[nCut - nBack]) & 0xC0) == 0x80)
            ++nBack;
        if (nBack < 4 && nBack < nLen)
            nLen -= nBack;
    }
    line = m_text.substr(m_nPos, nLen);
    m_nPos = nNext;
    return true;
}
