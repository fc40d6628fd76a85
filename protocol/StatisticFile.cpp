#include "protocol/StatisticFile.h"

#include "store/MainFrameData.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>

namespace
{
const char* const kProduct = "Korvane";
const char* const kSoftwareVersion = "1.3.4.0";
constexpr std::size_t kSlaves = 64;

// ---- Value notations, always in the C locale --------------------------------

template <class T> std::string Decimal(T v)
{
    char sz[32];
    const auto r = std::to_chars(sz, sz + sizeof sz, v);
    return std::string(sz, r.ptr);
}

std::string Hex(uint64_t v)
{
    char sz[32];
    const auto r = std::to_chars(sz, sz + sizeof sz, v, 16);
    return std::string(sz, r.ptr);
}

// An unsigned decimal followed by the letter l, as the files have it.
std::string Level(uint32_t v)
{
    return Decimal(v) + "l";
}

std::string Fixed(float f)
{
    char sz[400];
    const auto r = std::to_chars(sz, sz + sizeof sz, static_cast<double>(f), std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(sz, r.ptr) : std::string("0.000000");
}

std::string Flag(uint8_t v)
{
    return v != 0 ? "1" : "0";
}

// Readers take the leading number of a value, as the C library's scanners
// do: blanks, an optional sign, digits; whatever follows is ignored. A value
// that does not begin with a number reads as 0; one beyond the type's range
// is held at the range's end.
const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    return p;
}

const char* Sign(const char* p, bool& bNegative)
{
    bNegative = false;
    if (*p == '+' || *p == '-')
    {
        bNegative = *p == '-';
        ++p;
    }
    return p;
}

// Digits from p, saturating; bOverflow reports a value beyond 64 bits.
uint64_t Digits(const char* p, int nBase, bool& bOverflow)
{
    uint64_t v = 0;
    const char* pEnd = p;
    while (*pEnd)
        ++pEnd;
    const auto r = std::from_chars(p, pEnd, v, nBase);
    bOverflow = r.ec == std::errc::result_out_of_range;
    if (bOverflow)
        return std::numeric_limits<uint64_t>::max();
    return r.ec == std::errc() ? v : 0;
}

int32_t ReadInt(const std::string& s)
{
    bool bNegative = false, bOverflow = false;
    const uint64_t v = Digits(Sign(SkipBlanks(s.c_str()), bNegative), 10, bOverflow);
    if (bNegative)
        return v >= 0x80000000ull ? std::numeric_limits<int32_t>::min() : -static_cast<int32_t>(v);
    return v > 0x7FFFFFFFull ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(v);
}

// Unsigned readers wrap a negative value as the C library does ("-1" is all bits set).
uint64_t ReadU64(const std::string& s, int nBase = 10)
{
    bool bNegative = false, bOverflow = false;
    const char* p = Sign(SkipBlanks(s.c_str()), bNegative);
    if (nBase == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    const uint64_t v = Digits(p, nBase, bOverflow);
    if (bOverflow)
        return v;
    return bNegative ? 0 - v : v;
}

uint32_t ReadU32(const std::string& s)
{
    bool bNegative = false, bOverflow = false;
    const uint64_t v = Digits(Sign(SkipBlanks(s.c_str()), bNegative), 10, bOverflow);
    if (v > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return bNegative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// Whether a decimal number that is out of range is too large (rather than
// too small): its decimal exponent, digits before the point plus the
// exponent part, is positive.
bool TooLarge(const char* p)
{
    long long nExponent = 0;
    bool bSeenDigit = false, bPoint = false;
    for (; (*p >= '0' && *p <= '9') || *p == '.'; ++p)
    {
        if (*p == '.')
            bPoint = true;
        else if (*p != '0' || bSeenDigit)
        {
            bSeenDigit = true;
            nExponent += bPoint ? 0 : 1;
        }
        else if (bPoint)
            --nExponent; // a zero before the first digit, after the point
    }
    if (*p == 'e' || *p == 'E')
    {
        bool bNegative = false;
        const char* q = Sign(p + 1, bNegative);
        long long e = 0;
        for (; *q >= '0' && *q <= '9' && e < 100000; ++q)
            e = e * 10 + (*q - '0');
        nExponent += bNegative ? -e : e;
    }
    return nExponent > 0;
}

// As the C library reads a float: a value beyond the type's range is
// infinite, one too small for it zero.
float ReadFloat(const std::string& s)
{
    const char* p = SkipBlanks(s.c_str());
    bool bNegative = false;
    p = Sign(p, bNegative);
    if (*p == '+' || *p == '-')
        return 0.0f; // one sign only
    const char* pEnd = p;
    while (*pEnd)
        ++pEnd;
    double d = 0.0;
    const auto r = std::from_chars(p, pEnd, d);
    if (r.ec == std::errc::result_out_of_range)
        d = TooLarge(p) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (r.ec != std::errc())
        return 0.0f;
    if (std::abs(d) > std::numeric_limits<float>::max() && std::isfinite(d))
        d = std::numeric_limits<double>::infinity();
    return static_cast<float>(bNegative ? -d : d);
}

uint8_t ReadFlag(const std::string& s)
{
    return ReadInt(s) != 0 ? 1 : 0;
}

// The index of a description line attribute ("Description7" gives 7), or -1.
long DescriptionIndex(const std::string& strName)
{
    static const std::string strPrefix = "Description";
    if (strName.size() <= strPrefix.size() || strName.compare(0, strPrefix.size(), strPrefix) != 0)
        return -1;
    const char* p = strName.c_str() + strPrefix.size();
    const char* pEnd = strName.c_str() + strName.size();
    if (*p == '0' && pEnd - p > 1)
        return -1; // "Description" followed by the number in decimal, no leading zeros
    long n = 0;
    const auto r = std::from_chars(p, pEnd, n);
    if (r.ec != std::errc() || r.ptr != pEnd || n < 0)
        return -1;
    return n;
}

// Attribute access on the cursor's element.
class Attributes
{
  public:
    explicit Attributes(XML_PARSER& xml) : m_xml(xml) {}

    bool Get(const char* pszName, std::string& strValue)
    {
        if (!m_xml.Find_Attribute(pszName))
            return false;
        strValue = m_xml.Get_Attribute_Value();
        return true;
    }

    template <std::size_t N> void Text(const char* pszName, char (&field)[N])
    {
        std::string s;
        if (Get(pszName, s))
            SetRecordText(field, s);
    }

    template <class T, class F> bool Number(const char* pszName, T& field, F read)
    {
        std::string s;
        if (!Get(pszName, s))
            return false;
        field = static_cast<T>(read(s));
        return true;
    }

  private:
    XML_PARSER& m_xml;
};

// XML cannot hold the control characters other than tab, line feed and
// carriage return, not even as references: a text from an old text protocol
// that carries one would be written as it stands and make the whole file
// unreadable. They carry nothing visible, so they are left out.
std::string XmlText(const std::string& s)
{
    const auto bad = [](unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; };
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!bad(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

// The attribute groups that the writer and the reader share, each in the
// order the file has them.
struct STextAttribute
{
    const char* pszName;
    RecordText<512> SStatisticRecord::*field;
};
constexpr STextAttribute kProtocolTexts[] = {
    {"StartDate", &SStatisticRecord::StartDate}, {"StartTime", &SStatisticRecord::StartTime},
    {"StopDate", &SStatisticRecord::StopDate},   {"StopTime", &SStatisticRecord::StopTime},
    {"Place", &SStatisticRecord::Place},         {"Company", &SStatisticRecord::Company},
    {"Name", &SStatisticRecord::Name},           {"Signature", &SStatisticRecord::Signature},
};
constexpr STextAttribute kHardwareTexts[] = {
    {"Name", &SStatisticRecord::HardwareName},
    {"Version", &SStatisticRecord::HardwareVersion},
    {"Date", &SStatisticRecord::HardwareDate},
    {"Feature", &SStatisticRecord::HardwareFeature},
};

// A slave's inherited error counts, in decimal.
struct SCountAttribute
{
    const char* pszName;
    uint64_t (SStatisticRecord::*field)[64];
};
constexpr SCountAttribute kInheritedErrors[] = {
    {"InheritedError1x", &SStatisticRecord::InheritedError1x},
    {"InheritedError2x", &SStatisticRecord::InheritedError2x},
    {"InheritedError3x", &SStatisticRecord::InheritedError3x},
    {"InheritedError4x", &SStatisticRecord::InheritedError4x},
    {"InheritedError5x", &SStatisticRecord::InheritedError5x},
    {"InheritedError6x", &SStatisticRecord::InheritedError6x},
};

// The slave lists, in hex. A display copy missing from the file takes the
// list named as its default (the held list the data-exchange list, as the
// files have always been read); a missing list stays 0.
struct SListAttribute
{
    const char* pszName;
    uint64_t SStatisticRecord::*field;
    uint64_t SStatisticRecord::*missing;
};
constexpr SListAttribute kSlaveLists[] = {
    {"Dataexchange", &SStatisticRecord::Dataexchange, nullptr},
    {"Datapresent", &SStatisticRecord::Datapresent, nullptr},
    {"DataexchangeOnce", &SStatisticRecord::DataexchangeOnce, nullptr},
    {"DatapresentOnce", &SStatisticRecord::DatapresentOnce, nullptr},
    {"DatapresentOnceDrv", &SStatisticRecord::DatapresentOnceDrv, &SStatisticRecord::DataexchangeOnce},
    {"DataexchangeDrv", &SStatisticRecord::DataexchangeDrv, &SStatisticRecord::Dataexchange},
    {"DatapresentDrv", &SStatisticRecord::DatapresentDrv, &SStatisticRecord::Datapresent},
};

// The supply measurements, with three decimals.
struct SFloatAttribute
{
    const char* pszName;
    float SStatisticRecord::*field;
};
constexpr SFloatAttribute kSupplyValues[] = {
    {"CycleTime", &SStatisticRecord::CycleTime},
    {"Uasi", &SStatisticRecord::Uasi},
    {"UasiMin", &SStatisticRecord::UasiMin},
    {"UasiMax", &SStatisticRecord::UasiMax},
};

// Writing: every step must succeed for the file to count as written.
class Writer
{
  public:
    explicit Writer(XML_PARSER& xml) : m_xml(xml) {}

    void Add(const std::string& strName) { m_bOk = m_xml.Add_NodeFirstChild(strName) && m_bOk; }
    void Find(const char* pszName) { m_bOk = m_xml.Find_Descendant(pszName) && m_bOk; }
    void Set(const std::string& strName, const std::string& strValue)
    {
        m_bOk = m_xml.Set_Attribute(strName, XmlText(strValue)) && m_bOk;
    }
    template <std::size_t N> void Text(const char* pszName, const char (&field)[N])
    {
        Set(pszName, GetRecordText(field));
    }
    void Step(bool bOk) { m_bOk = bOk && m_bOk; }
    bool Ok() const { return m_bOk; }

  private:
    XML_PARSER& m_xml;
    bool m_bOk = true;
};
} // namespace

CStatisticFile::CStatisticFile()
{
    ZeroRecord(m_Record);
    ZeroRecord(m_FileRecord);
}

CStatisticFile::~CStatisticFile() = default;

int CStatisticFile::CountTextLines(std::string strText)
{
    return CMainFrameData::CountTextLines(std::move(strText));
}

std::string CStatisticFile::GetTextLine(std::string strText, int nLine)
{
    return CMainFrameData::GetTextLine(std::move(strText), nLine);
}

bool CStatisticFile::WriteXml()
{
    const SStatisticRecord& r = m_FileRecord;
    Writer w(m_Xml);
    m_Xml.Reset_Document();
    w.Step(m_Xml.Set_Header("xml", "encoding", "Shift-JIS"));
    w.Add("Project");
    w.Set("Name", kProduct);
    w.Add("Statistic");
    w.Set("Version", "1.0");
    w.Add("Identity");
    w.Add("Testprotocol");
    w.Text("Facility", r.Facility);
    const std::string strDescription = GetRecordText(r.Description);
    const int nLines = CountTextLines(strDescription);
    w.Set("Description", Decimal(nLines));
    for (int i = 0; i < nLines; ++i)
        w.Set("Description" + Decimal(i), GetTextLine(strDescription, i));
    for (const STextAttribute& t : kProtocolTexts)
        w.Text(t.pszName, r.*t.field);
    w.Set("CycleTimeOK", Flag(r.CycleTimeOK));
    w.Set("UasiOK", Flag(r.UasiOK));

    m_Xml.Go_Root();
    w.Find("Statistic");
    w.Add("Info");
    w.Add("Slave");

    // Each slave lands before the one added before it: Slave63 comes first.
    for (std::size_t n = 0; n < kSlaves; ++n)
    {
        m_Xml.Go_Root();
        w.Find("Slave");
        w.Add("Slave" + Decimal(n));
        w.Text("Cdi", r.Cdi[n]);
        w.Text("Adv", r.Adv[n]);
        w.Text("slvname", r.slvname[n]);
        w.Set("Error", Decimal(r.Error[n]));
        w.Set("DifFlagExt", Level(r.DifFlagExt[n]));
        w.Set("DifFlag", Level(r.DifFlag[n]));
        w.Set("DifFlagDrv", Level(r.DifFlagDrv[n]));
        w.Set("OldMReq", Decimal(r.OldMReq[n]));
        w.Set("IOdate", Decimal(static_cast<int>(r.IOdate[n])));
        w.Set("Config", Level(r.Config[n]));
        for (const SCountAttribute& c : kInheritedErrors)
            w.Set(c.pszName, Decimal((r.*c.field)[n]));
    }

    m_Xml.Go_Root();
    w.Find("Info");
    for (const SListAttribute& l : kSlaveLists)
        w.Set(l.pszName, Hex(r.*l.field));
    w.Set("StartTime", Decimal(r.StartSeconds));
    w.Set("StopTime", Decimal(r.StopSeconds));
    w.Set("MeasuringTime", Decimal(r.MeasuringTime));
    w.Text("UasiCiclTime", r.UasiCiclTime);
    for (const SFloatAttribute& v : kSupplyValues)
        w.Set(v.pszName, Fixed(r.*v.field));
    w.Set("Snok", Decimal(r.Snok));

    m_Xml.Go_Root();
    w.Find("Info");
    w.Add("Hardware");
    for (const STextAttribute& t : kHardwareTexts)
        w.Text(t.pszName, r.*t.field);
    w.Set("Sftver", kSoftwareVersion);

    // A document that could not be built completely is not saved over the file.
    if (!w.Ok())
        return false;
    return m_Xml.Save_To_File(m_strPath);
}

bool CStatisticFile::ReadXml()
{
    // Read into a record of its own: a rejected file changes nothing.
    auto pRecord = std::make_unique<SStatisticRecord>();
    SStatisticRecord& r = *pRecord;
    ZeroRecord(r);

    if (!m_Xml.Load_From_File(m_strPath))
        return false;
    // The root element is the project when no element below it bears the name.
    if (!m_Xml.Find_Descendant("Project") && !m_Xml.Is_Current_Tag("<Project>"))
        return false;
    if (!m_Xml.Find_Attribute("Name") || m_Xml.Get_Attribute_Value() != kProduct)
        return false;
    if (!m_Xml.Find_Descendant("Statistic") || !m_Xml.Find_Attribute("Version"))
        return false;
    if (!ReadTestprotocol(r) || !ReadInfo(r))
        return false;

    ZeroRecord(m_Record);
    m_FileRecord = r;
    return true;
}

bool CStatisticFile::ReadTestprotocol(SStatisticRecord& r)
{
    m_Xml.Go_Root();
    if (!m_Xml.Find_Descendant("Identity") || !m_Xml.Find_Descendant("Testprotocol"))
        return false;
    Attributes a(m_Xml);
    a.Text("Facility", r.Facility);
    for (const STextAttribute& t : kProtocolTexts)
        a.Text(t.pszName, r.*t.field);

    std::string strCount;
    if (a.Get("Description", strCount))
    {
        // The count says how many lines were written; it is held to the
        // lines actually present, so a damaged count costs no time and adds
        // no empty tail.
        const long nCount = ReadInt(strCount);
        std::map<long, std::string> lines;
        for (int i = 0; i < m_Xml.Get_Attribute_Count(); ++i)
        {
            const long n = DescriptionIndex(m_Xml.Get_Attribute_Name(i));
            if (n >= 0 && n < nCount)
                lines[n] = m_Xml.Get_Attribute_Value(i);
        }
        const long nLines = lines.empty() ? 0 : lines.rbegin()->first + 1;
        std::string strText;
        for (const auto& [n, strLine] : lines)
        {
            strText += strLine;
            if (n != nLines - 1)
                strText += "\r\n";
        }
        SetRecordText(r.Description, strText);
    }

    a.Number("CycleTimeOK", r.CycleTimeOK, ReadFlag);
    a.Number("UasiOK", r.UasiOK, ReadFlag);
    return true;
}

bool CStatisticFile::ReadInfo(SStatisticRecord& r)
{
    m_Xml.Go_Root();
    if (!m_Xml.Find_Descendant("Info") || !m_Xml.Find_Descendant("Slave"))
        return false;
    Attributes a(m_Xml);
    for (std::size_t n = 0; n < kSlaves; ++n)
    {
        m_Xml.Go_Root();
        if (!m_Xml.Find_Descendant("Info") || !m_Xml.Find_Descendant("Slave") ||
            !m_Xml.Find_Descendant("Slave" + Decimal(n)))
            continue; // a missing slave keeps its fields at 0
        a.Text("Cdi", r.Cdi[n]);
        a.Text("Adv", r.Adv[n]);
        a.Text("slvname", r.slvname[n]);
        a.Number("Error", r.Error[n], [](const std::string& s) { return ReadU64(s); });
        a.Number("DifFlagExt", r.DifFlagExt[n], ReadU32);
        a.Number("DifFlag", r.DifFlag[n], ReadU32);
        if (!a.Number("DifFlagDrv", r.DifFlagDrv[n], ReadU32))
            r.DifFlagDrv[n] = r.DifFlag[n];
        a.Number("OldMReq", r.OldMReq[n], [](const std::string& s) { return ReadU64(s); });
        // Read as a number; the low 8 bits are the data byte (of a number
        // beyond any range too, rather than the range's end).
        a.Number("IOdate", r.IOdate[n],
                 [](const std::string& s) { return static_cast<uint8_t>(ReadU64(s) & 0xFF); });
        a.Number("Config", r.Config[n], ReadU32);
        for (const SCountAttribute& c : kInheritedErrors)
            a.Number(c.pszName, (r.*c.field)[n], [](const std::string& s) { return ReadU64(s); });
    }

    m_Xml.Go_Root();
    m_Xml.Find_Descendant("Info");
    const auto hex = [](const std::string& s) { return ReadU64(s, 16); };
    for (const SListAttribute& l : kSlaveLists)
        if (!a.Number(l.pszName, r.*l.field, hex) && l.missing)
            r.*l.field = r.*l.missing;
    a.Number("StartTime", r.StartSeconds, ReadInt);
    a.Number("StopTime", r.StopSeconds, ReadInt);
    if (!a.Number("MeasuringTime", r.MeasuringTime, ReadInt))
        r.MeasuringTime = 0;
    a.Text("UasiCiclTime", r.UasiCiclTime);
    for (const SFloatAttribute& v : kSupplyValues)
        a.Number(v.pszName, r.*v.field, ReadFloat);
    a.Number("Snok", r.Snok, [](const std::string& s) { return ReadU64(s); });

    m_Xml.Go_Root();
    if (!m_Xml.Find_Descendant("Info") || !m_Xml.Find_Descendant("Hardware"))
        return false;
    for (const STextAttribute& t : kHardwareTexts)
        a.Text(t.pszName, r.*t.field);
    return true;
}
