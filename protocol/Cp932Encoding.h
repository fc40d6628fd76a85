#pragma once
// Windows code page 932 as the XML parser's encoding for "Shift-JIS".
//
// The statistics files declare "Shift-JIS" but hold code page 932: byte 0x5C
// is a backslash there, not the yen sign that the strict Shift-JIS table
// gives it, so paths and texts with backslashes must survive a round trip.
// The encoder is registered once for that name and for the other names the
// same code page goes by.

#include <cstddef>
#include <string_view>

// Idempotent and thread-safe; false when the platform cannot convert CP932.
bool RegisterCp932Encoding();

// The bytes one UTF-8 character takes in a statistics file: one or two in
// code page 932, or, for a character the code page lacks, the length of the
// character reference the writer puts in its place ("&#252;" for ü). A byte
// that starts no valid character counts one.
struct SCp932Char
{
    std::size_t nUtf8Bytes; // length of the character in the text
    std::size_t nFileBytes; // what it takes in the file
    bool bInCodePage;       // the code page holds it (nFileBytes is 1 or 2)
};
SCp932Char Cp932CharAt(std::string_view utf8, std::size_t nPos);
// The bytes a UTF-8 text takes in the file.
std::size_t Cp932Length(std::string_view utf8);
// The longest start of the text (its length in UTF-8 bytes) that takes at
// most nMaxBytes in the file, cut on a character boundary.
std::size_t Cp932Fit(std::string_view utf8, std::size_t nMaxBytes);
