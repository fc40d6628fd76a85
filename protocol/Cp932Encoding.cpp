#include "protocol/Cp932Encoding.h"
#include "protocol/LegacyText.h"
#include "protocol/StatisticRecord.h"

#include <cerrno>
#include <cstdint>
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

int Utf8ToCp932(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    return Convert(Converters().fromUtf8, out, outlen, in, inlen);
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
    iconv_t cd = Converters().fromUtf8;
    if (cd != reinterpret_cast<iconv_t>(-1))
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* pIn = const_cast<char*>(utf8.data() + nPos);
        size_t nIn = n;
        char out[8];
        char* pOut = out;
        size_t nOut = sizeof out;
        if (iconv(cd, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1) && nIn == 0)
            return {n, sizeof out - nOut, true};
    }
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

std::size_t RecordTextFit(std::string_view text, std::size_t nCapacity)
{
    return nCapacity == 0 ? 0 : Cp932Fit(text, nCapacity - 1);
}
