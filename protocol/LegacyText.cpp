#include "protocol/LegacyText.h"

#include "protocol/ProtocolStrings.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace
{
const char REPLACEMENT[] = "\xEF\xBF\xBD";

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Code page 1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it
// leaves undefined map to the control characters of the same value, as the
// platform's own conversion does.
const uint16_t CP1252_HIGH[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char b : bytes)
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : b);
    return out;
}

std::string Cp932ToUtf8(std::string_view bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1))
        return Cp1252ToUtf8(bytes);
    std::string out;
    char* pIn = const_cast<char*>(bytes.data());
    size_t nIn = bytes.size();
    char buf[4096];
    while (nIn > 0)
    {
        char* pOut = buf;
        size_t nOut = sizeof(buf);
        size_t r = iconv(cd, &pIn, &nIn, &pOut, &nOut);
        out.append(buf, pOut - buf);
        if (r == size_t(-1) && errno != E2BIG)
        {
            // An undefined byte or a lead byte cut off at the end: replace it, go on.
            out += REPLACEMENT;
            ++pIn;
            --nIn;
        }
    }
    iconv_close(cd);
    return out;
}
} // namespace

std::size_t DecodeUtf8Char(std::string_view s, std::size_t nPos, uint32_t& cp)
{
    const auto c = static_cast<unsigned char>(s[nPos]);
    std::size_t n;
    if (c < 0x80)
    {
        cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (s.size() - nPos < n)
        return 0;
    for (std::size_t k = 1; k < n; ++k)
    {
        const auto cc = static_cast<unsigned char>(s[nPos + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values above the Unicode range.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool IsValidUtf8(std::string_view bytes)
{
    uint32_t cp;
    for (std::size_t i = 0, n; i < bytes.size(); i += n)
        if ((n = DecodeUtf8Char(bytes, i, cp)) == 0)
            return false;
    return true;
}

std::string AnsiToUtf8(std::string_view bytes, bool bJapanese)
{
    return bJapanese ? Cp932ToUtf8(bytes) : Cp1252ToUtf8(bytes);
}

std::string DecodeLegacyText(std::string_view bytes, bool bJapanese)
{
    if (IsValidUtf8(bytes))
    {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        return std::string(bytes);
    }
    return AnsiToUtf8(bytes, bJapanese);
}

bool IsJapaneseLanguage()
{
    const std::string strCode = LoadResString(IDS_LANGUAGE_CODE);
    return !strCode.empty() && strCode[0] == 'j';
}
