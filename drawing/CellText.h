#pragma once
// A cell's value as positioned text: built once per layout pass from the
// cell, its format and its formatted value (font, colour, rotation,
// wrapping, alignment, overflow into empty neighbours, cutting, shortened
// General numbers, rows of "#"), drawn later with one font and per-line
// colours. Lengths are units (thousandths of an inch, y up); the cell's
// rectangle has its top-left corner at (0, 0).

#include "foundation/Geometry.h"
#include "model/Font.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DrawingLib {
class IDeviceContext;
}
namespace Spreadsheet {
class Cell;
struct FormattedValue;
} // namespace Spreadsheet

namespace TextDrawingUtils {

class CText {
public:
    struct Segment {
        CRect box;
        std::u16string text;
    };
    struct Line {
        bool colourSet = false;
        std::vector<Segment> segments;
        std::uint32_t colour = 0;
    };

    virtual ~CText() = default;

    const Spreadsheet::Font& Font() const { return m_font; }
    void SetFont(const Spreadsheet::Font& font) { m_font = font; }
    const std::vector<std::shared_ptr<Line>>& Lines() const { return m_lines; }
    // 0 horizontal; 1 to 90 counter-clockwise degrees; 91 to 180 clockwise
    // by rotation - 90; other values are laid out rotated, drawn unrotated.
    std::int32_t Rotation() const { return m_rotation; }
    void SetRotation(std::int32_t rotation) { m_rotation = rotation; }

    void AddLine(const std::shared_ptr<Line>& line) { m_lines.push_back(line); }
    void Clear() { m_lines.clear(); }
    // Every line takes the colour.
    void SetColour(std::uint32_t colour);
    // The union of all segment boxes; empty without lines.
    CRect GetBounds() const;

private:
    Spreadsheet::Font m_font;
    std::vector<std::shared_ptr<Line>> m_lines;
    std::int32_t m_rotation = 0;
};

// Tenths of a degree for a font's escapement.
int RotationToEscapement(std::int32_t rotation);

// Fills the block; nothing without a formatted value. A General number
// too wide for its cell loses decimal digits, rounded half up, until it
// fits; one in exponent notation loses digits of its mantissa only, its
// exponent kept whole (renumbered when rounding carries into a new digit).
// What still does not fit shows as the "#" that fit inside the cell.
void BuildCellText(const Spreadsheet::Cell& cell, DrawingLib::IDeviceContext& dc,
                   const Spreadsheet::FormattedValue* value, const CRect& cellRect, CText& block, double zoom);
// The one-line layout with overflow of cells that do not wrap; the control
// font is already selected. Fails without the cell's worksheet or book.
void WrapText(const Spreadsheet::Cell& cell, DrawingLib::IDeviceContext& dc, const Spreadsheet::FormattedValue& value,
              const CRect& cellRect, CText& block, double zoom);
// Draws the block with its origin at the rectangle's top-left corner (its
// bottom-left for text turned counter-clockwise).
void DrawText(const CText& block, DrawingLib::IDeviceContext& dc, const CRect& rect, double zoom);

} // namespace TextDrawingUtils
