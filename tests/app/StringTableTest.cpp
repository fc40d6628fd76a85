#include "base/StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, ParsesIdsEscapesAndSkipsJunk)
{
    auto t = ParseStringTable("# comment\n"
                              "114\tUnable to open this COM Port\r\n"
                              "40042\tThe connected Korvane\\nis not supporting\n"
                              "40023\t     \n"
                              "x12\tnot an id\n"
                              "\tno id\n"
                              "7\ta\\\\b\\tc\n");
    EXPECT_EQ(t.at(114), "Unable to open this COM Port");
    EXPECT_EQ(t.at(40042), "The connected Korvane\nis not supporting");
    EXPECT_EQ(t.at(40023), "     "); // blanks are the text
    EXPECT_EQ(t.at(7), "a\\b\tc");
    EXPECT_EQ(t.size(), 4u);
}

// The table the program ships holds the texts the program relies on.
TEST(StringTable, ShippedTableHoldsTheQuotedTexts)
{
    ASSERT_TRUE(LoadStringTableFile(KORVANE_SOURCE_DIR "/res/strings.txt"));
    struct Case
    {
        unsigned id;
        const char* text;
    } cases[] = {
        {114, "Unable to open this COM Port"},
        {116, "No Analyser"},
        {117, "Generic Error"},
        {40073, "The data on statistics are not saved yet. Do you want to save?"},
        {40046, "The data on trace are not saved yet. Do you want to save?"},
        {40240, "Memory error. Not enough memory available"},
        {40088, "This function requires Internet Explorer 4.01 SP2 or higher!"},
        {40084, "COM Port open"},
        {40085, "COM Port close"},
        {40025, "Can't open file."},
        {192, "Start of measuring"},
        {193, "Stop of measuring"},
        {40304, "Measuring Time"},
        {113, "no Value"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadResString(c.id), c.text) << c.id;
    EXPECT_FALSE(LoadResString(132).empty());
    EXPECT_NE(LoadResString(132)[0], 'j');
}
