/*
 * Pins down how source text is cut into tokens: their kinds and texts, the source line each one
 * carries, and its position within its line. Each test gives the text to a code object, tokenizes
 * it, and then either walks the whole token list or reads token by token. The expected strings
 * contain the numeric token kinds, so renumbering those breaks the table even if scanning is
 * unchanged.
 */
#include "vba/Lexer.h"

#include "foundation/Utf.h"

#include <gtest/gtest.h>

namespace VbaLexerTest {

using VbCompiler::CCode;
using namespace VbCompiler::Tokens;

// Tokens as "kind:text" (with "/h" for the hexadecimal flag and "/$" or "/&"
// for a type suffix), separated by blanks.
std::string Scan(std::string_view source)
{
    CCode code;
    code.SetText(Utils::DecodeUtf8(source));
    code.Tokenize();
    std::string out;
    for (const auto& token : code.Tokens()) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(token.kind) + ":" + Utils::ToUtf8(token.text);
        if (token.hex)
            out += "/h";
        if (token.suffix)
            out += std::string("/") + static_cast<char>(token.suffix);
    }
    return out;
}

TEST(VbaLexer, TokensAsTheParserSeesThem)
{
    // Small differences in spacing decide several rows: "b&c" reads the ampersand as a suffix of
    // b, leaving two names and no operator, and an apostrophe starts a comment after a blank but
    // stays part of the name in "x'y". A line continuation inside an open string does not join the
    // lines. Blank and comment lines fold into one newline token.
    const struct {
        const char* source;
        const char* tokens;
    } cases[] = {
        {"&HFF", "43:ff/h"},
        {"1.5e-3#", "43:1.5e-3"},
        {"x = 12&", "42:x 7:= 43:12"},
        {"\"a\"\"b\"", "44:\"a\"\"b\""},
        {"Line Input #1, s", "22:Line Input 42:#1 3:, 42:s"},
        {"End If", "51:end if"},
        {"EndIf", "51:endif"},
        {"End\nx", "42:End 1: 42:x"},
        {"End End Sub", "42:End 69:end sub"},
        {"rs.Open", "42:rs 4:. 42:open"},
        {"x.Mod", "42:x 4:. 42:%"},
        {"a Mod b", "42:a 5:% 42:b"},
        {"x = 1 _\n+ 2", "42:x 7:= 43:1 5:+ 43:2"},
        {"my_\nname", "42:myname"},
        {"a\n\n\n' note\n  b", "42:a 1: 42:b"},
        {"a\nREM note\nb", "42:a 1: 42:b"},
        {"x = 1 : rem note", "42:x 7:= 43:1 3::"},
        {"remark = 1", "42:remark 7:= 43:1"},
        {"MsgBox \"a rem b\"", "42:MsgBox 44:\"a rem b\""},
        {"s = \"a _\nb\"", "42:s 7:= 44:\"a _ 1: 42:b\""},
        {"x'y", "42:x'y"},
        {"x 'y", "42:x"},
        {"a$ = b&c", "42:a/$ 7:= 42:b/& 42:c"},
        {"String$(3)", "35:string/$ 3:( 43:3 3:)"},
        {"a <= b <> c >= d", "42:a 6:<= 42:b 6:<> 42:c 6:>= 42:d"},
        {"f a:=1", "42:f 42:a 105::= 43:1"},
        {"[A1:B2]", "108:a1:b2"},
        {"#If VBA7 Then", "111:#if 42:VBA7 48:then"},
        {"#End If", "114:#endif"},
        {"&Hzz", "42:zz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.source), c.tokens) << c.source;
}

TEST(VbaLexer, TokensCarryTheirSourceLine)
{
    CCode code;
    code.SetText(u"a _\r\n+ b\r\n\r\nc \"x\r\nd");
    code.Tokenize();
    std::vector<std::pair<std::string, std::uint32_t>> lines;
    for (const auto& token : code.Tokens())
        lines.emplace_back(Utils::ToUtf8(token.text), token.line);
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"a", 1}, {"+", 2}, {"b", 2}, {"", 2}, {"c", 4}, {"\"x", 4}, {"", 4}, {"d", 5}};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(code.LastLine(), 5u);
}

TEST(VbaLexer, LineTokenIndexCountsFromEachNewline)
{
    CCode code;
    code.SetText(u"a b\nc");
    code.Tokenize();
    VbCompiler::CLex token;
    std::vector<std::uint32_t> indexes;
    // The newline resets the count to 0 and the next token is 1 again, which gives 1, 2, 0, 1 for
    // "a b", newline, "c".
    while (code.ReadToken(token))
        indexes.push_back(code.LineTokenIndex());
    EXPECT_EQ(indexes, (std::vector<std::uint32_t>{1, 2, 0, 1}));
    EXPECT_FALSE(code.ReadToken(token));
}

} // namespace VbaLexerTest
