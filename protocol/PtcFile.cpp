#include "protocol/PtcFile.h"

#include "base/BoundedRead.h"
#include "base/FileMessage.h"
#include "protocol/LegacyText.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/TestProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>

namespace
{
// The old reader's line buffer: 260 characters a line.
constexpr std::size_t MAX_LINE_CHARS = 260;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The items of the file, read as the old formatted input read them.
class CPtcReader
{
  public:
    explicit CPtcReader(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_nPos >= m_text.size(); }
    // The line (from 1) that the read position is in.
    std::size_t LineNumber() const
    {
        const std::string_view read = m_text.substr(0, std::min(m_nPos, m_text.size()));
        return 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
    }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_nPos]; }
    void Skip() { ++m_nPos; }

    // Up to the next line feed (consumed, not stored), the end of the text or
    // 260 characters; a 261st character is consumed and dropped, and the rest
    // of a longer line is the next item. At the end of the text: empty.
    std::string ReadLine()
    {
        const std::size_t nStart = m_nPos;
        std::size_t nChars = 0;
        while (m_nPos < m_text.size())
        {
            if (m_text[m_nPos] == '\n')
            {
                std::string line(m_text.substr(nStart, m_nPos - nStart));
                ++m_nPos;
                return line;
            }
            if (nChars == MAX_LINE_CHARS)
            {
                std::string line(m_text.substr(nStart, m_nPos - nStart));
                m_nPos += CharLength();
                return line;
            }
            m_nPos += CharLength();
            ++nChars;
        }
        return std::string(m_text.substr(nStart));
    }

    // A hexadecimal number ("%x" or "%I64x") followed by the format's white
    // space, which skips every blank, tab and line feed after it.
    bool ReadHex(unsigned nBits, uint64_t& nValue)
    {
        SkipSpace();
        std::size_t p = m_nPos;
        bool bNegative = false;
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-'))
            bNegative = m_text[p++] == '-';
        if (p + 2 < m_text.size() && m_text[p] == '0' && (m_text[p + 1] == 'x' || m_text[p + 1] == 'X') &&
            HexDigit(m_text[p + 2]) >= 0)
            p += 2;
        if (p >= m_text.size() || HexDigit(m_text[p]) < 0)
            return false;
        const uint64_t nMax = nBits >= 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << nBits) - 1;
        uint64_t n = 0;
        bool bOverflow = false;
        for (int d; p < m_text.size() && (d = HexDigit(m_text[p])) >= 0; ++p)
        {
            if (n > (nMax - uint64_t(d)) / 16)
                bOverflow = true;
            else
                n = n * 16 + uint64_t(d);
        }
        if (bOverflow)
            n = nMax;
        nValue = bNegative ? (uint64_t(0) - n) & nMax : n;
        m_nPos = p;
        SkipSpace();
        return true;
    }

    bool Read32(uint32_t& nValue)
    {
        uint64_t n = 0;
        if (!ReadHex(32, n))
            return false;
        nValue = uint32_t(n);
        return true;
    }

    bool Read32(int32_t& nValue)
    {
        uint32_t n = 0;
        if (!Read32(n))
            return false;
        nValue = static_cast<int32_t>(n);
        return true;
    }

    bool Read64(uint64_t& nValue) { return ReadHex(64, nValue); }

  private:
    void SkipSpace()
    {
        while (m_nPos < m_text.size() && IsSpace(m_text[m_nPos]))
            ++m_nPos;
    }

    // Bytes of the UTF-8 character at the read position.
    std::size_t CharLength() const
    {
        unsigned char c = m_text[m_nPos];
        std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        return std::min(n, m_text.size() - m_nPos);
    }

    std::string_view m_text;
    std::size_t m_nPos = 0;
};

template <std::size_t N> void ReadLineInto(CPtcReader& in, char (&field)[N])
{
    SetRecordText(field, in.ReadLine());
}

// "." stands for an empty field.
template <std::size_t N> void ApplyDotRule(char (&field)[N])
{
    if (field[0] == '.' && field[1] == '\0')
        field[0] = '\0';
}
} // namespace

EPtcResult ParseTextProtocol(std::string_view text, SStatisticRecord& record, std::size_t* pnDamagedLine)
{
    auto pRecord = std::make_unique<SStatisticRecord>();
    SStatisticRecord& r = *pRecord;
    ZeroRecord(r);
    CPtcReader in(text);
    // The reader stops on the item it could not read: its line is the damage.
    const auto Damaged = [&in, pnDamagedLine]
    {
        if (pnDamagedLine)
            *pnDamagedLine = in.LineNumber();
        return EPtcResult::Damaged;
    };

    ReadLineInto(in, r.Facility);
    uint32_t nLines = 0;
    if (!in.Read32(nLines))
        return Damaged();
    // A damaged count cannot read more lines than there are, nor join more
    // than the field holds.
    std::string strDescription;
    for (uint32_t i = 0; i < nLines && !in.AtEnd(); ++i)
    {
        std::string line = in.ReadLine();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (strDescription.size() < sizeof(r.Description))
        {
            if (i > 0)
                strDescription += "\r\n";
            strDescription += line;
        }
    }
    SetRecordText(r.Description, strDescription);
    if (in.Peek() == '\n')
        in.Skip();
    ReadLineInto(in, r.StartDate);
    ReadLineInto(in, r.StartTime);
    ReadLineInto(in, r.StopDate);
    ReadLineInto(in, r.StopTime);
    ReadLineInto(in, r.Place);
    ReadLineInto(in, r.Company);
    ReadLineInto(in, r.Name);
    ReadLineInto(in, r.Signature);
    for (auto& cdi : r.Cdi)
        ReadLineInto(in, cdi);
    for (auto& adv : r.Adv)
        ReadLineInto(in, adv);
    for (auto& level : r.DifFlagExt)
        if (!in.Read32(level))
            return Damaged();
    if (!in.Read64(r.Dataexchange) || !in.Read64(r.Datapresent) || !in.Read32(r.StartSeconds) ||
        !in.Read32(r.StopSeconds))
        return Damaged();
    ReadLineInto(in, r.HardwareName);
    ReadLineInto(in, r.HardwareVersion);
    ReadLineInto(in, r.HardwareDate);
    ReadLineInto(in, r.HardwareFeature);
    ReadLineInto(in, r.UasiCiclTime);
    if (!in.Read64(r.DataexchangeOnce) || !in.Read64(r.DatapresentOnce))
        return Damaged();
    for (auto& nErrors : r.Error)
    {
        uint32_t n = 0;
        if (!in.Read32(n))
            return Damaged();
        nErrors = n;
    }

    // What the file does not carry; the rest of the record stays zero.
    r.MeasuringTime = static_cast<int32_t>(uint32_t(r.StopSeconds) - uint32_t(r.StartSeconds));
    r.Uasi = r.UasiMin = r.UasiMax = r.CycleTime = 0.0f;
    r.UasiOK = r.CycleTimeOK = 0;
    ApplyDotRule(r.Facility);
    ApplyDotRule(r.Description);
    ApplyDotRule(r.StartDate);
    ApplyDotRule(r.StartTime);
    ApplyDotRule(r.StopDate);
    ApplyDotRule(r.StopTime);
    ApplyDotRule(r.Place);
    ApplyDotRule(r.Company);
    ApplyDotRule(r.Name);
    ApplyDotRule(r.Signature);
    ApplyDotRule(r.HardwareName);
    ApplyDotRule(r.HardwareVersion);
    ApplyDotRule(r.HardwareDate);
    ApplyDotRule(r.HardwareFeature);

    record = r;
    return EPtcResult::Ok;
}

EPtcResult ReadTextProtocolFile(const std::string& strPath, SStatisticRecord& record, std::string* pstrReason)
{
    std::string bytes;
    int nError = 0;
    switch (ReadBoundedFile(strPath, bytes, &nError))
    {
    case EBoundedRead::Ok:
        break;
    case EBoundedRead::TooLarge: // a real text protocol is a few kilobytes
        if (pstrReason)
            *pstrReason = FileErrorReason(EFBIG);
        return EPtcResult::Damaged;
    default:
        if (pstrReason)
            *pstrReason = FileErrorReason(nError);
        return EPtcResult::CantOpen;
    }

    std::string text = DecodeLegacyText(bytes, IsJapaneseLanguage());
    // Text mode: a CR LF pair is one line feed.
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf += text[i];
    std::size_t nLine = 0;
    const EPtcResult result = ParseTextProtocol(lf, record, &nLine);
    if (result == EPtcResult::Damaged && pstrReason)
        *pstrReason = DamagedAtLineReason(nLine);
    return result;
}

bool CTestProtocol::LoadTextProtocol(std::string strPath)
{
    auto pRecord = std::make_unique<SStatisticRecord>();
    EPtcResult result;
    std::string strReason;
    {
        CProtocolWaitCursor wait;
        result = ReadTextProtocolFile(strPath, *pRecord, &strReason);
    }
    if (result != EPtcResult::Ok)
    {
        // The protocol stays as it was: the file is read into a record of its own.
        ProtocolMessage(CantOpenFileText(strPath, strReason));
        return false;
    }
    {
        CProtocolWaitCursor wait;
        m_Record = *pRecord;
        BuildTexts(false);
    }
    ProtocolHost().ShowProtocolWindow();
    return true;
}
