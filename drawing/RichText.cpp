/*
 * Turns rich text into lines of positioned runs and draws them, level or turned. Layout applies
 * the text's style to a format and walks the blocks and their nested items, each item on its own
 * copy of the format, while one pen keeps the place in the line and the depth reached. LayoutText
 * cuts text into runs and NewLine closes a line. Place then aligns the finished lines, gives runs
 * their drop to a common baseline and cuts lines past the rectangle. GetExtent, Draw and
 * DrawTurned read the stored lines, so they show the last Layout.
 */
#include "drawing/RichText.h"

#include "drawing/DefaultFonts.h"
#include "drawing/DeviceContext.h"
#include "drawing/FontUnderline.h"
#include "drawing/GraphicShape.h"
#include "drawing/ModelColour.h"
#include "drawing/TextFont.h"
#include "model/Font.h"
#include "model/RichText.h"
#include "model/ShapeStyle.h"
#include "platform/SystemColors.h"
#include "platform/TextAscent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TextDrawingUtils {
namespace rich_text_detail {

using Spreadsheet::RichText::Item;

// Null children are skipped. The pointers are plain ones that keep nothing alive, so the item must
// outlive the list.
std::vector<Item*> Children(const Item& item)
{
    std::vector<Item*> out;
    for (unsigned i = 0; i < item.Count(); ++i)
        if (Item* child = item.Child(i).Get())
            out.push_back(child);
    return out;
}

// y grows upwards here: a box's top is the larger number, and text further down has smaller
// values.
int Height(const CTextRun& run) { return run.format.rect.top - run.format.rect.bottom; }
int Width(const CTextRun& run) { return run.format.rect.right - run.format.rect.left; }

// The selected font's baseline below the top of its text's box, in the
// context's units; 0 where the context measures on no canvas.
int Ascent(DrawingLib::IDeviceContext& dc)
{
    auto* device = dynamic_cast<DrawingLib::CDeviceContext*>(&dc);
    Platform::Canvas* canvas = dc.GetDC();
    // With 0 for every run the drops come out as 0 too, and the runs of a line are then aligned by
    // their tops.
    if (!device || !canvas)
        return 0;
    return device->SizeFromDevice({0, Platform::TextAscent(*canvas)}).cy;
}

// Whether a run stands on the line's baseline: text in the line's own
// script; raised and lowered runs keep their places.
bool OnBaseline(const CTextRun& run) { return !run.text.empty() && run.format.script == 0; }

void Move(CRect& r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// A control font for a run: the format's font over the interface font.
std::unique_ptr<CTextFont> RunFont(const CTextFormat& format)
{
    auto font = std::make_unique<CTextFont>(true);
    font->SetLogFont(format.font);
    font->SetWordWrap(format.wordWrap);
    return font;
}

} // namespace rich_text_detail

// ---- Format -------------------------------------------------------------------

CTextFormat::CTextFormat(const Spreadsheet::Book* owner, const CRect& area)
    : book(owner), textColour(Platform::GetSystemColor(Platform::kColorWindowText)), rect(area)
{
    InitDefaultFonts();
    font = UiFont();
}

void CTextFormat::SetZoom(double newZoom)
{
    if (newZoom == zoom)
        return;
    // The old zoom is divided out before the new one is applied, and both results lose their
    // fraction: 10.5 taken from zoom 1 to 2 gives 10, then 20, not 21.
    font.height = std::trunc(std::trunc(font.height / zoom) * newZoom);
    zoom = newZoom;
}

void CTextFormat::SetTextColor(std::uint32_t colour)
{
    // The flag makes Draw select this colour. The constructor's window text colour is stored
    // without it, so an uncoloured run takes whatever colour the context already has.
    textColour = colour;
    flags |= TextColourSet;
}

void CTextFormat::SetFace(const std::u16string& face) { font.face = face; }

void CTextFormat::SetHeight(double points)
{
    // Fractions (10.5) are kept for the device to round once; a zoom other
    // than 1 truncates the zoomed size, at least 1.
    if (zoom != 1.0 && points > 0)
        points = std::max(1.0, std::trunc(points * zoom));
    font.height = points;
}

std::uint32_t CTextFormat::Resolve(const Spreadsheet::Color& colour) const
{
    // Theme, palette and system colours need the book; without one only a plain RGB value
    // survives, cut to its low 24 bits, and other kinds become 0.
    if (book)
        return DrawingLib::ResolveModelColour(*book, colour);
    return colour.Type == Spreadsheet::Color::Rgb ? colour.Clr & 0xFFFFFF : 0;
}

// Lays a style over the format: a field changes only when its mask bit is set, so the rest is
// inherited from the enclosing item. The default font goes first so that the style's own name,
// size and weight win over it.
void CTextFormat::ApplyStyle(const Spreadsheet::RichText::Style& style, const Spreadsheet::Font* defaultFont)
{
    if (style.defRPr)
        ApplyDefaultFont(defaultFont);
    if (style.mask & 0x08)
        SetTextColor(Resolve(style.color));
    if (style.mask & 0x10) {
        background = Resolve(style.color2);
        flags |= BackgroundSet;
    }
    if (style.mask & 0x01)
        font.weight = style.fontBold ? 700 : 400;
    if (style.mask & 0x20) {
        font.underline = style.fontUnderline;
        font.doubleUnderline = style.fontUnderline && style.fontDoubleUnderline;
    }
    if (style.mask & Spreadsheet::RichText::Style::MaskItalic)
        font.italic = style.fontItalic;
    if (style.mask & Spreadsheet::RichText::Style::MaskStrike)
        font.strikeOut = style.fontStrike;
    if (style.mask & 0x04)
        font.face = style.fontName;
    if (style.mask & 0x02)
        SetHeight(style.fontSize);
    // Within each group the lowest set bit decides, and a group with no bit set leaves the
    // inherited alignment alone.
    const std::int32_t align = style.textAlign;
    if (align & 0x01)
        horizontal = 1;
    else if (align & 0x02)
        horizontal = 2;
    else if (align & 0x04)
        horizontal = 3;
    if (align & 0x10)
        vertical = 1;
    else if (align & 0x20)
        vertical = 2;
    else if (align & 0x40)
        vertical = 3;
    // The script has no mask bit and is taken from every style, so a nested style with 0 is back
    // on the baseline. The small size is set last because it must override any size given above.
    script = style.vertAlign;
    if (script != 0)
        SetHeight(7);
}

// Only adds to the format: an empty name, size 0, an automatic colour or an unset attribute leaves
// what is there, so a cell font that is not bold does not undo an earlier bold.
void CTextFormat::ApplyCellFont(const Spreadsheet::Font& cellFont)
{
    if (!cellFont.name.empty())
        font.face = cellFont.name;
    if (cellFont.b)
        font.weight = 700;
    if (cellFont.i)
        font.italic = true;
    if (cellFont.s)
        font.strikeOut = true;
    if (cellFont.u) {
        font.underline = true;
        font.doubleUnderline = DrawingLib::DoublyUnderlined(cellFont);
    }
    if (cellFont.size != 0)
        SetHeight(cellFont.size);
    if (cellFont.clr.Type != Spreadsheet::Color::Automatic)
        SetTextColor(Resolve(cellFont.clr));
}

// Same rule as for a cell font, with empty, 0 and automatic meaning not given; of the flags only
// bold is read.
void CTextFormat::ApplyFont(const Spreadsheet::Shapes::Style::Font& styleFont)
{
    if (!styleFont.Name().empty())
        font.face = styleFont.Name();
    if (styleFont.flags & Spreadsheet::Shapes::Style::Font::Bold)
        font.weight = 700;
    if (styleFont.size != 0)
        SetHeight(styleFont.size);
    if (styleFont.color.Type != Spreadsheet::Color::Automatic)
        SetTextColor(Resolve(styleFont.color));
}

void CTextFormat::UseCellTextFont()
{
    InitDefaultFonts();
    font.face = TextFont().face;
    // Goes through SetHeight so that the format's zoom is applied to the default size.
    SetHeight(TextFont().height);
}

// Takes size, bold and name only; the default font's colour, italics and underline do not reach
// the text.
void CTextFormat::ApplyDefaultFont(const Spreadsheet::Font* defaultFont)
{
    if (!defaultFont)
        return;
    if (defaultFont->size != 0)
        SetHeight(defaultFont->size);
    if (defaultFont->b)
        font.weight = 700;
    if (!defaultFont->name.empty())
        font.face = defaultFont->name;
}

// ---- Layout -------------------------------------------------------------------

CRichTextLayout::CRichTextLayout(const Spreadsheet::Font* defaultFont) : m_defaultFont(defaultFont) {}

void CRichTextLayout::Layout(DrawingLib::IDeviceContext& dc, const CTextFormat& format,
                             const Spreadsheet::RichText::Text& text)
{
    // A new list instead of clearing the old one, so anyone still sharing the previous lines keeps
    // them unchanged.
    m_lines = std::make_shared<Lines>();
    m_current = 0;
    // The pen runs on through all blocks: a block that does not end in a paragraph is continued on
    // the same line by the next one.
    Pen pen;
    CTextFormat f = format;
    f.ApplyStyle(text.GetStyle(), m_defaultFont);
    for (unsigned b = 0; b < text.Count(); ++b) {
        // The first line must exist before an item or NewLine indexes m_current, even when the
        // first block is null.
        if (b == 0)
            m_lines->emplace_back();
        const Spreadsheet::RichText::Block* block = text.Item(b).Get();
        if (!block)
            continue;
        std::vector<Spreadsheet::RichText::Item*> items;
        for (unsigned i = 0; i < block->Count(); ++i)
            if (Spreadsheet::RichText::Item* item = block->Item(i).Get())
                items.push_back(item);
        // A stop ends this block only; the next block goes on.
        LayoutItems(dc, items, f, pen);
    }
    Place(f);
}

void CRichTextLayout::Place(const CTextFormat& f)
{
    using namespace rich_text_detail;
    // Measured before any run is moved. In a rectangle 100 high, text 40 high gives dy -30 when
    // centred and -60 at the bottom; text too tall for it keeps its place at the top.
    const CSize extent = GetExtent();
    const CRect& r = f.rect;
    int dy = 0;
    // Only a text lower than the rectangle moves down.
    if (f.vertical == 2 && (r.bottom + extent.cy - r.top) / 2 < 1)
        dy = (r.bottom + extent.cy - r.top) / 2;
    else if (f.vertical == 3 && r.bottom + extent.cy - r.top < 1)
        dy = r.bottom + extent.cy - r.top;
    for (std::size_t i = 0; i < m_lines->size(); ++i) {
        Line& line = (*m_lines)[i];
        // The first run that carries an alignment decides for its whole line; the format's own
        // serves lines where none does.
        int alignment = f.horizontal;
        for (const auto& run : line)
            if (run->format.horizontal != 0) {
                alignment = run->format.horizontal;
                break;
            }
        int lw = 0, lh = 0, above = 0;
        for (const auto& run : line) {
            lw += Width(*run);
            lh = std::max(lh, Height(*run));
            if (OnBaseline(*run))
                above = std::max(above, run->ascent);
        }
        const int dx = alignment == 2 ? (r.right - r.left - lw) / 2 : alignment == 3 ? r.right - r.left - lw : 0;
        int lowest = 0;
        bool any = false;
        for (const auto& run : line) {
            Move(run->format.rect, dx, dy);
            // With ascents of 150 and 100 on one line, the second run's text is drawn 50 lower.
            // The drop is kept apart from the rectangle, which stays where it is.
            if (OnBaseline(*run))
                run->drop = above - run->ascent;
            const int h = Height(*run);
            if (run->format.script == 1)
                Move(run->format.rect, 0, -(lh - h)); // its bottom on the line's bottom
            else if (run->format.script == 2)
                Move(run->format.rect, 0, h / 8);
            lowest = any ? std::min(lowest, run->format.rect.bottom) : run->format.rect.bottom;
            any = true;
        }
        // The first line stays however low the rectangle is, as a cell's
        // plain text does; the lines past the room are dropped.
        if (i > 0 && any && lowest < r.bottom - 40) {
            // With the rectangle's bottom at -1000, a line reaching down to -1040 is kept; one
            // reaching -1041 goes, along with all lines after it.
            m_lines->erase(m_lines->begin() + static_cast<std::ptrdiff_t>(i), m_lines->end());
            return;
        }
    }
}

// Lays out each item's children before its own text. Returns true once WrapLines has reported a
// stop, which ends the remaining items at every level of this block.
bool CRichTextLayout::LayoutItems(DrawingLib::IDeviceContext& dc, const std::vector<Spreadsheet::RichText::Item*>& items,
                                  const CTextFormat& f, Pen& pen)
{
    using Spreadsheet::RichText::Item;
    for (Item* item : items) {
        // Changes to the copy reach the item's children and its own text, but not its siblings.
        CTextFormat s = f;
        s.ApplyStyle(item->GetStyle(), m_defaultFont);
        const std::vector<Item*> children = rich_text_detail::Children(*item);
        auto applyFontItem = [&s](const Item& fontItem) {
            const auto& font = static_cast<const Spreadsheet::RichText::Font&>(fontItem);
            if (!font.name.empty())
                s.SetFace(font.name);
            // Here -1 means that no size is given, unlike the cell and style fonts, where 0 does.
            if (font.size != -1)
                s.SetHeight(font.size);
        };
        switch (item->GetKind()) {
        case Item::KindBold:
            s.font.weight = 700;
            break;
        case Item::KindFont:
            applyFontItem(*item);
            // Children of a font item are folded into its format before the descent, so their
            // styles also shape the item's own text; where two set the same field, the later one
            // wins.
            for (Item* child : children) {
                s.ApplyStyle(child->GetStyle(), m_defaultFont);
                if (child->GetKind() == Item::KindBold)
                    s.font.weight = 700;
                else if (child->GetKind() == Item::KindFont)
                    applyFontItem(*child);
            }
            break;
        case Item::KindP:
            // A paragraph starts on a line of its own, but adds no blank line when the current one
            // is still empty.
            if (!(*m_lines)[m_current].empty())
                NewLine(dc, s, pen);
            break;
        default:
            break;
        }
        bool stop = LayoutItems(dc, children, s, pen);
        if (!stop) {
            const std::u16string& own = item->Text();
            if (!own.empty())
                stop = LayoutText(dc, s, own, pen);
        }
        // Closes the paragraph even after a stop, so the next block begins below it. A paragraph
        // without text comes out as one blank line.
        if (item->GetKind() == Item::KindP)
            NewLine(dc, s, pen);
        if (stop)
            return true;
    }
    return false;
}

bool CRichTextLayout::LayoutText(DrawingLib::IDeviceContext& dc, const CTextFormat& s, const std::u16string& text,
                                 Pen& pen)
{
    const auto font = rich_text_detail::RunFont(s);
    // Wrapping, extents and the ascent are all measured with the run's font selected. The font is
    // declared first and so outlives the selector.
    DrawingLib::CFontSelector selected(dc, font->GetFont(dc));
    LineList pieces;
    const bool stop = font->WrapLines(dc, s.rect, text, pieces, pen.x);
    std::size_t first = 0;
    // An empty first piece behind existing text means that nothing more fits on this line: go to
    // the next one and skip the piece, or the line would be broken twice.
    if (pen.x != 0 && !pieces.empty() && pieces.front().empty()) {
        first = 1;
        NewLine(dc, s, pen);
    }
    int cx = 0;
    for (std::size_t i = first; i < pieces.size(); ++i) {
        if (i > first)
            NewLine(dc, s, pen);
        cx = 0;
        if (pieces[i].empty())
            continue;
        const CSize extent = dc.GetTextExtent(pieces[i]);
        cx = extent.cx;
        auto* run = new CTextRun{s, pieces[i]};
        run->format.rect = {s.rect.left + pen.x, s.rect.top + pen.y, s.rect.left + pen.x + extent.cx,
                            s.rect.top + pen.y - extent.cy};
        // Clamped to 0 up to the run's height, so that NewLine never gets a negative part below
        // the baseline.
        run->ascent = std::min(std::max(rich_text_detail::Ascent(dc), 0), std::max(static_cast<int>(extent.cy), 0));
        (*m_lines)[m_current].push_back(CstSharedPtr<CTextRun>(run));
    }
    // Only the last piece's width counts, since each break put the pen back to 0: from 300, pieces
    // 500 and 200 wide leave it at 200.
    pen.x += cx;
    return stop;
}

// Closes the current line, moves the pen down by its depth and opens the next, keeping m_current
// on the last line.
void CRichTextLayout::NewLine(DrawingLib::IDeviceContext& dc, const CTextFormat& s, Pen& pen)
{
    Line& line = (*m_lines)[m_current];
    // As deep as the runs reach on one baseline: the highest above it and
    // the lowest below.
    int h = 0, above = 0, below = 0;
    for (const auto& run : line) {
        h = std::max(h, rich_text_detail::Height(*run));
        if (rich_text_detail::OnBaseline(*run)) {
            above = std::max(above, run->ascent);
            below = std::max(below, rich_text_detail::Height(*run) - run->ascent);
        }
    }
    // Runs 200 high with ascent 150 and 190 high with ascent 130 need 150 + 60 = 210, more than
    // either alone; with 200 the next line would overlap the second run.
    h = std::max(h, above + below);
    if (line.empty()) {
        const auto font = rich_text_detail::RunFont(s);
        DrawingLib::CFontSelector selected(dc, font->GetFont(dc));
        // A line without runs has nothing to measure, so a letter in the current font gives its
        // height.
        h = dc.GetTextExtent(u"A").cy;
    }
    pen.x = 0;
    pen.y -= h;
    if (line.empty()) {
        // Blank lines keep their height through a run without text.
        auto* run = new CTextRun{s, {}};
        run->format.rect = {s.rect.left, s.rect.top, s.rect.left, s.rect.top + pen.y};
        line.push_back(CstSharedPtr<CTextRun>(run));
    }
    ++m_current;
    m_lines->emplace_back();
}

// The widest line by the sum of its run widths, and the distance from the top of the first line's
// last run to the lowest bottom of all; {0, 0} without runs.
CSize CRichTextLayout::GetExtent() const
{
    int width = 0, top = 0, lowest = 0;
    bool any = false;
    for (const Line& line : *m_lines) {
        int w = 0;
        for (const auto& run : line) {
            w += rich_text_detail::Width(*run);
            lowest = any ? std::min(lowest, run->format.rect.bottom) : run->format.rect.bottom;
            if (!any)
                top = run->format.rect.top;
            any = true;
        }
        width = std::max(width, w);
    }
    if (!m_lines->empty() && !m_lines->front().empty())
        top = m_lines->front().back()->format.rect.top;
    return {width, any ? top - lowest : 0};
}

void CRichTextLayout::Draw(CPoint origin, const CRect* clip, DrawingLib::IDeviceContext& dc) const
{
    for (const Line& line : *m_lines)
        for (const auto& run : line) {
            CRect box = run->format.rect;
            rich_text_detail::Move(box, origin.x, origin.y);
            // Skips only runs ending more than 40 units below the clip's bottom, the same
            // tolerance Place uses.
            if (clip && box.bottom < clip->bottom - 40)
                continue;
            // Filled before the text check, so runs without text show their background too.
            if (run->format.background != CTextFormat::kNoBackground)
                dc.FillRect(box, run->format.background);
            if (run->text.empty())
                continue;
            const bool colour = run->format.flags & CTextFormat::TextColourSet;
            const std::uint32_t previous = colour ? dc.SetTextColor(run->format.textColour) : 0;
            dc.SetBkMode(Platform::kTransparentBackground);
            const auto font = rich_text_detail::RunFont(run->format);
            {
                DrawingLib::CFontSelector selected(dc, font->GetFont(dc));
                dc.TextOut(box.left, box.top - run->drop, run->text);
            }
            if (colour)
                dc.SetTextColor(previous);
        }
}

// Turns the whole layout about the origin: each run's starting point is rotated and its font gets
// the same angle. Backgrounds are not painted and nothing is clipped.
void CRichTextLayout::DrawTurned(CPoint origin, int tenths, DrawingLib::IDeviceContext& dc) const
{
    const double angle = tenths / 10.0 * std::numbers::pi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    for (const Line& line : *m_lines)
        for (const auto& run : line) {
            if (run->text.empty())
                continue;
            // Where the run's top-left corner comes when the box turns.
            const double x = run->format.rect.left, y = run->format.rect.top - run->drop;
            const int atX = origin.x + static_cast<int>(std::lround(x * c - y * s));
            const int atY = origin.y + static_cast<int>(std::lround(x * s + y * c));
            const bool colour = run->format.flags & CTextFormat::TextColourSet;
            const std::uint32_t previous = colour ? dc.SetTextColor(run->format.textColour) : 0;
            dc.SetBkMode(Platform::kTransparentBackground);
            // The angle goes into a copy, leaving the stored run level for later calls of Draw.
            CTextFormat turned = run->format;
            turned.font.escapement = tenths;
            const auto font = rich_text_detail::RunFont(turned);
            {
                DrawingLib::CFontSelector selected(dc, font->GetFont(dc));
                dc.TextOut(atX, atY, run->text);
            }
            if (colour)
                dc.SetTextColor(previous);
        }
}

} // namespace TextDrawingUtils
