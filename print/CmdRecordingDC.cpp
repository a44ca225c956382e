/*
 * Turns drawing calls into command objects kept on the pages of a print area, rather than painting
 * them. Coordinates arrive relative to m_origin, which is added first; the page is then looked up
 * at the starting point and the command is stored relative to that page's left and top. While
 * RecordWhole runs, m_whole is set and takes the commands instead, uncut and with no page offset.
 * Vertical values fall going down the page, so a bottom is less than its top. Font and text colour
 * must be set before text is drawn, as each text command is given the current ones.
 */
#include "print/CmdRecordingDC.h"

#include "drawing/GraphicShape.h"
#include "foundation/Assert.h"
#include "foundation/Units.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Surfaces.h"
#include "print/Area.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace PrintLib {

namespace recording_detail {

// An image canvas counts at the screen's resolution, as a window does, so
// texts are measured as the screen measures them.
CMeasuringCanvas::CMeasuringCanvas()
    : surface(std::make_unique<Platform::ImageSurface>(1, 1)), canvas(Platform::Canvas::ForImage(*surface))
{
}

CMeasuringCanvas::~CMeasuringCanvas() = default;

// Shifts without clipping, so the size stays the same: on a page whose left is 100 and top is
// -200, a rectangle starting at 110, -220 comes out starting at 10, -20.
CRect Relative(const CRect& r, const CPage& page)
{
    return {r.left - page.rect.left, r.top - page.rect.top, r.right - page.rect.left, r.bottom - page.rect.top};
}

CPoint Relative(CPoint p, const CPage& page) { return {p.x - page.rect.left, p.y - page.rect.top}; }

} // namespace recording_detail

namespace rd = recording_detail;

CCmdRecordingDC::CCmdRecordingDC(CArea& area) : CDeviceContext(canvas.get(), 1.0), m_area(area)
{
    // Zero stands for no font selected, the same state SelectFont(nullptr) leaves.
    m_font.height = 0;
}

CCmdRecordingDC::~CCmdRecordingDC() = default;

CPage& CCmdRecordingDC::PageOf(CPoint point)
{
    CPage* page = m_area.PageAt(point);
    ::Utils::Assert(page != nullptr, u"GPage was not allocated");
    return *page;
}

void CCmdRecordingDC::FillRect(const CRect& rect, std::uint32_t colour)
{
    // White records nothing, so it neither looks up a page nor covers what was recorded before it.
    if (colour == 0xFFFFFF)
        return;
    RecordFill(rect, [colour](const CRect& piece) { return CommandPtr(new Commands::CFillRect(piece, colour)); });
}

void CCmdRecordingDC::FillRectWith(const CRect& rect, const CstSharedPtr<DrawingLib::Fill::CFill>& fill)
{
    if (!fill)
        return;
    RecordFill(rect, [&fill](const CRect& piece) { return CommandPtr(new Commands::CFilledRect(piece, fill)); });
}

CstSharedPtr<CCommands> CCmdRecordingDC::RecordWhole(const std::function<void()>& draw)
{
    // Calls nest: the outer list is set aside while draw runs, and the inner commands go only into
    // the list returned here.
    CstSharedPtr<CCommands> kept(new CCommands);
    CstSharedPtr<CCommands> outer = std::exchange(m_whole, kept);
    // Puts the outer list back even if draw throws; otherwise later drawing would keep going to
    // this list instead of the pages.
    struct Restorer {
        CstSharedPtr<CCommands>& whole;
        CstSharedPtr<CCommands> outer;
        ~Restorer() { whole = std::move(outer); }
    } restore{m_whole, std::move(outer)};
    draw();
    return kept;
}

// The rectangle is never cut: it goes entirely to the page holding its top left corner, even if it
// reaches past that page. The command callback runs before this returns, which is why callers may
// capture their arguments by reference.
void CCmdRecordingDC::Record(const CRect& rect, const std::function<CommandPtr(const CRect&)>& command)
{
    const CRect r{rect.left + m_origin.x, rect.top + m_origin.y, rect.right + m_origin.x, rect.bottom + m_origin.y};
    if (m_whole) {
        m_whole->Add(command(r));
        return;
    }
    CPage& page = PageOf({r.left, r.top});
    page.commands->Add(command(rd::Relative(r, page)));
}

// Cuts a fill at page edges, calling the command factory once per piece. With a zero origin and a
// page of left 0, top 0, right 100, bottom -200, the fill 90, -190, 120, -210 keeps 90, -190, 100,
// -200 here. The rest recurses as 101, -190, 120, -200 to the right, 90, -201, 100, -210 below and
// 101, -201, 120, -210 at the corner. A page must exist wherever a piece starts.
void CCmdRecordingDC::RecordFill(CRect rect, const std::function<CommandPtr(const CRect&)>& command)
{
    const CRect r{rect.left + m_origin.x, rect.top + m_origin.y, rect.right + m_origin.x, rect.bottom + m_origin.y};
    if (m_whole) {
        m_whole->Add(command(r));
        return;
    }
    CPage& page = PageOf({r.left, r.top});
    const int right = std::min(r.right, page.rect.right);
    // The larger value is the higher edge, so max is what stops the piece at the page bottom.
    const int bottom = std::max(r.bottom, page.rect.bottom);
    page.commands->Add(command(rd::Relative({r.left, r.top, right, bottom}, page)));
    // The pieces past the edges go back through the origin and land one
    // unit inside the neighbouring pages.
    const bool pastRight = r.right > page.rect.right;
    const bool pastBottom = r.bottom < page.rect.bottom;
    // The recursive call adds m_origin again, so it is taken out of each remaining piece first.
    const CPoint o = m_origin;
    if (pastRight)
        RecordFill({right + 1 - o.x, r.top - o.y, r.right - o.x, bottom - o.y}, command);
    if (pastBottom)
        RecordFill({r.left - o.x, bottom - 1 - o.y, right - o.x, r.bottom - o.y}, command);
    if (pastRight && pastBottom)
        RecordFill({right + 1 - o.x, bottom - 1 - o.y, r.right - o.x, r.bottom - o.y}, command);
}

void CCmdRecordingDC::DrawLine(CPoint p1, CPoint p2, int width, std::uint32_t colour, int penStyle)
{
    RecordLine(p1, p2, width, colour, penStyle);
}

void CCmdRecordingDC::RecordLine(CPoint from, CPoint to, int width, std::uint32_t colour, int penStyle)
{
    const CPoint a{from.x + m_origin.x, from.y + m_origin.y};
    const CPoint b{to.x + m_origin.x, to.y + m_origin.y};
    if (m_whole) {
        m_whole->Add(CommandPtr(new Commands::CLine(a, b, width, colour, penStyle)));
        return;
    }
    CPage& page = PageOf(a);
    // A line running left or upwards is stored whole on the page of its starting point, with no
    // cutting.
    if (b.x < a.x || b.y > a.y) {
        page.commands->Add(CommandPtr(new Commands::CLine(rd::Relative(a, page), rd::Relative(b, page), width, colour, penStyle)));
        return;
    }
    const CPoint end{std::min(b.x, page.rect.right), std::max(b.y, page.rect.bottom)};
    page.commands->Add(CommandPtr(new Commands::CLine(rd::Relative(a, page), rd::Relative(end, page), width, colour, penStyle)));
    if (b.x > page.rect.right || b.y < page.rect.bottom)
        RecordLine({end.x + 1 - m_origin.x, end.y - 1 - m_origin.y}, to, width, colour, penStyle);
}

void CCmdRecordingDC::DrawImage(const Spreadsheet::SharedPtr<DrawingLib::Image::CContext>& image, const CRect& rect)
{
    Record(rect, [&image](const CRect& at) { return CommandPtr(new Commands::CPicture(at, image)); });
}

void CCmdRecordingDC::DrawPicture(const CRect& rect, std::span<const std::uint8_t> bytes, int fitMode,
                                  const DrawingLib::Image::Crop& crop)
{
    Record(rect, [&](const CRect& at) { return CommandPtr(new Commands::CImage(bytes, at, fitMode, crop)); });
}

void CCmdRecordingDC::DrawShape(const CstSharedPtr<DrawingLib::GraphicShape::CShape>& shape, const CRect& rect)
{
    if (shape)
        shape->OffsetShape(m_origin);
    Record(rect, [&shape](const CRect& at) { return CommandPtr(new Commands::CShape(shape, at)); });
}

void CCmdRecordingDC::DrawIcon(const CRect& rect, std::uint32_t imageId, std::uint32_t flags)
{
    Record(rect, [&](const CRect& at) { return CommandPtr(new Commands::CIcon(at, imageId, flags)); });
}

bool CCmdRecordingDC::TextOut(int x, int y, const std::u16string& text)
{
    // Empty text must stop here, because the other overload reads a length of 0 as "count up to
    // the terminator".
    return text.empty() ? true : TextOut(x, y, text.data(), static_cast<int>(text.size()));
}

bool CCmdRecordingDC::TextOut(int x, int y, const char16_t* chars, int length)
{
    if (!chars)
        return false;
    if (length == 0)
        length = static_cast<int>(std::char_traits<char16_t>::length(chars));
    if (m_whole) {
        m_whole->Add(CommandPtr(new Commands::CText(std::u16string(chars, static_cast<std::size_t>(length)),
                                                    {x + m_origin.x, y + m_origin.y}, m_textColour, m_font)));
        return true;
    }
    // Cut at page columns only: a text runs along one line.
    int i = 0;
    int atX = x;
    while (i < length) {
        const int rest = length - i;
        const CPoint at{atX + m_origin.x, y + m_origin.y};
        CPage& page = PageOf(at);
        int taken = rest;
        // Only text too wide for the page is searched for a cut. The first prefix that passes the
        // right edge ends the search, and the piece is one character shorter. Starting at two
        // characters means at least one is taken even if it does not fit, so the loop always
        // advances.
        if (at.x + GetTextExtent(chars + i, rest).cx > page.rect.right) {
            for (int n = 2; i + n <= length; ++n)
                if (at.x + GetTextExtent(chars + i, n).cx > page.rect.right) {
                    taken = n - 1;
                    break;
                }
        }
        ::Utils::Assert(taken >= 1, u"Error in the text area calculation algorithm");
        auto* text = new Commands::CText(std::u16string(chars + i, static_cast<std::size_t>(taken)),
                                         rd::Relative(at, page), m_textColour, m_font);
        if (m_textBand) {
            // Across the page and past it: the band cuts above and below only.
            const int across = 2 * (page.rect.right - page.rect.left) + 1000;
            // The band's two values are area coordinates and get no origin, only the page's top
            // taken off. For a page 600 wide, across is 2200, far enough on both sides not to trim
            // the text.
            text->clip = CRect{-across, m_textBand->first - page.rect.top, across, m_textBand->second - page.rect.top};
        }
        page.commands->Add(CommandPtr(text));
        i += taken;
        // The next piece starts one unit inside the following column; the origin is taken out
        // because the loop adds it again.
        atX = page.rect.right - m_origin.x + 1;
    }
    return true;
}

void CCmdRecordingDC::SelectFont(Platform::Font* font)
{
    CDeviceContext::SelectFont(font);
    if (!font) {
        m_font.height = 0;
        return;
    }
    // Points, so that each target realises the font at its own resolution.
    m_font = font->Description();
    // The table is keyed by whole heights, so the second comparison turns away a fractional height
    // that merely truncates to a known key. A hit gives back the exact points asked for, which
    // converting from a rounded height could miss.
    const double height = font->Description().height;
    const auto known = m_pointsOfHeight.find(static_cast<int>(height));
    if (known != m_pointsOfHeight.end() && known->first == height) {
        m_font.height = known->second;
        return;
    }
    const int perInch = GetDC() ? GetDC()->UnitsPerInch() : ::Utils::GetScreenDpi(false);
    // Heights are negated to give positive points: -16 at 96 units per inch becomes 12.
    m_font.height = ::Utils::MulDiv(static_cast<int>(-height), 72, perInch);
}

// Remembers which point size produced each height so that SelectFont can recover it. If two sizes
// give the same height, the later request wins; a height no longer in the table is converted by
// arithmetic there.
int CCmdRecordingDC::GetFontHeight(double points)
{
    const int height = CDeviceContext::GetFontHeight(points);
    // Few sizes are in use at once; a book of many starts the table over.
    if (m_pointsOfHeight.size() >= 256)
        m_pointsOfHeight.clear();
    m_pointsOfHeight[height] = points;
    return height;
}

std::uint32_t CCmdRecordingDC::SetTextColor(std::uint32_t colour)
{
    // Kept here as well as in the base class, because text commands copy the colour from this
    // member.
    m_textColour = colour;
    return CDeviceContext::SetTextColor(colour);
}

} // namespace PrintLib
