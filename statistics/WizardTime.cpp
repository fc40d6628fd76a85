#include "statistics/WizardTime.h"

#include <cerrno>
#include <cstdlib>

STimeEntry ApplyTimeEntry(long nPrevious, const std::string& strText, long nMax)
{
    // A signed integer with optional blanks around it, as a dialog's
    // integer field accepts it.
    const char* p = strText.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    char* pEnd = nullptr;
    errno = 0;
    const long n = std::strtol(p, &pEnd, 10);
    bool bInteger = pEnd != p && errno == 0;
    if (bInteger)
    {
        while (*pEnd == ' ' || *pEnd == '\t')
            ++pEnd;
        bInteger = *pEnd == '\0';
    }
    if (!bInteger)
        return {nPrevious, true, true};
    if (n < 0 || n > nMax)
        return {nPrevious, true, false};
    return {n, false, false};
}
