#pragma once
// Old text files were written in the ANSI code page of the language they were
// made in. Files that are valid UTF-8 are taken as they are; any other is
// converted from Windows-1252, or from Windows-932 for a Japanese language.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);
// The length of the valid UTF-8 character at nPos (nPos inside s), its code
// point in cp; 0 where no valid character starts there.
std::size_t DecodeUtf8Char(std::string_view s, std::size_t nPos, uint32_t& cp);
// Converts from code page 1252 or 932; bytes the code page does not define
// become U+FFFD.
std::string AnsiToUtf8(std::string_view bytes, bool bJapanese);
// The file's text as UTF-8 (a leading byte-order mark dropped); bJapanese
// picks the code page for files that are not UTF-8.
std::string DecodeLegacyText(std::string_view bytes, bool bJapanese);
// True when the current language (string 132) is Japanese.
bool IsJapaneseLanguage();
