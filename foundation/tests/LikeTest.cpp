/*
 * Checks a wildcard matcher in which "*" stands for any run, "?" for one character, "#" for a
 * digit and brackets for a list, negated by "!". A match has to cover the whole text. Case folding
 * and trimming of spaces are optional flags, off by default.
 */
#include "foundation/Like.h"

#include <gtest/gtest.h>

using namespace Utils;

TEST(Like, MatchesTheWholeTextAgainstTheWholePattern)
{
    const struct {
        std::u16string_view text, pattern;
        bool matches;
    } cases[] = {
        {u"abc", u"a*c", true}, {u"abc", u"a?c", true}, {u"abc", u"[a-c]bc", true},
        {u"abc", u"a[!x]c", true}, {u"a1", u"a#", true}, {u"abc", u"a[!b]c", false},
        {u"ab", u"a", false}, {u"a", u"a?", false}, {u"ax", u"a#", false},
        {u"", u"", true}, {u"", u"*", true}, {u"", u"?", false}, {u"abc", u"", false},
        {u"abc", u"*", true}, {u"abc", u"***", true}, {u"abcbc", u"*bc", true},
        {u"abxbd", u"a*b?", true}, {u"abxbdq", u"a*b?", false},
        {u"mississippi", u"m*iss*ppi", true}, {u"mississippi", u"m*iss*ppx", false},
        {u"b", u"[a-cx]", true}, {u"x", u"[a-cx]", true}, {u"d", u"[a-cx]", false},
        {u"-", u"[a-]", true}, {u"d", u"[!a-c]", true}, {u"b", u"[!a-c]", false},
        {u"b", u"[c-a]", false}, {u"x", u"[]", false}, {u"x", u"[!]", true},
        {u"*", u"[*]", true}, {u"a", u"[*]", false}, {u"#", u"[#]", true},
        // A list without "]" runs to the end of the pattern.
        {u"ab", u"a[bc", true}, {u"ad", u"a[bc", false},
        {u"Abc", u"abc", false}, {u"\U0001F600", u"??", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)) + " like " +
                     testing::PrintToString(std::u16string(c.pattern)));
        EXPECT_EQ(Like(c.text, c.pattern), c.matches);
    }
}

TEST(Like, IgnoreCaseAndTrimSpaces)
{
    EXPECT_TRUE(Like(u"ABC", u"a*c", true));
    // Folding reaches beyond ASCII: the capital accented letters match the small ones.
    EXPECT_TRUE(Like(u"\u00c9t\u00c9", u"\u00e9?\u00e9", true));
    // Lists compare character codes as they are.
    EXPECT_FALSE(Like(u"Bc", u"[a-c]c", true));
    EXPECT_FALSE(Like(u"  abc ", u"abc"));
    EXPECT_TRUE(Like(u"  abc ", u"abc", false, true));
    EXPECT_TRUE(Like(u"   ", u"", false, true));
    // Only the ends are trimmed: " a b " becomes "a b", and the inner space still prevents a
    // match.
    EXPECT_FALSE(Like(u" a b ", u"ab", false, true));
}

TEST(Like, ManyRunsDoNotBacktrackWithoutEnd)
{
    // Only the latest "*" is ever retried; a matcher that retried every one
    // would not come back from this.
    const std::u16string text(2000, u'a');
    // The text has no "b", so the matcher must run through it before it can fail.
    EXPECT_FALSE(Like(text, u"*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(Like(text, u"*a*a*a*a*a*a*a*a"));
}
