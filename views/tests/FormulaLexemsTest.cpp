// Lexems and reference numbering of edited formulas, through the real
// parser on a real book.
#include "views/FormulaLexems.h"

#include "views/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace formula_lexems_test {

using FormulaEditor::CLexem;

// Compiles formula texts against a real book and checks how they are cut into lexems and how their
// references are numbered. Run collects both results, Pieces turns the lexems into readable text
// for comparison, and ExpectOrdered checks their positions. The tests go from well-formed formulas
// over syntax errors and very long input to random text. Each test gets a new book from the
// fixture, with Sheet2 added as its second sheet.
class FormulaLexems : public ::testing::Test {
protected:
    FormulaLexems() { fixture.AddSheet(u"Sheet2"); }

    struct Result {
        std::deque<_st_ref> references;
        std::vector<CLexem> lexems;
    };
    Result Run(std::u16string_view text)
    {
        Result r;
        // Formulas are read as if they stood in C3 of sheet 0, so a reference without a sheet name
        // gets sheet 0 and one to Sheet2 gets sheet 1.
        const _st_ref origin(0, _st_range::FromText("C3"));
        FormulaEditor::Compile(fixture.book.Get(), text, origin, r.references, r.lexems);
        return r;
    }
    // The lexems as "text" pieces, a reference with its index after '#'.
    static std::vector<std::u16string> Pieces(std::u16string_view text, const Result& r)
    {
        std::vector<std::u16string> out;
        for (const CLexem& l : r.lexems) {
            std::u16string piece(text.substr(l.start, l.length));
            // The index is written as one character, so this suits formulas with at most ten
            // different references.
            if (l.IsReference())
                piece += u"#" + std::u16string(1, static_cast<char16_t>(u'0' + l.reference));
            out.push_back(piece);
        }
        return out;
    }
    // Lexems may leave gaps but may not overlap, be empty or reach past the text. A failed ASSERT_
    // returns from this helper alone, and the calling test goes on.
    static void ExpectOrdered(std::u16string_view text, const Result& r)
    {
        std::uint32_t end = 0;
        for (const CLexem& l : r.lexems) {
            ASSERT_GE(l.start, end);
            ASSERT_GT(l.length, 0u);
            end = l.End();
            ASSERT_LE(end, text.size());
        }
    }

    grid_test::CGridFixture fixture;
};

TEST_F(FormulaLexems, CutsFormulasIntoPiecesWithNumberedReferences)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> pieces;
        std::size_t references;
    };
    // Equal references share an index, so the second A1 in the first case is #0 again. Sheet2!A1
    // and A1 are on different sheets and get two. Text without a leading = stays one lexem, and an
    // unclosed bracket does not stop the cutting.
    const std::vector<Case> cases = {
        {u"=A1+B2+A1", {u"=", u"A1#0", u"+", u"B2#1", u"+", u"A1#0"}, 2},
        {u"=SUM(Sheet2!A1, A1)", {u"=", u"SUM", u"(", u"Sheet2!A1#0", u",", u" ", u"A1#1", u")"}, 2},
        {u"{=A1:B2*2}", {u"{", u"=", u"A1:B2#0", u"*", u"2", u"}"}, 1},
        {u"12abc", {u"12abc"}, 0},
        {u"=1+(2", {u"=", u"1", u"+", u"(", u"2"}, 0},
        {u"=\"\u00e9\"&A1", {u"=", u"\"\u00e9\"", u"&", u"A1#0"}, 1},
        {u"=A1+\r\nB1", {u"=", u"A1#0", u"+", u"\r\n", u"B1#1"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const Result r = Run(c.text);
        EXPECT_EQ(Pieces(c.text, r), c.pieces);
        EXPECT_EQ(r.references.size(), c.references);
        ExpectOrdered(c.text, r);
    }
    // The sheet-qualified reference keeps its own sheet.
    const Result r = Run(u"=SUM(Sheet2!A1, A1)");
    EXPECT_EQ(r.references[0].sheet, 1);
    EXPECT_EQ(r.references[1].sheet, 0);
    // The reference after a two-byte character stands at its character position.
    EXPECT_EQ(Run(u"=\"\u00e9\"&A1").lexems.back().start, 5u);
}

TEST_F(FormulaLexems, ASyntaxErrorKeepsThePiecesBeforeItAndTheRestIsOnePlainLexem)
{
    const std::u16string text = u"=A1+)B2*3";
    const Result r = Run(text);
    ASSERT_GE(r.lexems.size(), 3u);
    EXPECT_EQ(Pieces(text, r).front(), u"=");
    EXPECT_EQ(Pieces(text, r)[1], u"A1#0");
    // The last lexem reaches the end at 9 and is plain, although B2 is part of what follows the
    // faulty bracket.
    EXPECT_FALSE(r.lexems.back().IsReference());
    EXPECT_EQ(r.lexems.back().End(), text.size());
    ExpectOrdered(text, r);
}

TEST_F(FormulaLexems, LongFormulasAreReadWholeAndReferenceIndexesGoPast255)
{
    std::u16string text = u"=";
    for (int i = 1; i <= 1000; ++i) {
        const std::string row = std::to_string(i);
        text += (i > 1 ? u"+A" : u"A") + std::u16string(row.begin(), row.end());
    }
    // The text has 4893 characters: 1000 letters, 2893 digits, 999 plus signs and the =. The check
    // keeps it above 4096 if the loop is changed.
    ASSERT_GT(text.size(), 4096u);
    const Result r = Run(text);
    EXPECT_EQ(r.references.size(), 1000u);
    // The references are all different, so the thousandth has index 999, which a one-byte index
    // could not hold.
    EXPECT_EQ(r.lexems.back().reference, 999u);
    EXPECT_EQ(r.lexems.back().End(), text.size());
}

TEST_F(FormulaLexems, ArbitraryTextStaysInOrderInsideTheText)
{
    std::vector<std::u16string> texts = {
        u"=\xD800+A1", u"=A1\xDC00", u"=\r", u"{=\"abc", u"{=", u"{", u"=", u"=((((", u"={1,2", u"=\"\"\"",
        u"{=A1", u"{=}", u"=A1}\r\n\r\n", std::u16string(u"=") + std::u16string(100000, u'1'),
    };
    std::mt19937 random(74);
    // The two halves of the surrogate pair are drawn separately, so the random texts also hold
    // halves standing alone.
    const std::u16string alphabet = u"=A1:$!'\"{}(),;+-*/&^<> \r\n\xD83D\xDE00\x00E9Sheet2#REF";
    for (int n = 0; n < 300; ++n) {
        std::u16string t = u"=";
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            t += alphabet[random() % alphabet.size()];
        texts.push_back(t);
    }
    for (const std::u16string& t : texts) {
        const Result r = Run(t);
        ExpectOrdered(t, r);
        // Each text has at least one character, the random ones their leading =, so even
        // unreadable input has to give a lexem.
        ASSERT_FALSE(r.lexems.empty());
    }
}

} // namespace formula_lexems_test
