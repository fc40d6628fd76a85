#include "protocol/Cp932Encoding.h"

#include <cerrno>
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
} // namespace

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
