#pragma once
// Fonts for canvases, through Pango and fontconfig. Text is laid out with
// kerning and ligatures off, hinted metrics and whole-pixel glyph
// positions, so a string's width is the sum of its characters' widths.

#include "platform/Canvas.h"

#include <memory>
#include <string>
#include <vector>

namespace Platform {

struct FontSpec {
    std::u16string face;
    // Negative: the em height; positive: the cell height (ascent plus
    // descent); 0: a default size. In the canvas's units; the layers above
    // hold a size in points here until it is realised, and a point size
    // may be fractional (10.5).
    double height = 0;
    int weight = 400; // 100 to 900; 0 means normal
    bool italic = false;
    bool underline = false;
    // With underline: two thin lines in place of one.
    bool doubleUnderline = false;
    bool strikeOut = false;
    bool symbol = false;
    int escapement = 0; // tenths of a degree, counter-clockwise
};

class Font : public CanvasObject {
public:
    struct Impl;

    explicit Font(FontSpec wanted);
    ~Font() override;

    const FontSpec& Description() const { return m_spec; }
    // The family fontconfig chose for the face, in UTF-8.
    std::string ResolvedFamily() const;

    Impl& Internals() const { return *m_impl; }

private:
    FontSpec m_spec;
    std::unique_ptr<Impl> m_impl;
};

// The family names of the fonts the canvases can use (Pango's font map over
// fontconfig), as the font map lists them: unsorted, maybe repeated.
std::vector<std::u16string> FontFamilyNames();

// Loads the program's fontconfig file in place of the system's
// configuration; call before the first text is drawn or measured. Answers
// false when the file cannot be read.
bool LoadFontConfiguration(const std::string& path);
// The same from the configuration's text (a program carries its own).
bool LoadFontConfigurationText(const std::string& text);

// Exact, font-independent text metrics for layout tests: with em e = |height|,
// each UTF-16 unit advances e/2 and a line is e + e/4 high, each rounded half
// up. Process-wide; off by default.
void UseFixedTextMetrics(bool on);
bool FixedTextMetrics();
IntSize FixedMetricExtent(double fontHeight, std::size_t units);

} // namespace Platform
