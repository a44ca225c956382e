/*
 * Copies the properties of a stored form control onto the sheet shape that stands for it.
 * Load::ActiveX picks the parser by the shape's class, and the matching Apply function moves the
 * parsed fields over, converting colours, lengths and font sizes on the way. Fields are optional
 * and known by a bit number that differs between record kinds. As a rule an absent field leaves
 * the shape as it was; a combo box's special effect and flag word fall back to defaults instead.
 */
#include "model/ControlShapes.h"
#include "model/ShapeStyle.h"
#include "storage/vbaproject/FormControl.h"
#include "storage/vbaproject/ProjectStorage.h"

namespace VbStg {

namespace activex_load_detail {

using namespace Spreadsheet;
using namespace VbStg::Forms;
using namespace VbStg::Forms::control_records_detail;

// The horizontal part of a shape's text alignment word (1 left, 2 centre,
// 4 right), the vertical part kept.
void SetHorizontalAlign(Shapes::Shape& shape, std::uint8_t align)
{
    // Clears bits 0 to 3 and 8 to 11 and keeps the others: 0x24 with align 2 becomes 0x22.
    shape.SetTextAlign((shape.TextAlign() & ~0xF0F) | align);
}

// A sheet shape's font takes the face, the size in points and boldness.
void ApplyShapeFont(Shapes::Shape& shape, const CFormFontText& font)
{
    Shapes::Style::Font& target = shape.GetStyle().GetFont();
    const Record& record = font.record;
    if (record.Has(0))
        target.SetName(record.Text(0));
    // The record counts in twentieths of a point, and the division drops the rest: 240 gives 12,
    // 165 gives 8.
    if (record.Has(2))
        target.size = static_cast<std::int32_t>(record.Value(2) / 20);
    if (record.Has(7)) {
        // Only a weight of exactly 700 sets bold; any other stored weight clears it. With no
        // weight stored the flag stays as it is.
        if (record.Value(7) == 700)
            target.flags |= Shapes::Style::Font::Bold;
        else
            target.flags &= ~static_cast<std::uint32_t>(Shapes::Style::Font::Bold);
    }
}

// The caller names the bit because the size is field 5, 8 or 9 depending on the record. The stored
// pair is in hundredths of a millimetre.
void ApplySize(Shapes::Shape& shape, const Record& record, std::uint8_t bit)
{
    if (record.Has(bit)) {
        const auto [width, height] = record.Pair(bit);
        shape.SetSize(HiMetricToModel(width), HiMetricToModel(height));
    }
}

void ApplyCaptioned(Shapes::Shape& shape, const ParsedRecord& parsed)
{
    const Record& record = parsed.record;
    if (record.Has(1))
        shape.SetBackColor(OleToRgb(record.Value(1)));
    if (record.Has(0))
        shape.SetForeColor(OleToRgb(record.Value(0)));
    if (record.Has(3))
        shape.SetText(record.Text(3));
    ApplySize(shape, record, 5);
    // The alignment is stored with the font, not with the control's own fields.
    if (parsed.font.record.Has(6))
        SetHorizontalAlign(shape, TextAlignFromParagraph(parsed.font.record.Value(6)));
    ApplyShapeFont(shape, parsed.font);
}

void ApplyComboBox(Shapes::ComboBox& shape, const ParsedRecord& parsed)
{
    const Record& record = parsed.record;
    if (record.Has(1))
        shape.SetBackColor(OleToRgb(record.Value(1)));
    if (record.Has(2))
        shape.SetForeColor(OleToRgb(record.Value(2)));
    if (record.Has(4))
        shape.SetBorderStyle(static_cast<std::uint8_t>(record.Value(4)));
    if (record.Has(25))
        shape.SetBorderColor(OleToRgb(record.Value(25)));
    if (record.Has(6))
        shape.SetDisplayStyle(static_cast<std::uint8_t>(record.Value(6)));
    // No presence check here: 2 is used when the field is absent.
    shape.SetSpecialEffect(static_cast<std::uint8_t>(record.Value(26, 2)));
    ApplySize(shape, record, 8);
    // An absent flag word reads as 0x2C80081B, in which bits 1, 3 and 23 are set and bit 2 is
    // clear: enabled, not locked, back style 1 and word wrap on.
    const std::uint32_t bits = record.Value(0, 0x2C80081B);
    shape.SetEnabled((bits >> 1) & 1u);
    shape.SetLocked((bits >> 2) & 1u);
    shape.SetBackStyle((bits >> 3) & 1u);
    shape.SetWordWrap((bits >> 23) & 1u);
    ApplyShapeFont(shape, parsed.font);
    if (record.Has(22))
        shape.SelectByText(record.Text(22));
}

void ApplyImage(Shapes::Image& shape, const ParsedRecord& parsed)
{
    const Record& record = parsed.record;
    // Field 10 only tells that there is a picture; its bytes are kept beside the record.
    if (record.Has(10))
        shape.SetPictureData(parsed.picture);
    ApplySize(shape, record, 9);
    if (record.Has(7))
        shape.SetSizeMode(static_cast<std::uint8_t>(record.Value(7)));
}

} // namespace activex_load_detail

void Load::ActiveX(std::span<const std::uint8_t> bytes, Spreadsheet::Shapes::Shape& shape)
{
    using namespace activex_load_detail;
    // One reader serves the whole call, so the parser chosen below starts right after the
    // identifier. A shape of none of the classes tested is left unchanged.
    RecordReader in(bytes);
    in.Skip(16); // the class identifier, which the caller has matched
    if (auto* combo = dynamic_cast<Shapes::ComboBox*>(&shape)) {
        ApplyComboBox(*combo, ParseMorphData(in));
    } else if (auto* image = dynamic_cast<Shapes::Image*>(&shape)) {
        ApplyImage(*image, ParseImage(in));
    } else if (dynamic_cast<Shapes::Text*>(&shape)) {
        ApplyCaptioned(shape, ParseCaptioned(in, true));
    } else if (dynamic_cast<Shapes::Button*>(&shape) && shape.Kind() == Shapes::Button::KindCode) {
        // Plain buttons only: check boxes and option buttons are buttons too.
        ApplyCaptioned(shape, ParseCaptioned(in, false));
    }
}

} // namespace VbStg
