// The legacy VML drawings of a sheet: comment notes and form controls with
// their anchors, links, limits, states and texts; and the pictures of the
// header and footer sections.

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/DrawingPart.h"
#include "storage/xlsx/Loader.h"

#include "foundation/Console.h"
#include "foundation/Units.h"
#include "model/Anchors.h"
#include "model/Book.h"
#include "model/ControlShapes.h"
#include "model/Factory.h"
#include "model/PrintHeaders.h"
#include "model/RichText.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "workbook/LoadNotes.h"

namespace Xlsm {

using Xml::CElement;
using Xml::NoNs;
using Xml::VmlExcelNs;
using Xml::VmlNs;
using Xml::VmlOfficeNs;
namespace SShapes = Spreadsheet::Shapes;

namespace {

// Zero-based: the grid has 1048576 rows and 16384 columns.
constexpr int32_t kVmlLastRow = 1048575;
constexpr int32_t kVmlLastColumn = 16383;
// The two bits that DataChild clears and replaces: 0x200 for the horizontal setting and 0x40 for
// the vertical one. A shape that names neither keeps both.
constexpr int32_t kVmlDefaultAlign = 0x240;

struct XlsxVmlKind {
    std::string_view type;
    int32_t kind;
};

// ClientData matches ObjectType against these names without case and passes the code to the
// factory; a type not listed here makes no shape.
constexpr XlsxVmlKind kXlsxVmlKinds[] = {
    {"Button", SShapes::Button::KindCode},     {"Checkbox", SShapes::Checkbox::KindCode},
    {"Drop", SShapes::ComboBox::KindCode},     {"GBox", SShapes::Frame::KindCode},
    {"List", SShapes::ListControl::KindCode},  {"Note", SShapes::Note::KindCode},
    {"Label", SShapes::Text::TextBoxKind},     {"Pict", SShapes::Image::KindCode},
    {"Radio", SShapes::RadioButton::KindCode}, {"Scroll", SShapes::Scroll::KindCode},
    {"Spin", SShapes::Spin::KindCode},
};

// The top element of a part whatever its name (VML parts use "xml").
CElement XlsxVmlRoot(const Xml::CPart& part)
{
    // An empty document gives an empty element, whose children the callers then walk without
    // effect. Where the first entry is the XML declaration, the top element is looked for among
    // that entry's children.
    if (!part.Document() || part.Document()->EntryCount() == 0)
        return {};
    const CElement first(&part, 0);
    if (first.QualifiedName() != "?xml")
        return first;
    const std::vector<CElement> children = first.Children();
    return children.empty() ? CElement() : children.front();
}

// Leading decimal digits with an optional sign; nullopt without digits.
std::optional<int64_t> XlsxVmlLeadingInteger(std::string_view text, size_t& at)
{
    // `at` moves past whatever was consumed, so a caller can go on from there. After a failure it
    // may still have passed blanks and a sign.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    // The value is held at 0xFFFFFFFF on every digit, which keeps the multiplication far from
    // overflow, while the remaining digits are still consumed: "99999999999" reads as 4294967295.
    int64_t value = 0;
    size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), 0xFFFFFFFFll);
    if (digits == 0)
        return std::nullopt;
    return negative ? -value : value;
}

// What follows the digits is ignored: "12px" gives 12.
std::optional<int64_t> XlsxVmlInteger(std::string_view text)
{
    size_t at = 0;
    return XlsxVmlLeadingInteger(text, at);
}

// VML spells its Booleans t and f besides XML Schema's true/false and 1/0.
bool XlsxVmlFlag(std::string_view text)
{
    return text == "t" || Xml::ToBool(text, false);
}

// Text without a number counts as 0.
uint32_t XlsxVmlUnsigned(std::string_view text)
{
    return static_cast<uint32_t>(XlsxVmlInteger(text).value_or(0));
}

// "left col, dx, top row, dy, right col, dx, bottom row, dy"; reading stops
// at the first number missing, leaving the rest 0.
Spreadsheet::SharedPtr<Spreadsheet::Anchors::Anchor> XlsxVmlAnchor(std::string_view text)
{
    // The text gives column before row, but TwoCells takes row before column for both corners. "1,
    // 15, 2, 10, 3, 20, 5, 4" starts at row 2 and column 1, offset 10 down and 15 across, and ends
    // at row 5 and column 3, offset 4 down and 20 across.
    int64_t values[8] = {};
    size_t at = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const auto value = XlsxVmlLeadingInteger(text, at);
        if (!value)
            break;
        values[i] = *value;
        // Blanks before the comma are skipped here, those after it by the next
        // XlsxVmlLeadingInteger. Anything else in place of the comma ends the reading.
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at >= text.size() || text[at] != ',')
            break;
        ++at;
    }
    // Limits are applied in 64 bits, before the narrowing: a cell outside the grid moves to its
    // edge, and a pixel offset stays small enough for the unit conversion that follows.
    auto cell = [](int64_t v, int32_t last) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, last)); };
    auto pixels = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -1000000, 1000000)); };
    return Spreadsheet::MakeShared<Spreadsheet::Anchors::TwoCells>(
        cell(values[2], kVmlLastRow), ::Utils::PixelsToHiEnglishY(pixels(values[3])), cell(values[0], kVmlLastColumn),
        ::Utils::PixelsToHiEnglishX(pixels(values[1])), cell(values[6], kVmlLastRow),
        ::Utils::PixelsToHiEnglishY(pixels(values[7])), cell(values[4], kVmlLastColumn),
        ::Utils::PixelsToHiEnglishX(pixels(values[5])));
}

// Scroll bars and spinners have limits; for other shapes the value is dropped without a message,
// as it is in the three setters that follow.
void XlsxVmlMin(SShapes::Shape& shape, uint32_t value)
{
    if (auto* scroll = dynamic_cast<SShapes::Scroll*>(&shape))
        scroll->SetMin(value);
    else if (auto* spin = dynamic_cast<SShapes::Spin*>(&shape))
        spin->SetMin(value);
}

void XlsxVmlMax(SShapes::Shape& shape, uint32_t value)
{
    if (auto* scroll = dynamic_cast<SShapes::Scroll*>(&shape))
        scroll->SetMax(value);
    else if (auto* spin = dynamic_cast<SShapes::Spin*>(&shape))
        spin->SetMax(value);
}

void XlsxVmlSmallChange(SShapes::Shape& shape, uint32_t value)
{
    if (auto* spin = dynamic_cast<SShapes::Spin*>(&shape))
        spin->SetSmallChange(value);
    else if (auto* scroll = dynamic_cast<SShapes::Scroll*>(&shape))
        scroll->SetSmallChange(static_cast<int32_t>(value));
}

// The page step applies to scroll bars; a spinner has the small change alone.
void XlsxVmlPage(SShapes::Shape& shape, uint32_t value)
{
    if (auto* scroll = dynamic_cast<SShapes::Scroll*>(&shape))
        scroll->SetLargeChange(static_cast<int32_t>(value));
}

// An option button is on for state 1 and off for other values, while a check box receives the
// state as it is and can so hold more than on and off.
void XlsxVmlChecked(SShapes::Shape& shape, uint8_t state)
{
    if (auto* radio = dynamic_cast<SShapes::RadioButton*>(&shape))
        radio->SetChecked(state == 1);
    else if (auto* box = dynamic_cast<SShapes::Checkbox*>(&shape))
        box->SetChecked(state);
}

// Empty text counts as blank too, so an element that holds nothing but child elements passes.
bool XlsxVmlBlank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The children of a text box level into the items; a level that starts
// with text of its own holds no further items. Each item spends the load's
// budget before it is made, as the runs of other texts do.
template <class Items>
void XlsxVmlTextItems(const CElement& element, Items& items, unsigned depth, WbLib::CLoadBudget& budget)
{
    namespace RT = Spreadsheet::RichText;
    // The depth limit bounds the recursion however deeply a file nests its elements: the text box
    // itself is depth 0, and what lies below depth 32 is dropped.
    if (depth > 32 || !XlsxVmlBlank(element.Text()))
        return;
    for (const CElement& child : element.Children()) {
        Spreadsheet::SharedPtr<RT::Item> item;
        const std::string_view name = child.LocalName();
        if (Xml::EqualsNoCase(name, "div")) {
            item = Spreadsheet::MakeShared<RT::Div>();
        } else if (Xml::EqualsNoCase(name, "font")) {
            auto font = Spreadsheet::MakeShared<RT::Font>();
            font->name = Xml::Wide(child.AttributeOr(NoNs, "face"));
            // The size is written in twentieths of a point and divided as an integer: "220" gives
            // 11. A size that does not read leaves the font's own.
            if (const auto size = XlsxVmlInteger(child.AttributeOr(NoNs, "size")))
                font->size = static_cast<int32_t>(std::clamp<int64_t>(*size / 20, -0x7FFFFFFF, 0x7FFFFFFF));
            // The number is taken as a colour index, not as RGB, and held at 0xFFFF. Negative or
            // unreadable values set no colour.
            if (const auto colour = Xml::ToInteger(child.AttributeOr(NoNs, "color")); colour && *colour >= 0)
                font->GetStyle().SetFontColor(
                    Spreadsheet::Color(Spreadsheet::Color::Indexed, static_cast<uint32_t>(std::min<int64_t>(*colour, 0xFFFF))));
            item = font;
        } else if (Xml::EqualsNoCase(name, "bold") || Xml::EqualsNoCase(name, "b")) {
            item = Spreadsheet::MakeShared<RT::Bold>();
        } else {
            // Other elements are skipped together with what they contain, and cost nothing of the
            // budget.
            continue;
        }
        // Both charges come before the text is converted and the item inserted, so a load over its
        // budget stops before it holds more.
        budget.Spend(WbLib::LoadKind::TextRuns, 1);
        budget.SpendChars(WbLib::LoadKind::ShapeTexts, child.Text().size());
        item->SetText(Xml::Wide(child.Text()));
        // The item goes in before its children are read; the recursion then fills that same item,
        // which keeps the nesting and the order of the file.
        items.Insert(item);
        XlsxVmlTextItems(child, *item, depth + 1, budget);
    }
}

// Turns the shape elements of one sheet's drawing into shapes of the model. Shape makes the object
// through ClientData, then adds text, picture, identifier and colours. One reader has to serve the
// whole drawing in file order, because m_firstButton carries an option group from one shape to the
// next; m_align belongs to the current shape alone. The loader and the sheet are held by reference
// and must outlive the reader.
class XlsxVmlReader {
public:
    XlsxVmlReader(CXlsmStgLoader& loader, Spreadsheet::Sheet& sheet) : m_loader(loader), m_sheet(sheet) {}

    void Shape(const CElement& element)
    {
        // The office "spid" goes before the plain "id", which a file may set to a name of its own;
        // the shape's number is read from the one chosen.
        std::string identifier = element.AttributeOr(VmlOfficeNs, "spid");
        if (identifier.empty())
            identifier = element.AttributeOr(NoNs, "id");
        // Reset for each shape, or the alignment of the shape before would carry over.
        // m_firstButton is left as it is on purpose of the grouping in ClientData.
        m_align = kVmlDefaultAlign;
        const bool visible = !HiddenByStyle(element.AttributeOr(NoNs, "style"));
        std::string pictureId;
        bool shadow = false;
        Spreadsheet::SharedPtr<SShapes::Shape> shape;
        // The children may come in either order, so the picture id and the shadow are remembered
        // until the shape exists.
        for (const CElement& child : element.Children()) {
            if (child.Is(VmlExcelNs, "ClientData")) {
                shape = ClientData(child, visible);
            } else if (child.Is(VmlNs, "imagedata")) {
                pictureId = child.AttributeOr(VmlOfficeNs, "relid");
            } else if (child.Is(VmlNs, "shadow")) {
                shadow = true;
            }
        }
        // Without client data, or with a kind that is not supported, there is no object to take
        // the remaining settings.
        if (!shape)
            return;
        // Read once the shape exists, since the textbox element may stand before ClientData in the
        // file.
        if (const CElement box = element.Child(VmlNs, "textbox")) {
            auto block = Spreadsheet::MakeShared<Spreadsheet::RichText::Block>();
            shape->GetText().Insert(block);
            XlsxVmlTextItems(box, *block, 0, m_loader.budget);
        }
        SShapes::Style::Style& style = shape->GetStyle();
        // The shadow and the stroke colour below write through GetLine(), so there has to be a
        // line first.
        if (!style.GetLine())
            style.SetLine(Spreadsheet::MakeShared<SShapes::Style::Line>());
        // Comes before strokecolor, so a stroke colour that can be read replaces this black.
        if (shadow)
            style.GetLine()->SetColor(Spreadsheet::Color::FromRgb(0));
        if (auto* image = dynamic_cast<SShapes::Image*>(shape.Get()); image && !pictureId.empty())
            Load::Impl::PlacePicture(m_loader, Xml::Wide(pictureId), *image);
        if (const auto number = Load::Impl::VmlShapeNumber(identifier))
            shape->SetIdentifier(*number);
        Spreadsheet::Color colour;
        if (Load::Impl::ColorName(element.AttributeOr(NoNs, "fillcolor"), colour))
            style.SetFill(Spreadsheet::MakeShared<SShapes::Style::FillSolid>(colour));
        // An absent attribute leaves the shape's own setting; it is not the same as "f". The same
        // holds for stroked.
        if (const auto filled = element.Attribute(NoNs, "filled"))
            shape->SetFilled(XlsxVmlFlag(*filled));
        // Cleared so that nothing of the fill colour remains when the stroke colour is read.
        colour = {};
        if (Load::Impl::ColorName(element.AttributeOr(NoNs, "strokecolor"), colour))
            style.GetLine()->SetColor(colour);
        if (const auto stroked = element.Attribute(NoNs, "stroked"))
            shape->SetStroked(XlsxVmlFlag(*stroked));
    }

private:
    // Walks the "name:value" items between semicolons: "position:absolute;visibility:hidden" is
    // two items, and the second one hides the shape.
    static bool HiddenByStyle(std::string_view style)
    {
        while (!style.empty()) {
            const size_t end = style.find(';');
            const std::string_view item = style.substr(0, end);
            const size_t colon = item.find(':');
            if (colon != std::string_view::npos && Xml::EqualsNoCase(item.substr(0, colon), "visibility") &&
                Xml::EqualsNoCase(item.substr(colon + 1), "hidden"))
                return true;
            // The last item has no semicolon. Without this break, npos + 1 would wrap to 0,
            // nothing would be removed and the loop would not end.
            if (end == std::string_view::npos)
                break;
            style.remove_prefix(end + 1);
        }
        return false;
    }

    Spreadsheet::SharedPtr<SShapes::Shape> ClientData(const CElement& data, bool visible)
    {
        const std::string type = data.AttributeOr(NoNs, "ObjectType");
        // Stays -1 when no table entry matches, which skips the factory and leads to the message
        // below.
        int32_t kind = -1;
        for (const XlsxVmlKind& entry : kXlsxVmlKinds)
            if (Xml::EqualsNoCase(entry.type, type))
                kind = entry.kind;
        Spreadsheet::SharedPtr<SShapes::Shape> shape;
        if (kind >= 0)
            shape = Spreadsheet::SharedPtr<SShapes::Shape>::Adopt(Spreadsheet::Factory::Current().CreateShape(kind));
        if (!shape) {
            // The loss is noted and a null pointer returned, on which Shape drops the rest of the
            // element.
            m_loader.book.GetConsole().WriteLine(u"Unsupported type Shape: '" + Xml::Wide(type) + u"'");
            WbLib::NoteLoadLoss(m_loader.book, u"Shapes of kinds this program does not draw, left out", Xml::Wide(type));
            return shape;
        }
        shape->SetVisible(visible);
        m_sheet.GetShapes().Add(shape);
        // Two passes over the same children: what StateChild handles is applied before anything
        // DataChild handles, whatever the order in the file. Moving an element from one method to
        // the other changes when it takes effect.
        for (const CElement& child : data.Children())
            StateChild(child, *shape);
        for (const CElement& child : data.Children())
            DataChild(child, *shape);
        auto* radio = dynamic_cast<SShapes::RadioButton*>(shape.Get());
        // StateChild has already made a button with FirstButton the leader, so it does not join
        // itself. With A (first), B, C, D (first), E, B and C join A, and E joins D. Buttons
        // before the first leader join no group.
        if (radio && m_firstButton && radio != m_firstButton)
            m_firstButton->AddGroupMember(radio);
        // Set once at the end, when both TextHAlign and TextVAlign have had their say in m_align.
        shape->SetTextAlign(m_align);
        return shape;
    }

    void StateChild(const CElement& child, SShapes::Shape& shape)
    {
        const std::string text = child.Text();
        if (child.Is(VmlExcelNs, "FirstButton")) {
            // A plain pointer without ownership: the button must stay alive while later shapes are
            // read. On a shape that is not an option button the cast gives null, and the buttons
            // after it join no group.
            m_firstButton = dynamic_cast<SShapes::RadioButton*>(&shape);
        } else if (child.Is(VmlExcelNs, "Row") || child.Is(VmlExcelNs, "Column")) {
            const auto value = XlsxVmlInteger(text);
            // Row and column name the cell a note belongs to, so other shapes ignore them.
            if (!dynamic_cast<SShapes::Note*>(&shape) || !value)
                return;
            const bool row = child.Is(VmlExcelNs, "Row");
            const int32_t at = static_cast<int32_t>(std::clamp<int64_t>(*value, 0, row ? kVmlLastRow : kVmlLastColumn));
            // SetCell wants both halves, but they arrive one by one. On a note without a cell, Row
            // 4 sets (4, 0), and Column 2 then keeps the row and sets (4, 2); the other order ends
            // the same.
            if (row)
                shape.SetCell(at, shape.Column() == SShapes::Shape::None ? 0 : shape.Column());
            else
                shape.SetCell(shape.Row() == SShapes::Shape::None ? 0 : shape.Row(), at);
        } else if (child.Is(VmlExcelNs, "Checked")) {
            XlsxVmlChecked(shape, static_cast<uint8_t>(XlsxVmlUnsigned(text)));
        } else if (child.Is(VmlExcelNs, "Sel")) {
            // The index counts when the shape is a combo box with a row list that holds it;
            // otherwise the selection is left alone.
            auto* combo = dynamic_cast<SShapes::ComboBox*>(&shape);
            const auto index = XlsxVmlInteger(text);
            if (combo && combo->Rows() && index && *index >= 0 && *index < combo->Rows()->Count())
                combo->Rows()->SetListIndex(static_cast<uint32_t>(*index));
        } else if (child.Is(VmlExcelNs, "Horiz")) {
            // The presence of the element is enough; its text is not looked at.
            if (auto* scroll = dynamic_cast<SShapes::Scroll*>(&shape); scroll && scroll->Vertical())
                scroll->SetVertical(false);
        }
    }

    void DataChild(const CElement& child, SShapes::Shape& shape)
    {
        const std::string text = child.Text();
        if (child.Is(VmlExcelNs, "Anchor")) {
            shape.SetAnchor(XlsxVmlAnchor(text));
        } else if (child.Is(VmlExcelNs, "FmlaLink")) {
            shape.SetControlSource(Xml::Wide(text));
        } else if (child.Is(VmlExcelNs, "FmlaRange")) {
            shape.SetRowSource(Xml::Wide(text));
        } else if (child.Is(VmlExcelNs, "FmlaMacro")) {
            shape.SetMacro(Xml::Wide(text));
        } else if (child.Is(VmlExcelNs, "Min")) {
            XlsxVmlMin(shape, XlsxVmlUnsigned(text));
        } else if (child.Is(VmlExcelNs, "Max")) {
            XlsxVmlMax(shape, XlsxVmlUnsigned(text));
        } else if (child.Is(VmlExcelNs, "Inc")) {
            XlsxVmlSmallChange(shape, XlsxVmlUnsigned(text));
        } else if (child.Is(VmlExcelNs, "Page")) {
            XlsxVmlPage(shape, XlsxVmlUnsigned(text));
        } else if (child.Is(VmlExcelNs, "MapOCX")) {
            // An empty MapOCX element means true, so the fallback depends on whether there is
            // text; text that is not a Boolean gives false.
            shape.SetActiveX(Xml::ToBool(text, text.empty()));
        } else if (child.Is(VmlExcelNs, "TextHAlign")) {
            // Changes the horizontal bits and keeps the vertical ones. From the default 0x240,
            // "center" gives 0x42, and a TextVAlign of "top" after it gives 0x12. Text other than
            // the three names puts 0x200 back.
            m_align &= ~0x200;
            if (Xml::EqualsNoCase(text, "left"))
                m_align |= 1;
            else if (Xml::EqualsNoCase(text, "center"))
                m_align |= 2;
            else if (Xml::EqualsNoCase(text, "right"))
                m_align |= 4;
            else
                m_align |= 0x200;
        } else if (child.Is(VmlExcelNs, "TextVAlign")) {
            // Same scheme for the vertical bits: text other than the names tested, "bottom" among
            // them, puts 0x40 back.
            m_align &= ~0x40;
            if (Xml::EqualsNoCase(text, "top"))
                m_align |= 0x10;
            else if (Xml::EqualsNoCase(text, "center") || Xml::EqualsNoCase(text, "middle"))
                m_align |= 0x20;
            else
                m_align |= 0x40;
        }
    }

    CXlsmStgLoader& m_loader;
    Spreadsheet::Sheet& m_sheet;
    // The button that leads the option buttons read after it.
    SShapes::RadioButton* m_firstButton = nullptr;
    int32_t m_align = kVmlDefaultAlign;
};

// The leading number of a style value in points ("37.5pt" is 37.5).
double XlsxVmlPoints(std::string_view value)
{
    // Finds the end of the number by hand: digits, points and a sign in first place. What cannot
    // be read or is not finite gives 0.
    size_t end = 0;
    while (end < value.size() && ((value[end] >= '0' && value[end] <= '9') || value[end] == '.' ||
                                  (end == 0 && (value[end] == '-' || value[end] == '+'))))
        ++end;
    const auto number = Xml::ToDouble(value.substr(0, end));
    return number && std::isfinite(*number) ? *number : 0.0;
}

int32_t XlsxVmlPointsToHiEnglish(double points)
{
    // 72 points make an inch, and the result is in thousandths of an inch, cut towards zero: 37.5
    // points are 520.83 and give 520. The clamp precedes the cast because converting a double
    // outside the range of int32_t is undefined.
    const double value = std::trunc(points * 1000.0 / 72.0);
    return static_cast<int32_t>(std::clamp(value, -2147483647.0, 2147483647.0));
}

} // namespace

// The number starts after eight characters: "_x0000_s1025" has the prefix "_x0000_s" and gives
// 1025. A shorter identifier, or one without digits there, has no number. Values above 0x7FFFFFFF
// keep their 32 bits and come out negative.
std::optional<int32_t> Load::Impl::VmlShapeNumber(std::string_view identifier)
{
    if (identifier.size() <= 8)
        return std::nullopt;
    size_t at = 8;
    const auto value = XlsxVmlLeadingInteger(identifier, at);
    if (!value)
        return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(std::clamp<int64_t>(*value, 0, 0xFFFFFFFFll)));
}

// Shapes directly under the top element are read, in file order, by one reader, as the option
// groups need; other elements there are passed over. The budget is charged before the shape is
// made.
void Load::Vml::Drawing(CXlsmStgLoader& loader, const Xml::CPart& part, Spreadsheet::Sheet& sheet)
{
    XlsxVmlReader reader(loader, sheet);
    for (const CElement& child : XlsxVmlRoot(part).Children()) {
        if (!child.Is(VmlNs, "shape"))
            continue;
        loader.budget.SpendObjects(1, WbLib::LoadKind::Shapes);
        reader.Shape(child);
    }
}

// Puts pictures into header and footer items that exist already, so the header and footer texts
// have to be in the sheet before this runs. The first letter of the shape's id gives the section
// (L, C or R), the second the header or footer (H or F): "LH" is the left section of the header,
// "CF" the centre of the footer.
void Load::Vml::HeaderFooter(CXlsmStgLoader& loader, const Xml::CPart& part, Spreadsheet::Sheet& sheet)
{
    namespace H = Spreadsheet::Print::Header;
    for (const CElement& shape : XlsxVmlRoot(part).Children()) {
        if (!shape.Is(VmlNs, "shape"))
            continue;
        const std::string id = shape.AttributeOr(NoNs, "id");
        double width = 0;
        double height = 0;
        const std::string styleText = shape.AttributeOr(NoNs, "style");
        std::string_view style = styleText;
        while (!style.empty()) {
            const size_t end = style.find(';');
            const std::string_view item = style.substr(0, end);
            const size_t colon = item.find(':');
            if (colon != std::string_view::npos) {
                const std::string_view name = item.substr(0, colon);
                if (Xml::EqualsNoCase(name, "width"))
                    width = XlsxVmlPoints(item.substr(colon + 1));
                else if (Xml::EqualsNoCase(name, "height"))
                    height = XlsxVmlPoints(item.substr(colon + 1));
            }
            if (end == std::string_view::npos)
                break;
            // Moves past the semicolon to the next item; a width or height given twice ends with
            // the later one.
            style.remove_prefix(end + 1);
        }
        const std::string relid = shape.Child(VmlNs, "imagedata").AttributeOr(VmlOfficeNs, "relid");
        std::vector<uint8_t> bytes;
        // Picture stands last in the condition, so picture data is fetched for shapes with a
        // usable id and relid alone.
        if (id.size() < 2 || relid.empty() || !Load::Impl::Picture(loader, Xml::Wide(relid), bytes))
            continue;
        Spreadsheet::SheetHeaders& headers = sheet.GetHeaders();
        // With a temporary as the last choice the whole expression is a temporary; the const
        // reference keeps it alive to the end of this turn.
        const Spreadsheet::SheetHeaders::HeaderPtr& header =
            id[1] == 'H' ? headers.oddHeader : id[1] == 'F' ? headers.oddFooter : Spreadsheet::SheetHeaders::HeaderPtr();
        if (!header)
            continue;
        H::Area* area = id[0] == 'L' ? &header->Left() : id[0] == 'C' ? &header->Centre() : id[0] == 'R' ? &header->Right() : nullptr;
        if (!area)
            continue;
        for (const auto& item : *area) {
            if (auto* picture = dynamic_cast<H::Picture*>(item.Get())) {
                // The bytes are moved out, so the loop has to stop at the first picture item: a
                // second one would receive an empty image. A section without a picture item leaves
                // the image unused.
                picture->image = std::move(bytes);
                picture->width = XlsxVmlPointsToHiEnglish(width);
                picture->height = XlsxVmlPointsToHiEnglish(height);
                break;
            }
        }
    }
}

} // namespace Xlsm
