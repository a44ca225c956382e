#pragma once
// Rich-text layout: the model's formatted text (blocks of items with run
// styles) laid out into lines of runs inside a rectangle, measured and
// drawn. A run is a piece of text with one complete format. Units are
// thousandths of an inch, y up; font heights stay in points (already
// multiplied by the zoom) until a font is realised.

#include "foundation/CstSharedPtr.h"
#include "foundation/Geometry.h"
#include "platform/Font.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
class Font;
struct Color;
namespace RichText {
class Item;
class Style;
class Text;
} // namespace RichText
namespace Shapes::Style {
class Font;
}
} // namespace Spreadsheet

namespace DrawingLib {
class IDeviceContext;
}

namespace TextDrawingUtils {

// The drawing state of a run, copied by value. Alignments: horizontal
// 0 not set, 1 left, 2 centre, 3 right; vertical 0 not set, 1 top,
// 2 centre, 3 bottom. Script: 0 normal, 1 subscript, 2 superscript.
class CTextFormat {
public:
    static constexpr std::uint32_t kNoBackground = 0xFFFFFF;
    enum Flags : std::uint32_t { BackgroundSet = 0x1, TextColourSet = 0x2 };

    // Nothing aligned, no background, the window text colour, the
    // interface font, zoom 1.
    CTextFormat(const Spreadsheet::Book* book, const CRect& rect);

    // Rescales the font's height from the old zoom to the new one.
    void SetZoom(double zoom);
    void SetTextColor(std::uint32_t colour);
    void SetFace(const std::u16string& face);
    // A size in points, times the zoom.
    void SetHeight(double points);

    // A run style; a style asking for the default font takes defaultFont.
    void ApplyStyle(const Spreadsheet::RichText::Style& style, const Spreadsheet::Font* defaultFont);
    void ApplyCellFont(const Spreadsheet::Font& font);
    void ApplyFont(const Spreadsheet::Shapes::Style::Font& font);
    void ApplyDefaultFont(const Spreadsheet::Font* font);
    // A cell's text: the face and size a cell's plain text takes where its
    // format names none (the sheet's text font), not the interface font,
    // so that a run without looks of its own prints as plain text does.
    void UseCellTextFont();

    std::int32_t horizontal = 0;
    std::int32_t vertical = 0;
    std::uint32_t background = kNoBackground;
    const Spreadsheet::Book* book = nullptr;
    std::uint32_t textColour = 0;
    Platform::FontSpec font;
    std::uint32_t flags = 0;
    CRect rect;
    std::uint8_t script = 0;
    bool wordWrap = false;
    double zoom = 1.0;

private:
    // Through the book's palette; without a book an RGB colour is its own
    // value and anything else 0.
    std::uint32_t Resolve(const Spreadsheet::Color& colour) const;
};

// A piece of text with its format; the format's rectangle is the run's box.
// Runs of a line stand on one baseline: a run whose font sits higher in its
// box than the line's tallest is written drop units lower in it.
struct CTextRun {
    CTextFormat format;
    std::u16string text;
    int ascent = 0; // the baseline's depth below the box's top
    int drop = 0;
};

class CRichTextLayout {
public:
    using Line = std::vector<CstSharedPtr<CTextRun>>;
    using Lines = std::vector<Line>;

    // The default font serves the styles that ask for it; may be null.
    explicit CRichTextLayout(const Spreadsheet::Font* defaultFont = nullptr);

    // Replaces the lines with the text laid out in the format's rectangle.
    void Layout(DrawingLib::IDeviceContext& dc, const CTextFormat& format, const Spreadsheet::RichText::Text& text);
    // The widest line by the height from the first line's top to the
    // lowest run.
    CSize GetExtent() const;
    // Every run moved by the origin; with a clip, runs more than 40 below
    // its bottom are left out.
    void Draw(CPoint origin, const CRect* clip, DrawingLib::IDeviceContext& dc) const;
    // Every run turned counter-clockwise by tenths of a degree about the
    // layout box's top-left corner, which stands at the origin: written
    // along the turned line as a turned font writes it.
    void DrawTurned(CPoint origin, int tenths, DrawingLib::IDeviceContext& dc) const;

    // Shared, so that a view can keep the result.
    const std::shared_ptr<Lines>& GetLines() const { return m_lines; }

private:
    struct Pen {
        int x = 0;
        int y = 0;
    };

    bool LayoutItems(DrawingLib::IDeviceContext& dc, const std::vector<Spreadsheet::RichText::Item*>& items,
                     const CTextFormat& format, Pen& pen);
    bool LayoutText(DrawingLib::IDeviceContext& dc, const CTextFormat& format, const std::u16string& text, Pen& pen);
    void NewLine(DrawingLib::IDeviceContext& dc, const CTextFormat& format, Pen& pen);
    void Place(const CTextFormat& format);

    std::shared_ptr<Lines> m_lines = std::make_shared<Lines>();
    std::size_t m_current = 0;
    const Spreadsheet::Font* m_defaultFont;
};

} // namespace TextDrawingUtils
