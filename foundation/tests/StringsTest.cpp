/*
 * Covers the case mapping of single UTF-16 units and the string helpers built for splitting,
 * replacing, searching, capitalising and unquoting. Most tests run a table of inputs through one
 * function. The replace functions edit their text in place and return the number of replacements,
 * so both the count and the text left behind are checked.
 */
#include "foundation/CharCase.h"
#include "foundation/Strings.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Utils;

TEST(CharCase, MapsLettersBothWaysAndLeavesOthers)
{
    const struct {
        char16_t upper, lower;
    } pairs[] = {
        {u'A', u'a'}, {u'Z', u'z'}, {0x00C9, 0x00E9} /* E acute */, {0x0178, 0x00FF} /* Y diaeresis */,
        {0x0141, 0x0142} /* L stroke */, {0x017D, 0x017E} /* Z caron */, {0x0394, 0x03B4} /* delta */,
        {0x0386, 0x03AC}, {0x0416, 0x0436} /* zhe */, {0x0401, 0x0451} /* yo */, {0x0462, 0x0463},
        {0x0531, 0x0561}, {0x1EA0, 0x1EA1}, {0xFF21, 0xFF41},
    };
    // Four checks per pair: each letter maps to its partner, and a letter already in the wanted
    // case stays as it is.
    for (const auto& p : pairs) {
        SCOPED_TRACE(static_cast<int>(p.upper));
        EXPECT_EQ(ToUpper(p.lower), p.upper);
        EXPECT_EQ(ToLower(p.upper), p.lower);
        EXPECT_EQ(ToUpper(p.upper), p.upper);
        EXPECT_EQ(ToLower(p.lower), p.lower);
    }
    // Units next to or among the letters that must not be shifted with them: '@' and '[' border A
    // to Z, and the multiplication and division signs lie 0x20 apart like a real pair. A lone
    // surrogate passes through too.
    for (char16_t c : {u'1', u'[', u'@', char16_t(0x00D7), char16_t(0x00F7), char16_t(0x00DF), char16_t(0x4E2D), char16_t(0xD800)}) {
        EXPECT_EQ(ToUpper(c), c);
        EXPECT_EQ(ToLower(c), c);
    }
    // Letters whose capital has another small form.
    EXPECT_EQ(ToUpper(char16_t(0x03C2)), char16_t(0x03A3)); // final sigma
    EXPECT_EQ(ToUpper(char16_t(0x0131)), u'I');             // dotless i
    EXPECT_TRUE(EqualsNoCase(u"Stra\u00dfe \u00c9t\u00c9", u"STRA\u00dfE \u00e9T\u00e9"));
    EXPECT_FALSE(EqualsNoCase(u"abc", u"abcd"));
    EXPECT_FALSE(EqualsNoCase(u"abc", u"abd"));
}

TEST(Strings, SplitKeepsEmptyPieces)
{
    // The number of pieces is the number of separators plus one, so ";;" gives three empty pieces
    // and an empty text gives one. An empty separator is the exception and gives no pieces.
    const struct {
        std::u16string_view text, separator;
        std::vector<std::u16string> pieces;
    } cases[] = {
        {u"a;b;", u";", {u"a", u"b", u""}},
        {u"", u";", {u""}},
        {u"abc", u";", {u"abc"}},
        {u";;", u";", {u"", u"", u""}},
        {u"one\r\ntwo\r\n", u"\r\n", {u"one", u"two", u""}},
        {u"abc", u"", {}},
    };
    // The old entry shows that Split replaces what the list held instead of adding to it.
    std::vector<std::u16string> list{u"stale"};
    for (const auto& c : cases) {
        Split(c.text, c.separator, list);
        EXPECT_EQ(list, c.pieces);
    }
}

TEST(Strings, ReplaceAllCountsAndNeverRescansInsertedText)
{
    // A count of -1 means no limit and 0 replaces nothing. In "abb" the inserted "a" and the
    // remaining "b" form a new "ab", which stays because the search goes on behind the inserted
    // text. An empty pattern matches nowhere.
    const struct {
        std::u16string text;
        std::u16string_view pattern, replacement;
        int count;
        std::u16string expected;
        int replaced;
    } cases[] = {
        {u"a-b-c", u"-", u"+", 1, u"a+b-c", 1},
        {u"a-b-c", u"-", u"+", -1, u"a+b+c", 2},
        {u"a-b-c", u"-", u"+", 0, u"a-b-c", 0},
        // A doubled quote becomes one; the quotes left are not paired again.
        {u"\"\"\"\"", u"\"\"", u"\"", -1, u"\"\"", 2},
        {u"aaa", u"aa", u"a", -1, u"aa", 1},
        {u"abb", u"ab", u"a", -1, u"ab", 1},
        // A replacement that contains the pattern does not loop.
        {u"xx", u"x", u"xx", -1, u"xxxx", 2},
        {u"abc", u"", u"z", -1, u"abc", 0},
        {u"abc", u"q", u"z", -1, u"abc", 0},
    };
    // Each case is copied, since ReplaceAll changes the text and the table is const.
    for (auto c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.pattern)));
        EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement, c.count), c.replaced);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(Strings, ReplaceAllWithPatternViewingTheText)
{
    std::u16string text = u"ab ab ab";
    // The pattern points into the very buffer being rewritten, so its characters must survive the
    // first replacement for the other two matches to be found. Leaving out the count replaces all
    // three.
    const std::u16string_view pattern(text.data(), 2);
    EXPECT_EQ(ReplaceAll(text, pattern, u"xyz-long"), 3);
    EXPECT_EQ(text, u"xyz-long xyz-long xyz-long");
}

TEST(Strings, ReplaceTextIgnoresCaseOnRequestAndHasNoLengthLimit)
{
    std::u16string text = u"Abc aBC abc";
    // With case respected only the last word matches; the call with true further down also takes
    // "Abc" and "aBC".
    EXPECT_EQ(ReplaceText(text, u"abc", u"x", false), 1);
    EXPECT_EQ(text, u"Abc aBC x");
    text = u"Abc aBC \u00c9t\u00e9";
    EXPECT_EQ(ReplaceText(text, u"ABC", u"x", true), 2);
    EXPECT_EQ(ReplaceText(text, u"\u00e9T\u00c9", u"summer", true), 1);
    EXPECT_EQ(text, u"x x summer");

    // Long texts are replaced too, and the result is not cut.
    std::u16string longText(5000, u'a');
    longText += u"needle";
    // Each of the 5000 letters becomes two, and "needle" has no "a", so the length is 10000 + 6.
    EXPECT_EQ(ReplaceText(longText, u"A", u"bb", true), 5000);
    EXPECT_EQ(longText.size(), 10006u);
    EXPECT_EQ(longText.substr(10000), u"needle");
}

TEST(Strings, ContainsNoCase)
{
    EXPECT_TRUE(ContainsNoCase(u"Hello World", u"WORLD"));
    EXPECT_TRUE(ContainsNoCase(u"\u0416\u0443\u043a", u"\u0436\u0423"));
    EXPECT_FALSE(ContainsNoCase(u"Hello", u"help"));
    EXPECT_FALSE(ContainsNoCase(u"", u"a"));
    EXPECT_TRUE(ContainsNoCase(u"abc", u""));
}

TEST(Strings, ProperCaseCapitalisesWordsAndDropsSeparators)
{
    EXPECT_EQ(ProperCase(u"hELLO wORLD"), u"Hello World");
    // A run of separators, whatever its mix, turns into one space between words and into nothing
    // at either end.
    EXPECT_EQ(ProperCase(u"  one,two;;three\r\n(four)+five@six "), u"One Two Three Four Five Six");
    EXPECT_EQ(ProperCase(u"o'neil-smith"), u"O Neil Smith");
    EXPECT_EQ(ProperCase(u"\u00e9T\u00c9"), u"\u00c9t\u00e9");
    EXPECT_EQ(ProperCase(u" ,.; "), u"");
}

TEST(Strings, SmallChecks)
{
    EXPECT_TRUE(IsSameString(u"Abc", u"Abc"));
    EXPECT_FALSE(IsSameString(u"Abc", u"abc"));
    // The limit is one byte: U+00FF still counts as narrow, U+20AC does not.
    EXPECT_FALSE(HasWideChars(u"caf\u00e9 \u00ff"));
    EXPECT_TRUE(HasWideChars(u"\u20ac5"));
    EXPECT_EQ(Unquote(u"\"abc\""), u"abc");
    // The opening quote alone decides: with it the first and last characters go, here the "c".
    // Without it, or when the text is just two quotes, nothing is removed.
    EXPECT_EQ(Unquote(u"\"abc"), u"ab");
    EXPECT_EQ(Unquote(u"\"\""), u"\"\"");
    EXPECT_EQ(Unquote(u"abc\""), u"abc\"");
}
