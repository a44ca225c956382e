#include "foundation/Assert.h"
#include "foundation/Utf.h"

#include <gtest/gtest.h>

using namespace Utils;

TEST(Utf, RoundTripsBmpAndSupplementaryText)
{
    const std::u16string text = u"a\u00e9\u20ac\U0001F600z";
    const std::string bytes = ToUtf8(text);
    EXPECT_EQ(bytes, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(DecodeUtf8Strict(bytes), text);
    EXPECT_EQ(DecodeUtf8(bytes), text);
}

TEST(Utf, StrictRefusesMalformedSequences)
{
    const char* bad[] = {
        "\x80",             // stray continuation
        "\xC3",             // truncated
        "\xC0\xAF",         // overlong '/'
        "\xED\xA0\x80",     // encoded surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xFF",
    };
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_FALSE(DecodeUtf8Strict(b).has_value());
        EXPECT_EQ(DecodeUtf8(std::string(b) + "x").back(), u'x');
    }
}

TEST(Utf, UnpairedSurrogateBecomesReplacement)
{
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Assert, ThrowsWithMessage)
{
    EXPECT_NO_THROW(Assert(true, u"x"));
    try {
        Assert(false, u"Release:Invalid Reference Count");
        FAIL();
    } catch (const CAssertException& e) {
        EXPECT_EQ(e.Message(), u"Release:Invalid Reference Count");
        EXPECT_STREQ(e.what(), "Release:Invalid Reference Count");
    }
}
