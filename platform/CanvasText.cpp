#include "platform/Canvas.h"

#include "platform/CanvasImpl.h"
#include "platform/Font.h"
#include "platform/TextAscent.h"
#include "platform/Utf8Text.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

namespace Platform {
namespace canvas_text_detail {

std::string TextUtf8(std::u16string_view text)
{
    // The layout takes no NUL; a NUL draws nothing (as a text box's
    // one-character runs show it), so it is left out and the rest shows.
    std::u16string withoutNul;
    if (text.find(u'\0') != std::u16string_view::npos) {
        withoutNul.reserve(text.size());
        for (char16_t c : text)
            if (c != u'\0')
                withoutNul += c;
        text = withoutNul;
    }
    return ToUtf8(text);
}

// Lays the text out in the selected font; answers the logical size.
IntSize PrepareLayout(Canvas::Impl& impl, std::u16string_view text)
{
    const Font& font = *impl.font;
    pango_layout_set_font_description(impl.layout, SizedDescription(font));
    // Underline and strike-out are drawn by DrawTextLines.
    pango_layout_set_attributes(impl.layout, font.Internals().undecorated);
    const std::string utf8 = TextUtf8(text);
    pango_layout_set_text(impl.layout, utf8.data(), int(utf8.size()));
    int width = 0, height = 0;
    pango_layout_get_pixel_size(impl.layout, &width, &height);
    return {width, height};
}

// Shaped screen text kept between paints: a grid repaints the same numbers
// frame after frame, and shaping is most of what a short string costs. Only
// upright text on pixel canvases shares it, where the glyphs do not depend
// on the canvas.
// Fonts whose lines the shared layouts leave to DrawTextLines.
bool DrawsOwnLines(const Font& font)
{
    return font.Description().underline && font.Description().doubleUnderline;
}

void DrawTextLines(Canvas::Impl& impl, cairo_t* cr, PangoLayout* layout);

class ShapedTextCache {
public:
    // A full-screen grid shows about 2,000 cells (bench_device_context).
    static constexpr std::size_t kCapacity = 4096;
    // The text the kept layouts hold, in bytes: a few long texts must not
    // keep their shapes beside thousands of short ones.
    static constexpr std::size_t kTextCapacity = std::size_t(4) << 20;

    ShapedTextCache() : m_context(NewScreenTextContext(CanvasFontMap())) {}

    ~ShapedTextCache()
    {
        for (const Entry& entry : m_order)
            g_object_unref(entry.layout);
        g_object_unref(m_context);
    }

    ShapedTextCache(const ShapedTextCache&) = delete;
    ShapedTextCache& operator=(const ShapedTextCache&) = delete;

    // The size of a text of printable ASCII characters that the font
    // itself holds, without shaping it: with kerning and ligatures off and
    // each glyph's advance rounded to whole pixels, such a text is as wide
    // as the sum of its characters and as tall as any one of them. Each
    // character of a font is shaped once. Nothing for other texts.
    std::optional<IntSize> MeasureByAdvances(const Font& font, std::u16string_view text)
    {
        if (text.empty())
            return std::nullopt;
        for (char16_t c : text)
            if (c < kFirstAdvance || c > kLastAdvance)
                return std::nullopt;
        Advances& table = AdvancesOf(font);
        int width = 0;
        for (char16_t c : text) {
            std::int16_t& advance = table.width[c - kFirstAdvance];
            if (advance == kUnmeasured)
                advance = MeasureCharacter(font, table, c);
            if (advance == kNotInFont)
                return std::nullopt;
            width += advance;
        }
        return IntSize{width, table.height};
    }

    // Draws a text of printable ASCII characters the font itself holds
    // with its top-left corner at (x, y), without shaping it: the glyphs go
    // to Cairo in the scaled font pango installs for them, placed as pango
    // places a glyph string (from the baseline, each glyph after the
    // previous one's advance). One pass over the text checks it, places
    // its glyphs and measures it; the opaque background, when asked for,
    // goes under the glyphs first. False, with nothing drawn, for other
    // texts and for underlined or struck-out fonts, whose lines the layout
    // draws.
    bool ShowPlainGlyphs(Canvas& canvas, const Font& font, std::u16string_view text, IntPoint at)
    {
        const FontSpec& wanted = font.Description();
        if (text.empty() || wanted.underline || wanted.strikeOut)
            return false;
        Advances& table = AdvancesOf(font);
        if (!table.primary)
            return false;
        constexpr std::size_t kOnStack = 64;
        cairo_glyph_t onStack[kOnStack];
        std::vector<cairo_glyph_t> onHeap;
        cairo_glyph_t* glyphs = onStack;
        if (text.size() > kOnStack) {
            onHeap.resize(text.size());
            glyphs = onHeap.data();
        }
        int position = 0; // pixels; pango sums whole-pixel advances in its units
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c < kFirstAdvance || c > kLastAdvance)
                return false;
            const std::size_t slot = c - kFirstAdvance;
            std::int16_t& advance = table.width[slot];
            if (advance == kUnmeasured)
                advance = MeasureCharacter(font, table, c);
            if (advance == kNotInFont || table.glyph[slot] == kNoGlyph)
                return false;
            glyphs[i] = {table.glyph[slot], double(at.x + position), 0};
            position += advance;
        }
        Canvas::Impl& impl = canvas.Internals();
        if (impl.bkMode == kOpaqueBackground)
            canvas.FillRect({at.x, at.y, at.x + position, at.y + table.height}, impl.bkColor);
        if (!ScaledFontOf(table))
            return true;
        const double baseline = at.y + double(table.baseline) / PANGO_SCALE;
        for (std::size_t i = 0; i < text.size(); ++i)
            glyphs[i].y = baseline;
        // The pixels the glyphs may touch: those the font's measured
        // characters reach beyond their advances, with a pixel more each
        // way for the edges of their smoothed images.
        const IntRect ink{at.x - table.inkLeft - 1, int(std::floor(baseline)) - table.inkAbove - 1,
                          at.x + position + table.inkRight + 1, int(std::ceil(baseline)) + table.inkBelow + 1};
        cairo_t* cr = impl.raster ? impl.CairoInPixelsFor(ink) : impl.CairoFor(ink);
        if (impl.raster) {
            const IntPoint offset = impl.RasterOffset();
            for (std::size_t i = 0; i < text.size(); ++i) {
                glyphs[i].x += offset.x;
                glyphs[i].y += offset.y;
            }
        }
        // Every operation sets its own source (and text its own font); the
        // glyphs leave no path.
        impl.SetColor(impl.textColor);
        cairo_set_scaled_font(cr, table.scaled);
        cairo_show_glyphs(cr, glyphs, int(text.size()));
        cairo_new_path(cr);
        return true;
    }

    // The layout of the text in the font, shaped once; the cache keeps it.
    PangoLayout* Get(const Font& font, std::u16string_view text)
    {
        std::string key = KeyOf(font);
        const std::size_t textStart = key.size();
        key += TextUtf8(text);
        if (auto found = m_index.find(key); found != m_index.end()) {
            m_order.splice(m_order.begin(), m_order, found->second);
            return found->second->layout;
        }
        PangoLayout* layout = pango_layout_new(m_context);
        pango_layout_set_font_description(layout, SizedDescription(font));
        // A double underline's lines are drawn as on paper (DrawTextLines):
        // the layout's own blur into one line on a screen's pixels.
        pango_layout_set_attributes(layout, DrawsOwnLines(font) ? font.Internals().undecorated
                                                                : font.Internals().attributes);
        pango_layout_set_text(layout, key.data() + textStart, int(key.size() - textStart));
        m_bytes += key.size();
        m_order.push_front({key, layout});
        m_index.emplace(std::move(key), m_order.begin());
        // The newest layout stays whatever its length: the caller draws it.
        while (m_order.size() > 1 && (m_order.size() > kCapacity || m_bytes > kTextCapacity)) {
            g_object_unref(m_order.back().layout);
            m_bytes -= m_order.back().key.size();
            m_index.erase(m_order.back().key);
            m_order.pop_back();
        }
        return layout;
    }

private:
    struct Entry {
        std::string key;
        PangoLayout* layout;
    };

    static constexpr char16_t kFirstAdvance = 0x20, kLastAdvance = 0x7E;
    static constexpr std::int16_t kUnmeasured = -1, kNotInFont = -2;
    static constexpr PangoGlyph kNoGlyph = PANGO_GLYPH_EMPTY;
    // Fonts whose advances are kept; a file asking for more sizes starts
    // the table over.
    static constexpr std::size_t kAdvanceFonts = 256;

    struct Advances {
        Advances()
        {
            width.fill(kUnmeasured);
            glyph.fill(kNoGlyph);
        }
        Advances(const Advances&) = delete;
        Advances& operator=(const Advances&) = delete;
        ~Advances()
        {
            if (fontset)
                g_object_unref(fontset);
            if (primary)
                g_object_unref(primary);
        }
        std::array<std::int16_t, kLastAdvance - kFirstAdvance + 1> width;
        // The one glyph a character shaped to alone, unmoved; none when it
        // shaped to more or was moved.
        std::array<PangoGlyph, kLastAdvance - kFirstAdvance + 1> glyph;
        int height = 0;
        int baseline = 0; // pango units below the top
        // The fonts pango chooses from for the description, and the one it
        // takes for a space: a character it takes from another font is
        // shaped with that font's metrics, so it is not summed.
        PangoFontset* fontset = nullptr;
        PangoFont* primary = nullptr;
        cairo_scaled_font_t* scaled = nullptr; // the primary font's own, found on first use
        // How far the glyphs measured so far reach, in pixels, left of
        // their origins, right of their advances, above and below the
        // baseline.
        int inkLeft = 0;
        int inkRight = 0;
        int inkAbove = 0;
        int inkBelow = 0;
    };

    // A font remembers its table, so the texts of a page do not look it
    // up by name one by one; starting the tables over forgets every link.
    Advances& AdvancesOf(const Font& font)
    {
        Font::Impl& internals = font.Internals();
        if (m_configuration != FontConfigurationCount()) {
            // Another configuration may give the same description another
            // font: the tables, and the fonts' links to them, start over.
            m_configuration = FontConfigurationCount();
            m_advances.clear();
            ++m_advancesGeneration;
        }
        if (internals.advances && internals.advancesGeneration == m_advancesGeneration)
            return *static_cast<Advances*>(internals.advances);
        const std::string& key = KeyOf(font);
        auto found = m_advances.find(key);
        if (found == m_advances.end()) {
            if (m_advances.size() >= kAdvanceFonts) {
                m_advances.clear();
                ++m_advancesGeneration;
            }
            auto table = std::make_unique<Advances>();
            table->fontset = pango_font_map_load_fontset(CanvasFontMap(), m_context, SizedDescription(font),
                                                         pango_context_get_language(m_context));
            if (table->fontset)
                table->primary = pango_fontset_get_font(table->fontset, ' ');
            found = m_advances.emplace(key, std::move(table)).first;
        }
        internals.advances = found->second.get();
        internals.advancesGeneration = m_advancesGeneration;
        return *found->second;
    }

    std::int16_t MeasureCharacter(const Font& font, Advances& table, char16_t c)
    {
        if (!table.primary)
            return kNotInFont;
        PangoFont* chosen = pango_fontset_get_font(table.fontset, c);
        const bool own = chosen == table.primary;
        if (chosen)
            g_object_unref(chosen);
        if (!own)
            return kNotInFont;
        const char ascii = static_cast<char>(c);
        PangoLayout* layout = pango_layout_new(m_context);
        pango_layout_set_font_description(layout, SizedDescription(font));
        pango_layout_set_attributes(layout, font.Internals().attributes);
        pango_layout_set_text(layout, &ascii, 1);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        table.height = height;
        table.baseline = pango_layout_get_baseline(layout);
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        if (line && line->runs && !line->runs->next) {
            const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
            const PangoGlyphInfo* info = run->glyphs->num_glyphs == 1 ? &run->glyphs->glyphs[0] : nullptr;
            if (info && run->item->analysis.font == table.primary && info->geometry.x_offset == 0 &&
                info->geometry.y_offset == 0 && info->geometry.width == width * PANGO_SCALE &&
                !(info->glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
                table.glyph[c - kFirstAdvance] = info->glyph;
                NoteInk(table, info->glyph, width);
            }
        }
        g_object_unref(layout);
        return width >= 0 && width < 0x7FFF ? static_cast<std::int16_t>(width) : kNotInFont;
    }

    static cairo_scaled_font_t* ScaledFontOf(Advances& table)
    {
        if (!table.scaled)
            table.scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(table.primary));
        return table.scaled;
    }

    static void NoteInk(Advances& table, PangoGlyph glyph, int advance)
    {
        if (!ScaledFontOf(table))
            return;
        const cairo_glyph_t alone{glyph, 0, 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(table.scaled, &alone, 1, &extents);
        if (extents.width <= 0 || extents.height <= 0)
            return;
        const auto reach = [](double v) { return int(std::clamp(std::ceil(v), 0.0, 1e6)); };
        table.inkLeft = std::max(table.inkLeft, reach(-extents.x_bearing));
        table.inkRight = std::max(table.inkRight, reach(extents.x_bearing + extents.width - advance));
        table.inkAbove = std::max(table.inkAbove, reach(-extents.y_bearing));
        table.inkBelow = std::max(table.inkBelow, reach(extents.y_bearing + extents.height));
    }

    // Made once per font: a font's description never changes.
    static const std::string& KeyOf(const Font& font)
    {
        std::string& key = font.Internals().shapeKey;
        if (!key.empty())
            return key;
        const FontSpec& wanted = font.Description();
        // The face as the font took it (no NUL).
        key = ToUtf8(wanted.face);
        key += '\0';
        key += std::to_string(wanted.height) + ',' + std::to_string(wanted.weight) + ',' +
               char('0' + wanted.italic + 2 * wanted.underline + 4 * wanted.strikeOut + 8 * wanted.symbol +
                    16 * wanted.doubleUnderline);
        key += '\0';
        return key;
    }

    PangoContext* m_context;
    std::list<Entry> m_order; // most recently used first
    std::size_t m_bytes = 0;  // the keys' bytes, texts included
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
    std::unordered_map<std::string, std::unique_ptr<Advances>> m_advances;
    std::uint64_t m_advancesGeneration = 1; // fonts start at 0: no table yet
    std::uint64_t m_configuration = FontConfigurationCount();
};

ShapedTextCache& SharedShapedText()
{
    static ShapedTextCache cache;
    return cache;
}

// Upright text on a pixel canvas whose matrix only moves: the shared shapes
// fit it.
bool UsesSharedShapes(Canvas::Impl& impl)
{
    if (impl.units != CanvasUnits::Pixels || impl.font->Description().escapement != 0)
        return false;
    if (impl.raster)
        return true; // raster canvases only ever move by whole pixels
    cairo_matrix_t m;
    cairo_get_matrix(impl.cr, &m);
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0;
}

// The underline and strike-out of the laid-out text, as the font's own
// metrics place them. The layout's own lines would take their place and
// thickness from metrics scaled by the canvas's matrix, which come out many
// times too large on paper (bars that cover the rows above and below), so
// every canvas with a matrix reads the metrics of the same font on a
// context without one, where the canvas's units are the font's, and draws
// the lines itself.
void DrawTextLines(Canvas::Impl& impl, cairo_t* cr, PangoLayout* layout)
{
    const FontSpec& wanted = impl.font->Description();
    if (!wanted.underline && !wanted.strikeOut)
        return;
    PangoContext* unscaled = pango_font_map_create_context(CanvasFontMap());
    PangoFont* loaded = pango_context_load_font(unscaled, SizedDescription(*impl.font));
    PangoFontMetrics* metrics = loaded ? pango_font_get_metrics(loaded, nullptr) : nullptr;
    if (metrics) {
        struct Line {
            bool wanted;
            int above; // the line's top above the baseline
            int thickness;
        };
        const Line lines[] = {
            {wanted.underline, pango_font_metrics_get_underline_position(metrics),
             pango_font_metrics_get_underline_thickness(metrics)},
            {wanted.strikeOut, pango_font_metrics_get_strikethrough_position(metrics),
             pango_font_metrics_get_strikethrough_thickness(metrics)},
        };
        // Off paper a line is at least a pixel thick, so that a double
        // underline's gap is too and its two lines do not run into one.
        double pixelX = 0, pixelY = 1;
        switch (cairo_surface_get_type(cairo_get_target(cr))) {
        case CAIRO_SURFACE_TYPE_PDF:
        case CAIRO_SURFACE_TYPE_PS:
        case CAIRO_SURFACE_TYPE_SVG: pixelY = 0; break;
        default: cairo_device_to_user_distance(cr, &pixelX, &pixelY);
        }
        const int gap = int(std::ceil(std::fabs(pixelY) * PANGO_SCALE));
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const int baseline = pango_layout_iter_get_baseline(iter);
            for (const Line& line : lines) {
                if (!line.wanted || logical.width <= 0)
                    continue;
                // Whole pixels thick off paper, so that a second line stays
                // as near the first as on paper.
                int thickness = std::max(line.thickness, PANGO_SCALE);
                if (gap > 0)
                    thickness = std::max(gap, (thickness + gap / 2) / gap * gap);
                const auto bar = [&](int top) {
                    cairo_rectangle(cr, double(logical.x) / PANGO_SCALE, double(top) / PANGO_SCALE,
                                    double(logical.width) / PANGO_SCALE, double(thickness) / PANGO_SCALE);
                };
                bar(baseline - line.above);
                // A double underline: a second line of the same weight, a
                // line's width below the first.
                if (&line == &lines[0] && wanted.doubleUnderline)
                    bar(baseline - line.above + 2 * thickness);
            }
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        // Whole pixels off paper: two lines blurred over their gap read as one.
        cairo_save(cr);
        if (gap > 0)
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_fill(cr);
        cairo_restore(cr);
        pango_font_metrics_unref(metrics);
    }
    if (loaded)
        g_object_unref(loaded);
    g_object_unref(unscaled);
}

} // namespace canvas_text_detail

void Canvas::DrawText(IntPoint at, std::u16string_view text)
{
    if (m_impl->log) {
        m_impl->log->push_back([at, copy = std::u16string(text)](Canvas& c) { c.DrawText(at, copy); });
        return;
    }
    if (text.empty())
        return;
    Impl& impl = *m_impl;
    if (canvas_text_detail::UsesSharedShapes(impl)) {
        canvas_text_detail::ShapedTextCache& shapes = canvas_text_detail::SharedShapedText();
        // A grid shows thousands of short texts new to every page; plain
        // ones are drawn as their characters' glyphs, not shaped again.
        if (shapes.ShowPlainGlyphs(*this, *impl.font, text, at))
            return;
        PangoLayout* layout = shapes.Get(*impl.font, text);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        cairo_t* cr = impl.Cairo();
        cairo_save(cr);
        cairo_translate(cr, at.x, at.y);
        if (impl.bkMode == kOpaqueBackground) {
            cairo_save(cr);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            impl.SetColor(impl.bkColor);
            cairo_rectangle(cr, 0, 0, width, height);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        impl.SetColor(impl.textColor);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, layout);
        if (canvas_text_detail::DrawsOwnLines(*impl.font))
            canvas_text_detail::DrawTextLines(impl, cr, layout);
        cairo_restore(cr);
        return;
    }
    cairo_t* cr = impl.Cairo();
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    if (impl.units == CanvasUnits::HiEnglish)
        cairo_scale(cr, 1, -1); // glyphs stand upright on paper, whose y is up
    if (impl.font->Description().escapement != 0)
        cairo_rotate(cr, -impl.font->Description().escapement / 10.0 * std::numbers::pi / 180.0);
    pango_cairo_update_context(cr, impl.pango);
    const IntSize size = canvas_text_detail::PrepareLayout(impl, text);
    if (impl.bkMode == kOpaqueBackground) {
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        impl.SetColor(impl.bkColor);
        cairo_rectangle(cr, 0, 0, size.cx, size.cy);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    impl.SetColor(impl.textColor);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, impl.layout);
    canvas_text_detail::DrawTextLines(impl, cr, impl.layout);
    cairo_restore(cr);
}

IntSize Canvas::TextExtent(std::u16string_view text)
{
    if (FixedTextMetrics())
        return FixedMetricExtent(m_impl->font->Description().height, text.size());
    Impl& impl = *m_impl;
    if (canvas_text_detail::UsesSharedShapes(impl)) {
        canvas_text_detail::ShapedTextCache& shapes = canvas_text_detail::SharedShapedText();
        if (const std::optional<IntSize> size = shapes.MeasureByAdvances(*impl.font, text))
            return *size;
        int width = 0, height = 0;
        pango_layout_get_pixel_size(shapes.Get(*impl.font, text), &width, &height);
        return {width, height};
    }
    cairo_t* cr = impl.Cairo();
    cairo_save(cr);
    if (impl.units == CanvasUnits::HiEnglish)
        cairo_scale(cr, 1, -1);
    pango_cairo_update_context(cr, impl.pango);
    cairo_restore(cr);
    return canvas_text_detail::PrepareLayout(impl, text);
}

int TextAscent(Canvas& canvas)
{
    Canvas::Impl& impl = canvas.Internals();
    if (FixedTextMetrics()) {
        // The fixed line is e + e/4: the baseline e, four fifths of it,
        // below its top.
        const IntSize line = FixedMetricExtent(impl.font->Description().height, 0);
        return (4 * line.cy + 2) / 5;
    }
    if (canvas_text_detail::UsesSharedShapes(impl))
        return PANGO_PIXELS(pango_layout_get_baseline(canvas_text_detail::SharedShapedText().Get(*impl.font, u"A")));
    cairo_t* cr = impl.Cairo();
    cairo_save(cr);
    if (impl.units == CanvasUnits::HiEnglish)
        cairo_scale(cr, 1, -1);
    pango_cairo_update_context(cr, impl.pango);
    cairo_restore(cr);
    canvas_text_detail::PrepareLayout(impl, u"A");
    return PANGO_PIXELS(pango_layout_get_baseline(impl.layout));
}

} // namespace Platform
