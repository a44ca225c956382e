#include "platform/Canvas.h"

#include "platform/CanvasImpl.h"
#include "platform/Font.h"

#include <glib.h>

#include <list>
#include <numbers>
#include <string>
#include <unordered_map>

namespace Platform {
namespace canvas_text_detail {

std::string TextUtf8(std::u16string_view text)
{
    // The conversion ends at a NUL; a NUL draws nothing (as a text box's
    // one-character runs show it), so it is left out and the rest shows.
    std::u16string withoutNul;
    if (text.find(u'\0') != std::u16string_view::npos) {
        withoutNul.reserve(text.size());
        for (char16_t c : text)
            if (c != u'\0')
                withoutNul += c;
        text = withoutNul;
    }
    gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()), glong(text.size()), nullptr,
                                  nullptr, nullptr);
    if (!utf8) {
        // Unpaired surrogates: show them as replacement characters.
        std::u16string cleaned(text);
        for (std::size_t i = 0; i < cleaned.size(); ++i) {
            const char16_t c = cleaned[i];
            const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
            if (high && i + 1 < cleaned.size() && cleaned[i + 1] >= 0xDC00 && cleaned[i + 1] <= 0xDFFF)
                ++i;
            else if (high || low)
                cleaned[i] = 0xFFFD;
        }
        utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(cleaned.data()), glong(cleaned.size()), nullptr,
                               nullptr, nullptr);
    }
    std::string result = utf8 ? utf8 : "";
    g_free(utf8);
    return result;
}

// Lays the text out in the selected font; answers the logical size.
IntSize PrepareLayout(Canvas::Impl& impl, std::u16string_view text)
{
    const Font& font = *impl.font;
    pango_layout_set_font_description(impl.layout, SizedDescription(font));
    pango_layout_set_attributes(impl.layout, font.Internals().attributes);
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
class ShapedTextCache {
public:
    // A full-screen grid shows about 2,000 cells (bench_device_context).
    static constexpr std::size_t kCapacity = 4096;
    // The text the kept layouts hold, in bytes: a few long texts must not
    // keep their shapes beside thousands of short ones.
    static constexpr std::size_t kTextCapacity = std::size_t(4) << 20;

    ShapedTextCache() : m_context(pango_font_map_create_context(CanvasFontMap()))
    {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(m_context, TRUE);
    }

    ~ShapedTextCache()
    {
        for (const Entry& entry : m_order)
            g_object_unref(entry.layout);
        g_object_unref(m_context);
    }

    ShapedTextCache(const ShapedTextCache&) = delete;
    ShapedTextCache& operator=(const ShapedTextCache&) = delete;

    // The layout of the text in the font, shaped once; the cache keeps it.
    PangoLayout* Get(const Font& font, std::u16string_view text)
    {
        std::string key = KeyOf(font.Description());
        const std::size_t textStart = key.size();
        key += TextUtf8(text);
        if (auto found = m_index.find(key); found != m_index.end()) {
            m_order.splice(m_order.begin(), m_order, found->second);
            return found->second->layout;
        }
        PangoLayout* layout = pango_layout_new(m_context);
        pango_layout_set_font_description(layout, SizedDescription(font));
        pango_layout_set_attributes(layout, font.Internals().attributes);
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

    static std::string KeyOf(const FontSpec& wanted)
    {
        std::string key = TextUtf8(wanted.face);
        key += '\0';
        key += std::to_string(wanted.height) + ',' + std::to_string(wanted.weight) + ',' +
               char('0' + wanted.italic + 2 * wanted.underline + 4 * wanted.strikeOut + 8 * wanted.symbol);
        key += '\0';
        return key;
    }

    PangoContext* m_context;
    std::list<Entry> m_order; // most recently used first
    std::size_t m_bytes = 0;  // the keys' bytes, texts included
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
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
    cairo_matrix_t m;
    cairo_get_matrix(impl.cr, &m);
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0;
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
    cairo_t* cr = impl.cr;
    if (canvas_text_detail::UsesSharedShapes(impl)) {
        PangoLayout* layout = canvas_text_detail::SharedShapedText().Get(*impl.font, text);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        cairo_save(cr);
        cairo_translate(cr, at.x, at.y);
        if (impl.bkMode == kOpaqueBackground) {
            cairo_save(cr);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            SetCairoColor(cr, impl.bkColor);
            cairo_rectangle(cr, 0, 0, width, height);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        SetCairoColor(cr, impl.textColor);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
        return;
    }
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
        SetCairoColor(cr, impl.bkColor);
        cairo_rectangle(cr, 0, 0, size.cx, size.cy);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    SetCairoColor(cr, impl.textColor);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, impl.layout);
    cairo_restore(cr);
}

IntSize Canvas::TextExtent(std::u16string_view text)
{
    if (FixedTextMetrics())
        return FixedMetricExtent(m_impl->font->Description().height, text.size());
    Impl& impl = *m_impl;
    if (canvas_text_detail::UsesSharedShapes(impl)) {
        int width = 0, height = 0;
        pango_layout_get_pixel_size(canvas_text_detail::SharedShapedText().Get(*impl.font, text), &width, &height);
        return {width, height};
    }
    cairo_save(impl.cr);
    if (impl.units == CanvasUnits::HiEnglish)
        cairo_scale(impl.cr, 1, -1);
    pango_cairo_update_context(impl.cr, impl.pango);
    cairo_restore(impl.cr);
    return canvas_text_detail::PrepareLayout(impl, text);
}

} // namespace Platform
