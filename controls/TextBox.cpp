/*
 * Turns a text box model into a laid-out, painted and editable field, with one line or many. Edits
 * go to the model's text first: the caret is moved, SetText is called, and the TextChanged event
 * brings RefreshText, which rebuilds the shown copy, clamps the caret and selection and lays the
 * text out again. A single line lives in m_glyphs, scrolled by m_firstVisible; a multi-line text
 * lives in m_lines, scrolled by m_firstLine and the model's scrollbar. Hit testing, painting and
 * the caret rectangle all read that layout, so it must be current before they run.
 */
#include "controls/TextBox.h"

#include "controls/ControlContainer.h"
#include "controls/ControlPainter.h"
#include "controls/Form.h"
#include "controls/MeasureContext.h"
#include "drawing/DeviceContext.h"
#include "foundation/Clipboard.h"
#include "model/MenuCommands.h"
#include "model/MenuControl.h"
#include "model/ShapeStyle.h"
#include "model/vba/Containers.h"
#include "model/vba/OtherControls.h"
#include "platform/SystemColors.h"

#include <algorithm>

namespace VirtualControls {
namespace textbox_detail {

// Characters not listed here, such as the slash, the underscore and quotes, count as part of a
// word. The asterisk is listed, so in a password, shown as asterisks, a word jump moves one
// character.
constexpr std::u16string_view kWordBreaks = u" \t\n\r()[].,;:+-*\\&%$#@!?~^";
constexpr std::uint32_t kCueColour = 0xA5A3A1;

bool IsWordBreak(char16_t c) { return kWordBreaks.find(c) != std::u16string_view::npos; }

// The lines of a text split at CR LF, each with its offset in the text.
std::deque<CTextBox::Line> SplitLines(const std::u16string& text)
{
    // There is at least one line, even for an empty text, and callers count on it when they take
    // size() - 1. "ab\r\ncd" gives "ab" at 0 and "cd" at 4; a text ending in CR LF gets an empty
    // last line. A lone CR or LF does not split.
    std::deque<CTextBox::Line> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) {
            lines.push_back({text.substr(start), static_cast<std::uint32_t>(start)});
            return lines;
        }
        lines.push_back({text.substr(start, end - start), static_cast<std::uint32_t>(start)});
        start = end + 2;
    }
}

// The width of the first n characters. The device reads a length of 0 as
// "up to the terminating zero", which would measure the whole line for a
// caret or selection at the start of it.
int PrefixWidth(DrawingLib::IDeviceContext& dc, const char16_t* chars, std::size_t n)
{
    return n == 0 ? 0 : dc.GetTextExtent(chars, static_cast<int>(n)).cx;
}

// How many characters from chars on measure less than the width. Only the
// part that can show is measured: the probe doubles from a short run until
// it reaches the width, then halving finds the count, so a line of a
// million characters costs about twice its visible part, not the line.
std::size_t FittingPrefix(DrawingLib::IDeviceContext& dc, const char16_t* chars, std::size_t available, int width)
{
    // With 1000 characters of which 150 fit, 64 and 128 fit and 256 does not, so the search runs
    // over [128, 256]. The limit is strict: a run exactly as wide as the field does not fit.
    auto extent = [&](std::size_t n) { return dc.GetTextExtent(chars, static_cast<int>(n)).cx; };
    std::size_t low = 0, high = std::min<std::size_t>(available, 64);
    while (high < available && extent(high) < width) {
        low = high;
        high = std::min(available, high * 2);
    }
    // Extents grow with the count: the answer lies in [low, high].
    while (low < high) {
        // Rounding up makes low = mid move forward when the range is two numbers wide; rounding
        // down would loop forever. It also keeps mid at 1 or more, so the device is not asked for
        // a length of 0.
        const std::size_t mid = (low + high + 1) / 2;
        if (extent(mid) < width)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace textbox_detail

namespace Commands = Spreadsheet::Menu::Commands;

CTextBox::CTextBox(Spreadsheet::Vba::Controls::TextBox* model) : CControlVba(model), m_box(model)
{
    // The model's scrollbar becomes a child control here; its width is later taken off the text
    // area while it is visible.
    if (m_box && m_box->GetScrollbar())
        container_detail::AttachChild(*this, m_box->GetScrollbar());
}

CTextBox::~CTextBox() = default;

bool CTextBox::MultiLine() const { return m_box && m_box->MultiLine(); }

bool CTextBox::Locked() const { return m_box && m_box->Locked(); }

// Inside another control (not a form) the field looks as locked as its
// parent.
bool CTextBox::PaintLocked()
{
    // The parent's lock replaces the box's own for the look of the background. Editing still goes
    // by Locked(), so a box may look locked and accept typing, or the other way round.
    if (Spreadsheet::Vba::ControlData* parent = GetModel(GetParent());
        parent && !parent->Cast(Spreadsheet::Vba::Controls::UserForm::TypeId()))
        return parent->Locked();
    return Locked();
}

// Bits, not an enumeration: 4 sets the text to the right, 2 centres it and is looked at after 4,
// 0x40 puts it at the bottom and 0x20 in the middle. With none of them set it starts at the top
// left.
std::uint8_t CTextBox::Alignment() const { return m_box ? m_box->TextAlign() : 0; }

bool CTextBox::WantsReturn() { return MultiLine(); }

std::u16string CTextBox::GetPopupMenu()
{
    if (m_box && !m_box->TypeName().empty())
        return m_box->TypeName();
    return u"TextBox";
}

CRect CTextBox::TextRect()
{
    // The y axis grows up, so the inset lowers the top and raises the bottom. In a very narrow box
    // the width can turn negative; FittingPrefix then finds no fitting character and the layout
    // stays empty.
    CRect rect = GetClientRect();
    rect.left += 40;
    rect.right -= 40;
    rect.top -= 40;
    rect.bottom += 40;
    if (m_box && m_box->GetScrollbar() && m_box->GetScrollbar()->Visible())
        rect.right -= m_box->GetScrollbar()->Width();
    return rect;
}

int CTextBox::LineHeight()
{
    // Stays 0 if nothing gets measured, which is why VisibleRows and HitTest guard their
    // divisions.
    int height = 0;
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) { height = m_font.GetTextExtent(dc, u"AA").cy; });
    return height;
}

// ---- layout -----------------------------------------------------------------

void CTextBox::RefreshText()
{
    if (!m_box)
        return;
    const std::u16string& text = m_box->Text();
    // Must be worked out before the layout is replaced, since it compares the selection with the
    // old glyphs. If "abc" was wholly selected and the text becomes "abcdef", the selection grows
    // to 0..6.
    const bool wholeSelected = !m_glyphs.empty() && m_selStart.column == 0 && m_selEnd.column == m_glyphs.size();
    // One asterisk per character keeps offsets in m_display equal to offsets in the model's text,
    // which the edits rely on. CR LF is masked too, so a multi-line password shows as one line.
    m_display = m_box->Password() ? std::u16string(text.size(), u'*') : text;
    if (MultiLine()) {
        m_lines = textbox_detail::SplitLines(m_display);
        auto clamp = [&](Position& p) {
            // The line is clamped before the column, because the column's limit is the length of
            // that line. ReplaceSelection sets the caret ahead of the new text, and this is where
            // it meets the real lines.
            p.line = std::min<std::uint32_t>(p.line, static_cast<std::uint32_t>(m_lines.size() - 1));
            p.column = std::min<std::uint32_t>(p.column, static_cast<std::uint32_t>(m_lines[p.line].text.size()));
        };
        clamp(m_caret);
        clamp(m_selStart);
        clamp(m_selEnd);
        LayoutLines();
        Invalidate();
        OnTextRefreshed();
        return;
    }
    const auto length = static_cast<std::uint32_t>(m_display.size());
    if (wholeSelected)
        m_selEnd.column = length;
    m_caret.column = std::min(m_caret.column, length);
    // Brings the view back toward the start after the text got shorter: with length 10, caret 8
    // and first visible 5, it goes back to 2. ScrollToCaret below moves it forward again if the
    // caret ends up outside.
    while (m_firstVisible > 0 && m_caret.column + m_firstVisible > length)
        --m_firstVisible;
    m_selStart.column = std::min(m_selStart.column, length);
    m_selEnd.column = std::min(m_selEnd.column, length);
    if (m_firstVisible >= length)
        m_firstVisible = length == 0 ? 0 : length - 1;
    // Layout comes first because ScrollToCaret decides by the number of glyphs that fit.
    LayoutGlyphs();
    ScrollToCaret();
    Invalidate();
    OnTextRefreshed();
}

void CTextBox::LayoutGlyphs()
{
    // Glyph positions are relative to the left of TextRect, and glyph i shows the character at
    // m_firstVisible + i. Characters that do not fit whole are left out, so the glyph count is
    // also the width of the view in characters.
    m_glyphs.clear();
    if (MultiLine())
        return;
    const CRect rect = TextRect();
    const int W = rect.right - rect.left;
    // Keeps the pointer below inside the text even when the view starts past a text that has just
    // been shortened.
    const std::size_t first = std::min<std::size_t>(m_firstVisible, m_display.size());
    const char16_t* chars = m_display.data() + first;
    const std::size_t available = m_display.size() - first;
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        DrawingLib::CFontSelector select(dc, m_font.GetFont(dc));
        auto extent = [&](std::size_t n) { return dc.GetTextExtent(chars, static_cast<int>(n)).cx; };
        const std::size_t n = textbox_detail::FittingPrefix(dc, chars, available, W);
        if (n == 0)
            return;
        const std::uint8_t align = Alignment();
        // Right alignment places the glyphs from the last one backwards: in a width of 1000, three
        // glyphs of 100 land at 700, 800 and 900. push_front keeps the list in reading order.
        if (align & 4) {
            int x = W;
            for (std::size_t i = n; i-- > 0;) {
                const int w = dc.GetTextExtent(chars + i, 1).cx;
                x -= w;
                m_glyphs.push_front({chars[i], x, w});
            }
            return;
        }
        // Centring splits the free width: a run of 600 in 1000 starts at 200.
        int x = (align & 2) ? (W - extent(n)) / 2 : 0;
        for (std::size_t i = 0; i < n; ++i) {
            const int w = dc.GetTextExtent(chars + i, 1).cx;
            m_glyphs.push_back({chars[i], x, w});
            x += w;
        }
    });
}

// Moves the view as little as it can to show the caret and tells whether it moved. For a single
// line it needs a current m_glyphs and leaves one behind.
bool CTextBox::ScrollToCaret()
{
    if (MultiLine()) {
        const std::uint32_t before = m_firstLine;
        KeepCaretLineVisible();
        return before != m_firstLine;
    }
    const std::uint32_t before = m_firstVisible;
    const auto count = static_cast<std::uint32_t>(m_glyphs.size());
    if (m_caret.column < m_firstVisible) {
        m_firstVisible = m_caret.column;
        LayoutGlyphs();
    } else if (m_caret.column < m_firstVisible + count) {
        return false;
    } else {
        // The caret is at or past the end of the view, so the subtraction cannot go below zero.
        // The old count is a guess: with caret 8 and 5 glyphs the view starts at 3, and if just 4
        // wider glyphs fit from there, the loop steps on to 4.
        m_firstVisible = m_caret.column - count;
        for (;;) {
            LayoutGlyphs();
            // A caret right after the last glyph is accepted, as that is its place at the end of
            // the text. The empty check ends the loop in a box too narrow for one character.
            if (m_caret.column <= m_firstVisible + m_glyphs.size() || m_glyphs.empty())
                break;
            ++m_firstVisible;
        }
    }
    return before != m_firstVisible;
}

void CTextBox::LayoutLines()
{
    KeepCaretLineVisible();
    UpdateLineScrollbar();
}

int CTextBox::VisibleRows()
{
    const CRect rect = TextRect();
    const int height = LineHeight();
    // Counts whole rows: 1000 high with rows of 300 gives 3. The minimum of 1 keeps the scrolling
    // arithmetic valid in a box lower than one row.
    return height > 0 ? std::max(1, (rect.top - rect.bottom) / height) : 1;
}

void CTextBox::KeepCaretLineVisible()
{
    const int rows = VisibleRows();
    if (m_caret.line < m_firstLine)
        m_firstLine = m_caret.line;
    else if (m_caret.line >= m_firstLine + static_cast<std::uint32_t>(rows))
        m_firstLine = m_caret.line - static_cast<std::uint32_t>(rows) + 1;
    UpdateLineScrollbar();
}

void CTextBox::UpdateLineScrollbar()
{
    Spreadsheet::Vba::Controls::Scrollbar* bar = m_box ? m_box->GetScrollbar() : nullptr;
    if (!bar || !MultiLine())
        return;
    const auto rows = static_cast<std::uint32_t>(VisibleRows());
    const auto lines = static_cast<std::uint32_t>(m_lines.size());
    bar->SetMin(0);
    // At the maximum the last line sits in the last whole row: 12 lines and 5 rows give 7. With
    // fewer lines than rows it is 0, and the test keeps the unsigned subtraction from wrapping.
    bar->SetMax(lines > rows ? lines - rows : 0);
    bar->SetSmallChange(1);
    bar->SetLargeChange(static_cast<std::int32_t>(rows));
    // If this change comes back as a ValueChanged event, OnEventFired finds the value equal to
    // m_firstLine and does nothing, so the two do not chase each other.
    bar->SetScrollValue(m_firstLine);
}

// ---- hit testing ------------------------------------------------------------

std::uint32_t CTextBox::HitColumn(int x)
{
    const int left = TextRect().left;
    // Shifts the borders between glyphs a little to the left, so a click just before a character's
    // right edge already counts for the next one. With t = 10, a later glyph at 100 and 60 wide
    // takes 90 to 150.
    const int t = Spreadsheet::Defaults::LineWidth(3);
    if (m_glyphs.empty() || x < left + m_glyphs.front().x)
        return m_firstVisible;
    for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
        const Glyph& g = m_glyphs[i];
        if (left + g.x - t <= x && x <= left + g.x + g.width - t)
            return m_firstVisible + static_cast<std::uint32_t>(i);
    }
    // Right of the last glyph, the caret goes after it.
    return m_firstVisible + static_cast<std::uint32_t>(m_glyphs.size());
}

CTextBox::Position CTextBox::HitTest(CPoint point)
{
    // A single line ignores the height: a click anywhere in it goes by x alone.
    if (!MultiLine())
        return {0, HitColumn(point.x)};
    const CRect rect = TextRect();
    const int height = std::max(1, LineHeight());
    // Points above the text give the first visible row and points below it the last line, so a
    // drag outside the box still has a position. m_lines must have been filled by RefreshText.
    std::int64_t line = m_firstLine + std::max(0, (rect.top - point.y) / height);
    line = std::min<std::int64_t>(line, static_cast<std::int64_t>(m_lines.size()) - 1);
    const std::u16string& text = m_lines[static_cast<std::size_t>(line)].text;
    std::uint32_t column = 0;
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        DrawingLib::CFontSelector select(dc, m_font.GetFont(dc));
        // The column whose left half holds the point; past the width no
        // column shows, so a long line is not measured to its end.
        const std::size_t shown = std::min(
            text.size(), textbox_detail::FittingPrefix(dc, text.data(), text.size(), rect.right - rect.left) + 1);
        // A character running from 100 to 160 has its middle at 130: a click at 120 puts the caret
        // before it, one at 140 after it. Widths are taken as whole prefixes, the same way
        // CaretRect and PaintLines place things.
        while (column < shown) {
            const int before = textbox_detail::PrefixWidth(dc, text.data(), column);
            const int after = dc.GetTextExtent(text.data(), static_cast<int>(column + 1)).cx;
            if (point.x < rect.left + (before + after) / 2)
                break;
            ++column;
        }
    });
    return {static_cast<std::uint32_t>(line), column};
}

// ---- painting ---------------------------------------------------------------

CRect CTextBox::CaretRect()
{
    const CRect rect = TextRect();
    int h = 0, lineHeight = 0, x = rect.left;
    const int border = Spreadsheet::Defaults::LineWidth(1);
    MeasureOnScreen([&](DrawingLib::IDeviceContext& dc) {
        DrawingLib::CFontSelector select(dc, m_font.GetFont(dc));
        h = dc.GetTextExtent(std::u16string(u"A")).cy;
        lineHeight = dc.GetTextExtent(std::u16string(u"AA")).cy;
        if (MultiLine() && m_caret.line < m_lines.size()) {
            // A caret beyond the box's width is out of sight: measuring
            // one character past the visible part puts it there.
            const std::u16string& line = m_lines[m_caret.line].text;
            std::size_t column = std::min<std::size_t>(m_caret.column, line.size());
            if (column > 64)
                column = std::min(column, textbox_detail::FittingPrefix(dc, line.data(), line.size(),
                                                                        rect.right - rect.left) + 1);
            x = rect.left + textbox_detail::PrefixWidth(dc, line.data(), column);
        }
    });
    if (MultiLine()) {
        const int top = rect.top - static_cast<int>(m_caret.line - m_firstLine) * lineHeight;
        return {x, top, x + border, top - h};
    }
    // Centres the caret in the height: from 0 down to -1000 with a caret of 300, the top is at
    // -350.
    const int top = rect.top - (rect.top - rect.bottom - h) / 2;
    const auto count = static_cast<std::uint32_t>(m_glyphs.size());
    const std::uint8_t align = Alignment();
    if (m_firstVisible <= m_caret.column && m_caret.column < m_firstVisible + count) {
        // On a visible character the caret stands at its left edge. The branches below handle a
        // caret with no glyph under it, mostly the end of the text, where the place depends on the
        // alignment.
        x = rect.left + m_glyphs[m_caret.column - m_firstVisible].x;
    } else if (align & 4) {
        x = rect.right - border;
    } else if (align & 2) {
        int extent = 0;
        for (const Glyph& g : m_glyphs)
            extent += g.width;
        // The free width is split evenly, so this is the right end of the centred run; for an
        // empty text it is the middle of the field.
        x = rect.right - (rect.right - rect.left - extent) / 2;
    } else if (m_caret.column == m_firstVisible + count && count > 0) {
        x = rect.left + m_glyphs.back().x + m_glyphs.back().width;
    }
    return {x, top, x + border, top - h};
}

void CTextBox::Paint(DrawingLib::IDeviceContext& dc)
{
    if (!m_box)
        return;
    const CRect client = GetClientRect();
    const bool enabled = IsEnabled();
    DrawingLib::CControlPainter& painter = DrawingLib::CControlPainter::Instance();
    // The order matters: the background would cover the text, and the caret inverts what is
    // already drawn, so it comes after the text. The border goes last, over the edges of both.
    if (m_box->BackStyle() != 0)
        painter.DrawEditBackgroundColor(dc, client, enabled, PaintLocked(), m_box->BackColor());
    const CRect text = TextRect();
    dc.SetBkMode(1);
    if (MultiLine())
        PaintLines(dc, text);
    else
        PaintSingleLine(dc, text);
    if (IsFocused() && enabled && m_phase != 0)
        dc.InvertRect(CaretRect());
    painter.DrawBorder(dc, client, enabled, IsFocused(), IsHovered(),
                       m_box->SpecialEffect() == 2 ? 1 : m_box->BorderStyle());
}

// Paint lays the background over the whole client rectangle first, unless
// the box is see-through or its colour is.
bool CTextBox::PaintsItsWholeArea()
{
    // Must test the same things as the background step in Paint; a change to one needs the same
    // change to the other.
    return m_box && m_box->BackStyle() != 0 &&
           DrawingLib::CControlPainter::Instance().EditBackgroundIsOpaque(IsEnabled(), PaintLocked(), m_box->BackColor());
}

void CTextBox::PaintSingleLine(DrawingLib::IDeviceContext& dc, const CRect& text)
{
    DrawingLib::CFontSelector select(dc, m_font.GetFont(dc));
    const int h = dc.GetTextExtent(std::u16string(u"AA")).cy;
    int y = text.top;
    const std::uint8_t align = Alignment();
    // y is the top of the text, so a row resting on the bottom starts one height above it. Bit
    // 0x40 wins over 0x20.
    if (align & 0x40)
        y = text.bottom + h;
    else if (align & 0x20)
        y = text.top - (text.top - h - text.bottom) / 2;
    // Goes by the glyphs, not by the text. The cue is the control's own font made italic.
    if (m_glyphs.empty() && !m_box->SecondaryText().empty()) {
        TextDrawingUtils::CTextFont cue;
        Platform::FontSpec italic = m_font.Realised(dc);
        italic.italic = true;
        cue.SetLogFont(italic);
        // Declared after cue, so it is destroyed first and the font outlives its selection into
        // the device.
        DrawingLib::CFontSelector selectCue(dc, cue.GetFont(dc));
        dc.SetTextColor(textbox_detail::kCueColour);
        dc.TextOut(text.left, y, m_box->SecondaryText());
        return;
    }
    const bool enabled = IsEnabled();
    const std::uint32_t colour = enabled ? m_box->ForeColor() : Platform::GetSystemColor(Platform::kColorGrayText);
    // The selection is kept while the focus is elsewhere, just not shown.
    const bool showSelection = HasSelection() && IsFocused() && enabled;
    for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
        const Glyph& g = m_glyphs[i];
        const std::uint32_t column = m_firstVisible + static_cast<std::uint32_t>(i);
        const bool selected = showSelection && m_selStart.column <= column && column < m_selEnd.column;
        if (selected) {
            dc.SetBkMode(2);
            dc.SetBkColor(Platform::GetSystemColor(Platform::kColorHighlight));
            dc.SetTextColor(Platform::GetSystemColor(Platform::kColorHighlightText));
        } else {
            dc.SetBkMode(1);
            dc.SetTextColor(colour);
        }
        // Drawing character by character at the laid-out positions keeps the text in step with
        // HitColumn and CaretRect, which use the same glyphs.
        dc.TextOut(text.left + g.x, y, &g.character, 1);
    }
    dc.SetBkMode(1);
}

// Lines from the first visible one down, the selection highlighted per
// line, cut at the bottom of the field.
void CTextBox::PaintLines(DrawingLib::IDeviceContext& dc, const CRect& text)
{
    DrawingLib::CFontSelector select(dc, m_font.GetFont(dc));
    const int h = dc.GetTextExtent(std::u16string(u"AA")).cy;
    const bool enabled = IsEnabled();
    const std::uint32_t colour = enabled ? m_box->ForeColor() : Platform::GetSystemColor(Platform::kColorGrayText);
    if (m_display.empty() && !m_box->SecondaryText().empty()) {
        dc.SetTextColor(textbox_detail::kCueColour);
        dc.TextOut(text.left, text.top, m_box->SecondaryText());
        return;
    }
    const bool showSelection = HasSelection() && IsFocused() && enabled;
    int y = text.top;
    // A row is drawn if at least about half of it fits. With rows of 300, a field 1000 high shows
    // 3 and one 1050 high shows 4, though VisibleRows counts 3 in both and scrolls by that.
    for (std::size_t i = m_firstLine; i < m_lines.size() && y - h >= text.bottom - h / 2; ++i, y -= h) {
        const std::u16string& line = m_lines[i].text;
        // Only what can show is drawn: the characters that fit the width
        // and the one cut by its edge.
        const std::size_t shown = line.size() <= 64 ? line.size()
                                                     : std::min(line.size(), textbox_detail::FittingPrefix(
                                                                                 dc, line.data(), line.size(),
                                                                                 text.right - text.left) + 1);
        // Set again for each line, since highlighting the line before may have left the highlight
        // colour in the device.
        dc.SetTextColor(colour);
        dc.TextOut(text.left, y, line.data(), static_cast<int>(shown));
        if (!showSelection)
            continue;
        const Position lineStart{static_cast<std::uint32_t>(i), 0};
        const Position lineEnd{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(shown)};
        const Position from = std::max(m_selStart, lineStart);
        const Position to = std::min(m_selEnd, lineEnd);
        if (from >= to)
            continue;
        const int x0 = text.left + textbox_detail::PrefixWidth(dc, line.data(), from.column);
        dc.SetBkMode(2);
        dc.SetBkColor(Platform::GetSystemColor(Platform::kColorHighlight));
        dc.SetTextColor(Platform::GetSystemColor(Platform::kColorHighlightText));
        dc.TextOut(x0, y, line.data() + from.column, static_cast<int>(to.column - from.column));
        dc.SetBkMode(1);
    }
}

void CTextBox::OnTimer(bool firstTimer)
{
    if (!firstTimer || !IsFocused() || !IsEnabled())
        return;
    // Flips the caret between shown and hidden; Paint draws it while the phase is not 0.
    m_phase ^= 1;
    Invalidate();
}

// ---- positions and edits ----------------------------------------------------

std::uint32_t CTextBox::LineOffset(const Position& p) const
{
    if (!MultiLine() || m_lines.empty())
        return p.column;
    return m_lines[std::min<std::size_t>(p.line, m_lines.size() - 1)].start + p.column;
}

CTextBox::Position CTextBox::EndOfText() const
{
    if (MultiLine() && !m_lines.empty())
        return {static_cast<std::uint32_t>(m_lines.size() - 1), static_cast<std::uint32_t>(m_lines.back().text.size())};
    return {0, static_cast<std::uint32_t>(m_display.size())};
}

void CTextBox::CollapseTo(Position p)
{
    m_caret = m_selStart = m_selEnd = p;
}

void CTextBox::ReplaceSelection(const std::u16string& inserted)
{
    // Typing, pasting, cutting and deleting a selection all come through here. The offsets are
    // worked out from m_lines, which still describes the old text until SetText is called.
    if (!m_box || Locked())
        return;
    std::u16string text = m_box->Text();
    std::u16string piece = inserted;
    const std::uint32_t from = LineOffset(m_selStart);
    const std::uint32_t to = std::min<std::uint32_t>(LineOffset(m_selEnd), static_cast<std::uint32_t>(text.size()));
    if (from < to)
        text.erase(from, to - from);
    // After the erase the start of the selection is still a valid place, because nothing before it
    // changed, so the old line offsets still hold for the insertion.
    m_caret = m_selEnd = m_selStart;
    // Enter arrives as a lone CR, but lines are split at CR LF, so it is written as the pair.
    const bool newLine = MultiLine() && piece == u"\r";
    if (newLine)
        piece = u"\r\n";
    // The model's MaxLength (0: none) bounds typing and pasting alike.
    if (const std::uint32_t limit = m_box->MaxLength(); limit != 0) {
        // Room is counted after the selection is gone: with a limit of 10 and 8 characters left, a
        // paste of 5 keeps its first 2. A line break from Enter goes in whole or not at all, never
        // as half a pair.
        const std::size_t room = text.size() < limit ? limit - text.size() : 0;
        if (piece.size() > room)
            piece.resize(newLine ? 0 : room);
    }
    const std::uint32_t at = std::min<std::uint32_t>(LineOffset(m_caret), static_cast<std::uint32_t>(text.size()));
    text.insert(at, piece);
    if (!MultiLine()) {
        m_caret.column += static_cast<std::uint32_t>(piece.size());
    } else if (newLine && !piece.empty()) {
        m_caret = {m_caret.line + 1, 0};
    } else {
        const auto crs = static_cast<std::uint32_t>(std::count(piece.begin(), piece.end(), u'\r'));
        if (crs == 0) {
            m_caret.column += static_cast<std::uint32_t>(piece.size());
        } else {
            m_caret.line += crs;
            const std::size_t lf = piece.rfind(u'\n');
            m_caret.column = lf == std::u16string::npos ? 0 : static_cast<std::uint32_t>(piece.size() - lf - 1);
        }
    }
    // The caret must be in its new place before SetText, because the refresh that follows the text
    // change clamps to and scrolls by it.
    m_selStart = m_selEnd = m_caret;
    m_box->SetText(text);
    Invalidate();
}

void CTextBox::Copy()
{
    if (!HasSelection())
        return;
    // Takes the shown text, so copying from a password gives asterisks.
    const std::uint32_t from = LineOffset(m_selStart), to = LineOffset(m_selEnd);
    if (from < to && to <= m_display.size())
        Utils::SetClipboardText(std::u16string_view(m_display).substr(from, to - from));
}

void CTextBox::Cut()
{
    if (Locked())
        return;
    // Copy goes first, as ReplaceSelection collapses the selection it reads.
    Copy();
    if (HasSelection())
        ReplaceSelection({});
}

void CTextBox::Paste()
{
    if (Locked())
        return;
    const std::u16string text = Utils::GetClipboardText();
    // An empty clipboard leaves the selection alone instead of deleting it.
    if (!text.empty())
        ReplaceSelection(text);
}

void CTextBox::SelectAll()
{
    m_selStart = {0, 0};
    // The caret goes to the end, so a long text scrolls to show its end rather than its start.
    m_selEnd = m_caret = EndOfText();
    if (!MultiLine())
        LayoutGlyphs();
    ScrollToCaret();
    Invalidate();
}

std::uint32_t CTextBox::PreviousWord(std::uint32_t c) const
{
    const std::u16string& t = m_display;
    // In "foo bar", 7 goes to 4 and 4 goes to 0: the spaces before the caret are skipped, then the
    // word. A punctuation mark is a stop of its own, so in "a,b" 2 goes to 1. The offset must not
    // exceed the text's length.
    if (c == 0)
        return 0;
    --c;
    while (c > 0 && t[c] == u' ')
        --c;
    if (textbox_detail::IsWordBreak(t[c]))
        return c;
    while (c > 0 && !textbox_detail::IsWordBreak(t[c - 1]))
        --c;
    return c;
}

std::uint32_t CTextBox::NextWord(std::uint32_t c) const
{
    const std::u16string& t = m_display;
    const auto n = static_cast<std::uint32_t>(t.size());
    if (c >= n)
        return n;
    // Lands on the start of the next word: in "foo bar", both 0 and 3 go to 4. A punctuation mark
    // is passed alone, together with the spaces behind it.
    if (t[c] == u' ') {
        while (c < n && t[c] == u' ')
            ++c;
        return c;
    }
    if (textbox_detail::IsWordBreak(t[c]))
        ++c;
    else
        while (c < n && !textbox_detail::IsWordBreak(t[c]))
            ++c;
    while (c < n && t[c] == u' ')
        ++c;
    return c;
}

bool CTextBox::ClipboardShortcut(unsigned key)
{
    const bool ctrl = IsCtrlDown();
    if (ctrl && (key == 'C' || key == 'c' || key == 45)) {
        Copy();
    } else if (ctrl && (key == 'X' || key == 'x' || key == 46)) {
        Cut();
    } else if ((ctrl && (key == 'V' || key == 'v')) || (IsShiftDown() && key == 45)) {
        Paste();
    } else if (ctrl && (key == 'A' || key == 'a')) {
        SelectAll();
    } else {
        // True means the key was one of the shortcuts, even if the box was locked and nothing
        // changed; OnKeyDown then does not try it as a movement key.
        return false;
    }
    return true;
}

void CTextBox::ShowMenu(CPoint point)
{
    if (CForm* form = GetForm())
        form->ShowPopupMenu(this, point);
}

// ---- input ------------------------------------------------------------------

void CTextBox::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    const bool shift = IsShiftDown();
    const bool ctrl = IsCtrlDown();
    // Remembered so that the end of the method can tell whether anything moved, whichever branch
    // moved it.
    const Position caret = m_caret, start = m_selStart, end = m_selEnd;
    const std::uint32_t firstVisible = m_firstVisible;
    const auto length = static_cast<std::uint32_t>(m_display.size());
    const bool multi = MultiLine();
    if (key == 46) {
        if (!Locked()) {
            if (HasSelection()) {
                ReplaceSelection({});
            } else if (m_box) {
                std::u16string text = m_box->Text();
                const std::uint32_t at = LineOffset(m_caret);
                const bool lineEnd = multi && m_caret.line < m_lines.size() &&
                                     m_caret.column == m_lines[m_caret.line].text.size();
                if (lineEnd) {
                    // At the end of a line the CR LF goes as a pair, joining the next line;
                    // erasing one half would leave a character that no longer splits lines. At the
                    // end of the last line nothing happens.
                    if (m_caret.line + 1 < m_lines.size() && at + 2 <= text.size()) {
                        text.erase(at, 2);
                        m_box->SetText(text);
                    }
                } else if (at < text.size()) {
                    text.erase(at, 1);
                    m_box->SetText(text);
                }
            }
        }
    } else if (key == 8) {
        if (!Locked() && m_box) {
            if (HasSelection()) {
                ReplaceSelection({});
            } else if (m_caret.column > 0) {
                std::u16string text = m_box->Text();
                const std::uint32_t at = LineOffset(m_caret);
                if (at >= 1 && at <= text.size()) {
                    // The caret steps back before SetText, so the refresh sees its new place. The
                    // offset was taken beforehand, while the caret still stood after the character
                    // to erase.
                    --m_caret.column;
                    CollapseTo(m_caret);
                    // Moving the view back too keeps the caret from creeping toward the left edge
                    // while characters before it are erased.
                    if (!multi && m_firstVisible > 0)
                        --m_firstVisible;
                    text.erase(at - 1, 1);
                    m_box->SetText(text);
                }
            } else if (multi && m_caret.line > 0 && m_caret.line < m_lines.size()) {
                std::u16string text = m_box->Text();
                const std::uint32_t at = m_lines[m_caret.line].start;
                const Position joined{m_caret.line - 1, static_cast<std::uint32_t>(m_lines[m_caret.line - 1].text.size())};
                if (at >= 2) {
                    CollapseTo(joined);
                    text.erase(at - 2, 2);
                    m_box->SetText(text);
                }
            }
        }
    } else if (key == 93) {
        // The y axis grows up, so minus the height is the bottom left corner of the box.
        ShowMenu({0, -GetHeight()});
    } else if (!ClipboardShortcut(key) && !multi) {
        switch (key) {
        case 36:
            m_firstVisible = 0;
            if (!shift) {
                CollapseTo({0, 0});
            } else {
                // The end without the caret stays put. With 3..6 selected and the caret at 6, the
                // selection becomes 0..3; with the caret at 3 it becomes 0..6.
                if (HasSelection() && m_caret == m_selEnd)
                    m_selEnd = m_selStart;
                m_selStart = m_caret = {0, 0};
            }
            break;
        case 35:
            if (!shift) {
                CollapseTo({0, length});
            } else {
                // The mirror case: 3..6 with the caret at 3 becomes 6 to the end of the text.
                if (HasSelection() && m_caret == m_selStart)
                    m_selStart = m_selEnd;
                m_selEnd = m_caret = {0, length};
            }
            break;
        case 37:
            if (!shift) {
                if (m_caret.column > 0)
                    CollapseTo({0, ctrl ? PreviousWord(m_caret.column) : m_caret.column - 1});
            } else if (HasSelection() && m_caret == m_selEnd) {
                --m_caret.column;
                m_selEnd = m_caret;
            } else if (m_caret.column > 0) {
                --m_caret.column;
                m_selStart = m_caret;
            }
            break;
        case 39:
            if (!shift) {
                if (ctrl)
                    CollapseTo({0, NextWord(m_caret.column)});
                else if (m_caret.column < length)
                    CollapseTo({0, m_caret.column + 1});
            } else if (m_caret.column < length && (!HasSelection() || m_caret == m_selEnd)) {
                ++m_caret.column;
                m_selEnd = m_caret;
            }
            break;
        default:
            break;
        }
    }
    if (m_caret != caret || m_selStart != start || m_selEnd != end || m_firstVisible != firstVisible) {
        if (!multi)
            LayoutGlyphs();
        ScrollToCaret();
        // Shows the caret at once after a move instead of leaving it hidden until the next blink.
        m_phase = 1;
        Invalidate();
    }
    CControlVba::OnKeyDown(key, repeat, flags);
}

void CTextBox::OnChar(char16_t character, unsigned /*repeat*/, unsigned /*flags*/)
{
    if (Locked() || !m_box)
        return;
    if (IsCtrlDown()) {
        // While Ctrl is down no character is inserted, whether or not it is a shortcut.
        ClipboardShortcut(character);
        return;
    }
    // Erasing backwards is done in OnKeyDown; without this check the character 8 would also be
    // inserted as text.
    if (character == 8 || character == 9 || character == 27)
        return;
    // A line break has no place in a single line: an Enter the host
    // handled must not replace the selection.
    if (!MultiLine() && (character == u'\r' || character == u'\n'))
        return;
    // The model may swap the character for another or refuse it by returning 0, in which case the
    // selection stays.
    character = m_box->FilterKeyPress(character);
    if (character == 0)
        return;
    ReplaceSelection(std::u16string(1, character));
}

void CTextBox::OnLButtonDown(CPoint point)
{
    // Focus comes first: gaining it can select all and scroll, and the click must be tested
    // against the view that results and have the last word on the caret.
    RequestFocus();
    const Position hit = HitTest(point);
    if (hit != m_caret) {
        if (IsShiftDown()) {
            // A click outside the selection extends it; inside, the end holding the caret moves.
            // With 2..8 selected and the caret at 8, a click at 5 leaves 2..5; with the caret at 2
            // it leaves 5..8.
            if (hit > m_selEnd)
                m_selEnd = hit;
            else if (hit < m_selStart)
                m_selStart = hit;
            else if (m_caret == m_selStart)
                m_selStart = hit;
            else
                m_selEnd = hit;
            m_caret = hit;
        } else {
            CollapseTo(hit);
        }
    } else if (!IsShiftDown()) {
        // A plain click on the caret's own place still has to drop the selection around it.
        CollapseTo(hit);
    }
    m_phase ^= 1;
    Invalidate();
    SetCapture(true);
    CControlVba::OnLButtonDown(point);
}

void CTextBox::OnMouseMove(CPoint point)
{
    if (!IsCaptured())
        return;
    const Position hit = HitTest(point);
    // Dragging past an end extends it; dragging back inside moves the end that holds the caret.
    // From 5, going to 3 selects 3..5, and returning to 4 leaves 4..5.
    if (hit > m_selEnd) {
        m_selEnd = m_caret = hit;
    } else if (hit < m_selStart) {
        m_selStart = m_caret = hit;
    } else if (m_caret == m_selEnd) {
        m_selEnd = m_caret = hit;
    } else if (m_caret == m_selStart) {
        m_selStart = m_caret = hit;
    }
    Invalidate();
}

void CTextBox::OnLButtonUp(CPoint point)
{
    CControlVba::OnLButtonUp(point);
    if (IsCaptured())
        SetCapture(false);
}

void CTextBox::OnRButtonDown(CPoint point)
{
    CControlVba::OnRButtonDown(point);
    RequestFocus();
    const Position hit = HitTest(point);
    // A click within the selection keeps it, so the menu's commands act on it; elsewhere the caret
    // goes to the click first.
    if (hit < m_selStart || hit > m_selEnd) {
        CollapseTo(hit);
        m_phase ^= 1;
        Invalidate();
    }
    ShowMenu(point);
}

void CTextBox::SetFocused(bool focused, CControl* other)
{
    if (m_box) {
        // A right-aligned single line puts its caret at the end, both on gaining and on losing the
        // focus. The other kinds select everything on gaining it and keep their selection on
        // losing it.
        if (!MultiLine() && (Alignment() & 4)) {
            CollapseTo({0, static_cast<std::uint32_t>(m_box->Text().size())});
            LayoutGlyphs();
            ScrollToCaret();
        } else if (focused) {
            SelectAll();
        }
    }
    CControlVba::SetFocused(focused, other);
}

void CTextBox::OnCommand(const std::u16string& tag)
{
    if (tag == Commands::TextBoxCut)
        Cut();
    else if (tag == Commands::TextBoxCopy)
        Copy();
    else if (tag == Commands::TextBoxPaste)
        Paste();
    else if (tag == Commands::TextBoxDelete)
        ReplaceSelection({});
    else if (tag == Commands::TextBoxSelectAll)
        SelectAll();
}

void CTextBox::UpdateCommand(Spreadsheet::Menu::Control* control)
{
    if (!control)
        return;
    const std::u16string& tag = control->Tag();
    if (tag == Commands::TextBoxCut || tag == Commands::TextBoxCopy)
        control->SetEnabled(HasSelection());
    else if (tag == Commands::TextBoxPaste)
        control->SetEnabled(Utils::IsClipboardTextAvailable());
}

void CTextBox::OnAttach()
{
    CControlVba::OnAttach();
    // The font must be set before RefreshText, which measures with it.
    m_font.SetFont(m_box ? m_box->GetFont() : nullptr);
    RefreshText();
}

void CTextBox::OnSizeChanged()
{
    CControlVba::OnSizeChanged();
    if (MultiLine()) {
        LayoutLines();
    } else {
        LayoutGlyphs();
        ScrollToCaret();
    }
    Invalidate();
}

void CTextBox::OnEventFired(const EventService::CEvent& event)
{
    CControlVba::OnEventFired(event);
    namespace Types = Spreadsheet::Vba::EventTypes;
    const EventService::EventId id = event.GetId();
    if (id == Types::TextBox_TextChanged) {
        // Every change of the model's text, from this box or from elsewhere, reaches the layout
        // this way.
        RefreshText();
    } else if (id == Types::Control_FontChanged || id == Types::Font_Changed) {
        m_font.SetFont(m_box ? m_box->GetFont() : nullptr);
        RefreshText();
    } else if (id == Types::Scrollbar_ValueChanged && MultiLine() && m_box && m_box->GetScrollbar()) {
        const std::uint32_t value = m_box->GetScrollbar()->ScrollValue();
        // Scrolling moves the view and leaves the caret where it is; calling KeepCaretLineVisible
        // here would pull the view straight back to the caret's line.
        if (value != m_firstLine && value < m_lines.size()) {
            m_firstLine = value;
            Invalidate();
        }
    }
}

} // namespace VirtualControls
