#include "platform/Canvas.h"

#include "platform/CanvasImpl.h"
#include "platform/Font.h"

#include <glib.h>

#include <numbers>
#include <string>

namespace Platform {
namespace canvas_text_detail {

std::string TextUtf8(std::u16string_view text)
{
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
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    if (impl.units == CanvasUnits::HiEnglish)
        cairo_scale(cr, 1, -1); // glyphs stand upright on paper, whose y is up
    if (impl.font->Spec().escapement != 0)
        cairo_rotate(cr, -impl.font->Spec().escapement / 10.0 * std::numbers::pi / 180.0);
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
        return FixedMetricExtent(m_impl->font->Spec().height, text.size());
    Impl& impl = *m_impl;
    cairo_save(impl.cr);
    if (impl.units == CanvasUnits::HiEnglish)
        cairo_scale(impl.cr, 1, -1);
    pango_cairo_update_context(impl.cr, impl.pango);
    cairo_restore(impl.cr);
    return canvas_text_detail::PrepareLayout(impl, text);
}

} // namespace Platform
