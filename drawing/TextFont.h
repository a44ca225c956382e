#pragma once
// The control font: a font description in points, realised on a device
// context when first needed, and the text operations controls, captions,
// tooltips and the formula bar build on it (writing lines, measuring,
// cutting and word-wrapping to a width, aligning in a rectangle, laying
// text out into a cell-text block). Lengths are units (thousandths of an
// inch, y up).

#include "foundation/Geometry.h"
#include "platform/Font.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet {
class Font;
namespace Vba {
class Font;
}
} // namespace Spreadsheet

namespace DrawingLib {

class IDeviceContext;

// Selects a font for the guard's scope and puts the previous one back.
class CFontSelector {
public:
    CFontSelector(IDeviceContext& dc, Platform::Font* font);
    ~CFontSelector();
    CFontSelector(const CFontSelector&) = delete;
    CFontSelector& operator=(const CFontSelector&) = delete;

private:
    IDeviceContext& m_dc;
    bool m_pushedFont = false;
};

} // namespace DrawingLib

namespace TextDrawingUtils {

class CText;

using LineList = std::vector<std::u16string>;

// Horizontal alignment of the text operations: 1 left, 2 centre, 3 right;
// vertical: 1 top, 2 centre, 3 bottom.
class CTextFont {
public:
    // Base true: the user-interface font; false: the text font.
    explicit CTextFont(bool uiBase = true);
    ~CTextFont();
    CTextFont(const CTextFont&) = delete;
    CTextFont& operator=(const CTextFont&) = delete;

    // The interface font with what the model font gives; without one, the
    // interface font in the default text face at 10 points.
    void SetFont(const Spreadsheet::Vba::Font* font);
    // Zero or empty fields take the base font's value.
    void SetLogFont(const Platform::FontSpec& font);
    const Platform::FontSpec& LogFont() const { return m_own; }
    // Used in place of the realised font while set; not owned.
    void SetCallerFont(Platform::Font* font) { m_callerFont = font; }

    std::uint32_t TextColour() const { return m_colour; }
    void SetTextColour(std::uint32_t colour) { m_colour = colour; }
    bool CollapseWhitespace() const { return m_collapse; }
    void SetCollapseWhitespace(bool collapse) { m_collapse = collapse; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap) { m_wordWrap = wrap; }

    // The caller's font, else the realised one, made for the device's
    // height of the description.
    Platform::Font* GetFont(DrawingLib::IDeviceContext& dc);
    // The description GetFont realises: the base font with the own fields.
    Platform::FontSpec Realised(DrawingLib::IDeviceContext& dc) const;

    // Each line from the top-left point downwards; a final line feed adds
    // no empty line.
    void WriteLines(DrawingLib::IDeviceContext& dc, CPoint topLeft, const std::u16string& text,
                    bool useSelected = false);
    // The widest line and the sum of the lines' heights; (0, 0) for "".
    CSize GetTextExtent(DrawingLib::IDeviceContext& dc, const std::u16string& text, bool useSelected = false);
    // Aligned in the rectangle; a text wider than it is cut at its end and
    // written from the left edge.
    void DrawInRect(DrawingLib::IDeviceContext& dc, const CRect& rect, const std::u16string& text,
                    int horizontal, int vertical, bool useSelected = false);

    LineList SplitLines(const std::u16string& text) const;
    // Wraps (word wrap on) or cuts (off) every line to the rectangle's
    // width; the start x shortens the first wrapped line, or every cut
    // line. True when text was cut away.
    bool WrapLines(DrawingLib::IDeviceContext& dc, const CRect& rect, const std::u16string& text, LineList& lines,
                   int startX = 0);
    // The wrapped lines' widest width and their count times the height of
    // "AA".
    CSize MeasureWrapped(DrawingLib::IDeviceContext& dc, const CRect& rect, const std::u16string& text);
    // Wraps the text into the rectangle and appends the lines that fit to
    // the block, one segment each.
    void LayoutIntoText(DrawingLib::IDeviceContext& dc, const CRect& rect, const std::u16string& text,
                        int horizontal, int vertical, CText& block);

private:
    void WrapLine(DrawingLib::IDeviceContext& dc, const std::u16string& line, int width, int& offset,
                  LineList& lines) const;

    Platform::Font* m_callerFont = nullptr;
    std::unique_ptr<Platform::Font> m_realised;
    double m_realisedHeight = 0;
    bool m_collapse = false;
    Platform::FontSpec m_own;
    std::uint32_t m_colour;
    bool m_uiBase;
    bool m_wordWrap = false;
};

// The text font with what the cell font sets, in points (10.5 kept); a zoom
// other than 1 multiplies the size and truncates it, at least 1.
Platform::FontSpec MakeLogFont(const Spreadsheet::Font* font, double zoom);
// A font whose point height becomes the device's height.
std::unique_ptr<Platform::Font> CreateFont(const Platform::FontSpec& font, DrawingLib::IDeviceContext& dc);

} // namespace TextDrawingUtils
