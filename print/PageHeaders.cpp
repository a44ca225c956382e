// Headers and footers of a worksheet's printed pages: chosen per page
// (first, odd, even), each section laid out in its third of the box
// between the header and footer margins, appended to the page's commands.

#include "print/Area.h"

#include "drawing/DefaultFonts.h"
#include "drawing/DeviceContext.h"
#include "drawing/ModelColour.h"
#include "drawing/TextFont.h"
#include "formula/SerialDate.h"
#include "foundation/CharCase.h"
#include "foundation/FilePaths.h"
#include "model/Book.h"
#include "model/Font.h"
#include "model/PrintHeaders.h"
#include "model/Sheet.h"
#include "model/Style.h"
#include "platform/Canvas.h"
#include "platform/Surfaces.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>
#include <cmath>

namespace PrintLib {

namespace page_headers_detail {

// One horizontal flag is combined with one vertical flag. LayOut tests Centre, Right and Bottom;
// left and top are what remains when those are not set.
enum Flags : unsigned { Left = 1, Centre = 2, Right = 4, Top = 16, Bottom = 64 };

// Built-in formats of the date and of the date with the time.
constexpr std::uint16_t kDateFormat = 0xFFFE;
constexpr std::uint16_t kDateTimeFormat = 0xFFCC;

// The look of the text at one point in a section. Each piece keeps a copy, so a later format item
// changes only the text that follows it.
struct State {
    FontRecord font;
    std::uint32_t colour = 0;
};

struct Piece {
    std::u16string text;
    State state;
};

// Runs the items of one section, collecting its texts and pictures.
class CSectionVisitor : public Spreadsheet::Visitors::Print::HeaderItem {
public:
    // The state is taken by value, so changes made in one section do not reach the next. The page
    // is the 1-based number within the job, and count is the job's total.
    CSectionVisitor(Spreadsheet::Book& book, Spreadsheet::Sheet& sheet, State state, std::size_t page,
                    std::size_t count)
        : m_book(book), m_sheet(sheet), m_state(state), m_page(page), m_count(count)
    {
    }

    void Visit(const Spreadsheet::Print::Header::Text& item) override { Add(item.text); }
    void Visit(const Spreadsheet::Print::Header::SheetName&) override { Add(m_sheet.Name()); }
    // The book's own name, also for a book read from a file.
    void Visit(const Spreadsheet::Print::Header::FileName&) override { Add(m_book.Name()); }
    void Visit(const Spreadsheet::Print::Header::FilePath&) override { Add(::Utils::GetFileFolder(m_book.FullPath())); }
    void Visit(const Spreadsheet::Print::Header::CurrentPage&) override { Add(Number(m_page)); }
    void Visit(const Spreadsheet::Print::Header::TotalPages&) override { Add(Number(m_count)); }
    void Visit(const Spreadsheet::Print::Header::Date&) override { AddDate(false); }
    void Visit(const Spreadsheet::Print::Header::Time&) override { AddDate(true); }
    void Visit(const Spreadsheet::Print::Header::FontName& item) override
    {
        // "-" keeps the font and changes its style alone.
        if (item.face != u"-")
            m_state.font.face = item.face;
        // The style names the looks the text takes: "Bold Italic", "Regular".
        if (!item.style.empty()) {
            // Lower case makes the search ignore case: "Bold Italic" gives 700 and italic,
            // "Regular" gives 400 and upright. An empty style leaves both as they were.
            const std::u16string style = ::Utils::ToLower(item.style);
            m_state.font.weight = style.find(u"bold") != std::u16string::npos ? 700 : 400;
            m_state.font.italic =
                style.find(u"italic") != std::u16string::npos || style.find(u"oblique") != std::u16string::npos;
        }
    }
    void Visit(const Spreadsheet::Print::Header::FontSize& item) override
    {
        // A size from a file is any number; a font keeps at least a point.
        m_state.font.height = std::clamp(item.size, 1, 409);
    }
    void Visit(const Spreadsheet::Print::Header::Color& item) override
    {
        m_state.colour = DrawingLib::ResolveModelColour(m_book, item.color) & 0xFFFFFF;
    }
    // Only the address is kept, so the header item must live until LayOut has read it.
    void Visit(const Spreadsheet::Print::Header::Picture& item) override { pictures.push_back(&item); }
    void Visit(const Spreadsheet::Print::Header::Toggle& item) override
    {
        using Toggle = Spreadsheet::Print::Header::Toggle;
        Platform::FontSpec& font = m_state.font;
        switch (item.kind) {
        // Any weight from 700 up counts as bold, and switching it off gives 400 rather than the
        // earlier weight.
        case Toggle::Bold: font.weight = font.weight >= 700 ? 400 : 700; break;
        case Toggle::Italic: font.italic = !font.italic; break;
        // Either code turns its own kind on over the other, or off.
        case Toggle::Underline:
        case Toggle::DoubleUnderline: {
            const bool doubled = item.kind == Toggle::DoubleUnderline;
            // With a single underline on, a DoubleUnderline item finds doubleUnderline different
            // from doubled, so the line stays on and becomes double. A second DoubleUnderline
            // finds them equal and clears both flags.
            const bool on = !(font.underline && font.doubleUnderline == doubled);
            font.underline = on;
            font.doubleUnderline = on && doubled;
            break;
        }
        case Toggle::Strike: font.strikeOut = !font.strikeOut; break;
        // Raised and lowered text keeps its place on the line.
        case Toggle::Superscript:
        case Toggle::Subscript: break;
        }
    }

    std::vector<Piece> pieces;
    std::vector<const Spreadsheet::Print::Header::Picture*> pictures;

private:
    static std::u16string Number(std::size_t n)
    {
        const std::string digits = std::to_string(n);
        return {digits.begin(), digits.end()};
    }
    void Add(const std::u16string& text) { pieces.push_back({text, m_state}); }
    void AddDate(bool withTime)
    {
        std::u16string text;
        // The date is formatted here, while the page is being compiled, so every replay of the
        // page shows the same text.
        m_book.FormatValue(text, withTime ? kDateTimeFormat : kDateFormat,
                           _st_variant(::Utils::CurrentSerialDate(withTime)));
        Add(text);
    }

    Spreadsheet::Book& m_book;
    Spreadsheet::Sheet& m_sheet;
    State m_state;
    std::size_t m_page;
    std::size_t m_count;
};

// The font of the book's "normal" style over the default text font, its
// size scaled with the printout.
State StartState(Spreadsheet::Book& book, double scale)
{
    TextDrawingUtils::InitDefaultFonts();
    State state;
    state.font = TextDrawingUtils::TextFont();
    // A recorded height of 0 would make the text play in whatever font the target has selected, so
    // the height must be positive.
    if (state.font.height <= 0)
        state.font.height = 10;
    // The default font's weight is dropped, so that at the start only the normal style can make
    // the text bold.
    state.font.weight = 400;
    if (const Spreadsheet::Style* normal = SpreadsheetExtractors::NormalStyle(&book))
        if (const Spreadsheet::Font* font = SpreadsheetExtractors::Font(&book, normal->font)) {
            if (!font->Name().empty())
                state.font.face = font->Name();
            if (font->size > 0)
                state.font.height = font->size;
            if (font->b)
                state.font.weight = 700;
            state.colour = DrawingLib::ResolveModelColour(book, font->clr) & 0xFFFFFF;
        }
    // At scale 0.85 a size of 11 becomes 9.35 and then 9; at 0.05 a size of 10 would become 0 and
    // is raised to 1. At scale 1 the size is not truncated, so 10.5 stays 10.5.
    if (scale != 1.0)
        state.font.height = std::max(1.0, std::trunc(state.font.height * scale));
    return state;
}

// Works in two passes: the first measures every piece, because a centred or right-aligned line can
// start only once its total width is known; the second places the pieces from left to right. A
// section without pieces or pictures adds nothing to the page.
void LayOut(CSectionVisitor& section, const CRect& third, unsigned flags, CPage& page)
{
    // Texts are measured on the screen, as the cells were.
    Platform::ImageSurface surface(1, 1);
    // Used for measuring only, so one pixel is enough. It is declared after the surface it draws
    // on and so is destroyed first.
    std::unique_ptr<Platform::Canvas> canvas = Platform::Canvas::ForImage(surface);
    DrawingLib::CDeviceContext dc(canvas.get(), 1.0);
    std::vector<int> widths;
    int total = 0;
    int lineHeight = 0;
    for (const Piece& piece : section.pieces) {
        std::unique_ptr<Platform::Font> font = TextDrawingUtils::CreateFont(piece.state.font, dc);
        DrawingLib::CFontSelector selected(dc, font.get());
        const CSize extent = dc.GetTextExtent(piece.text);
        widths.push_back(extent.cx);
        total += extent.cx;
        lineHeight = std::max(lineHeight, extent.cy);
    }
    // In a third from 2000 to 4000, a width of 600 starts at 2700 when centred, at 3400 when
    // right-aligned and at 2000 otherwise. Nothing is wrapped: a wider line runs past the third.
    auto startX = [&](int width) {
        if (flags & Centre)
            return third.left + (third.right - third.left - width) / 2;
        if (flags & Right)
            return third.right - width;
        return third.left;
    };
    int x = startX(total);
    // With y pointing up, a text hangs down from its y. A footer is therefore raised by the
    // tallest piece: a bottom of -9950 and a line height of 170 give -9780. All pieces share this
    // y, whatever their own height.
    const int y = (flags & Bottom) ? third.bottom + lineHeight : third.top;
    for (std::size_t i = 0; i < section.pieces.size(); ++i) {
        const Piece& piece = section.pieces[i];
        page.commands->Add(CommandPtr(new Commands::CText(piece.text, {x, y}, piece.state.colour, piece.state.font)));
        x += widths[i];
    }
    for (const Spreadsheet::Print::Header::Picture* picture : section.pictures) {
        // Each picture is aligned by its own width, independently of the texts and of the other
        // pictures.
        const int left = startX(picture->width);
        const int top = (flags & Bottom) ? third.bottom + picture->height : third.top;
        page.commands->Add(CommandPtr(new Commands::CImage(picture->image, {left, top, left + picture->width, top - picture->height},
                                                           1, DrawingLib::Image::Crop{})));
    }
}

using HeaderPtr = Spreadsheet::SheetHeaders::HeaderPtr;

// First page, odd pages, even pages (the odd one when missing).
const Spreadsheet::Print::Header::Header* Choose(std::size_t index, bool differentFirst, const HeaderPtr& first,
                                                 const HeaderPtr& odd, const HeaderPtr& even)
{
    // The index counts the pages of this area, not of the job: 0 may take the first-page header, 1
    // takes the even one, 2 the odd one. Without a first-page header, page 0 falls through to the
    // odd one.
    if (index == 0 && differentFirst && first)
        return first.Get();
    if ((index + 1) % 2 == 0 && even)
        return even.Get();
    // May be null; the caller then draws nothing.
    return odd.Get();
}

} // namespace page_headers_detail

namespace ph = page_headers_detail;

// Appends to pages that already exist, so the area must have been divided into pages before, and a
// second call would add the texts again. The job's page count must be known by then too, as it is
// written into the texts.
void CAreaDatasheet::CompilePageHeaders(std::size_t firstJobPage, std::size_t jobPageCount)
{
    Spreadsheet::SheetHeaders& headers = m_sheet->GetHeaders();
    Spreadsheet::Book* book = m_sheet->GetBook();
    if (headers.IsEmpty() || !book)
        return;
    // The page's origin is the corner inside the left and top margins. On paper of 8500 by 11000
    // with side margins of 700, a top margin of 750 and header and footer margins of 300, the box
    // runs from 0 to 7100 across and from 450 down to -9950.
    const Spreadsheet::Print::Margins& m = PageMargins();
    const CSize paper = PaperSize();
    // Between the header and footer margins, in page coordinates.
    const CRect box{0, m.top - m.header, paper.cx - m.left - m.right, -(paper.cy - m.footer - m.top)};
    // The division rounds down, and the last third takes the remainder by ending at box.right: a
    // width of 7100 gives 2366, 2366 and 2368.
    const int third = (box.right - box.left) / 3;
    const CRect thirds[3] = {{box.left, box.top, box.left + third, box.bottom},
                             {box.left + third, box.top, box.left + 2 * third, box.bottom},
                             {box.left + 2 * third, box.top, box.right, box.bottom}};
    const unsigned aligns[3] = {ph::Left, ph::Centre, ph::Right};
    const ph::State start = ph::StartState(*book, m_scale);
    for (std::size_t i = 0; i < PageCount(); ++i) {
        CPage& page = GetPage(i);
        // firstJobPage is 0-based: after an area of 4 pages it is 4, and this area's first page
        // gets number 5.
        const std::size_t number = firstJobPage + i + 1;
        auto compile = [&](const Spreadsheet::Print::Header::Header* header, unsigned vertical) {
            if (!header)
                return;
            Spreadsheet::Print::Header::Area* sections[3] = {&header->Left(), &header->Centre(), &header->Right()};
            for (int s = 0; s < 3; ++s) {
                // A new visitor for each section starts again from the normal style's font and
                // collects only that section's pieces.
                ph::CSectionVisitor visitor(*book, *m_sheet, start, number, jobPageCount);
                for (unsigned k = 0; k < sections[s]->Count(); ++k)
                    if (const auto& item = sections[s]->Item(k))
                        static_cast<const Spreadsheet::Print::Header::Item&>(*item).Accept(visitor);
                ph::LayOut(visitor, thirds[s], aligns[s] | vertical, page);
            }
        };
        // Header and footer are chosen separately, so a page can have one without the other.
        compile(ph::Choose(i, headers.differentFirst, headers.firstHeader, headers.oddHeader, headers.evenHeader), ph::Top);
        compile(ph::Choose(i, headers.differentFirst, headers.firstFooter, headers.oddFooter, headers.evenFooter),
                ph::Bottom);
    }
}

} // namespace PrintLib
