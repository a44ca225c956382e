/*
 * Pins down how text is converted between UTF-16 and code pages, including null input, embedded
 * zeros, characters the target lacks and buffers too small for the result.
 */
#include "foundation/Assert.h"
#include "foundation/CodePages.h"

#include <gtest/gtest.h>

using namespace Utils;

TEST(CodePages, AnsiConversionsStopAtZeroAndAcceptNull)
{
    EXPECT_EQ(AnsiToWide(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(AnsiToWide(std::string_view("ab\0cd", 5)), u"ab");
    EXPECT_EQ(AnsiToWide("\x80 caf\xE9"), u"\u20AC caf\u00E9");
    EXPECT_EQ(WideToAnsi(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(WideToAnsi(std::u16string_view(u"ab\0cd", 5)), "ab");
    // Code page 1252 has no place for U+4E2D, so it becomes a question mark.
    EXPECT_EQ(WideToAnsi(u"\u20AC caf\u00E9 \u4E2D"), "\x80 caf\xE9 ?");
}

TEST(CodePages, WideToMultiByte)
{
    EXPECT_EQ(WideToMultiByte(static_cast<const char16_t*>(nullptr), 1252), "(NULL)");
    EXPECT_EQ(WideToMultiByte(u"\u00E9", 65001), "\xC3\xA9");
    EXPECT_EQ(WideToMultiByte(u"\u00E9", 1252), "\xE9");
    EXPECT_THROW(WideToMultiByte(u"x", 4242), CAssertException);
}

TEST(CodePages, CopyToAnsiBufferTerminatesAndNeverOverruns)
{
    char buffer[8];
    EXPECT_EQ(CopyToAnsiBuffer(u"caf\u00E9", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "caf\xE9");

    char small[4] = {'x', 'x', 'x', 'x'};
    // Four bytes hold three characters and the terminator.
    EXPECT_EQ(CopyToAnsiBuffer(u"password", small, sizeof small), 3u);
    EXPECT_STREQ(small, "pas");
    // With size zero not even a terminator is written, so the earlier "pas" stays.
    EXPECT_EQ(CopyToAnsiBuffer(u"abc", small, 0), 0u);
    EXPECT_STREQ(small, "pas");
}
