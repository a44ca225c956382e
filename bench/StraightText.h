#pragma once
// Text for the drawing benchmarks' anchors, straight with Pango and Cairo,
// drawn the way the canvas draws it: with grey antialiasing, slight hinting
// and whole-pixel advances, a text of printable ASCII characters as the
// glyphs its characters shaped to alone (each character of the font shaped
// once) handed to Cairo in the font's scaled font, any other text shaped as
// a layout. So the anchor does the text work the measured side does, no
// more and no less.

#include "platform/CanvasImpl.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <array>
#include <string>
#include <vector>

// The fonts of the program's font configuration file, in a font map of the
// anchor's own.
inline PangoFontMap* StraightFontMap(const char* configurationFile)
{
    static PangoFontMap* const map = [configurationFile] {
        FcConfig* configuration = FcConfigCreate();
        FcConfigParseAndLoad(configuration, reinterpret_cast<const FcChar8*>(configurationFile), FcTrue);
        FcConfigBuildFonts(configuration);
        PangoFontMap* made = pango_cairo_font_map_new();
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(made), configuration);
        return made;
    }();
    return map;
}

class CStraightText {
public:
    CStraightText(PangoFontMap* fonts, const char* family, int pixelHeight)
        : m_context(Platform::NewScreenTextContext(fonts)), m_description(pango_font_description_from_string(family))
    {
        pango_font_description_set_absolute_size(m_description, (pixelHeight > 0 ? pixelHeight : 1) * PANGO_SCALE);
        m_layout = pango_layout_new(m_context);
        pango_layout_set_font_description(m_layout, m_description);
        m_fontset = pango_font_map_load_fontset(fonts, m_context, m_description,
                                                pango_context_get_language(m_context));
        if (m_fontset)
            m_primary = pango_fontset_get_font(m_fontset, ' ');
        m_width.fill(kUnmeasured);
    }
    ~CStraightText()
    {
        if (m_primary)
            g_object_unref(m_primary);
        if (m_fontset)
            g_object_unref(m_fontset);
        g_object_unref(m_layout);
        pango_font_description_free(m_description);
        g_object_unref(m_context);
    }
    CStraightText(const CStraightText&) = delete;
    CStraightText& operator=(const CStraightText&) = delete;

    // Draws the text in the source colour with its top-left corner at (x, y).
    void Show(cairo_t* cr, const std::string& text, double x, double y)
    {
        if (text.empty())
            return;
        if (!Plain(text)) {
            pango_layout_set_text(m_layout, text.data(), int(text.size()));
            cairo_move_to(cr, x, y);
            pango_cairo_show_layout(cr, m_layout);
            return;
        }
        cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(m_primary));
        if (!scaled)
            return;
        m_glyphs.resize(text.size());
        const double baseline = y + double(m_baseline) / PANGO_SCALE;
        int position = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t c = static_cast<unsigned char>(text[i]) - kFirst;
            m_glyphs[i] = {m_glyph[c], x + position, baseline};
            position += m_width[c];
        }
        cairo_set_scaled_font(cr, scaled);
        cairo_show_glyphs(cr, m_glyphs.data(), int(m_glyphs.size()));
    }

private:
    static constexpr unsigned char kFirst = 0x20, kLast = 0x7E;
    static constexpr int kUnmeasured = -1, kNotPlain = -2;

    // Every character printable ASCII and shaped alone to one glyph of the
    // font's own.
    bool Plain(const std::string& text)
    {
        for (char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < kFirst || c > kLast)
                return false;
            int& width = m_width[c - kFirst];
            if (width == kUnmeasured)
                width = Measure(c);
            if (width == kNotPlain)
                return false;
        }
        return true;
    }

    int Measure(unsigned char c)
    {
        if (!m_primary)
            return kNotPlain;
        PangoFont* chosen = pango_fontset_get_font(m_fontset, c);
        const bool own = chosen == m_primary;
        if (chosen)
            g_object_unref(chosen);
        if (!own)
            return kNotPlain;
        const char text = static_cast<char>(c);
        pango_layout_set_text(m_layout, &text, 1);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(m_layout, &width, &height);
        m_baseline = pango_layout_get_baseline(m_layout);
        PangoLayoutLine* line = pango_layout_get_line_readonly(m_layout, 0);
        if (!line || !line->runs || line->runs->next)
            return kNotPlain;
        const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
        if (run->glyphs->num_glyphs != 1 || run->item->analysis.font != m_primary)
            return kNotPlain;
        m_glyph[c - kFirst] = run->glyphs->glyphs[0].glyph;
        return width;
    }

    PangoContext* m_context;
    PangoFontDescription* m_description;
    PangoLayout* m_layout = nullptr;
    PangoFontset* m_fontset = nullptr;
    PangoFont* m_primary = nullptr;
    std::vector<cairo_glyph_t> m_glyphs;
    std::array<int, kLast - kFirst + 1> m_width{};
    std::array<PangoGlyph, kLast - kFirst + 1> m_glyph{};
    int m_baseline = 0;
};
