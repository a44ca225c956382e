/*
 * Breaks a formula's text into lexems, wraps them into lines and paints them with the selection
 * and a blinking caret. A change of text, font or size leads to LayoutText, which cuts, measures
 * and wraps in that order, then clamps the caret and selection, scrolls and tells listeners.
 * Painting, hit testing and caret movement read the resulting lines, so these must match the text.
 * Caret and selection are character offsets into the model's text. Compiled lexems can be shared
 * between editors, while measured widths belong to one view.
 */
#include "views/FormulaEditorView.h"

#include "controls/ControlPainter.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "drawing/ModelColour.h"
#include "foundation/Units.h"
#include "model/Book.h"
#include "model/vba/BarControls.h"
#include "model/vba/ListEvents.h"
#include "model/vba/ScrollControls.h"
#include "platform/SystemColors.h"

#include <algorithm>

namespace {

constexpr int kEditorMargin = 40;

int EditorOnePixel() { return Utils::PixelsToHiEnglishY(1); }

} // namespace

FormulaEditor::CControl::~CControl() = default;

// The hook runs on a real change only, so setting the same state again causes no repaint.
void FormulaEditor::CControl::SetHighlighting(bool on)
{
    if (on == m_highlighting)
        return;
    m_highlighting = on;
    OnHighlightingChanged();
}

namespace VirtualControls {

CFormulaEditor::CFormulaEditor(Spreadsheet::Vba::Controls::FormulaEditor* model)
    : CControlVba(model), m_editor(model), m_font(true)
{
    if (m_editor && m_editor->VerticalBar())
        CreateChild(m_editor->VerticalBar());
}

CFormulaEditor::~CFormulaEditor() = default;

const void* CFormulaEditor::Cast(unsigned typeId) const
{
    if (typeId == TypeId())
        return this;
    // The conversion must be made while the type is still known, because the address of this base
    // can differ from that of the whole object.
    if (typeId == FormulaEditor::CControl::TypeId())
        return static_cast<const FormulaEditor::CControl*>(this);
    return CControlVba::Cast(typeId);
}

void* CFormulaEditor::Cast(unsigned typeId)
{
    // The const on the pointer selects the other overload; without it this function would call
    // itself without end.
    return const_cast<void*>(static_cast<const CFormulaEditor*>(this)->Cast(typeId));
}

const std::u16string& CFormulaEditor::Text() const
{
    static const std::u16string empty;
    return m_editor ? m_editor->Text() : empty;
}

// Clamps to the text and lets the end be no less than the start, so 5 to 3 becomes 5 to 5. The
// caret is not tied to the selection here, yet extending the selection assumes it stands at one
// end.
void CFormulaEditor::SetCaret(std::uint32_t caret, std::uint32_t start, std::uint32_t end)
{
    const auto length = static_cast<std::uint32_t>(Text().size());
    m_caret = std::min(caret, length);
    m_selStart = std::min(start, length);
    m_selEnd = std::min(std::max(end, start), length);
    Invalidate();
}

void CFormulaEditor::OnEventFired(const EventService::CEvent& event)
{
    CControlVba::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::FormulaEditor_ReferenceChanged) {
        // Zero marks the height as stale; MeasureLineHeight returns early on any positive value.
        m_lineHeight = 0;
        MeasureLineHeight();
    } else if (id == Types::FormulaEditor_TextChanged) {
        LayoutText();
        Invalidate();
    } else if (id == Types::Control_FontChanged || id == Types::Font_Changed) {
        m_lineHeight = 0;
        LayoutText();
        Invalidate();
    }
}

void CFormulaEditor::OnAttach()
{
    CControlVba::OnAttach();
    MeasureLineHeight();
    LayoutText();
}

void CFormulaEditor::OnSizeChanged()
{
    CControlVba::OnSizeChanged();
    // A new width changes the wrapping alone: with text, cell, book and font unchanged, the lexems
    // and their widths are reused.
    LayoutText();
}

void CFormulaEditor::OnHighlightingChanged()
{
    if (!lines.empty())
        Invalidate();
}

void CFormulaEditor::MeasureLineHeight()
{
    if (m_lineHeight > 0)
        return;
    // A new font or cell may draw every lexem at another width.
    m_widthsValid = false;
    m_font.SetFont(m_editor ? m_editor->GetFont() : nullptr);
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) { m_lineHeight = m_font.GetTextExtent(dc, u"AA").cy; });
}

// Offers another editor's compiled text to the next layout, which uses it if text, cell and book
// match and drops it in any case. Call it before the text is set. Widths are not taken over, since
// each view measures with its own font.
void CFormulaEditor::TakeLexemsOf(const CFormulaEditor& source)
{
    m_offered = source.m_cut;
}

// The one path that rebuilds the lines. Without a book there is nothing to compile against, so the
// lines stay empty even when there is text, but caret and selection are then kept.
void CFormulaEditor::LayoutText()
{
    MeasureLineHeight();
    lines.clear();
    const std::u16string& text = Text();
    const Spreadsheet::Book* book = m_editor ? m_editor->GetBook() : nullptr;
    if (text.empty() || !book) {
        references.clear();
        m_cut.reset();
        m_widths.clear();
        if (text.empty())
            m_caret = m_selStart = m_selEnd = 0;
    } else {
        CutIntoLexems(text);
        MeasureNewLexems();
        WrapLexems();
    }
    m_offered.reset();
    OnTextLaidOut();
}

void CFormulaEditor::CutIntoLexems(const std::u16string& text)
{
    const Spreadsheet::Book* book = m_editor->GetBook();
    const _st_ref origin = m_editor->Reference();
    // The cell and the book are compared as well as the text, because Compile works from all
    // three.
    if (m_cut && m_cut->Matches(text, origin, book))
        return;
    std::shared_ptr<const CCutText> cut;
    if (m_offered && m_offered->Matches(text, origin, book)) {
        cut = m_offered;
    } else {
        auto fresh = std::make_shared<CCutText>();
        fresh->text = text;
        fresh->origin = origin;
        fresh->book = book;
        FormulaEditor::Compile(book, text, origin, fresh->references, fresh->lexems);
        cut = std::move(fresh);
    }
    // Lexems outside the changed middle keep their widths: those in the
    // common start stand where they stood, those in the common end moved by
    // the change in length.
    static const std::u16string none;
    // Going from =A1+B2 to =A10+B2, head is 3, tail is 3 and shift is -1. The = keeps its width,
    // A10 reaches past the head and is measured anew, and + at 4 and B2 at 5 are looked up at
    // their old places 3 and 4.
    const std::u16string& before = m_cut ? m_cut->text : none;
    const std::size_t shorter = std::min(before.size(), text.size());
    std::size_t head = 0;
    while (head < shorter && before[head] == text[head])
        ++head;
    // The tail may not reach into the head: from 11 to 111 the head already takes both old
    // characters, so the tail must be 0.
    std::size_t tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    const auto shift = static_cast<std::int64_t>(before.size()) - static_cast<std::int64_t>(text.size());
    std::vector<std::int32_t> widths(cut->lexems.size(), FormulaEditor::CLexem::Unmeasured);
    if (m_cut && m_widthsValid) {
        const std::vector<FormulaEditor::CLexem>& old = m_cut->lexems;
        std::size_t k = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const FormulaEditor::CLexem& lexem = cut->lexems[i];
            std::int64_t was = -1;
            if (lexem.End() <= head)
                was = lexem.start;
            else if (lexem.start >= text.size() - tail)
                was = lexem.start + shift;
            if (was < 0)
                continue;
            // Both lists are in text order and was does not decrease, so k moves forward only and
            // one pass is enough.
            while (k < old.size() && old[k].start < was)
                ++k;
            // An equal start is not enough. When =A10 becomes =A1, the new A1 lies wholly in the
            // common head, but the old lexem there was one character longer.
            if (k < old.size() && old[k].start == was && old[k].length == lexem.length)
                widths[i] = m_widths[k];
        }
    }
    m_widths = std::move(widths);
    m_widthsValid = true;
    // Replaced last, because before and old still point into the previous cut. m_widths must stay
    // parallel to its lexems.
    m_cut = std::move(cut);
    references = m_cut->references;
}

void CFormulaEditor::MeasureNewLexems()
{
    // Reached with invalid widths when the font changed but the text did not: CutIntoLexems then
    // returns early and leaves the old widths in place.
    if (!m_widthsValid)
        std::fill(m_widths.begin(), m_widths.end(), FormulaEditor::CLexem::Unmeasured);
    m_widthsValid = true;
    if (std::find(m_widths.begin(), m_widths.end(), FormulaEditor::CLexem::Unmeasured) == m_widths.end())
        return;
    const std::u16string& text = m_cut->text;
    const std::vector<FormulaEditor::CLexem>& lexems = m_cut->lexems;
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        DrawingLib::CFontSelector select(dc, m_font.GetFont(dc));
        for (std::size_t i = 0; i < lexems.size(); ++i) {
            if (m_widths[i] != FormulaEditor::CLexem::Unmeasured)
                continue;
            const FormulaEditor::CLexem& lexem = lexems[i];
            m_widths[i] = dc.GetTextExtent(text.data() + lexem.start, static_cast<int>(lexem.length)).cx;
            m_measuredCharacters += lexem.length;
        }
    });
}

// Fills lines from left to right and breaks between lexems only, so one wider than the line gets a
// line of its own. At a width of 1000 the limit is 920: a lexem of 60 at x 880 would reach 940 and
// moves down.
void CFormulaEditor::WrapLexems()
{
    const std::u16string& text = m_cut->text;
    const int limit = GetWidth() - 2 * kEditorMargin;
    int x = kEditorMargin;
    for (std::size_t i = 0; i < m_cut->lexems.size(); ++i) {
        // A copy, because the cut may be shared with another editor and the width is this view's
        // own.
        FormulaEditor::CLexem lexem = m_cut->lexems[i];
        lexem.width = m_widths[i];
        if (lines.empty()) {
            lines.emplace_back();
            x = kEditorMargin;
        } else if (x + lexem.width > limit && !lines.back().empty()) {
            lines.emplace_back();
            x = kEditorMargin;
        }
        lines.back().push_back(lexem);
        x += lexem.width;
        // After a carriage return the line counts as full: a lexem with any width opens a new
        // line, while one of zero width still joins this one.
        if (text[lexem.start] == u'\r')
            x = limit;
    }
}

// The text does not fit if its first line was broken by wrapping and not by a line feed, or if any
// line with both margins is wider than the control.
void CFormulaEditor::OnTextLaidOut()
{
    const std::u16string& text = Text();
    bool fits = true;
    if (lines.size() >= 2 && !lines.front().empty()) {
        const FormulaEditor::CLexem& last = lines.front().back();
        fits = text[last.End() - 1] == u'\n';
    }
    if (fits) {
        for (const auto& line : lines) {
            int width = 2 * kEditorMargin;
            for (const FormulaEditor::CLexem& lexem : line)
                width += lexem.width;
            if (width > GetWidth()) {
                fits = false;
                break;
            }
        }
    }
    // A listener may resize the editor and so run the layout again inside this call; the steps
    // below therefore read lines and sizes afresh.
    if (!fits)
        Sender().FireEvent(Events::Control::CBase(Events::FormulaEditor::TextDoesNotFitId, this));
    Spreadsheet::Vba::Controls::Scrollbar* bar = m_editor ? m_editor->VerticalBar() : nullptr;
    if (m_lineHeight > 0 && bar) {
        bar->SetMin(0);
        bar->SetMax(lines.empty() ? 0 : static_cast<std::uint32_t>(lines.size() - 1));
        bar->SetLargeChange(GetHeight() / m_lineHeight);
    }
    // Must precede LineOf, as the caret may still lie beyond a text that became shorter.
    ClampPositions();
    ScrollToLine(LineOf(m_caret).first);
    Sender().FireEvent(Events::Control::CBase(Events::FormulaEditor::TextLaidOutId, this));
}

void CFormulaEditor::ClampPositions()
{
    const auto length = static_cast<std::uint32_t>(Text().size());
    m_caret = SkipLineFeedsBackward(std::min(m_caret, length));
    m_selEnd = SkipLineFeedsBackward(std::min(m_selEnd, length));
    m_selStart = SkipLineFeedsBackward(std::min(m_selStart, length));
    m_selStart = std::min(m_selStart, m_selEnd);
}

void CFormulaEditor::ScrollToLine(std::uint32_t line)
{
    Spreadsheet::Vba::Controls::Scrollbar* bar = m_editor ? m_editor->VerticalBar() : nullptr;
    if (!bar)
        return;
    const std::uint32_t v = bar->ScrollValue();
    const auto n = static_cast<std::uint32_t>(std::max(bar->LargeChange(), 1));
    if (line < v)
        bar->SetScrollValue(line);
    else if (line >= v + n)
        bar->SetScrollValue(line - n + 1);
}

// Gives the line and the offset within it. A position where one line ends and the next begins
// belongs to the next; the end of the text belongs to the last line.
std::pair<std::uint32_t, std::uint32_t> CFormulaEditor::LineOf(std::uint32_t position) const
{
    if (Text().empty() || lines.empty())
        return {0, 0};
    if (position >= Text().size()) {
        const auto last = static_cast<std::uint32_t>(lines.size() - 1);
        const std::uint32_t first = lines.back().empty() ? position : lines.back().front().start;
        return {last, position - std::min(first, position)};
    }
    for (std::uint32_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (!line.empty() && line.front().start <= position && position < line.back().End())
            return {i, position - line.front().start};
    }
    return {0, 0};
}

// The reverse of LineOf, limited to the line's last character. On a line from 10 up to 14, offset
// 9 gives 13, or 12 if a line feed stands at 13. A missing or empty line gives 0.
std::uint32_t CFormulaEditor::PositionOf(std::uint32_t line, std::uint32_t offset) const
{
    if (line >= lines.size() || lines[line].empty())
        return 0;
    const std::uint32_t first = lines[line].front().start;
    const std::uint32_t last = lines[line].back().End() - 1;
    std::uint32_t index = first + std::min(offset, last - first);
    if (index < Text().size() && Text()[index] == u'\n' && index > 0)
        --index;
    return index;
}

// The pointer leads into lines and is valid until the next layout. The result is null where no
// lexem holds the position.
const FormulaEditor::CLexem* CFormulaEditor::LexemAt(std::uint32_t position) const
{
    for (const auto& line : lines)
        for (const FormulaEditor::CLexem& lexem : line)
            if (lexem.Contains(position))
                return &lexem;
    return nullptr;
}

// Stops at the last character of the text even if that is a feed, so the result stays a valid
// index.
std::uint32_t CFormulaEditor::SkipLineFeedsForward(std::uint32_t q) const
{
    const std::u16string& t = Text();
    const auto length = static_cast<std::uint32_t>(t.size());
    if (q >= length || t[q] != u'\n')
        return q;
    while (q < length && t[q] == u'\n' && q + 1 < length)
        ++q;
    return q;
}

// Moves from the feed of a "\r\n" to its carriage return, the place where the caret stands at the
// end of such a line.
std::uint32_t CFormulaEditor::SkipLineFeedsBackward(std::uint32_t q) const
{
    const std::u16string& t = Text();
    if (q >= t.size() || t[q] != u'\n')
        return q;
    while (q > 0 && t[q] == u'\n')
        --q;
    return q;
}

std::uint32_t CFormulaEditor::ReferenceColour(std::uint32_t index) const
{
    const Spreadsheet::Color colour = m_editor->ReferenceColour(index);
    const Spreadsheet::Book* book = m_editor->GetBook();
    return book ? DrawingLib::ResolveModelColour(*book, colour) : colour.Val;
}

void CFormulaEditor::Paint(DrawingLib::IDeviceContext& dc)
{
    if (!m_editor)
        return;
    const CRect r = GetClientRect();
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    if (m_editor->BackStyle() != 0)
        painter.DrawEditBackgroundColor(dc, r, IsEnabled(), IsLocked(), m_editor->BackColor());
    if (m_editor->GetBook()) {
        const std::u16string& text = Text();
        const int p = EditorOnePixel();
        const int width = GetWidth();
        const int height = GetHeight();
        Spreadsheet::Vba::Controls::Scrollbar* bar = m_editor->VerticalBar();
        const std::uint32_t first = bar ? bar->ScrollValue() : 0;
        // In a control too low for a line with both margins the text starts one pixel from the
        // top, to leave it more room. Drawing uses -y0 because y runs upwards.
        int y0 = height - kEditorMargin < m_lineHeight + 2 * kEditorMargin ? p : kEditorMargin;
        const std::uint32_t textColour = m_editor->ForeColor();
        const std::uint32_t selectionFill = 0xCC000000u | (textColour & 0xFFFFFF);
        dc.SetBkMode(1);
        DrawingLib::CFontSelector select(dc, m_font.GetFont(dc));
        int caretX = kEditorMargin;
        int caretTop = -y0;
        bool caretFound = false;
        int lastX = kEditorMargin;
        int lastTop = -y0;
        auto extent = [&](std::uint32_t from, std::uint32_t count) {
            return count ? dc.GetTextExtent(text.data() + from, static_cast<int>(count)).cx : 0;
        };
        for (std::uint32_t i = first; i < lines.size(); ++i) {
            if (i > first) {
                y0 += m_lineHeight;
                // Lines after the first visible one are drawn only if they fit whole; the first is
                // drawn regardless.
                if (y0 + m_lineHeight > height - kEditorMargin)
                    break;
            }
            int x = kEditorMargin;
            for (const FormulaEditor::CLexem& lexem : lines[i]) {
                if (x >= width - kEditorMargin)
                    break;
                const std::uint32_t colour =
                    lexem.IsReference() && Highlighting() ? ReferenceColour(lexem.reference) : textColour;
                if (lexem.Contains(m_caret)) {
                    caretFound = true;
                    caretX = x + extent(lexem.start, m_caret - lexem.start);
                    caretTop = -y0;
                }
                if (text[lexem.start] == u'\n')
                    continue;
                dc.SetTextColor(colour);
                const std::uint32_t s = std::max(m_selStart, lexem.start);
                const std::uint32_t e = std::min(m_selEnd, lexem.End());
                if (m_selStart == m_selEnd || s >= e) {
                    dc.TextOut(x, -y0, text.data() + lexem.start, static_cast<int>(lexem.length));
                    x += lexem.width;
                } else {
                    // Up to three runs: before, inside and after the selection.
                    const std::uint32_t cuts[4] = {lexem.start, s, e, lexem.End()};
                    // For a lexem from 4 to 10 and a selection from 6 to 20 the cuts are 4, 6, 10
                    // and 10: two plain characters, four selected ones and an empty run that is
                    // skipped.
                    for (int run = 0; run < 3; ++run) {
                        const std::uint32_t count = cuts[run + 1] - cuts[run];
                        if (!count)
                            continue;
                        const int w = extent(cuts[run], count);
                        if (run == 1)
                            dc.FillRect({x, -y0, x + w, -(y0 + m_lineHeight)}, selectionFill);
                        dc.TextOut(x, -y0, text.data() + cuts[run], static_cast<int>(count));
                        x += w;
                    }
                }
            }
            lastX = x;
            lastTop = -y0;
        }
        if (IsFocused() || m_editing) {
            if (!caretFound) {
                // At the end of the text no lexem contains the caret, so it goes behind the last
                // line drawn.
                caretX = lastX;
                caretTop = lastTop;
            }
            // The caret inverts the line's pixels in one phase and leaves
            // them alone in the other.
            if (m_caretPhase)
                dc.InvertRect({caretX, caretTop, caretX + p, caretTop - m_lineHeight});
            // Set in both phases, as it records that the current phase was painted. OnTimer waits
            // for it before flipping, so the blinking does not run ahead of the painting.
            m_caretDrawn = true;
        }
    }
    painter.DrawBorder(dc, r, IsEnabled(), IsFocused(), IsHovered(), m_editor->BorderStyle());
}

void CFormulaEditor::OnTimer(bool firstTimer)
{
    if (!firstTimer || !(IsFocused() || m_editing) || !m_caretDrawn)
        return;
    m_caretDrawn = false;
    m_caretPhase = !m_caretPhase;
    Invalidate();
}

} // namespace VirtualControls
