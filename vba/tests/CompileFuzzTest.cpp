// Random token soup and mutations of real module texts, compiled within a
// fixed budget: nothing may crash, hang or trip a sanitizer, and every
// compile error must name a line of the text.

#include "CompileFixture.h"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

#include <random>

namespace VbaCompileFuzzTest {

// Upper bound for the line an error may name. A CR followed by LF is passed over and the LF
// counted, so the pair is one break, while a lone CR counts by itself: "a\r\nb\rc" gives 3.
// Counting starts at 1, so empty text has one line, and text ending in a break has one more line
// after it.
std::uint32_t LineCount(std::u16string_view text)
{
    std::uint32_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++lines;
    return lines;
}

// Accepts both outcomes, compiled or refused, and checks only that the reported errors are well
// formed. The ASSERT macros leave just this function, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop their own loop too.
void CompileAndCheck(const std::u16string& text)
{
    Spreadsheet::SharedPtr<Spreadsheet::Book> book(Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book));
    VBE::CModuleImpl module;
    module.SetModuleName(u"Fuzz");
    const auto errors = VbCompiler::CompileModule(text, module, book.Get());
    const std::uint32_t lines = LineCount(text);
    for (const auto& error : errors) {
        ASSERT_GE(error.line, 1u) << Utils::ToUtf8(text);
        ASSERT_LE(error.line, lines) << Utils::ToUtf8(text);
        ASSERT_EQ(error.module, u"Fuzz");
        ASSERT_LT(error.number, VbCompiler::ErrorCount());
    }
}

TEST(VbaCompileFuzz, TokenSoup)
{
    // Words listed twice, such as "Sub" and the line feed, are drawn twice as often. Some entries
    // are broken on purpose, such as the string literal without its closing quote.
    static const char* const words[] = {
        "Sub", "End", "Sub", "Function", "Property", "Get", "Let", "Set", "If", "Then", "Else", "ElseIf", "End If",
        "Select", "Case", "Is", "For", "Each", "In", "To", "Step", "Next", "Do", "Loop", "While", "Wend", "Until",
        "With", "Dim", "ReDim", "Preserve", "Const", "As", "New", "Type", "Enum", "Declare", "Lib", "Alias",
        "Option", "Base", "Explicit", "On", "Error", "GoTo", "Resume", "Exit", "Call", "Open", "Close", "Print",
        "Line", "Input", "#1", "Not", "And", "Or", "Xor", "Mod", "Like", "Nothing", "True", "x", "y", "Foo",
        "(", ")", ",", ":", ":=", ".", "=", "<>", "<=", "+", "-", "*", "/", "\\", "^", "&", "&H", "&HFF", "1",
        "2.5e3", "\"s\"", "\"a\"\"b", "[A1]", "'c", "Rem", "_", "\n", "\n", "\r\n", "#If", "#Else", "#ElseIf",
        "#End If", "#Const", "VBA7", "Mac", "Public", "Private", "Static", "Optional", "ByVal", "ParamArray",
    };
    // The fixed seed replays the same texts with the same standard library, so a failing round can
    // be run again.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    std::uniform_int_distribution<int> length(1, 80);
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) {
            text += words[pick(random)];
            // One word in four is glued to the next, which makes tokens the list does not hold:
            // "1" before "2.5e3" reads as "12.5e3".
            text += random() % 4 ? " " : "";
        }
        ASSERT_NO_FATAL_FAILURE(CompileAndCheck(Utils::DecodeUtf8(text)));
    }
}

TEST(VbaCompileFuzz, MutatedModules)
{
    std::mt19937 random(41);
    // Draws from 0 to n - 1. Zero is handled apart because n - 1 would wrap round to the largest
    // std::size_t.
    const auto below = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    static const char16_t interesting[] = u"()\"'_\n\r:=.,&#[] -+^\\0aZ\u00e9";
    for (int round = 0; round < 1500; ++round) {
        std::u16string text = Utils::DecodeUtf8(VbaTest::FuzzSeeds[below(std::size(VbaTest::FuzzSeeds))]);
        for (int step = 1 + static_cast<int>(below(6)); step > 0; --step) {
            switch (below(4)) {
            case 0:
                // Empty text has no character to replace; earlier steps may have erased it all.
                // The "- 1" on the array size keeps the closing null out of the draw.
                if (!text.empty())
                    text[below(text.size())] = interesting[below(std::size(interesting) - 1)];
                break;
            // Adding 1 to the size makes the end of the text a possible place too, which also
            // works for empty text.
            case 1: text.insert(below(text.size() + 1), 1, interesting[below(std::size(interesting) - 1)]); break;
            case 2:
                if (!text.empty())
                    text.erase(below(text.size()), 1 + below(8));
                break;
            default: {
                const std::u16string other = Utils::DecodeUtf8(VbaTest::FuzzSeeds[below(std::size(VbaTest::FuzzSeeds))]);
                const std::size_t from = below(other.size());
                // Splices in up to 59 characters of another seed, cut anywhere; substr shortens
                // the piece at the end of that seed.
                text.insert(below(text.size() + 1), other.substr(from, below(60)));
            }
            }
        }
        ASSERT_NO_FATAL_FAILURE(CompileAndCheck(text));
    }
}

TEST(VbaCompileFuzz, SeedsCompileCleanly)
{
    // Seeds have to compile without errors, so that a mutated text starts from something the
    // compiler follows to its end.
    for (const std::string_view seed : VbaTest::FuzzSeeds) {
        const VbaTest::CCompiledModule compiled(seed);
        EXPECT_TRUE(compiled.errors.empty()) << compiled.Console();
    }
}

} // namespace VbaCompileFuzzTest
