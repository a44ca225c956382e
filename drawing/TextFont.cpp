/*
 * Builds a device font from a base font and the fields set over it, then measures, cuts, wraps and
 * places text with it. Realised merges the description and converts its height for the device, and
 * GetFont keeps the resulting font until the description or that height changes. Measuring works
 * with whatever font the device has selected, so the public operations select one first, or are
 * told that the caller has. WrapLines splits at line feeds before it wraps or cuts, and
 * MeasureWrapped and LayoutIntoText build on its lines.
 */
#include "drawing/TextFont.h"

#include "drawing/CellText.h"
#include "drawing/DefaultFonts.h"
#include "drawing/DeviceContext.h"
#include "drawing/FontUnderline.h"
#include "model/Font.h"
#include "model/vba/Font.h"
#include "platform/SystemColors.h"

#include <algorithm>
#include <cmath>

namespace DrawingLib {

CFontSelector::CFontSelector(IDeviceContext& dc, Platform::Font* font) : m_dc(dc)
{
    // With a null font nothing is selected, and the flag stays false so that the destructor leaves
    // the device's current font alone.
    if (!font)
        return;
    m_dc.SelectFont(font);
    m_pushedFont = true;
}

CFontSelector::~CFontSelector()
{
    if (m_pushedFont)
        m_dc.SelectFont(static_cast<Platform::Font*>(nullptr));
}

} // namespace DrawingLib

namespace TextDrawingUtils {

namespace text_font_detail {

// Decides where WrapLine may break. Characters not listed, such as a colon or a question mark,
// belong to the word, so "a:b" is one word.
bool IsWrapSeparator(char16_t c)
{
    switch (c) {
    case u' ': case u'\r': case u'\n': case u'\t': case u',': case u'.': case u';': case u'!':
    case u'[': case u']': case u'(': case u')': case u'\'': case u'+': case u'-': case u'*':
    case u'/': case u'=': case u'\\': case u'^': case u'&': case u'%': case u'{': case u'}':
    case u'@':
        return true;
    default:
        return false;
    }
}

// The same four characters that SplitLines trims from the ends of a line; a no-break space is not
// among them and survives collapsing.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Measures with the font selected on the device, so a caller must have selected one; empty text is
// 0 wide without asking the device.
int Width(DrawingLib::IDeviceContext& dc, const std::u16string& text)
{
    return text.empty() ? 0 : dc.GetTextExtent(text).cx;
}

// The largest length n up to size whose start fits (fits(n); fits(0) is
// taken to hold), found by doubling the length and then halving the step:
// widths grow with the length, so a long text that overflows its box costs
// a few measures of its start, not one of the whole text per character cut.
template <class Fits>
std::size_t LongestFitting(std::size_t size, Fits&& fits)
{
    // good is the longest length known to fit and bad the shortest known not to; size + 1 stands
    // for "none found yet". With size 10 and 6 fitting, the probes 1, 2 and 4 fit and 8 fails,
    // then 6 fits and 7 fails, which gives 6.
    std::size_t good = 0, bad = size + 1;
    for (std::size_t probe = 1; probe <= size; probe *= 2) {
        if (!fits(probe)) {
            bad = probe;
            break;
        }
        good = probe;
    }
    // Doubling can step over the full size: for size 10 the last probe is 8, so 10 itself is tried
    // before the search between the two bounds.
    if (bad == size + 1 && good < size) {
        if (!fits(size))
            bad = size;
        else
            good = size;
    }
    while (bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    return good;
}

// The length n, or one less where n would end between the two halves of a
// character outside the basic plane: a cut never leaves half a character,
// which would show as a replacement mark.
std::size_t WholeCharacters(const std::u16string& text, std::size_t n)
{
    const auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    const auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    return n > 0 && n < text.size() && high(text[n - 1]) && low(text[n]) ? n - 1 : n;
}

// Selects the control font for a call unless the caller selected it.
class ScopedFont {
public:
    // The members are initialised in the order they are declared, so m_font must stay ahead of
    // m_selector and m_ok, which read it. When the caller's selection is used, m_font is null, the
    // selector does nothing and Ok() is still true.
    ScopedFont(CTextFont& font, DrawingLib::IDeviceContext& dc, bool useSelected)
        : m_font(useSelected ? nullptr : font.GetFont(dc)), m_selector(dc, m_font), m_ok(useSelected || m_font)
    {
    }
    bool Ok() const { return m_ok; }

private:
    Platform::Font* m_font;
    DrawingLib::CFontSelector m_selector;
    bool m_ok;
};

} // namespace text_font_detail

CTextFont::CTextFont(bool uiBase)
    : m_colour(Platform::GetSystemColor(Platform::kColorWindowText)), m_uiBase(uiBase)
{
    // Zero means "not set": Realised then keeps the base font's weight.
    m_own.weight = 0;
}

CTextFont::~CTextFont() = default;

void CTextFont::SetFont(const Spreadsheet::Vba::Font* font)
{
    InitDefaultFonts();
    Platform::FontSpec own = UiFont();
    if (font) {
        if (!font->Name().empty())
            own.face = font->Name();
        if (font->Height() != 0) {
            // The height counts as twentieths of a point only when flag 0x1 is set and 0x2 is
            // clear: 200 then becomes 10 points. Otherwise it is taken as points.
            const bool twentieths = (font->Flags() & 0x1) && !(font->Flags() & 0x2);
            own.height = twentieths ? font->Height() / 20 : font->Height();
        }
        // A weight of 0 becomes 400 here, because Realised would read 0 as "not set" and fall back
        // to the base weight.
        own.weight = font->Weight() ? font->Weight() : 400;
        own.italic = font->Italic();
        own.strikeOut = font->Strikethrough();
        own.underline = font->Underline();
    } else {
        own.face = DrawingLib::GetDefaultTextFace();
        own.height = 10;
    }
    SetLogFont(own);
}

void CTextFont::SetLogFont(const Platform::FontSpec& font)
{
    m_own = font;
    // GetFont compares only the height, so a new face or style at the same size would go unnoticed
    // if the old font were kept. Pointers got from GetFont for the realised font end here.
    m_realised.reset();
}

// Own fields are laid over the base font. Underline, italic and strike-out can only be switched on
// this way: a false own value leaves the base font's setting as it is.
Platform::FontSpec CTextFont::Realised(DrawingLib::IDeviceContext& dc) const
{
    InitDefaultFonts();
    Platform::FontSpec wanted = m_uiBase ? UiFont() : TextFont();
    if (m_own.weight >= 1)
        wanted.weight = m_own.weight;
    if (m_own.height != 0)
        wanted.height = m_own.height;
    if (m_own.underline) {
        wanted.underline = true;
        wanted.doubleUnderline = m_own.doubleUnderline;
    }
    // Italic and strike-out also count, so that what is measured is what
    // is drawn.
    if (m_own.italic)
        wanted.italic = true;
    if (m_own.strikeOut)
        wanted.strikeOut = true;
    if (!m_own.face.empty())
        wanted.face = m_own.face;
    // Unlike the fields above, the escapement is taken even when it is zero, so the base font's is
    // not kept.
    wanted.escapement = m_own.escapement;
    wanted.symbol = wanted.face == u"Wingdings";
    // Comes last, once the height in points is settled; from here on the description holds the
    // device's height and must not be converted again.
    wanted.height = dc.GetFontHeight(wanted.height);
    return wanted;
}

// The realised font stays owned by this object, and the pointer holds until SetLogFont is called
// or a device needs another height. A caller's font is returned as it is, without any regard to
// the device's height.
Platform::Font* CTextFont::GetFont(DrawingLib::IDeviceContext& dc)
{
    if (m_callerFont)
        return m_callerFont;
    Platform::FontSpec wanted = Realised(dc);
    // A device of another resolution or zoom needs its own height.
    if (!m_realised || m_realisedHeight != wanted.height) {
        m_realisedHeight = wanted.height;
        m_realised = std::make_unique<Platform::Font>(std::move(wanted));
    }
    return m_realised.get();
}

void CTextFont::WriteLines(DrawingLib::IDeviceContext& dc, CPoint topLeft, const std::u16string& text,
                           bool useSelected)
{
    text_font_detail::ScopedFont font(*this, dc, useSelected);
    if (!font.Ok())
        return;
    dc.SetBkMode(Platform::kTransparentBackground);
    dc.SetTextColor(m_colour);
    int y = topLeft.y;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        const std::u16string line = text.substr(start, end - start);
        dc.TextOut(topLeft.x, y, line);
        // y grows upwards, so the next line lies at a smaller y.
        y -= dc.GetTextExtent(line).cy;
        start = end + 1;
    }
}

CSize CTextFont::GetTextExtent(DrawingLib::IDeviceContext& dc, const std::u16string& text, bool useSelected)
{
    if (text.empty())
        return {0, 0};
    text_font_detail::ScopedFont font(*this, dc, useSelected);
    CSize extent;
    std::size_t start = 0;
    // Runs once more after a final line feed, so "a\n" is measured as "a" and an empty line,
    // whereas WriteLines stops after "a".
    for (;;) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        const CSize line = dc.GetTextExtent(text.substr(start, end - start));
        extent.cx = std::max(extent.cx, line.cx);
        extent.cy += line.cy;
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return extent;
}

void CTextFont::DrawInRect(DrawingLib::IDeviceContext& dc, const CRect& rect, const std::u16string& text,
                           int horizontal, int vertical, bool useSelected)
{
    text_font_detail::ScopedFont font(*this, dc, useSelected);
    if (!font.Ok())
        return;
    // The font is already selected by the guard above, so the measuring calls here pass true and
    // do not select it again.
    const CSize size = GetTextExtent(dc, text, true);
    int x = rect.left;
    if (horizontal == 2)
        x = rect.left + (rect.right - rect.left - size.cx) / 2;
    else if (horizontal == 3)
        x = rect.right - size.cx;
    // y is the top of the text, with y up. In a box from 1000 down to 0, text 200 high starts at
    // 1000 when top-aligned, at 600 when centred and at 200 when at the bottom. Other alignment
    // values act as top, and likewise as left.
    int y = rect.top;
    if (vertical == 2)
        y = rect.top - (rect.top - rect.bottom - size.cy) / 2;
    else if (vertical == 3)
        y = rect.bottom + size.cy;
    // The x worked out above would lie left of the box for a centred or right-aligned text that is
    // too wide, so the cut text starts at the left edge instead. A start that ends exactly at the
    // right edge still fits.
    if (rect.right - rect.left < size.cx) {
        const int room = rect.right - rect.left;
        const std::size_t fit = text_font_detail::WholeCharacters(
            text, text_font_detail::LongestFitting(text.size(), [&](std::size_t n) {
                return GetTextExtent(dc, text.substr(0, n), true).cx <= room;
            }));
        dc.TextOut(rect.left, y, text.substr(0, fit));
        return;
    }
    dc.TextOut(x, y, text);
}

LineList CTextFont::SplitLines(const std::u16string& text) const
{
    std::u16string source = text;
    // Each stretch of blanks, line feeds included, becomes one space, so the loop below finds a
    // single line: " a \t\n b" becomes " a b" and is then trimmed to "a b".
    if (m_collapse) {
        source.clear();
        for (char16_t c : text) {
            if (!text_font_detail::IsBlank(c))
                source.push_back(c);
            else if (source.empty() || source.back() != u' ')
                source.push_back(u' ');
        }
    }
    LineList lines;
    std::size_t start = 0;
    // Yields at least one line: empty text gives one empty line, and "a\n" gives "a" and an empty
    // line.
    for (;;) {
        std::size_t end = source.find(u'\n', start);
        if (end == std::u16string::npos)
            end = source.size();
        std::u16string line = source.substr(start, end - start);
        if (m_collapse) {
            const std::size_t first = line.find_first_not_of(u" \n\r\t");
            const std::size_t last = line.find_last_not_of(u" \n\r\t");
            line = first == std::u16string::npos ? std::u16string() : line.substr(first, last - first + 1);
        }
        lines.push_back(std::move(line));
        if (end >= source.size())
            break;
        start = end + 1;
    }
    return lines;
}

// Fills lines word by word; offset is the width already taken on the current line and drops to 0
// with each line put out. With characters 10 wide, a width of 65 and an offset of 30, "abc de
// fghi" gives "abc", "de" and "fghi"; with offset 0 it gives "abc de" and "fghi".
void CTextFont::WrapLine(DrawingLib::IDeviceContext& dc, const std::u16string& line, int width, int& offset,
                         LineList& lines) const
{
    using text_font_detail::Width;
    const std::size_t before = lines.size();
    auto output = [&](const std::u16string& text) {
        lines.push_back(text);
        offset = 0;
    };
    // Cuts the longest start that ends before the box's edge off a text
    // wider than what is left of the line, until what remains fits.
    auto breakUp = [&](std::u16string& cur) {
        for (;;) {
            // The test is strict, so a piece cut from a longer text stays short of the edge. With
            // characters 30 wide and a width of 90, "abcde" is cut to "ab", while the remaining
            // "cde" may end exactly at the edge because nothing follows it.
            const std::size_t fit = text_font_detail::WholeCharacters(
                cur, text_font_detail::LongestFitting(
                         cur.size(), [&](std::size_t n) { return Width(dc, cur.substr(0, n)) + offset < width; }));
            // The rest fits, or ends exactly at the edge.
            if (fit == cur.size() || (fit + 1 == cur.size() && Width(dc, cur) + offset <= width))
                if (cur.size() != 0 || offset <= width)
                    return;
            if (fit > 0) {
                output(cur.substr(0, fit));
                cur.erase(0, fit);
            } else if (offset >= 1) {
                output(std::u16string());
            } else {
                // Not even one character fits on a fresh line. The text is left whole, since
                // cutting nothing off would repeat this loop without end.
                return;
            }
        }
    };

    std::u16string cur;
    std::size_t pos = 0;
    std::u16string trailing;
    while (pos < line.size()) {
        std::size_t wordStart = pos;
        while (wordStart < line.size() && text_font_detail::IsWrapSeparator(line[wordStart]))
            ++wordStart;
        std::size_t wordEnd = wordStart;
        while (wordEnd < line.size() && !text_font_detail::IsWrapSeparator(line[wordEnd]))
            ++wordEnd;
        const std::u16string separators = line.substr(pos, wordStart - pos);
        const std::u16string word = line.substr(wordStart, wordEnd - wordStart);
        pos = wordEnd;
        // Only separators are left. They are kept for after the loop, where they join the last
        // words and may be cut like any other text.
        if (word.empty()) {
            trailing = separators;
            break;
        }
        std::u16string candidate = cur + separators + word;
        const int m = Width(dc, candidate) + offset;
        if (m < width) {
            cur = std::move(candidate);
        } else if (m == width) {
            output(candidate);
            cur.clear();
        } else {
            // The word starts the next line whole, after the words before it
            // in this text or, as its first, after the runs before it on the
            // line (an empty piece for the caller's new line): a word that
            // would fit a line of its own is never cut to fill one.
            if (!cur.empty() || offset >= 1) {
                output(cur);
                candidate = word;
            }
            cur = std::move(candidate);
            // Measured again, because putting out a line has set offset to 0 and the word may now
            // fit. A first word on a fresh line arrives here unchanged and too wide, and goes on
            // to be cut.
            const int w = Width(dc, cur) + offset;
            if (w == width) {
                output(cur);
                cur.clear();
            } else if (w > width) {
                breakUp(cur);
            }
        }
    }
    cur += trailing;
    breakUp(cur);
    // A source line that has put out nothing still gives one line, so blank lines keep their
    // place. After an exact fit cur is empty and no extra line is added.
    if (!cur.empty() || lines.size() == before)
        output(cur);
}

bool CTextFont::WrapLines(DrawingLib::IDeviceContext& dc, const CRect& rect, const std::u16string& text,
                          LineList& lines, int startX)
{
    DrawingLib::CFontSelector selector(dc, GetFont(dc));
    LineList source = SplitLines(text);
    // A box without width or height sets no limit: the split lines are appended as they are, and
    // nothing counts as cut.
    if (rect.right == rect.left || rect.top == rect.bottom) {
        lines.insert(lines.end(), source.begin(), source.end());
        return false;
    }
    const int width = rect.right - rect.left;
    bool cut = false;
    int offset = startX;
    for (std::u16string& line : source) {
        if (m_wordWrap) {
            // offset is shared by all source lines; WrapLine leaves it at 0, so the start x
            // shortens only the first line.
            WrapLine(dc, line, width, offset, lines);
            continue;
        }
        // With a width of 100, a start x of 20 and characters 30 wide, each line keeps two
        // characters, 60 of the 80 units left.
        if (text_font_detail::Width(dc, line) > width - startX) {
            line.resize(text_font_detail::WholeCharacters(
                line, text_font_detail::LongestFitting(line.size(), [&](std::size_t n) {
                    return text_font_detail::Width(dc, line.substr(0, n)) <= width - startX;
                })));
            cut = true;
        }
        lines.push_back(std::move(line));
    }
    return cut;
}

CSize CTextFont::MeasureWrapped(DrawingLib::IDeviceContext& dc, const CRect& rect, const std::u16string& text)
{
    LineList lines;
    WrapLines(dc, rect, text, lines);
    text_font_detail::ScopedFont font(*this, dc, false);
    CSize size;
    for (const std::u16string& line : lines)
        size.cx = std::max(size.cx, text_font_detail::Width(dc, line));
    // Counting lines rather than adding up their extents gives an empty line full height, so empty
    // text measures one line high.
    size.cy = static_cast<int>(lines.size()) * dc.GetTextExtent(u"AA").cy;
    return size;
}

void CTextFont::LayoutIntoText(DrawingLib::IDeviceContext& dc, const CRect& rect, const std::u16string& text,
                               int horizontal, int vertical, CText& block)
{
    Spreadsheet::Font blockFont;
    blockFont.name = m_own.face;
    blockFont.b = m_own.weight == 700;
    blockFont.size = m_own.height;
    blockFont.i = m_own.italic;
    blockFont.s = m_own.strikeOut;
    blockFont.u = m_own.underline;
    if (m_own.doubleUnderline)
        blockFont.us = Spreadsheet::Font::UnderlineDouble;
    // Set before the font is checked, so the block has its font even when no lines are added.
    block.SetFont(blockFont);

    text_font_detail::ScopedFont font(*this, dc, false);
    if (!font.Ok())
        return;
    dc.SetBkMode(Platform::kTransparentBackground);
    LineList lines;
    WrapLines(dc, rect, text, lines, 0);

    const int e = dc.GetTextExtent(u"AA").cy;
    const int n = static_cast<int>(lines.size());
    const int height = rect.top - rect.bottom;
    const int width = rect.right - rect.left;
    int top = rect.top;
    if (vertical == 2)
        top = rect.top - (rect.top - rect.bottom - n * e) / 2;
    else if (vertical == 3)
        top = std::min(rect.top, rect.bottom + n * e);
    // Stops before the first line that would pass the box's height: with 300 a line and a height
    // of 1000, three are added and the rest are left out.
    for (int k = 1; k <= n && k * e <= height; ++k) {
        const std::u16string& line = lines[static_cast<std::size_t>(k - 1)];
        // An empty line gets a segment of no width but full height, so it still has its place in
        // the block.
        const CSize size = line.empty() ? CSize{0, e} : dc.GetTextExtent(line);
        int d = 0;
        if (horizontal == 2)
            d = (width - size.cx) / 2;
        else if (horizontal == 3)
            d = width - size.cx;
        auto record = std::make_shared<CText::Line>();
        record->segments.push_back({{rect.left + d, top, rect.left + d + size.cx, top - size.cy}, line});
        block.AddLine(record);
        top -= e;
    }
}

Platform::FontSpec MakeLogFont(const Spreadsheet::Font* font, double zoom)
{
    InitDefaultFonts();
    Platform::FontSpec wanted = TextFont();
    if (font) {
        if (!font->name.empty())
            wanted.face = font->name;
        if (font->b)
            wanted.weight = 700;
        // The cell font can add italic, strike-out and underline to the text font but not take
        // them away.
        wanted.italic = wanted.italic || font->i;
        wanted.strikeOut = wanted.strikeOut || font->s;
        wanted.underline = wanted.underline || font->u;
        if (font->u)
            wanted.doubleUnderline = DrawingLib::DoublyUnderlined(*font);
        if (font->size != 0)
            wanted.height = font->size;
    }
    if (zoom != 1.0) {
        // 10.5 points at zoom 1.5 give 15.75 and so 15; 10 points at zoom 0.05 give 0.5, which
        // truncates to 0 and is raised to 1.
        wanted.height = std::trunc(wanted.height * zoom);
        if (wanted.height == 0)
            wanted.height = 1;
    }
    return wanted;
}

std::unique_ptr<Platform::Font> CreateFont(const Platform::FontSpec& font, DrawingLib::IDeviceContext& dc)
{
    // Works on a copy, so the caller's description stays in points. It must be given points, as
    // from MakeLogFont; the result of Realised already has the device's height and would be
    // converted twice.
    Platform::FontSpec device = font;
    device.height = dc.GetFontHeight(font.height);
    return std::make_unique<Platform::Font>(std::move(device));
}

} // namespace TextDrawingUtils
