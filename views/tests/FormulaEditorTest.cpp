// The formula editor: layout into lines, painting of the caret, and its
// keys, mouse and clipboard through the headless window's events.
#include "EditTestSupport.h"

#include "foundation/Clipboard.h"
#include "model/vba/Font.h"
#include "model/vba/ScrollControls.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <random>

namespace formula_editor_test {

using edit_test::CEditFixture;
using FormulaEditor::CLexem;

// Drives a shown formula editor from outside and reads back what it made of the input. ShowEditor
// gives the editor, text is set through barModel, and keys, characters and clicks go through the
// headless window; the tests then look at the lines of lexems, the caret, the selection, the
// painted pixels or the clipboard. Key tests need the focus first, and the text has to be set
// before the caret is placed in it. Pixels come from the last paint, so a change shows in them
// after another window.Paint(). Coordinates in the editor's units run downwards as negative y.
constexpr Platform::HeadlessKeys kShift{false, true};
// The first member is Ctrl and the second Shift, so {true, true} in the random test below holds
// both.
constexpr Platform::HeadlessKeys kCtrl{true, false};
enum : unsigned { VkBack = 8, VkEnd = 0x23, VkHome = 0x24, VkLeft = 0x25, VkRight = 0x27, VkDelete = 0x2E };

// A lexem's start counts from the beginning of the whole text, not of its line, so the pieces are
// cut from Text() directly. The line must exist, as the index is not checked.
std::u16string LineText(const VirtualControls::CFormulaEditor& e, std::size_t line)
{
    std::u16string out;
    for (const CLexem& l : e.lines[line])
        out += e.Text().substr(l.start, l.length);
    return out;
}

class FormulaEditorLayout : public ::testing::Test, public CEditFixture {
protected:
    // The editor has to stay too narrow for the 27 characters of =A1+B2+...+I9, since the test
    // asserts at least two lines before it looks at the wrapping.
    FormulaEditorLayout() : CEditFixture(120, 200) {}
};

TEST_F(FormulaEditorLayout, WrapsBetweenLexemsAndALexemWiderThanTheLineStandsAlone)
{
    auto& e = ShowEditor();
    barModel->SetText(u"=A1+B2+C3+D4+E5+F6+G7+H8+I9");
    ASSERT_GE(e.lines.size(), 2u);
    std::u16string joined;
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
        int width = 0;
        for (const CLexem& l : e.lines[i])
            width += l.width;
        // A line holds more than one lexem only while they fit.
        if (e.lines[i].size() > 1) {
            // The last lexem's width stands on both sides and drops out: the lexems before it,
            // starting at 40, must end by GetWidth() - 80. With a width of 1000 and lexems of 500,
            // 300 and 200, 1040 is compared with 1120, which is the same as 840 with 920.
            EXPECT_LE(40 + width, e.GetWidth() - 80 + e.lines[i].back().width);
        }
        joined += LineText(e, i);
    }
    // Wrapping only divides the text: no character is lost, doubled or added where a line ends.
    EXPECT_EQ(joined, e.Text());
    EXPECT_GT(events.doesNotFit, 0);

    barModel->SetText(u"=1+\"a very long string literal that is wider than the editor\"+2");
    // The lines are =1+, the string alone, and +2. The string is not cut although it is too wide,
    // and +2 does not join it.
    ASSERT_EQ(e.lines.size(), 3u);
    EXPECT_EQ(LineText(e, 1), u"\"a very long string literal that is wider than the editor\"");
    // The references' scroll bar lists the lines.
    EXPECT_EQ(barModel->VerticalBar()->Max(), 2u);
}

TEST_F(FormulaEditorLayout, ALineBreakStartsANewLineWithoutReportingThatTheTextDoesNotFit)
{
    auto& e = ShowEditor();
    barModel->SetText(u"=1+\r\n2");
    ASSERT_EQ(e.lines.size(), 2u);
    // The line break belongs to the line it ends, so the next line starts with the 2.
    EXPECT_EQ(LineText(e, 0), u"=1+\r\n");
    EXPECT_EQ(LineText(e, 1), u"2");
    EXPECT_EQ(events.doesNotFit, 0);
    EXPECT_GT(events.laidOut, 0);
    // Line moves cross the break; the caret never rests on the line feed.
    e.SetCaret(4, 4, 4);
    barModel->SetText(u"=1+\r\n2 ");
    // In =1+\r\n2 the line feed is character 4, where the caret was just put. The new text has it
    // at the same place, so the caret must have moved away from it by now.
    EXPECT_NE(e.Text()[e.Caret()], u'\n');
}

TEST_F(FormulaEditorLayout, EmptyTextLaysOutNoLineAndReferencesAreNumberedWithRepeatingColours)
{
    auto& e = ShowEditor();
    barModel->SetText(u"");
    EXPECT_TRUE(e.lines.empty());
    EXPECT_EQ(e.Caret(), 0u);
    barModel->SetText(u"=A1+B1+C1+D1+E1+F1+G1+H1");
    ASSERT_EQ(e.references.size(), 8u);
    // Eight references are numbered 0 to 7, and the eighth gets the first one's colour again.
    EXPECT_EQ(barModel->ReferenceColour(7), barModel->ReferenceColour(0));
    EXPECT_EQ(barModel->ReferenceColour(0), Spreadsheet::Color::FromRgb(0xED8C5F));
    EXPECT_EQ(barModel->ReferenceColour(1), Spreadsheet::Color::FromRgb(0x605EEB));
}

class FormulaEditorPaint : public ::testing::Test, public CEditFixture {
protected:
    // Needs a paint before it, as it reads the last image. All three colour channels must be below
    // half; the top byte of the pixel is not looked at.
    bool Dark(int x, int y) const
    {
        const std::uint32_t p = window.LastPaint()->Pixel(x, y);
        return (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80;
    }
};

// The phase goes through false, true, true, false: a tick turns it over once and then has no
// effect until the next paint. This keeps a phase from being skipped without having been on the
// screen.
TEST_F(FormulaEditorPaint, TheCaretInvertsItsLineInOnePhaseOnlyAndBlinksOnlyAfterAPaintWithFocusOrEditing)
{
    auto& e = ShowEditor();
    barModel->SetBorderStyle(0);
    window.Paint();
    // Neither focused nor editing: the tick does nothing.
    e.OnTimer(true);
    EXPECT_FALSE(e.CaretPhase());
    // Editing is enough to make the caret blink; the test never gives the editor the focus.
    e.SetEditing(true);
    window.Paint();
    ASSERT_TRUE(e.CaretDrawn());
    e.OnTimer(true);
    EXPECT_TRUE(e.CaretPhase());
    // No paint in between: the second tick waits.
    e.OnTimer(true);
    EXPECT_TRUE(e.CaretPhase());
    window.Paint();
    // Empty text: the caret stands at x = 40 units; a one-line editor puts
    // it one pixel below its top.
    const Platform::IntPoint at = EditorPixel({40, 0});
    EXPECT_TRUE(Dark(at.x, 1));
    EXPECT_TRUE(Dark(at.x, 1 + grid_test::Px(0) + 5));
    // Three pixels to the right is still light, so the dark pixels are a thin caret and not a dark
    // background.
    EXPECT_FALSE(Dark(at.x + 3, 1));
    // The other phase leaves the pixels alone.
    e.OnTimer(true);
    EXPECT_FALSE(e.CaretPhase());
    window.Paint();
    EXPECT_FALSE(Dark(at.x, 1));
}

TEST_F(FormulaEditorPaint, ReferencesTakeTheirColoursOnlyWhileHighlightingIsOn)
{
    auto& e = ShowEditor();
    barModel->SetBorderStyle(0);
    barModel->SetText(u"=A1+B2+A1");
    ASSERT_EQ(e.lines.size(), 1u);
    // Counts the pixels of the lexem's span whose colour is near the target.
    auto count = [&](const CLexem& lexem, int x0, std::uint32_t target) {
        int n = 0;
        const Platform::IntPoint from = EditorPixel({x0, 0});
        const Platform::IntPoint to = EditorPixel({x0 + lexem.width, -e.LineHeight()});
        // The unit y of the lower edge is negative, but pixel rows grow downwards, so the loop
        // counts up. It takes in one row more than the line's edge, while x stops before the next
        // lexem.
        for (int y = from.y; y <= to.y + 1; ++y)
            for (int x = from.x; x < to.x; ++x) {
                const std::uint32_t p = window.LastPaint()->Pixel(x, y);
                bool near = true;
                // A pixel counts when red, green and blue each differ from the target by less than
                // 40, so pixels blended strongly with the background are left out.
                for (int shift : {0, 8, 16})
                    near = near && std::abs(int((p >> shift) & 0xFF) - int((target >> shift) & 0xFF)) < 40;
                n += near;
            }
        return n;
    };
    // The pixel format of the image is 0xAARRGGBB; colours here are 0x00BBGGRR.
    auto argb = [](std::uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); };
    const std::vector<CLexem>& line = e.lines[0];
    // The lexems are =, A1, +, B2, +, A1. B2 has index 3 and starts after the widths of the three
    // before it, counted from the left margin of 40.
    const int xB2 = 40 + line[0].width + line[1].width + line[2].width;
    window.Paint();
    // argb turns 0xED8C5F into 0x5F8CED by swapping the outer bytes. The count before highlighting
    // has to be 0, or the later counts would prove nothing.
    EXPECT_EQ(count(line[1], 40 + line[0].width, argb(0xED8C5F)), 0);
    e.SetHighlighting(true);
    window.Paint();
    EXPECT_GT(count(line[1], 40 + line[0].width, argb(0xED8C5F)), 3);
    EXPECT_GT(count(line[3], xB2, argb(0x605EEB)), 3);
    // B2 shows none of A1's colour, so the colour goes with the reference and is not one shared by
    // the references of the line.
    EXPECT_EQ(count(line[3], xB2, argb(0xED8C5F)), 0);
}

class FormulaEditorInput : public ::testing::Test, public CEditFixture {
protected:
    // Gives the editor the focus and sets the text before the caret, so that the position lies
    // inside the new text. SetCaret takes the caret, the selection's start and its end; three
    // equal values mean an empty selection.
    VirtualControls::CFormulaEditor& Focused(const std::u16string& text, std::uint32_t caret)
    {
        auto& e = ShowEditor();
        window.FocusIn();
        e.RequestFocus();
        barModel->SetText(text);
        e.SetCaret(caret, caret, caret);
        return e;
    }
    // A window point at the middle of a text position's lexem line.
    Platform::IntPoint PointIn(const VirtualControls::CFormulaEditor& e, int x, std::uint32_t line)
    {
        return EditorPixel({x, -static_cast<int>(line) * e.LineHeight() - e.LineHeight() / 2});
    }
};

TEST_F(FormulaEditorInput, WordMovesStopAtTheStartsOfWordsAndTheEndsChangeNothing)
{
    auto& e = Focused(u"=SUM(A1,B2)", 1);
    // In =SUM(A1,B2) the name starts at 1, A1 at 5 and B2 at 8. Ctrl+Right from 1 passes the
    // bracket and stops at 5; Ctrl+Left from the end at 11 stops at 8.
    Key(VkRight, kCtrl);
    EXPECT_EQ(e.Caret(), 5u);
    e.SetCaret(11, 11, 11);
    Key(VkLeft, kCtrl);
    EXPECT_EQ(e.Caret(), 8u);
    e.SetCaret(0, 0, 0);
    Key(VkBack);
    EXPECT_EQ(e.Text(), u"=SUM(A1,B2)");
    e.SetCaret(11, 11, 11);
    Key(VkDelete);
    EXPECT_EQ(e.Text(), u"=SUM(A1,B2)");
    Key(VkBack);
    EXPECT_EQ(e.Text(), u"=SUM(A1,B2");
    EXPECT_EQ(e.Caret(), 10u);
}

TEST_F(FormulaEditorInput, TypingInsertsAtTheCaretAndShiftMovesExtendFromTheAnchor)
{
    auto& e = Focused(u"", 0);
    Type(u"=A1+B2");
    EXPECT_EQ(e.Text(), u"=A1+B2");
    EXPECT_EQ(e.Caret(), 6u);
    // The anchor stays at 6 while the caret goes to 0. Shift+Right then moves the caret to 1,
    // which shrinks the selection to 1-6, so the x typed afterwards leaves just the = before it.
    Key(VkHome, kShift);
    EXPECT_EQ(e.SelectionStart(), 0u);
    EXPECT_EQ(e.SelectionEnd(), 6u);
    EXPECT_EQ(e.Caret(), 0u);
    Key(VkRight, kShift);
    EXPECT_EQ(e.SelectionStart(), 1u);
    EXPECT_EQ(e.SelectionEnd(), 6u);
    // Typing replaces the selection.
    Type(u"x");
    EXPECT_EQ(e.Text(), u"=x");
}

// Each laid-out lexem as (line, start, length, width).
std::vector<std::array<std::int64_t, 4>> LaidLexems(const VirtualControls::CFormulaEditor& e)
{
    std::vector<std::array<std::int64_t, 4>> out;
    for (std::size_t i = 0; i < e.lines.size(); ++i)
        for (const CLexem& l : e.lines[i])
            out.push_back({static_cast<std::int64_t>(i), l.start, l.length, l.width});
    return out;
}

TEST_F(FormulaEditorInput, AnEditMeasuresOnlyTheLexemsItMadeAndLaysOutAsAFullMeasureWould)
{
    std::u16string base = u"=SUM(A1:B2)+\"some text\"*C3";
    // The remainder keeps the row to a single digit, so a round adds five characters and row 12
    // adds +D2*2. The text reaches 176 characters, far more than an edit is allowed to measure.
    for (int row = 1; row <= 30; ++row)
        base += u"+D" + std::u16string(1, static_cast<char16_t>(u'0' + row % 10)) + u"*2";
    auto& e = Focused(base, 0);
    struct Edit {
        const char* what;
        std::uint32_t from, to; // the selection the pasted text replaces
        std::u16string pasted;  // empty: Backspace
    };
    const auto end = static_cast<std::uint32_t>(base.size());
    // Positions refer to base. 10 is just before the closing bracket, so A1:B2 becomes A1:B20; 11
    // to 23 covers the + and the quoted string; 12 is between that + and the string.
    const Edit edits[] = {
        {"added at the end", end, end, u"+E5"},
        {"added at the start", 1, 1, u"1+"},
        {"a digit into a range", 10, 10, u"0"},
        {"a string deleted", 11, 23, u""},
        {"a line break in the middle", 12, 12, u"\r\n"},
        {"everything replaced", 0, end, u"=A1"},
    };
    Spreadsheet::Vba::Font* font = barModel->GetFont();
    ASSERT_NE(font, nullptr);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        // Each edit starts again from base, so the positions hold and no edit depends on the one
        // before it.
        barModel->SetText(base);
        e.SetCaret(edit.to, edit.from, edit.to);
        const std::uint64_t before = e.MeasuredCharacters();
        if (edit.pasted.empty()) {
            Key(VkBack);
        } else {
            Utils::SetClipboardText(edit.pasted);
            Key('V', kCtrl);
        }
        ASSERT_NE(e.Text(), base);
        // The allowance is the pasted text plus 12 characters for neighbours that change with it.
        // The 0 pasted into the range may measure 13 characters, enough for the whole new lexem
        // A1:B20 but not for the formula.
        EXPECT_LE(e.MeasuredCharacters() - before, edit.pasted.size() + 12);
        const auto kept = LaidLexems(e);
        // A new font measures every lexem afresh.
        const std::uint64_t beforeFont = e.MeasuredCharacters();
        // Two changes of weight measure the text twice, hence the factor 2 below. The second
        // leaves the weight at 400, so the widths can be compared with the ones kept from before.
        font->SetWeight(700);
        font->SetWeight(400);
        ASSERT_GE(e.MeasuredCharacters() - beforeFont, 2 * e.Text().size());
        EXPECT_EQ(LaidLexems(e), kept);
    }
}

TEST_F(FormulaEditorInput, ClipboardKeysCutWithCtrlDeleteOnlyAndALockedEditorStillAnswersThem)
{
    auto& e = Focused(u"=A1+B2", 0);
    Utils::SetClipboardText(u"before");
    e.SetCaret(1, 1, 3);
    // Characters 1 and 2, the A1, are selected. Shift+Delete removes them and leaves the clipboard
    // as it was, while Ctrl+Delete below puts the removed B2 into it.
    Key(VkDelete, kShift);
    EXPECT_EQ(e.Text(), u"=+B2");
    EXPECT_EQ(Utils::GetClipboardText(), u"before");
    e.SetCaret(2, 2, 4);
    Key(VkDelete, kCtrl);
    EXPECT_EQ(e.Text(), u"=+");
    EXPECT_EQ(Utils::GetClipboardText(), u"B2");

    // Paste into an empty selection: the caret stays before the text.
    e.SetCaret(1, 1, 1);
    Key('V', kCtrl);
    EXPECT_EQ(e.Text(), u"=B2+");
    EXPECT_EQ(e.Caret(), 1u);

    barModel->SetLocked(true);
    Type(u"9");
    Key(VkDelete);
    // The caret has text on both sides, here as at the Delete before, so the unchanged text is due
    // to the lock and not to an end of the text.
    e.SetCaret(2, 2, 2);
    Key(VkBack);
    EXPECT_EQ(e.Text(), u"=B2+");
    e.SetCaret(1, 1, 3);
    Key('C', kCtrl);
    EXPECT_EQ(Utils::GetClipboardText(), u"B2");
    // The lock stops typing, Delete and Backspace, but Ctrl+X and Ctrl+V still change the text.
    Key('X', kCtrl);
    EXPECT_EQ(e.Text(), u"=+");
    Key('V', kCtrl);
    EXPECT_EQ(e.Text(), u"=B2+");
}

TEST_F(FormulaEditorInput, DoubleClickSelectsAReferenceAndRightClickInsideTheSelectionKeepsIt)
{
    auto& e = Focused(u"=SUM(AB12,C3)", 0);
    // Somewhere inside "AB12".
    int x = 40;
    // Adds up the widths before the first reference. The lexems are =, SUM, ( and AB12, so the
    // reference is the one with index 3 used below.
    for (const CLexem& l : e.lines[0]) {
        if (l.IsReference())
            break;
        x += l.width;
    }
    const Platform::IntPoint inside = PointIn(e, x + e.lines[0][3].width / 2, 0);
    // A double click arrives as press, release, double click, release, the order in which Windows
    // sends these messages.
    window.LButtonDown(inside);
    window.LButtonUp(inside);
    window.LButtonDblClk(inside);
    window.LButtonUp(inside);
    // AB12 takes characters 5 to 8, and the selection's end is the position after the last one.
    EXPECT_EQ(e.SelectionStart(), 5u);
    EXPECT_EQ(e.SelectionEnd(), 9u);
    window.RButtonDown(inside);
    EXPECT_EQ(e.SelectionStart(), 5u);
    EXPECT_EQ(e.SelectionEnd(), 9u);
    ASSERT_EQ(form.menus.size(), 1u);
    EXPECT_EQ(form.menus[0].name, u"TextBox");
    e.OnCommand(u"qvrCmd.TextBox.Copy");
    EXPECT_EQ(Utils::GetClipboardText(), u"AB12");
}

class FormulaEditorWrappedInput : public ::testing::Test, public CEditFixture {
protected:
    // As narrow as the layout tests' editor, so that the formulas wrap and clicks can land beside
    // a line that ends without a line break.
    FormulaEditorWrappedInput() : CEditFixture(120, 200) {}
};

TEST_F(FormulaEditorWrappedInput, AClickRightOfAWrappedLineLandsBeforeItsLastCharacterAndBelowTheTextAtTheEnd)
{
    auto& e = ShowEditor();
    window.FocusIn();
    barModel->SetText(u"=A1+B2+C3+D4+E5+F6+G7+H8+I9");
    ASSERT_GE(e.lines.size(), 2u);
    const CLexem& last = e.lines[0].back();
    const Platform::IntPoint right = EditorPixel({e.GetWidth() - 20, -e.LineHeight() / 2});
    window.LButtonDown(right);
    window.LButtonUp(right);
    // Position End() is also the start of the next line, so a caret there would not belong to the
    // clicked line. The click therefore takes the position one before it.
    EXPECT_EQ(e.Caret(), last.End() - 1);
    const Platform::IntPoint below = EditorPixel({200, -e.LineHeight() * static_cast<int>(e.lines.size()) - 10});
    window.LButtonDown(below);
    window.LButtonUp(below);
    EXPECT_EQ(e.Caret(), e.Text().size());
}

} // namespace formula_editor_test
namespace formula_editor_test {

TEST_F(FormulaEditorWrappedInput, RandomKeysAndClicksOnWrappedLinesKeepTheCaretInsideTheText)
{
    auto& e = ShowEditor();
    window.FocusIn();
    e.RequestFocus();
    barModel->SetText(u"=SUM(A1,B2)+\r\nC3*\"long text here\"+D4");
    std::mt19937 random(126);
    const unsigned pressed[] = {VkLeft, VkRight, 0x26, 0x28, VkHome, VkEnd, VkBack, VkDelete, 'V', 'X', 'A'};
    const char16_t typed[] = {u'=', u'A', u'1', u'+', u'\r', u'\n', u' ', u'"', u'(', u'x'};
    // Plain keys stand twice among the five, so two presses in five on average are made without
    // Ctrl or Shift.
    const Platform::HeadlessKeys modifiers[] = {{}, {}, kShift, kCtrl, {true, true}};
    for (int step = 0; step < 3000; ++step) {
        const Platform::HeadlessKeys held = modifiers[random() % std::size(modifiers)];
        switch (random() % 3) {
        case 0: window.KeyDown(pressed[random() % std::size(pressed)], held); break;
        case 1: window.Char(typed[random() % std::size(typed)]); break;
        default: {
            // The points reach past the text to the right and below, so clicks beside and under
            // the lines are tried too.
            const CPoint at{static_cast<int>(random() % 1400), -static_cast<int>(random() % 2200)};
            window.LButtonDown(EditorPixel(at), held);
            window.LButtonUp(EditorPixel(at), held);
            break;
        }
        }
        // Keeps pasting from growing the text without end. It also shortens the text under the
        // caret: one at 250 has to come back to 40 or less before the checks.
        if (e.Text().size() > 300)
            barModel->SetText(e.Text().substr(0, 40));
        // Together the three checks mean start <= end <= size, with the caret inside the text as
        // well. The first failure ends the test and prints its step, which the fixed random seed
        // makes repeatable.
        ASSERT_LE(e.Caret(), e.Text().size()) << step;
        ASSERT_LE(e.SelectionStart(), e.SelectionEnd()) << step;
        ASSERT_LE(e.SelectionEnd(), e.Text().size()) << step;
    }
}

} // namespace formula_editor_test
