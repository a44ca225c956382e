#include "drawing/CellText.h"

#include "drawing/DeviceContext.h"
#include "drawing/FontUnderline.h"
#include "drawing/TextFont.h"
#include "foundation/Assert.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/ColorResolution.h"
#include "model/Columns.h"
#include "model/Datasheet.h"
#include "model/FormattedValue.h"
#include "model/Hyperlink.h"
#include "model/Row.h"
#include "model/Style.h"
#include "model/Theme.h"
#include "model/vba/LayoutDefaults.h"
#include "platform/SystemColors.h"
#include "workbook/extractors/Styles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace TextDrawingUtils {

void CText::SetColour(std::uint32_t colour)
{
    for (const std::shared_ptr<Line>& line : m_lines) {
        line->colour = colour;
        line->colourSet = true;
    }
}

CRect CText::GetBounds() const
{
    bool any = false;
    CRect bounds;
    for (const std::shared_ptr<Line>& line : m_lines)
        for (const Segment& segment : line->segments) {
            if (!any) {
                bounds = segment.box;
                any = true;
                continue;
            }
            bounds.left = std::min(bounds.left, segment.box.left);
            bounds.bottom = std::min(bounds.bottom, segment.box.bottom);
            bounds.right = std::max(bounds.right, segment.box.right);
            bounds.top = std::max(bounds.top, segment.box.top);
        }
    return bounds;
}

int RotationToEscapement(std::int32_t rotation)
{
    if (rotation <= 90)
        return rotation * 10;
    if (rotation <= 180)
        return 900 - rotation * 10;
    return 0;
}

namespace cell_text_detail {

// One level of indent: three spaces of the sheet's usual font, 7.5 points.
constexpr double kIndentUnits = 7.5 * 1000 / 72;

using Runs = std::vector<Spreadsheet::FormattedValue::Run>;
using Measure = std::function<int(const std::u16string&)>;

std::uint32_t SystemColour(std::uint32_t number)
{
    if (number == Spreadsheet::Theme::SystemWindow)
        return Platform::GetSystemColor(Platform::kColorWindow);
    if (number == Spreadsheet::Theme::SystemWindowText)
        return Platform::GetSystemColor(Platform::kColorWindowText);
    return Platform::GetSystemColor(static_cast<int>(number));
}

std::uint32_t ResolveColour(const Spreadsheet::Book* book, const Spreadsheet::Color& colour)
{
    if (colour.Type == Spreadsheet::Color::Rgb)
        return colour.Clr;
    if (book && book->GetTheme())
        return Spreadsheet::Theme::ResolveColorRef(*book->GetTheme(), colour, SystemColour);
    if (colour.Type == Spreadsheet::Color::Indexed)
        return Spreadsheet::Theme::Theme::DefaultPaletteColor(colour.Val);
    return Platform::GetSystemColor(Platform::kColorWindowText);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The decimal text rounded half up to the number of decimals, from its
// own digits (rounding step by step would round twice: 1.2345 to 1.24).
// No decimals drop the point too.
std::u16string RoundDecimals(const std::u16string& text, std::size_t decimals)
{
    const std::size_t point = text.find(u'.');
    if (point == std::u16string::npos || point + 1 + decimals >= text.size())
        return text;
    std::u16string kept = text.substr(0, decimals ? point + 1 + decimals : point);
    if (text[point + 1 + decimals] < u'5')
        return kept;
    for (std::size_t i = kept.size(); i-- > 0;) {
        if (kept[i] == u'.')
            continue;
        if (!IsDigit(kept[i])) {
            kept.insert(i + 1, 1, u'1');
            return kept;
        }
        if (kept[i] != u'9') {
            ++kept[i];
            return kept;
        }
        kept[i] = u'0';
        if (i == 0)
            kept.insert(0, 1, u'1');
    }
    return kept;
}

std::size_t Decimals(const std::u16string& text)
{
    const std::size_t point = text.find(u'.');
    return point == std::u16string::npos ? 0 : text.size() - point - 1;
}

// A sign, digits and a point with digits (possibly followed by other
// characters after the decimal digits).
bool IsPlainDecimal(const std::u16string& text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i < text.size() && text[i] == u'.')
        ++i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == digitsStart)
        return false;
    for (; i < text.size(); ++i)
        if (IsDigit(text[i]) || text[i] == u'E' || text[i] == u'e' || text[i] == u'.')
            return false;
    return true;
}

// The shortened decimal text, or nullopt when nothing can be dropped.
std::optional<std::u16string> ShortenDecimal(std::u16string text, const std::function<bool(const std::u16string&)>& fits)
{
    const std::size_t point = text.find(u'.');
    if (point == std::u16string::npos)
        return std::nullopt;
    while (text.size() > point + 1 && !IsDigit(text.back()))
        text.pop_back();
    if (text.back() == u'.')
        text.pop_back();
    std::u16string shown = text;
    for (std::size_t decimals = Decimals(text); !fits(shown) && decimals > 0;)
        shown = RoundDecimals(text, --decimals);
    return shown;
}

// A mantissa that rounding carried to two digits before the point ("10.0")
// gets its point moved left and the exponent one more, written with as
// many digits.
void Renormalise(std::u16string& mantissa, std::u16string& exponent)
{
    const std::size_t first = mantissa.find_first_not_of(u"+-");
    const std::size_t point = mantissa.find(u'.');
    const std::size_t intEnd = point == std::u16string::npos ? mantissa.size() : point;
    if (first == std::u16string::npos || intEnd - first < 2)
        return;
    std::size_t digits = 1;
    while (digits < exponent.size() && !IsDigit(exponent[digits]))
        ++digits;
    const std::u16string prefix = exponent.substr(0, digits);
    const std::u16string number = exponent.substr(digits);
    if (number.empty() || number.size() > 6)
        return;
    int value = 0;
    for (char16_t c : number)
        value = value * 10 + (c - u'0');
    if (prefix.find(u'-') != std::u16string::npos)
        value = -value;
    ++value;
    std::u16string written;
    for (int v = value < 0 ? -value : value; v > 0; v /= 10)
        written.insert(0, 1, char16_t(u'0' + v % 10));
    while (written.size() < number.size())
        written.insert(0, 1, u'0');
    exponent = prefix.substr(0, 1) + (value < 0 ? u"-" : u"+") + written;
    if (point != std::u16string::npos)
        mantissa.erase(point, 1);
    mantissa.insert(first + 1, 1, u'.');
    if (mantissa.back() == u'.')
        mantissa.pop_back();
}

// Mantissa digits go, the exponent's never do.
std::optional<std::u16string> ShortenExponent(const std::u16string& text,
                                              const std::function<bool(const std::u16string&)>& fits)
{
    const std::size_t e = text.find_first_of(u"Ee");
    if (e == std::u16string::npos || e == 0)
        return std::nullopt;
    const std::u16string mantissa = text.substr(0, e);
    if (mantissa.find(u'.') == std::u16string::npos)
        return std::nullopt;
    std::u16string shown = text;
    for (std::size_t decimals = Decimals(mantissa); !fits(shown) && decimals > 0;) {
        std::u16string rounded = RoundDecimals(mantissa, --decimals);
        std::u16string exponent = text.substr(e);
        Renormalise(rounded, exponent);
        shown = rounded + exponent;
    }
    return shown;
}

// The number in scientific form with as many decimals (at most five) as
// fit, trailing zeros of the mantissa dropped: the last form General tries
// before it gives up on a narrow column.
std::optional<std::u16string> ScientificToFit(double value, const std::function<bool(const std::u16string&)>& fits)
{
    if (!std::isfinite(value))
        return std::nullopt;
    for (int decimals = 5; decimals >= 0; --decimals) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.*E", decimals, value);
        std::string text = buffer;
        const std::size_t e = text.find('E');
        std::string mantissa = text.substr(0, e);
        if (mantissa.find('.') != std::string::npos) {
            while (mantissa.back() == '0')
                mantissa.pop_back();
            if (mantissa.back() == '.')
                mantissa.pop_back();
        }
        std::u16string candidate;
        for (const char c : mantissa + text.substr(e))
            candidate.push_back(static_cast<char16_t>(c));
        if (fits(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool IsBlankNeighbour(const Spreadsheet::Cell* cell)
{
    if (!cell)
        return true;
    const _st_variant& value = cell->Value();
    return value.IsEmpty() || (value.IsString() && value.GetString().empty());
}

int RunsWidth(const Runs& runs, const Measure& measure)
{
    int width = 0;
    for (const auto& run : runs)
        width += measure(run.text);
    return width;
}

// Removes the fewest characters from the end (or the start) that make the
// text as much narrower as asked; returns how much narrower it became.
// A run that must go whole goes without measuring its pieces; in the run
// that is cut, the count of characters is searched by halves, since each
// measure shapes a new string and a long text in a narrow cell would
// otherwise be shaped once per character.
int CutRuns(Runs& runs, int needed, bool fromEnd, const Measure& measure)
{
    int removed = 0;
    while (removed < needed && !runs.empty()) {
        auto& run = fromEnd ? runs.back() : runs.front();
        const std::size_t length = run.text.size();
        const int whole = length ? measure(run.text) : 0;
        const int rest = needed - removed;
        if (whole < rest) {
            removed += whole;
            fromEnd ? runs.pop_back() : void(runs.erase(runs.begin()));
            continue;
        }
        auto kept = [&](std::size_t cut) {
            return fromEnd ? run.text.substr(0, length - cut) : run.text.substr(cut);
        };
        // The narrowing grows with the count cut: the smallest count that
        // narrows enough lies in (low, high].
        std::size_t low = 0, high = length;
        int narrowing = whole;
        while (high - low > 1) {
            const std::size_t middle = low + (high - low) / 2;
            const int d = whole - measure(kept(middle));
            if (d >= rest) {
                high = middle;
                narrowing = d;
            } else {
                low = middle;
            }
        }
        removed += narrowing;
        if (high == length)
            fromEnd ? runs.pop_back() : void(runs.erase(runs.begin()));
        else
            run.text = kept(high);
    }
    return removed;
}

int ColumnWidth(Spreadsheet::Columns& columns, std::int32_t column, double zoom)
{
    int width = columns.Width(column);
    if (width <= 0)
        width = 667;
    return static_cast<int>(width * zoom);
}

void PlaceVertically(CRect& box, int a, std::uint32_t flags)
{
    if (flags & 0x40) {
        box.top = std::min(box.bottom + a, 0);
    } else if (flags & 0x20) {
        box.top = std::min(box.top + (box.bottom + a - box.top) / 2, 0);
        box.bottom = box.top - a;
    }
}

void PlaceHorizontally(CRect& box, int a, std::uint32_t flags)
{
    if (flags & 0x204) {
        box.left = std::max(box.right - a, 0);
    } else if (flags & 2) {
        box.left = std::max(box.left + (box.right - box.left - a) / 2, 0);
        box.right = box.left + a;
    } else {
        box.right = box.left + a;
    }
}

// Turns a rectangle into the frame of perpendicular text and back.
CRect Turn(const CRect& r) { return {-r.top, -r.left, -r.bottom, -r.right}; }

bool IsGeneral(const Spreadsheet::Cell& cell)
{
    const std::uint16_t id = SpreadsheetExtractors::NumberFormatId(&cell);
    return id == Spreadsheet::Cell::NoIndex || id == 0;
}

const Spreadsheet::Style* FormatOf(const Spreadsheet::Cell& cell)
{
    auto* book = const_cast<Spreadsheet::Cell&>(cell).GetBook();
    return book ? SpreadsheetExtractors::Style(book, cell.StyleIndex()) : nullptr;
}

// Fonts of cell texts, kept by their realised description: a grid lays
// out and draws thousands of cells in a handful of fonts, and each new
// font object resolves its size again. Pointers stay valid until the
// next font is asked for: a full table starts over.
Platform::Font* CellTextFont(const Platform::FontSpec& wanted)
{
    using Key = std::tuple<std::u16string, double, int, bool, bool, bool, bool, bool, int>;
    static std::map<Key, std::unique_ptr<Platform::Font>> fonts;
    constexpr std::size_t kCellTextFonts = 64;
    Key key{wanted.face,      wanted.height,    wanted.weight, wanted.italic,
            wanted.underline, wanted.doubleUnderline, wanted.strikeOut, wanted.symbol, wanted.escapement};
    if (auto found = fonts.find(key); found != fonts.end())
        return found->second.get();
    if (fonts.size() >= kCellTextFonts)
        fonts.clear();
    return fonts.emplace(std::move(key), std::make_unique<Platform::Font>(wanted)).first->second.get();
}

// The accounting underline of a line of text whose top is at y and whose
// height is e: one or two lines a sixteenth of the text's height thick at the
// bottom of its line, two widths apart, across the cell less the grid's insets (the text
// rectangle starts one inset in and ends one inset beyond the cell).
void DrawAccountingUnderline(DrawingLib::IDeviceContext& dc, const CRect& rect, int y, int e, bool twice,
                             std::uint32_t colour)
{
    constexpr int kInset = 40;
    const int thickness = std::max(1, e / 16);
    // Where the device's y runs up, a rectangle's top is its larger y.
    const int down = rect.top > rect.bottom ? -1 : 1;
    for (int k = twice ? 1 : 0; k >= 0; --k) {
        // Three lines' width apart: two would meet on a screen's pixels.
        const int top = y + down * (e - (3 * k + 1) * thickness);
        dc.FillRect({rect.left, top, rect.right - 2 * kInset, top + down * thickness}, colour);
    }
}

} // namespace cell_text_detail

void WrapText(const Spreadsheet::Cell& cell, DrawingLib::IDeviceContext& dc, const Spreadsheet::FormattedValue& value,
              const CRect& cellRect, CText& block, double zoom)
{
    using namespace cell_text_detail;
    Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
    Utils::Assert(sheet != nullptr, u"WrapText: invalid worksheet pointer");
    Utils::Assert(const_cast<Spreadsheet::Cell&>(cell).GetBook() != nullptr, u"WrapText: invalid workbook pointer");

    const Measure measure = [&dc](const std::u16string& text) { return text.empty() ? 0 : dc.GetTextExtent(text).cx; };
    const std::int32_t rotation = block.Rotation();
    const bool rotated = rotation != 0;
    const bool upward = rotation >= 1 && rotation <= 90;

    Runs runs = value.trailing;
    const Runs& prefix = value.leading;
    const std::uint32_t flags = prefix.empty() ? SpreadsheetExtractors::HorizontalAlignment(&cell) : 4u;

    const int textWidth = RunsWidth(runs, measure);
    const int cellSpan = rotated ? cellRect.top - cellRect.bottom : cellRect.right - cellRect.left;
    int l = 0, rr = 0;
    // Shares the difference between the text's and the cell's width out to
    // the sides the alignment grows the text to.
    auto share = [&](int d) {
        l = rr = 0;
        if (!rotated) {
            if (flags & 1)
                rr = d;
            else if (flags & 4)
                l = d;
            else if (flags & 2)
                l = rr = d / 2;
        } else if (flags & 0x40) {
            (upward ? rr : l) = d;
        } else if (flags & 0x20) {
            l = rr = d / 2;
        } else if (flags & 0x10) {
            (upward ? l : rr) = d;
        }
    };
    share(textWidth - cellSpan);
    const int thin = Spreadsheet::Defaults::LineWidth();
    if (l >= 0 && l <= thin)
        l = 0;
    if (rr >= 0 && rr <= thin)
        rr = 0;

    if (cell.Value().IsNumber() && (l > 0 || rr > 0)) {
        const auto fits = [&](const std::u16string& text) { return measure(text) <= cellSpan; };
        if (IsGeneral(cell) && runs.size() == 1) {
            const std::u16string& text = runs.front().text;
            std::optional<std::u16string> shorter =
                IsPlainDecimal(text) ? ShortenDecimal(text, fits) : ShortenExponent(text, fits);
            // Decimals rounded away to zero hide the number: the exponent form shows it (1E-07).
            if (shorter && cell.Value().ToDouble() != 0 && shorter->find_first_of(u"123456789") == std::u16string::npos)
                shorter.reset();
            if (!shorter || !(measure(*shorter) < cellSpan))
                shorter = ScientificToFit(cell.Value().ToDouble(), [&](const std::u16string& candidate) {
                    return measure(candidate) < cellSpan;
                });
            if (shorter && measure(*shorter) < cellSpan) {
                runs = {{*shorter, false}};
                // The shorter text keeps the number's alignment in the cell.
                share(measure(*shorter) - cellSpan);
            }
        }
        if (l > 0 || rr > 0) {
            std::u16string hashes = u"#";
            while (measure(hashes) < cellSpan)
                hashes.push_back(u'#');
            hashes.pop_back();
            runs.clear();
            if (!hashes.empty())
                runs.push_back({hashes, false});
            share(RunsWidth(runs, measure) - cellSpan);
        }
    }

    Spreadsheet::Columns& columns = sheet->GetColumns();
    const std::int32_t column = cell.ColumnIndex();
    int moveRight = 0, moveLeft = 0;
    if (!rotated && rr >= 1) {
        const Spreadsheet::Row* row = cell.GetRow();
        const std::int32_t lastUsed = row ? row->LastUsedColumn() : sheet->UsedRange().range.last.column;
        for (std::int32_t c = column + 1; rr >= 1 && !runs.empty(); ++c) {
            if (c > lastUsed || c > Spreadsheet::Datasheet::LastColumn) {
                moveRight += rr;
                rr = 0;
                break;
            }
            if (columns.IsHidden(c))
                continue;
            if (!IsBlankNeighbour(sheet->FindCell(cell.RowIndex(), c)))
                break;
            const int take = std::min(ColumnWidth(columns, c, zoom), rr);
            moveRight += take;
            rr -= take;
        }
    }
    if (rr >= 1) {
        if (l != 0) {
            l += rr;
            rr = 0;
        } else {
            rr -= CutRuns(runs, rr, true, measure);
        }
    }
    if (rr < 0 && l > 0)
        l += rr;
    if (!rotated && l >= 1) {
        for (std::int32_t c = column - 1; c >= 0 && l >= 1 && !runs.empty(); --c) {
            if (columns.IsHidden(c))
                continue;
            if (!IsBlankNeighbour(sheet->FindCell(cell.RowIndex(), c)))
                break;
            const int take = std::min(ColumnWidth(columns, c, zoom), l);
            moveLeft += take;
            l -= take;
        }
    }
    // Rotated text never overflows: what is left over is cut.
    if (l >= 1)
        l -= CutRuns(runs, l, false, measure);

    CRect box = cellRect;
    if (l < 0)
        (rotated ? box.top : box.left) += rotated ? l : -l;
    if (rr < 0)
        (rotated ? box.bottom : box.right) += rotated ? -rr : rr;
    box.right += moveRight;
    box.left -= moveLeft;
    if (runs.empty())
        return;

    auto line = std::make_shared<CText::Line>();
    auto place = [&](const Runs& list, int start) {
        int position = start;
        for (const auto& run : list) {
            const int w = measure(run.text);
            CRect span = rotated ? CRect{box.left, position, box.right, position - w}
                                 : CRect{position, box.top, position + w, box.bottom};
            if (!run.skip)
                line->segments.push_back({span, run.text});
            position = rotated ? position - w : position + w;
        }
    };
    if (!prefix.empty()) {
        const int freeSpace = rotated ? cellRect.top - box.top : box.left - cellRect.left;
        if (freeSpace >= RunsWidth(prefix, measure))
            place(prefix, rotated ? cellRect.top : cellRect.left);
    }
    place(runs, rotated ? box.top : box.left);
    block.AddLine(line);
}

void BuildCellText(const Spreadsheet::Cell& cell, DrawingLib::IDeviceContext& dc,
                   const Spreadsheet::FormattedValue* value, const CRect& cellRect, CText& block, double zoom)
{
    using namespace cell_text_detail;
    if (!value)
        return;
    const Spreadsheet::Style* format = FormatOf(cell);
    const std::int32_t rotation = format ? format->rot : 0;
    block.SetRotation(rotation);

    Spreadsheet::Font font;
    SpreadsheetExtractors::BuildFont(&cell, font);
    if (!format || format->font == Spreadsheet::Style::None) {
        Spreadsheet::Datasheet* sheet = cell.GetDatasheet();
        if (sheet && sheet->GetHyperlinks().Item(&cell)) {
            font.u = true;
            font.clr = Spreadsheet::Color::FromRgb(Platform::GetSystemColor(Platform::kColorHotLight));
        }
    }
    std::optional<std::uint32_t> colour;
    // A colour the number format chose for this value ("[Red]" on
    // negatives) wins over the font's.
    if (value->color.Type != Spreadsheet::Color::Automatic)
        colour = ResolveColour(cell.GetBook(), value->color);
    else if (font.clr.Type != Spreadsheet::Color::Automatic)
        colour = ResolveColour(cell.GetBook(), font.clr);
    auto colourLine = [&](CText::Line& line) {
        if (colour) {
            line.colour = *colour;
            line.colourSet = true;
        }
    };

    CTextFont textFont(false);
    std::optional<DrawingLib::CFontSelector> selector;
    const auto select = [&] {
        Platform::FontSpec wanted = MakeLogFont(&font, zoom);
        wanted.escapement = RotationToEscapement(rotation);
        textFont.SetLogFont(wanted);
        textFont.SetCallerFont(CellTextFont(textFont.Realised(dc)));
        selector.reset();
        selector.emplace(dc, textFont.GetFont(dc));
    };
    select();

    const std::uint32_t flags = SpreadsheetExtractors::HorizontalAlignment(&cell);
    // Level text aligned to the left starts its indent further in.
    CRect room = cellRect;
    if (format && rotation == 0 &&
        Spreadsheet::Alignment::Horizontal(format->EffectiveAlignment()) == Spreadsheet::Alignment::Left)
        room.left = std::min(room.right, room.left + static_cast<int>(format->IndentLevel() * kIndentUnits * zoom));
    // A level line wider than its room is written in a font as much
    // smaller as it needs, in half points.
    if (format && format->ShrinksToFit() && !format->wrap && rotation == 0) {
        const int need = dc.GetTextExtent(value->Text()).cx;
        const int have = room.right - room.left;
        if (need > have && have > 0) {
            const double size = font.size != 0 ? font.size : MakeLogFont(&font, 1.0).height;
            font.size = std::max(1.0, std::floor(size * have / need * 2) / 2);
            select();
        }
    }
    block.SetFont(font);

    const int e = dc.GetTextExtent(u"AA").cy;
    const bool perpendicular = rotation == 90 || rotation == 180;

    if (format && format->wrap) {
        CRect r = perpendicular ? Turn(room) : room;
        LineList lines;
        textFont.SetWordWrap(true);
        textFont.WrapLines(dc, r, value->Text(), lines, 0);
        const int n = static_cast<int>(lines.size());
        if (!perpendicular) {
            PlaceVertically(r, n * e, flags);
        } else {
            r = Turn(r);
            PlaceHorizontally(r, n * e, flags);
            r = Turn(r);
        }
        const bool backwards = rotation > 90;
        for (int k = 0; k < n; ++k) {
            const int i = backwards ? n - 1 - k : k;
            const int top = r.top - i * e;
            const int bottom = top - e;
            if (!(bottom > r.bottom - 40)) {
                if (rotation <= 90)
                    break;
                continue;
            }
            const std::u16string& text = lines[static_cast<std::size_t>(i)];
            const int w = text.empty() ? 0 : dc.GetTextExtent(text).cx;
            const bool centred = perpendicular ? (flags & 0x20) != 0 : (flags & 2) != 0;
            const bool atEnd = perpendicular ? (flags & (rotation <= 90 ? 0x10u : 0x40u)) != 0 : (flags & 4) != 0;
            int left = r.left;
            if (centred)
                left = r.left + (r.right - r.left - w) / 2;
            else if (atEnd)
                left = r.right - w;
            CRect segmentBox{left, top, left + w, bottom};
            if (perpendicular)
                segmentBox = Turn(segmentBox);
            auto line = std::make_shared<CText::Line>();
            line->segments.push_back({segmentBox, text});
            colourLine(*line);
            block.AddLine(line);
        }
        return;
    }

    WrapText(cell, dc, *value, room, block, zoom);
    if (block.Lines().empty())
        return;
    CText::Line& first = *block.Lines().front();
    colourLine(first);
    for (CText::Segment& segment : first.segments) {
        if (perpendicular)
            PlaceHorizontally(segment.box, e, flags);
        else
            PlaceVertically(segment.box, e, flags);
    }
}

void DrawText(const CText& block, DrawingLib::IDeviceContext& dc, const CRect& rect, double zoom)
{
    if (block.Lines().empty())
        return;
    const std::uint32_t windowText = Platform::GetSystemColor(Platform::kColorWindowText);
    dc.SetBkMode(Platform::kTransparentBackground);
    dc.SetTextColor(windowText);
    const std::int32_t rotation = block.Rotation();
    const bool upward = rotation >= 1 && rotation <= 90;
    const CPoint origin{rect.left, upward ? rect.bottom : rect.top};

    Platform::FontSpec wanted = MakeLogFont(&block.Font(), zoom);
    wanted.escapement = RotationToEscapement(rotation);
    // As CreateFont makes it: the point height becomes the device's.
    wanted.height = dc.GetFontHeight(wanted.height);
    // Accounting underlines run across the cell, not under the text alone.
    const bool accounting = rotation == 0 && DrawingLib::AccountingUnderline(block.Font());
    if (accounting)
        wanted.underline = wanted.doubleUnderline = false;
    DrawingLib::CFontSelector selector(dc, cell_text_detail::CellTextFont(wanted));
    const int e = accounting ? dc.GetTextExtent(u"AA").cy : 0;

    bool firstLine = true;
    for (const std::shared_ptr<CText::Line>& line : block.Lines()) {
        if (line->colourSet)
            dc.SetTextColor(line->colour);
        const std::vector<CText::Segment>& segments = line->segments;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const CText::Segment& segment = segments[i];
            if (segment.text.empty())
                continue;
            // Runs that abut are one text: drawn apart, each from where the
            // measure put it, a printer's narrower glyphs leave gaps between
            // them that read as spaces.
            std::u16string text = segment.text;
            while (rotation == 0 && i + 1 < segments.size() && !segments[i + 1].text.empty() &&
                   segments[i + 1].box.left == segments[i].box.right && segments[i + 1].box.top == segment.box.top)
                text += segments[++i].text;
            if (!firstLine) {
                const bool below = !rotation && rect.bottom - (origin.y + segment.box.bottom) > 80;
                const bool beyond = upward && origin.x + segment.box.right - rect.right > 80;
                if (below || beyond)
                    continue;
            }
            const int x = origin.x + (rotation > 90 ? segment.box.right : segment.box.left);
            const int y = upward ? origin.y - segment.box.top : origin.y + segment.box.top;
            dc.TextOut(x, y, text);
            if (accounting)
                cell_text_detail::DrawAccountingUnderline(dc, rect, y, e, DrawingLib::DoublyUnderlined(block.Font()),
                                                          line->colourSet ? line->colour : windowText);
        }
        if (line->colourSet)
            dc.SetTextColor(windowText);
        firstLine = false;
    }
}

} // namespace TextDrawingUtils
