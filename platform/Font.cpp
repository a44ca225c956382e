#include "platform/Font.h"

#include "platform/CanvasImpl.h"
#include "platform/Utf8Text.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

namespace Platform {
namespace font_detail {

FcConfig* g_configuration = nullptr;
std::uint64_t g_configurationCount = 0;
PangoFontMap* g_fontMap = nullptr;
bool g_fixedMetrics = false;

// Em size of height-0 fonts, in pixels.
constexpr int kDefaultEm = 12;

PangoWeight WeightOf(int weight)
{
    if (weight <= 0)
        return PANGO_WEIGHT_NORMAL;
    return PangoWeight(std::clamp(weight, 100, 1000));
}

// The cell height (a line's logical height) of the family at an em size,
// with metrics hinted as screen text is.
int HintedCell(PangoFontDescription* description, double em)
{
    PangoFontDescription* probe = pango_font_description_copy(description);
    pango_font_description_set_absolute_size(probe, em * PANGO_SCALE);
    PangoContext* context = pango_font_map_create_context(CanvasFontMap());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, probe);
    pango_layout_set_text(layout, "Hg", 2);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    g_object_unref(context);
    pango_font_description_free(probe);
    return height;
}

// The largest em whose cell is no taller than the height asked for, as a
// cell height chooses a font.
double SearchEmForCell(PangoFontDescription* description, int cell)
{
    const double perEm = HintedCell(description, 1000) / 1000.0;
    double em = std::max(1.0, std::round(cell / (perEm > 0 ? perEm : 1.0)));
    for (int step = 0; step < 4 && em > 1 && HintedCell(description, em) > cell; ++step)
        em -= 1;
    for (int step = 0; step < 4 && HintedCell(description, em + 1) <= cell; ++step)
        em += 1;
    return em;
}

// Ems found before, by family, weight, style and cell height: each search
// lays text out several times in new contexts, and a grid makes a font for
// every cell it lays out and draws. Only the font configuration changes
// the answers; the table is bounded, as hostile files may ask any height.
std::map<std::tuple<std::string, int, int, int>, double> g_emForCell;
constexpr std::size_t kEmForCellCapacity = 4096;

double EmForCell(PangoFontDescription* description, int cell)
{
    const char* family = pango_font_description_get_family(description);
    auto key = std::make_tuple(std::string(family ? family : ""), int(pango_font_description_get_weight(description)),
                               int(pango_font_description_get_style(description)), cell);
    if (auto found = g_emForCell.find(key); found != g_emForCell.end())
        return found->second;
    const double em = SearchEmForCell(description, cell);
    if (g_emForCell.size() >= kEmForCellCapacity)
        g_emForCell.clear();
    g_emForCell.emplace(std::move(key), em);
    return em;
}

// The font map's caches go at exit, so that leak checks see only real leaks.
void ReleaseFontMap()
{
    if (g_fontMap) {
        pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(g_fontMap));
        g_object_unref(g_fontMap);
        g_fontMap = nullptr;
    }
    if (g_configuration) {
        FcConfigDestroy(g_configuration);
        g_configuration = nullptr;
    }
}

} // namespace font_detail

PangoFontMap* CanvasFontMap()
{
    if (!font_detail::g_fontMap) {
        std::atexit(font_detail::ReleaseFontMap);
        font_detail::g_fontMap = pango_cairo_font_map_new();
        if (font_detail::g_configuration)
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(font_detail::g_fontMap), font_detail::g_configuration);
    }
    return font_detail::g_fontMap;
}

std::uint64_t FontConfigurationCount() { return font_detail::g_configurationCount; }

PangoContext* NewScreenTextContext(PangoFontMap* fonts)
{
    PangoContext* context = pango_font_map_create_context(fonts);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, TRUE);
    return context;
}

std::vector<std::u16string> FontFamilyNames()
{
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(CanvasFontMap(), &families, &count);
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (const char* name = pango_font_family_get_name(families[i]))
            names.push_back(FromUtf8(name));
    g_free(families);
    return names;
}

namespace font_detail {

bool UseConfiguration(FcConfig* config)
{
    if (!FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return false;
    }
    if (font_detail::g_configuration)
        FcConfigDestroy(font_detail::g_configuration);
    font_detail::g_configuration = config;
    ++font_detail::g_configurationCount;
    font_detail::g_emForCell.clear();
    if (font_detail::g_fontMap)
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(font_detail::g_fontMap), config);
    return true;
}

} // namespace font_detail

bool LoadFontConfiguration(const std::string& path)
{
    FcConfig* config = FcConfigCreate();
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue)) {
        FcConfigDestroy(config);
        return false;
    }
    return font_detail::UseConfiguration(config);
}

bool LoadFontConfigurationText(const std::string& text)
{
    FcConfig* config = FcConfigCreate();
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue)) {
        FcConfigDestroy(config);
        return false;
    }
    return font_detail::UseConfiguration(config);
}

Font::Impl::~Impl()
{
    if (description)
        pango_font_description_free(description);
    if (attributes)
        pango_attr_list_unref(attributes);
    if (undecorated)
        pango_attr_list_unref(undecorated);
}

Font::Font(FontSpec wanted) : m_spec(std::move(wanted)), m_impl(std::make_unique<Impl>())
{
    // A face name ends at a NUL, as the font system reads it: the font and
    // every table kept by its description (the shaped text's key) then name
    // one face, and a name that starts with one takes the default face.
    m_spec.face.resize(std::min(m_spec.face.find(u'\0'), m_spec.face.size()));
    PangoFontDescription* d = pango_font_description_new();
    const std::string family = Platform::ToUtf8(m_spec.face);
    pango_font_description_set_family(d, family.empty() ? "Sans" : family.c_str());
    pango_font_description_set_weight(d, font_detail::WeightOf(m_spec.weight));
    pango_font_description_set_style(d, m_spec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    m_impl->description = d;

    PangoAttrList* attributes = pango_attr_list_new();
    // Kerning and ligatures off: a string is as wide as its characters.
    pango_attr_list_insert(attributes, pango_attr_font_features_new("kern 0, liga 0, clig 0, dlig 0, calt 0"));
    m_impl->undecorated = pango_attr_list_copy(attributes);
    if (m_spec.underline)
        pango_attr_list_insert(attributes, pango_attr_underline_new(m_spec.doubleUnderline ? PANGO_UNDERLINE_DOUBLE
                                                                                         : PANGO_UNDERLINE_SINGLE));
    if (m_spec.strikeOut)
        pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    m_impl->attributes = attributes;
}

Font::~Font() = default;

PangoFontDescription* SizedDescription(const Font& font)
{
    Font::Impl& impl = font.Internals();
    if (impl.emPixels <= 0) {
        const double height = font.Description().height;
        if (height < 0)
            impl.emPixels = -height;
        else if (height > 0)
            impl.emPixels = font_detail::EmForCell(impl.description, static_cast<int>(std::lround(std::min(height, 1e9))));
        else
            impl.emPixels = font_detail::kDefaultEm;
        pango_font_description_set_absolute_size(impl.description, impl.emPixels * PANGO_SCALE);
    }
    return impl.description;
}

std::string Font::ResolvedFamily() const
{
    PangoContext* context = pango_font_map_create_context(CanvasFontMap());
    PangoFont* loaded = pango_font_map_load_font(CanvasFontMap(), context, SizedDescription(*this));
    std::string family;
    if (loaded) {
        PangoFontDescription* described = pango_font_describe(loaded);
        if (const char* name = pango_font_description_get_family(described))
            family = name;
        pango_font_description_free(described);
        g_object_unref(loaded);
    }
    g_object_unref(context);
    return family;
}

void UseFixedTextMetrics(bool on) { font_detail::g_fixedMetrics = on; }
bool FixedTextMetrics() { return font_detail::g_fixedMetrics; }

IntSize FixedMetricExtent(double fontHeight, std::size_t units)
{
    const double whole = std::min(std::fabs(fontHeight), 1e9);
    const long em = fontHeight == 0 ? font_detail::kDefaultEm : std::max(1L, std::lround(whole));
    // e/2 and e + e/4, rounded half up, in integers: (e + 1) / 2 and (5e + 2) / 4.
    const long advance = (em + 1) / 2;
    const long line = (5 * em + 2) / 4;
    return {int(advance * long(units)), int(line)};
}

} // namespace Platform

#if defined(__SANITIZE_ADDRESS__)
#define BRINDLE_FONT_LEAK_SUPPRESSIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLE_FONT_LEAK_SUPPRESSIONS 1
#endif
#endif

#ifdef BRINDLE_FONT_LEAK_SUPPRESSIONS
// Pango hands fontconfig's pattern sorting to a worker thread of its own,
// which may still hold patterns when the process ends; those are the
// library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
