#include "protocol/Cp932Encoding.h"
#include "protocol/LegacyText.h"
#include "protocol/StatisticRecord.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <mutex>

namespace
{
// One converter pair per thread: iconv descriptors are not safe to share.
struct Cp932Converters
{
    iconv_t toUtf8 = iconv_open("UTF-8", "CP932");
    iconv_t fromUtf8 = iconv_open("CP932", "UTF-8");
    ~Cp932Converters()
    {
        if (toUtf8 != reinterpret_cast<iconv_t>(-1))
            iconv_close(toUtf8);
        if (fromUtf8 != reinterpret_cast<iconv_t>(-1))
            iconv_close(fromUtf8);
    }
};

Cp932Converters& Converters()
{
    thread_local Cp932Converters converters;
    return converters;
}

// The parser's conversion contract: *inlen and *outlen report what was
// consumed and produced; -1 means the output is full, -2 an unconvertible
// character at *inlen (the writer then emits a character reference), -3 an
// incomplete character at the end of the input chunk.
int Convert(iconv_t cd, unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    if (in == nullptr || inlen == nullptr)
    {
        *outlen = 0;
        if (inlen != nullptr)
            *inlen = 0;
        return 0;
    }
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        *outlen = 0;
        *inlen = 0;
        return -2;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // CP932 is stateless; start clean anyway
    char* pIn = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    size_t nIn = static_cast<size_t>(*inlen);
    char* pOut = reinterpret_cast<char*>(out);
    size_t nOut = static_cast<size_t>(*outlen);
    const size_t r = iconv(cd, &pIn, &nIn, &pOut, &nOut);
    const int nErr = errno;
    *inlen = static_cast<int>(pIn - reinterpret_cast<const char*>(in));
    *outlen = static_cast<int>(pOut - reinterpret_cast<char*>(out));
    if (r == static_cast<size_t>(-1))
    {
        if (nErr == E2BIG)
            return -1;
        if (nErr == EINVAL)
            return -3;
        return -2;
    }
    return *outlen;
}

int Cp932ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    return Convert(Converters().toUtf8, out, outlen, in, inlen);
}

// The code page 932 bytes of one UTF-8 character (nUtf8 bytes at p) into
// out, and their count; 0 when the code page does not hold the character
// both ways. Some characters (¥ ¢ £ ¬ — ‖ ‾ − 〜) are written as bytes that
// read back as another character (the backslash, the full-width forms):
// those count as missing, so that they are written as references and come
// back as they were typed.
std::size_t Cp932BothWays(const char* p, std::size_t nUtf8, char (&out)[8])
{
    Cp932Converters& c = Converters();
    if (c.fromUtf8 == reinterpret_cast<iconv_t>(-1) || c.toUtf8 == reinterpret_cast<iconv_t>(-1))
        return 0;
    iconv(c.fromUtf8, nullptr, nullptr, nullptr, nullptr);
    char* pIn = const_cast<char*>(p);
    size_t nIn = nUtf8;
    char* pOut = out;
    size_t nOut = sizeof out;
    if (iconv(c.fromUtf8, &pIn, &nIn, &pOut, &nOut) == static_cast<size_t>(-1) || nIn != 0)
        return 0;
    const std::size_t nBytes = sizeof out - nOut;
    iconv(c.toUtf8, nullptr, nullptr, nullptr, nullptr);
    char back[8];
    pIn = out;
    nIn = nBytes;
    pOut = back;
    nOut = sizeof back;
    if (iconv(c.toUtf8, &pIn, &nIn, &pOut, &nOut) == static_cast<size_t>(-1) || nIn != 0 ||
        sizeof back - nOut != nUtf8 || std::memcmp(back, p, nUtf8) != 0)
        return 0;
    return nBytes;
}

// The writer's conversion, one character at a time so that a character the
// code page cannot hold both ways stops it there (-2) and becomes a reference.
int Utf8ToCp932(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    if (in == nullptr || inlen == nullptr)
    {
        *outlen = 0;
        if (inlen != nullptr)
            *inlen = 0;
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(in), static_cast<std::size_t>(*inlen));
    const std::size_t nOutMax = static_cast<std::size_t>(*outlen);
    std::size_t nIn = 0, nOut = 0;
    int nResult = 0;
    while (nIn < text.size())
    {
        const auto c = static_cast<unsigned char>(text[nIn]);
        if (c < 0x80)
        {
            if (nOut == nOutMax)
            {
                nResult = -1;
                break;
            }
            out[nOut++] = c;
            ++nIn;
            continue;
        }
        uint32_t cp = 0;
        const std::size_t n = DecodeUtf8Char(text, nIn, cp);
        if (n == 0)
        {
            // A lead byte whose character goes on in the next chunk, or no character at all.
            const std::size_t nWant = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            nResult = c >= 0xC2 && c <= 0xF4 && text.size() - nIn < nWant ? -3 : -2;
            break;
        }
        char bytes[8];
        const std::size_t nBytes = Cp932BothWays(text.data() + nIn, n, bytes);
        if (nBytes == 0)
        {
            nResult = -2;
            break;
        }
        if (nOutMax - nOut < nBytes)
        {
            nResult = -1;
            break;
        }
        std::memcpy(out + nOut, bytes, nBytes);
        nOut += nBytes;
        nIn += n;
    }
    *inlen = static_cast<int>(nIn);
    *outlen = static_cast<int>(nOut);
    return nResult == 0 ? *outlen : nResult;
}

bool g_bRegistered = false;

std::size_t DecimalDigits(uint32_t v)
{
    std::size_t n = 1;
    for (; v >= 10; v /= 10)
        ++n;
    return n;
}
} // namespace

SCp932Char Cp932CharAt(std::string_view utf8, std::size_t nPos)
{
    uint32_t cp = 0;
    const std::size_t n = DecodeUtf8Char(utf8, nPos, cp);
    if (n <= 1) // ASCII is one byte in the code page; a stray byte counts as one
        return {1, 1, n == 1};
    char out[8];
    if (const std::size_t nBytes = Cp932BothWays(utf8.data() + nPos, n, out))
        return {n, nBytes, true};
    return {n, 3 + DecimalDigits(cp), false}; // "&#" digits ";"
}

std::size_t Cp932Length(std::string_view utf8)
{
    std::size_t nBytes = 0;
    for (std::size_t p = 0; p < utf8.size();)
    {
        const SCp932Char c = Cp932CharAt(utf8, p);
        nBytes += c.nFileBytes;
        p += c.nUtf8Bytes;
    }
    return nBytes;
}

std::size_t Cp932Fit(std::string_view utf8, std::size_t nMaxBytes)
{
    std::size_t nBytes = 0;
    std::size_t p = 0;
    while (p < utf8.size())
    {
        const SCp932Char c = Cp932CharAt(utf8, p);
        if (nBytes + c.nFileBytes > nMaxBytes)
            break;
        nBytes += c.nFileBytes;
        p += c.nUtf8Bytes;
    }
    return p;
}

bool RegisterCp932Encoding()
{
    static std::once_flag once;
    std::call_once(
        once,
        []
        {
            xmlInitParser();
            iconv_t probe = iconv_open("UTF-8", "CP932");
            if (probe == reinterpret_cast<iconv_t>(-1))
                return;
            iconv_close(probe);
            // Registering makes the parser prefer this handler over its own
            // strict Shift-JIS table for the name.
            if (xmlNewCharEncodingHandler("Shift-JIS", Cp932ToUtf8, Utf8ToCp932) == nullptr)
                return;
            for (const char* alias : {"Shift_JIS", "SJIS", "MS_Kanji", "csShiftJIS", "Windows-31J", "CP932"})
                xmlAddEncodingAlias("Shift-JIS", alias);
            g_bRegistered = true;
        });
    return g_bRegistered;
}

namespace
{
// Under languages other than Japanese a record's text is 8-bit text of code
// page 1252: one byte a character. A character beyond the Basic
// Multilingual Plane counts two, so that the field (three bytes of UTF-8 a
// counted byte) always holds what fits.
std::size_t Cp1252CharBytes(std::string_view utf8, std::size_t nPos, std::size_t& nUtf8)
{
    uint32_t cp = 0;
    const std::size_t n = DecodeUtf8Char(utf8, nPos, cp);
    nUtf8 = n == 0 ? 1 : n;
    return n == 4 ? 2 : 1;
}
} // namespace

std::size_t RecordTextLength(std::string_view text)
{
    if (IsJapaneseLanguage())
        return Cp932Length(text);
    std::size_t nBytes = 0;
    for (std::size_t p = 0, n = 0; p < text.size(); p += n)
        nBytes += Cp1252CharBytes(text, p, n);
    return nBytes;
}

std::size_t RecordTextFit(std::string_view text, std::size_t nCapacity)
{
    if (nCapacity == 0)
        return 0;
    if (IsJapaneseLanguage())
        return Cp932Fit(text, nCapacity - 1);
    std::size_t nBytes = 0, p = 0;
    for (std::size_t n = 0; p < text.size(); p += n)
    {
        const std::size_t nChar = Cp1252CharBytes(text, p, n);
        if (nBytes + nChar > nCapacity - 1)
            break;
        nBytes += nChar;
    }
    return p;
}
