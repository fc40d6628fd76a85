// Splitting the multi-line texts of the test protocol (the facility
// description, the slave descriptions) into lines.
#include "store/MainFrameData.h"

namespace
{
// Only a CR directly followed by an LF is a line break. A lone CR or LF ends
// the search: it and everything after it belong to the last line.
void DropTrailingBreaks(std::string& s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
}

// Position of the next break at or after p, or npos when there is none.
std::size_t NextBreak(const std::string& s, std::size_t p)
{
    const std::size_t i = s.find('\r', p);
    const std::size_t j = s.find('\n', p);
    if (i == std::string::npos || j == std::string::npos || j != i + 1)
        return std::string::npos;
    return i;
}
} // namespace

int CMainFrameData::CountTextLines(std::string strText)
{
    DropTrailingBreaks(strText);
    int nLines = 1;
    std::size_t p = 0;
    // Lines after the tenth are not counted.
    while (nLines < 10)
    {
        const std::size_t i = NextBreak(strText, p);
        if (i == std::string::npos)
            break;
        ++nLines;
        p = i + 2;
    }
    return nLines;
}

std::string CMainFrameData::GetTextLine(std::string strText, int nLine)
{
    DropTrailingBreaks(strText);
    std::size_t p = 0;
    for (int n = 0;; ++n)
    {
        const std::size_t i = NextBreak(strText, p);
        if (i == std::string::npos)
            return strText.substr(p); // any line number past the breaks gives the last line
        if (n == nLine)
            return strText.substr(p, i - p);
        p = i + 2;
    }
}
