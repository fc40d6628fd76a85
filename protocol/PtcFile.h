#pragma once
// The older text form of a test protocol (.ptc), read only: text lines and
// hexadecimal numbers in a fixed order.
#include "protocol/StatisticRecord.h"

#include <string>
#include <string_view>

enum class EPtcResult
{
    Ok,
    CantOpen,
    Damaged // a number is missing or not hexadecimal, or the file is far too large
};

// Parses the file's text (UTF-8, line feeds only). The record receives every
// field as the file gives it, and the documented values for the fields the
// file does not carry; it is written only when the whole file was read.
// pnDamagedLine, when given, receives the line (from 1) of a damaged file
// where reading stopped.
EPtcResult ParseTextProtocol(std::string_view text, SStatisticRecord& record,
                             std::size_t* pnDamagedLine = nullptr);
// Reads the file at strPath (any line ends; UTF-8, or the language's ANSI
// code page) and parses it. pstrReason, when given, receives why a file
// that is not Ok could not be read (the system's reason, or the damaged line).
EPtcResult ReadTextProtocolFile(const std::string& strPath, SStatisticRecord& record,
                                std::string* pstrReason = nullptr);
