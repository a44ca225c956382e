#include "platform/CodePage.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(CodePage, EveryAnsiByteRoundTrips)
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    const std::u16string text = DecodeCodePage(bytes, kAnsiCodePage);
    ASSERT_EQ(text.size(), bytes.size());
    EXPECT_EQ(text[0x80 - 1], u'\u20AC'); // euro sign
    EXPECT_EQ(text[0x9F - 1], u'\u0178');
    EXPECT_EQ(text[0xE9 - 1], u'\u00E9');
    EXPECT_EQ(text[0x81 - 1], u'\u0081'); // unassigned bytes keep their value
    EXPECT_EQ(EncodeCodePage(text, kAnsiCodePage), bytes);
}

TEST(CodePage, AnsiReplacesMissingCharacters)
{
    // One "?" per character, a surrogate pair included; lone surrogates too.
    EXPECT_EQ(EncodeCodePage(u"a\u4E2Db\U0001F600c\xD800", kAnsiCodePage), "a?b?c?");
}

TEST(CodePage, Utf8RoundTripsAndReplacesMalformedBytes)
{
    const std::u16string text = u"Gr\u00FC\u00DFe \u4E2D \U0001F600";
    const std::string utf8 = EncodeCodePage(text, kUtf8CodePage);
    EXPECT_EQ(utf8, "Gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\xAD \xF0\x9F\x98\x80");
    EXPECT_EQ(DecodeCodePage(utf8, kUtf8CodePage), text);

    // A sequence cut short is one replacement, as every decoder reads it.
    EXPECT_EQ(DecodeCodePage("a\xFF" "b\xE4\xB8", kUtf8CodePage), u"a\uFFFDb\uFFFD");
    EXPECT_EQ(EncodeCodePage(std::u16string(1, u'\xDC00'), kUtf8CodePage), "\xEF\xBF\xBD");
}

TEST(CodePage, EmptyTextAndOtherCodePages)
{
    EXPECT_EQ(DecodeCodePage("", kAnsiCodePage), u"");
    EXPECT_EQ(EncodeCodePage(u"", kUtf8CodePage), "");
    EXPECT_EQ(DecodeCodePage("\xC0", 1251), u"\u0410"); // Cyrillic A
    EXPECT_EQ(EncodeCodePage(u"\u0410", 1251), "\xC0");
    // Mac code pages, as projects saved on a Mac carry.
    EXPECT_EQ(DecodeCodePage("\x80\xA5\xD2", 10000), u"\u00C4\u2022\u201C");
    EXPECT_EQ(EncodeCodePage(u"\u00C4\u2022\u201C", 10000), "\x80\xA5\xD2");
    EXPECT_EQ(DecodeCodePage("\x80", 10007), u"\u0410");
}

TEST(CodePage, UnknownCodePageThrows)
{
    EXPECT_THROW(DecodeCodePage("a", 4242), Error);
    EXPECT_THROW(EncodeCodePage(u"a", 4242), Error);
}
