#include "store/MainFrameData.h"

#include <gtest/gtest.h>

namespace
{
std::string Lines(int nFrom, int nTo)
{
    std::string s;
    for (int i = nFrom; i <= nTo; ++i)
        s += "line" + std::to_string(i) + (i < nTo ? "\r\n" : "");
    return s;
}

struct LineCase
{
    const char* what;
    std::string text;
    int nCount;
    int nLine;
    std::string line;
};
} // namespace

TEST(TextLines, CountsAndSplitsOnlyAtCrLf)
{
    const LineCase cases[] = {
        {"no break", "one line", 1, 0, "one line"},
        {"trailing break dropped", "first\r\nsecond\r\n", 2, 1, "second"},
        {"line past the end is the last line", "first\r\nsecond\r\n", 2, 5, "second"},
        {"breaks only", "\r\n", 1, 0, ""},
        {"lone CR and LF at the end dropped", "a\r\n\n\r", 1, 0, "a"},
        {"empty text", "", 1, 0, ""},
        {"lone LF is no break", "two\nwords", 1, 0, "two\nwords"},
        {"lone CR is no break", "two\rwords", 1, 0, "two\rwords"},
        {"leading break gives an empty line", "\r\nfirst words", 2, 0, ""},
        {"leading break, line 1", "\r\nfirst words", 2, 1, "first words"},
        {"empty line in the middle", "a\r\n\r\nb", 3, 1, ""},
        // A lone LF before the next CR LF ends the search: the rest is one line.
        {"lone LF stops the search", "a\r\nb\nc\r\nd", 2, 1, "b\nc\r\nd"},
        {"CR before a later LF is no break", "a\rb\r\nc", 1, 0, "a\rb\r\nc"},
        {"counted up to ten lines", Lines(0, 14), 10, 12, "line12"},
        {"ten lines exactly", Lines(0, 9), 10, 9, "line9"},
        {"beyond ten, the last line", Lines(0, 14), 10, 40, "line14"},
        {"negative line number, the last line", "a\r\nb", 2, -1, "b"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CMainFrameData::CountTextLines(c.text), c.nCount) << c.what;
        EXPECT_EQ(CMainFrameData::GetTextLine(c.text, c.nLine), c.line) << c.what;
    }
}

TEST(TextLines, CallerTextIsNotChanged)
{
    const std::string text = "a\r\nb\r\n";
    std::string copy = text;
    CMainFrameData::CountTextLines(copy);
    CMainFrameData::GetTextLine(copy, 0);
    EXPECT_EQ(copy, text);
}
