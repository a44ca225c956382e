#pragma once
// The drawings of a sheet: the DrawingML drawing part (pictures, text
// shapes, connectors, groups and chart frames with their geometry and
// style), the legacy VML drawing (comment notes and form controls) and the
// VML drawing of header and footer pictures. Reading only: the save keeps
// these parts of the source package as they are.

#include "storage/xlsx/PartXml.h"

#include "foundation/SharedPtr.h"
#include "model/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CXlsmStgLoader;

namespace Spreadsheet {
class Book;
class Sheet;
class ShapeList;
namespace Anchors {
class Anchor;
}
namespace Shapes {
class CustomGeometry;
class Image;
class Shape;
struct Transformation;
namespace Style {
class Fill;
class Style;
} // namespace Style
} // namespace Shapes
} // namespace Spreadsheet

namespace Xlsm::Xml {
inline constexpr std::string_view SheetDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr std::string_view CompatibilityNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr std::string_view Drawing2010Ns = "http://schemas.microsoft.com/office/drawing/2010/main";
inline constexpr std::string_view VmlNs = "urn:schemas-microsoft-com:vml";
inline constexpr std::string_view VmlOfficeNs = "urn:schemas-microsoft-com:office:office";
inline constexpr std::string_view VmlExcelNs = "urn:schemas-microsoft-com:office:excel";
} // namespace Xlsm::Xml

namespace Xlsm::Load {

// One DrawingML drawing part into the sheet's shapes; the loader's map holds
// the drawing part's relationships. At the end the sheet's shapes stand in
// the drawing's order, those it does not list after the rest.
void Drawing(CXlsmStgLoader& loader, const Xml::CPart& part, Spreadsheet::Sheet& sheet);

namespace Vml {
// A legacy drawing: notes and form controls appended to the sheet's shapes.
void Drawing(CXlsmStgLoader& loader, const Xml::CPart& part, Spreadsheet::Sheet& sheet);
// The pictures of the header and footer sections ("CH", "LF" ...).
void HeaderFooter(CXlsmStgLoader& loader, const Xml::CPart& part, Spreadsheet::Sheet& sheet);
} // namespace Vml

namespace Impl {
// The bytes of the image part that the relationship names; false (and the
// bytes untouched) for an empty Id, a missing relationship, one of another
// type than "image", or a missing part.
bool Picture(CXlsmStgLoader& loader, std::u16string_view id, std::vector<uint8_t>& bytes);
// Gives a picture shape of a sheet the image the relationship names,
// stretched over the shape as its anchor sizes it: a sheet's picture shows
// at its anchor's size, not at the image's own pixel size.
void PlacePicture(CXlsmStgLoader& loader, std::u16string_view id, Spreadsheet::Shapes::Image& image);
// A value of thousandths of an inch from EMU, rounded, halves away from 0.
int32_t Emu(int64_t emu);
// A number attribute or text the lenient way: 0 when absent or not a number,
// fractions truncated toward zero, held within the 32-bit range.
int32_t Number(std::string_view text);
// The shape number of a VML identifier: the decimal digits after its first
// eight characters ("_x0000_s1025" is 1025); none without digits there.
std::optional<int32_t> VmlShapeNumber(std::string_view identifier);
} // namespace Impl

namespace Shapes::Impl {
// Geometry, fill and line of a shape-properties element (xdr:spPr,
// xdr:grpSpPr, c:spPr). The book, when given, hears of a geometry it does
// not know; chart elements pass none.
void Style(CXlsmStgLoader& loader, const Xml::CElement& properties, Spreadsheet::Shapes::Style::Style& style,
           Spreadsheet::Book* book);
// The first fill kind among the element's children; null for none.
Spreadsheet::SharedPtr<Spreadsheet::Shapes::Style::Fill> Fill(CXlsmStgLoader& loader, const Xml::CElement& element);
// The one colour a line takes from a fill: solid, pattern foreground, first
// gradient stop; automatic for the rest and for none.
Spreadsheet::Color Color(const Spreadsheet::Shapes::Style::Fill* fill);
void AdjustValues(const Xml::CElement& properties, Spreadsheet::Shapes::Shape& shape);
void Effects(const Xml::CElement& properties, Spreadsheet::Shapes::Shape& shape);
void CustomGeometry(const Xml::CElement& geometry, Spreadsheet::Shapes::CustomGeometry& custom);
void StyleReferences(const Xml::CElement& style, Spreadsheet::Shapes::Style::Style& target, Spreadsheet::Book& book);
// The geometry kind of a preset name; 4096 for one the model cannot draw.
int32_t PresetGeometry(std::string_view name);
int32_t PatternNumber(std::string_view name);

// The anchor of an anchor element; null for another element or an anchor
// without its from position. Cells outside the sheet are held at its edge.
Spreadsheet::SharedPtr<Spreadsheet::Anchors::Anchor> Anchor(const Xml::CElement& element);
bool IsLineAnchor(const Spreadsheet::Anchors::Anchor* anchor);
bool Transformation(const Xml::CElement& xfrm, Spreadsheet::Shapes::Transformation& transformation);
} // namespace Shapes::Impl

} // namespace Xlsm::Load
