#pragma once
// The test assistant's time entry, window-free: what an edit of the hours
// (0 to 9999) or minutes (0 to 59) field leaves as the value. An entry out
// of range is undone without a message; a text that is not an integer keeps
// the previous value and asks for the integer message.
#include <string>

constexpr long WIZARD_MAX_HOURS = 9999;
constexpr long WIZARD_MAX_MINUTES = 59;
constexpr unsigned IDS_ENTER_INTEGER = 61712;

struct STimeEntry
{
    long nValue;      // the value the field and the wizard keep
    bool bRewrite;    // the field is to show nValue again
    bool bNotInteger; // the integer message is due
};
STimeEntry ApplyTimeEntry(long nPrevious, const std::string& strText, long nMax);
