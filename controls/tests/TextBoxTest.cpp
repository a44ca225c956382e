/*
 * Checks text box editing: caret movement, selection, typing, clipboard, scrolling, painting and
 * limits, for single-line and multi-line boxes. A small host places text box models on a test
 * form, attaches it so that the views are created, and sends keys and characters to the first
 * view. Results are read from the model's text, the view's caret and selection, or the paint log.
 * The clipboard is an in-memory one and the clock is virtual. Model properties are mostly set
 * before Attach, since gaining focus already selects text.
 */
#include "controls/TextBox.h"

#include "FormTestSupport.h"
#include "PaintLogSupport.h"
#include "controls/Scrollbar.h"
#include "foundation/Clipboard.h"
#include "model/MenuCommands.h"
#include "model/MenuControl.h"
#include "model/vba/OtherControls.h"
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

namespace Controls = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;
using VirtualControls::CTextBox;

namespace {

class CTextViewFactory : public VirtualControls::CProxyFactory {
public:
    // Picks the view by the model's real type; a model that is neither a text box nor a scroll bar
    // gets null.
    VirtualControls::CControl* Control(const Spreadsheet::Vba::ControlData* model) const override
    {
        auto* data = const_cast<Spreadsheet::Vba::ControlData*>(model);
        if (auto* box = dynamic_cast<Controls::TextBox*>(data))
            return new CTextBox(box);
        if (auto* bar = dynamic_cast<Controls::Scrollbar*>(data))
            return new VirtualControls::CScrollbarVba(bar);
        return nullptr;
    }
};

// Typing "a" gives "b"; "x" is cancelled.
class CFilteringTextBox : public Controls::TextBox {
public:
    char16_t FilterKeyPress(char16_t c) override { return c == u'a' ? u'b' : c == u'x' ? 0 : c; }
};

// Hosted text boxes, stacked one under the other, the first focused.
class CTextHost {
public:
    // Boxes are 300 high and start 400 apart (0, -400, -800), so they don't overlap. The form gets
    // raw pointers while models keeps the boxes alive. No view exists until Attach.
    explicit CTextHost(int count = 1, int width = 1500, bool filtering = false)
    {
        Platform::SetClipboard(&clipboard);
        VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>(new CTextViewFactory));
        for (int i = 0; i < count; ++i) {
            auto model = SharedPtr<Controls::TextBox>::Adopt(filtering ? new CFilteringTextBox : new Controls::TextBox);
            model->SetPosition(0, -400 * i);
            model->SetSize(width, 300);
            model->SetTabStop(true);
            models.push_back(model);
            fixture.form.roots.push_back(model.Get());
        }
    }
    // The global pointer is cleared while the clipboard member still exists.
    ~CTextHost() { Platform::SetClipboard(nullptr); }
    // The cast holds because the roots put on the form are text boxes. The list is filled once
    // here, so View may not be called before Attach.
    void Attach()
    {
        fixture.Attach();
        for (const auto& control : fixture.form.Controls())
            views.push_back(static_cast<CTextBox*>(control.Get()));
    }
    Controls::TextBox& Model(int i = 0) { return *models[static_cast<std::size_t>(i)]; }
    CTextBox& View(int i = 0) { return *views[static_cast<std::size_t>(i)]; }
    // Sends the key-down alone, to the first view; no character follows as it would from a
    // keyboard. The modifiers are cleared afterwards so that they don't leak into the next call.
    void Key(unsigned key, bool ctrl = false, bool shift = false)
    {
        fixture.clock.SetModifiers(ctrl, shift);
        View().OnKeyDown(key, 1, 0);
        fixture.clock.SetModifiers(false, false);
    }
    void Char(char16_t c, bool ctrl = false)
    {
        fixture.clock.SetModifiers(ctrl, false);
        View().OnChar(c, 1, 0);
        fixture.clock.SetModifiers(false, false);
    }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            Char(c);
    }
    // Home gives a known column and drops any selection, then Right is pressed column times.
    void CaretTo(std::uint32_t column)
    {
        Key(36);
        for (std::uint32_t i = 0; i < column; ++i)
            Key(39);
    }

    // Declared first, so it is destroyed last.
    Platform::InMemoryClipboard clipboard;
    // Declared before the host, so that the views go first.
    std::vector<SharedPtr<Controls::TextBox>> models;
    form_test::CFormFixture fixture;
    // Not owned; the views belong to the form.
    std::vector<CTextBox*> views;
};

} // namespace

TEST(TextBox, CtrlArrowsMoveByWords)
{
    CTextHost host;
    host.Model().SetText(u"foo, bar");
    host.Attach();
    struct Case {
        std::uint32_t from;
        unsigned key;
        std::uint32_t to;
    };
    // The stops in "foo, bar" are 0, 3, 5 and 8: the comma and the space after it count as one
    // stretch between the words. The cases go through the stops in both directions.
    const Case cases[] = {{8, 37, 5}, {5, 37, 3}, {0, 39, 3}, {3, 39, 5}, {5, 39, 8}, {3, 37, 0}};
    for (const Case& c : cases) {
        host.CaretTo(c.from);
        host.Key(c.key, true);
        EXPECT_EQ(host.View().Caret().column, c.to) << c.from << " key " << c.key;
        // Without Shift a word move leaves no selection.
        EXPECT_EQ(host.View().SelectionStart(), host.View().SelectionEnd());
    }
}

TEST(TextBox, ShiftArrowsHomeAndEndExtendTheSelection)
{
    CTextHost host;
    host.Model().SetText(u"abcdef");
    host.Attach();
    // Column 2 is the fixed end from here on, and the keys below move the other end.
    host.CaretTo(2);
    host.Key(39, false, true);
    host.Key(39, false, true);
    EXPECT_EQ(host.View().SelectionStart().column, 2u);
    EXPECT_EQ(host.View().SelectionEnd().column, 4u);
    host.Key(37, false, true);
    EXPECT_EQ(host.View().SelectionEnd().column, 3u);
    // Home takes the moving end past the fixed one, so the selection turns into 0 to 2. Start and
    // end are given in text order, not in the order they were set.
    host.Key(36, false, true);
    EXPECT_EQ(host.View().SelectionStart().column, 0u);
    EXPECT_EQ(host.View().SelectionEnd().column, 2u);
    host.Key(35, false, true);
    EXPECT_EQ(host.View().SelectionStart().column, 2u);
    EXPECT_EQ(host.View().SelectionEnd().column, 6u);
}

TEST(TextBox, TypingKeepsTheCaretInViewAndHomeShowsTheStart)
{
    CTextHost host(1, 600);
    host.Attach();
    const std::u16string text = u"the quick brown fox jumps over the lazy dog";
    host.Type(text);
    ASSERT_EQ(host.Model().Text(), text);
    const CTextBox& box = host.View();
    EXPECT_GT(box.FirstVisibleColumn(), 0u);
    EXPECT_EQ(box.Caret().column, text.size());
    // Equality is allowed, because the caret may stand just after the last visible character.
    EXPECT_LE(box.Caret().column, box.FirstVisibleColumn() + box.Glyphs().size());
    EXPECT_GE(box.Caret().column, box.FirstVisibleColumn());

    host.Key(36);
    EXPECT_EQ(box.FirstVisibleColumn(), 0u);
    ASSERT_FALSE(box.Glyphs().empty());
    EXPECT_EQ(box.Glyphs().front().character, u't');

    // Scrolled again, a click left of the text takes the first visible column.
    host.Key(35);
    const std::uint32_t first = box.FirstVisibleColumn();
    ASSERT_GT(first, 0u);
    // The y of -150 is the middle of a box 300 high.
    host.View().OnLButtonDown({10, -150});
    host.View().OnLButtonUp({10, -150});
    EXPECT_EQ(box.Caret().column, first);
}

TEST(TextBox, DeleteAndBackspace)
{
    CTextHost host;
    host.Model().SetText(u"abc");
    host.Attach();
    host.Key(35);
    // Keys 46 and 8 are Delete and Backspace, 35 and 36 End and Home.
    host.Key(46); // at the end: nothing
    EXPECT_EQ(host.Model().Text(), u"abc");
    EXPECT_EQ(host.View().Caret().column, 3u);
    host.Key(8);
    EXPECT_EQ(host.Model().Text(), u"ab");
    EXPECT_EQ(host.View().Caret().column, 2u);
    host.Key(36);
    host.Key(46);
    EXPECT_EQ(host.Model().Text(), u"b");
    host.Key(8); // at column 0: nothing
    EXPECT_EQ(host.Model().Text(), u"b");
}

TEST(TextBox, KeyPressFilterReplacesOrCancelsACharacter)
{
    CTextHost host(1, 1500, true);
    host.Attach();
    host.Type(u"axc");
    // The "a" comes out as "b", the "x" is cancelled without leaving a gap, and "c" passes
    // unchanged.
    EXPECT_EQ(host.Model().Text(), u"bc");
}

TEST(TextBox, LockedBoxIgnoresEditsButCopies)
{
    CTextHost host;
    host.Model().SetText(u"keep");
    host.Model().SetLocked(true);
    host.Attach();
    host.clipboard.SetText(u"other");
    // Selecting is still allowed in a locked box, and the selection has to survive the refused
    // edits for the copy at the end to work.
    host.Key('A', true);
    host.Type(u"z");
    host.Key('X', true);
    host.Key('V', true);
    host.Key(46);
    host.Key(8);
    EXPECT_EQ(host.Model().Text(), u"keep");
    // A refused cut must leave the clipboard alone too, not just the text.
    EXPECT_EQ(Utils::GetClipboardText(), u"other");
    host.Key('C', true);
    EXPECT_EQ(Utils::GetClipboardText(), u"keep");
}

TEST(TextBox, PasswordShowsAndCopiesStars)
{
    CTextHost host;
    host.Model().LoadPassword(true);
    host.Model().SetText(u"abc");
    host.Attach();
    EXPECT_EQ(host.View().DisplayText(), u"***");
    host.Key('A', true);
    // The copy takes the displayed stars, so the real text never reaches the clipboard.
    host.Key('C', true);
    EXPECT_EQ(Utils::GetClipboardText(), u"***");
}

TEST(TextBox, FocusSelectsAllUnlessRightAligned)
{
    CTextHost host(2);
    host.Model(0).SetText(u"left");
    host.Model(1).SetText(u"right");
    host.Model(1).SetTextAlign(4 | 0x20);
    host.Attach();
    ASSERT_EQ(host.fixture.form.GetFocusControl(), &host.View(0));
    EXPECT_EQ(host.View(0).SelectionStart().column, 0u);
    EXPECT_EQ(host.View(0).SelectionEnd().column, 4u);
    host.fixture.form.SetFocus(&host.View(1));
    // The right-aligned box gets a bare caret after its last character instead of a selection.
    EXPECT_EQ(host.View(1).SelectionStart(), host.View(1).SelectionEnd());
    EXPECT_EQ(host.View(1).Caret().column, 5u);
}

namespace {

// Members are built in the order declared: the canvas draws on the image and the context uses the
// canvas, so this order must stay.
struct CColourTarget {
    Platform::ImageSurface image{200, 60};
    std::unique_ptr<Platform::Canvas> canvas{Platform::Canvas::ForImage(image)};
    paint_log::CColourLogContext dc{canvas.get(), 1.0};
};

} // namespace

TEST(TextBox, CueTextShowsGreyUntilACharacterIsTyped)
{
    CTextHost host;
    host.Model().SetSecondaryText(u"Search");
    host.Attach();
    {
        CColourTarget t;
        host.View().Paint(t.dc);
        ASSERT_FALSE(t.dc.textColours.empty());
        EXPECT_EQ(t.dc.textColours.back(), 0xA5A3A1u);
        int texts = 0;
        // The width of a text call is its number of characters, so 6 picks out "Search".
        for (const auto& call : t.dc.calls)
            texts += call.what == "text" && call.width == 6;
        EXPECT_EQ(texts, 1);
    }
    host.Type(u"q");
    // A fresh target, so colours logged by the first paint don't count here.
    CColourTarget t;
    host.View().Paint(t.dc);
    for (std::uint32_t colour : t.dc.textColours)
        EXPECT_NE(colour, 0xA5A3A1u);
}

TEST(TextBox, CaretInvertsInItsVisiblePhaseAndBlinksOnlyWhenFocused)
{
    CTextHost host(2);
    host.Model(0).SetText(u"ab");
    host.Attach();
    CTextBox& box = host.View();
    ASSERT_TRUE(box.IsFocused());
    // End drops the selection made on focus, leaving just the caret to differ between the two
    // paints.
    host.Key(35);
    ASSERT_TRUE(box.CaretVisiblePhase());

    // Returns the target by pointer so that both images are kept for the comparison.
    auto paint = [&] {
        auto target = std::make_unique<paint_log::PainterTarget>(120, 40);
        box.Paint(target->dc);
        return target;
    };
    const auto shown = paint();
    host.fixture.clock.Advance(500);
    // Half a second is enough to turn the focused box to its hidden phase.
    EXPECT_FALSE(box.CaretVisiblePhase());
    EXPECT_TRUE(host.View(1).CaretVisiblePhase()); // not focused: no blink
    const auto hidden = paint();

    int inverted = 0, differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const std::uint32_t a = shown->image.Pixel(x, y) & 0xFFFFFF, b = hidden->image.Pixel(x, y) & 0xFFFFFF;
            if (a == b)
                continue;
            ++differing;
            // An inverted pixel is the complement of the one below it, such as 0x000000 over
            // 0xFFFFFF. The mask drops the top byte, which the complement would also flip.
            inverted += a == (~b & 0xFFFFFF);
        }
    // Without this, two equal images would pass the next check with 0 on both sides.
    EXPECT_GT(differing, 0);
    EXPECT_EQ(inverted, differing);
}

TEST(TextBox, ClipboardKeysAndMenu)
{
    CTextHost host;
    host.Model().SetText(u"hello");
    host.Attach();
    CTextBox& box = host.View();
    // Focus selected all: Ctrl+C copies on the key; its character does not copy again.
    host.Key(67, true);
    EXPECT_EQ(Utils::GetClipboardText(), u"hello");
    // A different text on the clipboard makes a second copy visible. Character 3 is what Ctrl+C
    // produces after its key-down, and it must neither copy nor be typed.
    host.clipboard.SetText(u"X");
    host.Char(3, true);
    EXPECT_EQ(Utils::GetClipboardText(), u"X");
    EXPECT_EQ(host.Model().Text(), u"hello");

    host.Key(35);
    host.Key('V', true);
    EXPECT_EQ(host.Model().Text(), u"helloX");
    // Key 45 is Insert; with Shift it pastes just as Ctrl+V does.
    host.Key(45, false, true);
    EXPECT_EQ(host.Model().Text(), u"helloXX");

    namespace Commands = Spreadsheet::Menu::Commands;
    // The item starts disabled, so true can only have been set by UpdateCommand.
    auto state = [&](std::u16string_view tag) {
        Spreadsheet::Menu::Control item(1);
        item.SetTag(tag);
        item.SetEnabled(false);
        box.UpdateCommand(&item);
        return item.Enabled();
    };
    EXPECT_EQ(box.GetPopupMenu(), u"TextBox");
    // After a paste nothing is selected, so cut and copy are off while paste depends on the
    // clipboard alone.
    EXPECT_FALSE(state(Commands::TextBoxCut));
    EXPECT_FALSE(state(Commands::TextBoxCopy));
    EXPECT_TRUE(state(Commands::TextBoxPaste));
    host.clipboard.Clear();
    EXPECT_FALSE(state(Commands::TextBoxPaste));
    box.OnCommand(std::u16string(Commands::TextBoxSelectAll));
    // "helloXX" has seven characters.
    EXPECT_EQ(box.SelectionEnd().column, 7u);
    EXPECT_TRUE(state(Commands::TextBoxCut));
    EXPECT_TRUE(state(Commands::TextBoxCopy));
    box.OnCommand(std::u16string(Commands::TextBoxCut));
    EXPECT_EQ(host.Model().Text(), u"");
    EXPECT_EQ(Utils::GetClipboardText(), u"helloXX");
}

TEST(TextBox, MultiLineEnterAndBackspaceAtLineStart)
{
    CTextHost host;
    host.Model().LoadMultiLine(true);
    host.Model().SetSize(1500, 600);
    host.Model().SetText(u"abcd");
    host.Attach();
    CTextBox& box = host.View();
    EXPECT_TRUE(box.WantsReturn());
    // Focus selected all: typing replaces it.
    host.Type(u"ab");
    // One Enter character puts in both \r and \n, and the caret moves to the start of the new
    // line.
    host.Char(u'\r');
    EXPECT_EQ(host.Model().Text(), u"ab\r\n");
    EXPECT_EQ(box.Caret().line, 1u);
    EXPECT_EQ(box.Caret().column, 0u);
    host.Type(u"cd");
    EXPECT_EQ(host.Model().Text(), u"ab\r\ncd");
    ASSERT_EQ(box.Lines().size(), 2u);
    EXPECT_EQ(box.Lines()[1].text, u"cd");
    // The start is an offset into the whole text with the line break counted: a, b, \r and \n take
    // 0 to 3.
    EXPECT_EQ(box.Lines()[1].start, 4u);

    // The lines are drawn, one text each.
    {
        paint_log::PainterTarget t(120, 40);
        box.Paint(t.dc);
        int texts = 0;
        // Both lines hold two characters, so each one gives a text call of width 2.
        for (const auto& call : t.dc.calls)
            texts += call.what == "text" && call.width == 2;
        EXPECT_EQ(texts, 2);
    }

    // Back to column 0 of line 1 by a click at the left edge of that line.
    const CRect caret = box.CaretRect();
    // The caret's top edge finds the line, and 10 less lies just inside it because y falls going
    // down.
    box.OnLButtonDown({0, caret.top - 10});
    box.OnLButtonUp({});
    ASSERT_EQ(box.Caret().line, 1u);
    ASSERT_EQ(box.Caret().column, 0u);
    // Backspace at the start of a line takes out the whole \r\n, not half of it, and the caret
    // stays at the join after "ab".
    host.Key(8);
    EXPECT_EQ(host.Model().Text(), u"abcd");
    EXPECT_EQ(box.Caret().line, 0u);
    EXPECT_EQ(box.Caret().column, 2u);
}

TEST(TextBox, MultiLineScrollBarCoversTheLines)
{
    CTextHost host;
    host.Model().LoadMultiLine(true);
    host.Model().SetSize(1500, 600);
    host.Model().SetText(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
    host.Model().GetScrollbar()->SetVisible(true);
    host.Attach();
    CTextBox& box = host.View();
    Controls::Scrollbar& bar = *host.Model().GetScrollbar();
    ASSERT_EQ(box.Lines().size(), 10u);
    EXPECT_GT(bar.Max(), 0u);
    // The range and the page add up to the line count. If four lines fitted, the bar would have a
    // maximum of 6 and a page of 4, so its last position shows the last line at the bottom.
    EXPECT_EQ(bar.Max() + static_cast<std::uint32_t>(bar.LargeChange()), 10u);
    // Select all put the caret on the last line, so the last lines show.
    EXPECT_EQ(box.FirstVisibleLine(), bar.Max());
    // Moving the bar scrolls the box with no further call from the test.
    bar.SetScrollValue(0);
    EXPECT_EQ(box.FirstVisibleLine(), 0u);
}

TEST(TextBox, SingleLineIgnoresLineBreakCharacters)
{
    // No default button: Enter in the first box moves the focus on, and
    // the character that follows reaches the second box.
    CTextHost host(2);
    host.Model(0).SetText(u"first");
    host.Model(1).SetText(u"abc");
    host.Attach();
    // Goes through the window rather than straight to a view, so the form decides who gets the key
    // and the characters after it.
    host.fixture.window.KeyDown(13);
    ASSERT_EQ(host.fixture.form.GetFocusControl(), &host.View(1));
    // Focus has selected the second box's text, so a break character let through would replace
    // "abc".
    host.fixture.window.Char(13);
    host.fixture.window.Char(10);
    EXPECT_EQ(host.Model(1).Text(), u"abc");
}

TEST(TextBox, TypingAndPastingStopAtMaxLength)
{
    CTextHost host;
    host.Model().SetMaxLength(5);
    host.Attach();
    host.Type(u"abcdefg");
    EXPECT_EQ(host.Model().Text(), u"abcde");
    host.Key('A', true);
    host.clipboard.SetText(u"0123456789");
    // The paste replaces the selected five characters and is cut to the first five of the ten
    // offered.
    host.Key('V', true);
    EXPECT_EQ(host.Model().Text(), u"01234");
    EXPECT_EQ(host.View().Caret().column, 5u);
    // A maximum of 0 means no limit, so typing goes on after the fifth character.
    host.Model().SetMaxLength(0);
    host.Type(u"56");
    EXPECT_EQ(host.Model().Text(), u"0123456");
}

// A million characters on one line: the box measures and draws only the
// part that shows, exactly as it shows a short text of that part.
TEST(TextBox, AMillionCharacterLineShowsItsVisiblePartAsAShortOneWould)
{
    const std::u16string huge(1'000'000, u'x');
    const std::u16string shortText(300, u'x');
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi-line" : "single line");
        // Both boxes are the same width, so whatever part of the text fits must look the same in
        // the two.
        CTextHost host(2);
        for (int i = 0; i < 2; ++i) {
            host.Model(i).LoadMultiLine(multi);
            host.Model(i).SetText(i == 0 ? huge : shortText);
        }
        host.Attach();
        CTextBox& box = host.View(0);
        CTextBox& reference = host.View(1);
        // The caret at the start of both: the same characters show.
        const auto click = [](CTextBox& view, int x) {
            // The x is free, while y comes from the caret so that the click stays on its line.
            const CPoint at{x, view.CaretRect().top - 10};
            view.OnLButtonDown(at);
            view.OnLButtonUp(at);
        };
        if (multi) {
            click(reference, 0);
            click(box, 0);
        } else {
            reference.OnKeyDown(36, 1, 0);
            host.Key(36);
        }
        ASSERT_EQ(box.Caret().column, 0u);
        if (!multi) {
            EXPECT_EQ(box.Glyphs().size(), reference.Glyphs().size());
            // Fewer than 300 means the short text also runs past the edge, so its end can't affect
            // the comparison.
            EXPECT_LT(box.Glyphs().size(), 300u);
        }
        paint_log::PainterTarget a(200, 40), b(200, 40);
        box.Paint(a.dc);
        reference.Paint(b.dc);
        // Compares the character counts of the text calls in order. Drawing the whole line would
        // log a far larger number for the long text.
        std::vector<int> drawn, expected;
        for (const auto& call : a.dc.calls)
            if (call.what == "text")
                drawn.push_back(call.width);
        for (const auto& call : b.dc.calls)
            if (call.what == "text")
                expected.push_back(call.width);
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(box.CaretRect(), reference.CaretRect());
        // At the start of the line, not after its text.
        EXPECT_LE(box.CaretRect().left, 80);

        // A click at the far right lands on the column it does in the
        // short text, and a character typed there goes in there.
        if (multi)
            click(reference, 1400);
        click(box, 1400);
        const std::uint32_t column = box.Caret().column;
        if (multi)
            EXPECT_EQ(column, reference.Caret().column);
        // A column near the end of the million characters would mean the click had been resolved
        // beyond the part that shows.
        EXPECT_LT(column, 300u);
        box.OnChar(u'y', 1, 0);
        ASSERT_EQ(host.Model().Text().size(), huge.size() + 1);
        // With a single line the column is also the offset in the text, so it can index the string
        // directly.
        EXPECT_EQ(host.Model().Text()[column], u'y');
    }
}
