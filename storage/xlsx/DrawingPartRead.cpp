// A sheet's DrawingML drawing part: each anchor's shape with its anchor,
// transformation, look, text and hyperlink; the DrawingML copies of legacy
// controls refine the shapes the VML drawing made; at the end the sheet's
// shapes are put into the drawing's order.

#include "storage/xlsx/ChartPart.h"
#include "storage/xlsx/Colors.h"
#include "storage/xlsx/DrawingPart.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/StylesPart.h"
#include "storage/xlsx/Targets.h"

#include "model/Anchors.h"
#include "model/Book.h"
#include "model/ChartArea.h"
#include "model/ControlShapes.h"
#include "model/Factory.h"
#include "model/Shape.h"
#include "model/ShapeList.h"
#include "model/Sheet.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Xlsm {

using Xml::CElement;
using Xml::DrawingNs;
using Xml::NoNs;
using Xml::SheetDrawingNs;
namespace SShapes = Spreadsheet::Shapes;

namespace {

// Both limits are zero-based, for a sheet of 1048576 rows and 16384 columns, so the values
// themselves are still valid positions.
constexpr int32_t kDrawingLastRow = 1048575;
constexpr int32_t kDrawingLastColumn = 16383;
// The largest 32-bit value, so a shape without a place in the drawing sorts behind the listed
// ones.
constexpr uint32_t kDrawingUnlisted = 0xFFFFFFFFu;

using XlsxAnchorPtr = Spreadsheet::SharedPtr<Spreadsheet::Anchors::Anchor>;

// Ids in the order the drawing lists them; an id met again moves to the
// place of its last mention.
class XlsxDrawingOrder {
public:
    void Insert(uint32_t id)
    {
        // The count is read before the subscript below creates the entry, so the first id gets 0
        // and a different second one gets 1.
        const uint32_t ordinal = static_cast<uint32_t>(m_ordinals.size());
        m_ordinals[id] = ordinal;
    }
    uint32_t Of(uint32_t id) const
    {
        const auto found = m_ordinals.find(id);
        return found == m_ordinals.end() ? kDrawingUnlisted : found->second;
    }

private:
    std::map<uint32_t, uint32_t> m_ordinals;
};

// Column and row are zero-based and already held within the sheet; the offsets into the cell are
// thousandths of an inch, no longer EMU.
struct XlsxCellPosition {
    int32_t column = 0;
    int32_t columnOffset = 0;
    int32_t row = 0;
    int32_t rowOffset = 0;
};

int32_t XlsxElementNumber(const CElement& element) { return Load::Impl::Number(element.Text()); }

// A from or to position; the child names carry the xdr prefix, also under
// a control's anchor whose own from and to have none.
XlsxCellPosition XlsxPosition(const CElement& position)
{
    XlsxCellPosition at;
    // A column of 20000 is held at 16383 and a negative one at 0. Only the cell numbers are
    // clamped; the offsets pass through as converted.
    at.column = std::clamp(XlsxElementNumber(position.Child(SheetDrawingNs, "col")), 0, kDrawingLastColumn);
    at.row = std::clamp(XlsxElementNumber(position.Child(SheetDrawingNs, "row")), 0, kDrawingLastRow);
    // With 914400 EMU to the inch, an offset of 457200 becomes 500.
    at.columnOffset = Load::Impl::Emu(XlsxElementNumber(position.Child(SheetDrawingNs, "colOff")));
    at.rowOffset = Load::Impl::Emu(XlsxElementNumber(position.Child(SheetDrawingNs, "rowOff")));
    return at;
}

// Number holds the value within 32 bits before Emu scales it, so an absent attribute ends as 0 and
// an oversized one at the scaled limit.
int32_t XlsxEmuAttribute(const CElement& element, std::string_view name)
{
    return Load::Impl::Emu(Load::Impl::Number(element.AttributeOr(NoNs, name)));
}

bool XlsxIsAnchorElement(const CElement& element)
{
    return element.Is(SheetDrawingNs, "oneCellAnchor") || element.Is(SheetDrawingNs, "twoCellAnchor") ||
           element.Is(SheetDrawingNs, "absoluteAnchor");
}

// Undoes the signed storage of identifiers: an id of 3000000000 is kept in the shape as
// -1294967296 and comes back here as 3000000000, the key the order uses.
uint32_t XlsxShapeId(const SShapes::Shape& shape) { return static_cast<uint32_t>(shape.Identifier()); }

// The characters of a text body's runs and fields, at most their UTF-8
// bytes: counted before the text is made.
size_t XlsxShapeTextLength(const CElement& element)
{
    // Recurses through paragraphs, runs and fields and stops at each a:t. A character takes at
    // least one UTF-8 byte, so the sum can exceed the character count but not fall short of it.
    size_t length = 0;
    for (const CElement& child : element.Children())
        length += child.Is(DrawingNs, "t") ? child.Text().size() : XlsxShapeTextLength(child);
    return length;
}

// Marks the members of one longest strictly rising run (not necessarily
// adjacent) of the values.
std::vector<bool> XlsxLongestRising(const std::vector<size_t>& values)
{
    // For 3, 0, 1, 2 the value 0 replaces 3 as the best run of length one, then 1 and 2 extend it,
    // so positions 1, 2 and 3 are marked and position 0 is not. The binary search keeps the cost
    // at n log n.
    std::vector<size_t> tails;           // index of the smallest tail of each length
    // Links each value to the one before it in its run; SIZE_MAX means that the run starts here.
    std::vector<size_t> previous(values.size(), SIZE_MAX);
    for (size_t i = 0; i < values.size(); ++i) {
        // Finds the first tail that is not smaller than the value. An equal value therefore
        // replaces a tail instead of extending the run, which keeps runs strictly rising.
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&values](size_t index, size_t value) { return values[index] < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> members(values.size(), false);
    // Walks back from the tail of the longest run through the links. With no values the index
    // starts at SIZE_MAX and the loop does not run.
    for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i])
        members[i] = true;
    return members;
}

// Reads one drawing into one sheet. Read goes through the root's children in document order,
// building or refining shapes and noting their ids in m_order, and sorts at the end. The loader's
// relationship map must be the drawing's throughout, because pictures, charts and hyperlinks look
// up their ids there.
class XlsxDrawingReader {
public:
    XlsxDrawingReader(CXlsmStgLoader& loader, Spreadsheet::Sheet& sheet) : m_loader(loader), m_sheet(sheet) {}

    void Read(const CElement& root)
    {
        Spreadsheet::ShapeList& shapes = m_sheet.GetShapes();
        for (const CElement& child : root.Children()) {
            if (XlsxIsAnchorElement(child)) {
                // Charged for each anchor before its shapes are built. AlternateContent is not
                // charged here, as it refines shapes that exist already.
                m_loader.budget.SpendObjects(1, WbLib::LoadKind::Shapes);
                // New shapes are expected at the end of the list, so the old count is the index of
                // the first one the anchor adds. An anchor with no readable shape leaves the count
                // unchanged and enters nothing in the order.
                const unsigned before = shapes.Count();
                ReadAnchor(child, shapes);
                if (shapes.Count() > before)
                    m_order.Insert(XlsxShapeId(*shapes.Item(before)));
            } else if (child.Is(Xml::CompatibilityNs, "AlternateContent")) {
                // The id is taken after the refinement, which may have replaced the control's
                // identifier with the one of its DrawingML copy.
                if (SShapes::Shape* legacy = AlternateContent(child))
                    m_order.Insert(XlsxShapeId(*legacy));
            }
        }
        // Must wait until the last child is read, since a later anchor can still give a place to a
        // shape that the VML drawing made.
        SortShapes(shapes);
    }

private:
    void ReadAnchor(const CElement& element, Spreadsheet::ShapeList& target)
    {
        // May be null, for instance when the from position is missing; the shapes are still made,
        // without an anchor.
        const XlsxAnchorPtr anchor = Load::Shapes::Impl::Anchor(element);
        const unsigned first = target.Count();
        // Passes over the anchor's other children too, such as from, to and clientData; Shape
        // recognises none of them and adds nothing.
        for (const CElement& child : element.Children())
            Shape(child, anchor, target, 0);
        // Runs after the children, because it fills in only the shapes added from index first
        // onward.
        if (element.Is(SheetDrawingNs, "oneCellAnchor"))
            TakeAnchorExtent(element.Child(SheetDrawingNs, "ext"), target, first);
    }

    // A one-cell anchor gives its shape's size in its own extent; a chart
    // frame's transformation (openpyxl's default anchor) is left empty, so
    // the anchor's extent stands in for a transformation without one.
    static void TakeAnchorExtent(const CElement& extent, Spreadsheet::ShapeList& target, unsigned first)
    {
        if (!extent)
            return;
        // Stays in EMU, the unit Transformation also leaves its extents in; only anchor positions
        // and absolute sizes are converted to thousandths of an inch.
        const int32_t cx = Load::Impl::Number(extent.AttributeOr(NoNs, "cx"));
        const int32_t cy = Load::Impl::Number(extent.AttributeOr(NoNs, "cy"));
        for (unsigned i = first; i < target.Count(); ++i) {
            SShapes::Transformation& transformation = target.Item(i)->GetTransformation();
            // Both sides must be zero. A horizontal line with a width and a height of 0 has a size
            // of its own and keeps it.
            if (transformation.extentWidth == 0 && transformation.extentHeight == 0) {
                transformation.extentWidth = std::max(cx, 0);
                transformation.extentHeight = std::max(cy, 0);
            }
        }
    }

    // Builds the model shape for one drawing element and adds it to target, which is the sheet's
    // list or a group's members. An unknown element, a frame without a chart or a failed creation
    // leaves the pointer null and adds nothing.
    void Shape(const CElement& element, const XlsxAnchorPtr& anchor, Spreadsheet::ShapeList& target, unsigned depth)
    {
        Spreadsheet::SharedPtr<SShapes::Shape> shape;
        if (element.Is(SheetDrawingNs, "pic")) {
            shape = Create(SShapes::Image::KindCode);
            if (shape)
                Picture(element, *shape);
        } else if (element.Is(SheetDrawingNs, "sp")) {
            // A shape whose anchor has no width or no height is read as a connector, so its text,
            // macro, text link and custom geometry are not taken. Group members come with a null
            // anchor and so become text shapes here.
            if (Load::Shapes::Impl::IsLineAnchor(anchor.Get())) {
                shape = Create(SShapes::Connector::KindCode);
                if (shape)
                    Connector(element, *shape);
            } else {
                shape = Create(SShapes::Text::TextBoxKind);
                if (shape)
                    TextShape(element, *shape);
            }
        } else if (element.Is(SheetDrawingNs, "cxnSp")) {
            shape = Create(SShapes::Connector::KindCode);
            if (shape)
                Connector(element, *shape);
        } else if (element.Is(SheetDrawingNs, "grpSp")) {
            shape = Create(SShapes::Group::KindCode);
            if (shape)
                Group(element, *shape, depth);
        } else if (element.Is(SheetDrawingNs, "graphicFrame")) {
            shape = GraphicFrame(element);
        }
        if (!shape)
            return;
        // Shapes that come from the same anchor element share one anchor object.
        shape->SetAnchor(anchor);
        target.Add(shape);
    }

    Spreadsheet::SharedPtr<SShapes::Shape> Create(int32_t kind)
    {
        // Can yield null, so callers test the result before filling the shape.
        return Spreadsheet::SharedPtr<SShapes::Shape>::Adopt(Spreadsheet::Factory::Current().CreateShape(kind));
    }

    void TextShape(const CElement& element, SShapes::Shape& shape)
    {
        shape.SetMacro(Xml::Wide(element.AttributeOr(NoNs, "macro")));
        // Set only when the attribute is present, unlike the macro, which is set to an empty name
        // when absent.
        if (const auto link = element.Attribute(NoNs, "textlink"))
            shape.SetControlSource(Xml::Wide(*link));
        if (const CElement body = element.Child(SheetDrawingNs, "txBody")) {
            m_loader.budget.SpendChars(WbLib::LoadKind::ShapeTexts, XlsxShapeTextLength(body));
            Load::Text::Body(body, shape.GetText(), m_loader.budget);
        }
        if (const CElement properties = element.Child(SheetDrawingNs, "spPr")) {
            ShapeProperties(properties, shape);
            // The custom outline is read here alone; connectors, pictures and groups go through
            // ShapeProperties without it.
            if (const CElement geometry = properties.Child(DrawingNs, "custGeom")) {
                auto custom = Spreadsheet::MakeShared<SShapes::CustomGeometry>();
                Load::Shapes::Impl::CustomGeometry(geometry, *custom);
                shape.SetCustomGeometry(custom);
            }
        }
        // Comes after ShapeProperties, so the style passed in already holds what the shape's own
        // spPr gave it.
        if (const CElement style = element.Child(SheetDrawingNs, "style"))
            Load::Shapes::Impl::StyleReferences(style, shape.GetStyle(), m_loader.book);
        NonVisualProperties(element.Child(SheetDrawingNs, "nvSpPr"), shape);
    }

    // Serves both cxnSp and an sp on a line anchor. The first keeps its name and id under
    // nvCxnSpPr, the second under nvSpPr; both are tried, and the absent one changes nothing.
    void Connector(const CElement& element, SShapes::Shape& shape)
    {
        ShapeProperties(element.Child(SheetDrawingNs, "spPr"), shape);
        NonVisualProperties(element.Child(SheetDrawingNs, "nvCxnSpPr"), shape);
        if (const CElement style = element.Child(SheetDrawingNs, "style"))
            Load::Shapes::Impl::StyleReferences(style, shape.GetStyle(), m_loader.book);
        NonVisualProperties(element.Child(SheetDrawingNs, "nvSpPr"), shape);
    }

    void Picture(const CElement& element, SShapes::Shape& shape)
    {
        // Null if the factory's shape is no Image; the look, name and macro are then still read,
        // only the image and its crop are left out.
        auto* image = dynamic_cast<SShapes::Image*>(&shape);
        if (const CElement fill = element.Child(SheetDrawingNs, "blipFill"); fill && image) {
            const std::string id = fill.Child(DrawingNs, "blip").AttributeOr(Xml::RelNs, "embed");
            Load::Impl::PlacePicture(m_loader, Xml::Wide(id), *image);
            if (const CElement crop = fill.Child(DrawingNs, "srcRect")) {
                // Kept in the order bottom, left, right, top.
                const char* sides[] = {"b", "l", "r", "t"};
                // A left crop of 25000 goes to index 1, and a side not given is stored as 0. The
                // cast keeps the bits of a negative crop, so -5000 is stored as 4294962296.
                for (unsigned i = 0; i < 4; ++i)
                    image->SetPictureValue(i, static_cast<uint32_t>(Load::Impl::Number(crop.AttributeOr(NoNs, sides[i]))));
            }
        }
        ShapeProperties(element.Child(SheetDrawingNs, "spPr"), shape);
        NonVisualProperties(element.Child(SheetDrawingNs, "nvPicPr"), shape);
        shape.SetMacro(Xml::Wide(element.AttributeOr(NoNs, "macro")));
    }

    // With a bound of 3, groups at depths 0 and 1 read their members, while a group at depth 2 is
    // added without any, as 2 + 1 reaches the bound.
    void Group(const CElement& element, SShapes::Shape& shape, unsigned depth)
    {
        ShapeProperties(element.Child(SheetDrawingNs, "grpSpPr"), shape);
        NonVisualProperties(element.Child(SheetDrawingNs, "nvGrpSpPr"), shape);
        auto* group = dynamic_cast<SShapes::Group*>(&shape);
        // Groups nested past the bound keep their own look but not the
        // deeper members, so a hostile part cannot recurse without end.
        if (!group || depth + 1 >= m_loader.maxGroupDepth)
            return;
        // Members get no anchor and go into the group's own list, so they keep document order and
        // take no part in the sheet's sorting.
        for (const CElement& child : element.Children())
            Shape(child, nullptr, group->Members(), depth + 1);
    }

    // Only charts are taken from graphic frames. Each lookup that fails before the area exists
    // drops the frame, but once the relationship is found to be a chart the area is returned even
    // if its part turns out missing or empty.
    Spreadsheet::SharedPtr<SShapes::Shape> GraphicFrame(const CElement& element)
    {
        const CElement chart =
            element.Child(DrawingNs, "graphic").Child(DrawingNs, "graphicData").Child(Xml::ChartNs, "chart");
        const std::string id = chart.AttributeOr(Xml::RelNs, "id");
        if (id.empty())
            return {};
        const XlsmRelation* relation = m_loader.FindRelation(Xml::Wide(id));
        if (!relation || !Xml::EqualsNoCase(Xml::Narrow(relation->typeName), "chart"))
            return {};
        auto area = Spreadsheet::SharedPtr<Spreadsheet::Charts::Area>::Adopt(
            Spreadsheet::Factory::Current().CreateArea(&m_loader.book));
        if (!area)
            return {};
        // The non-visual properties are taken from a cNvGraphicFramePr directly under the frame if
        // there is one, otherwise from the usual nvGraphicFramePr.
        if (const CElement direct = element.Child(SheetDrawingNs, "cNvGraphicFramePr"))
            NonVisualProperties(direct, *area);
        else
            NonVisualProperties(element.Child(SheetDrawingNs, "nvGraphicFramePr"), *area);
        // A frame's xfrm is in the sheet drawing namespace, where other shapes have it in the
        // DrawingML one, so ShapeProperties cannot read it.
        SShapes::Transformation transformation;
        if (Load::Shapes::Impl::Transformation(element.Child(SheetDrawingNs, "xfrm"), transformation))
            area->GetTransformation() = transformation;
        // The target is resolved here, while the loader still holds the drawing's relationships;
        // ReadChartPart then loads the chart's own.
        ReadChartPart(ResolveTarget(m_loader.relationsPart, relation->target), *area);
        return area;
    }

    // A missing or empty chart part leaves the frame's chart empty; a part
    // that is no XML fails the load with its name.
    void ReadChartPart(const std::u16string& path, Spreadsheet::Charts::Area& area)
    {
        if (path.empty())
            return;
        auto text = m_loader.ReadPart(path);
        if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos)
            return;
        const std::unique_ptr<Xml::CPart> part = CXlsmStgLoader::ParsePart(path, std::move(*text));
        // Has to stand before LoadRelations: the chart's relationships are wanted only while the
        // chart is read, and the anchors after this frame look up their ids among the drawing's
        // again.
        CXlsmRelationsScope scope(m_loader);
        m_loader.LoadRelations(path);
        Load::Charts::ChartPart(m_loader, *part, area);
    }

    // An absent element leaves the shape as it is, and an absent xfrm leaves its transformation.
    // This matters for legacy controls, which arrive here with values of their own.
    void ShapeProperties(const CElement& properties, SShapes::Shape& shape)
    {
        if (!properties)
            return;
        SShapes::Transformation transformation;
        if (Load::Shapes::Impl::Transformation(properties.Child(DrawingNs, "xfrm"), transformation))
            shape.GetTransformation() = transformation;
        Load::Shapes::Impl::Style(m_loader, properties, shape.GetStyle(), &m_loader.book);
        Load::Shapes::Impl::AdjustValues(properties, shape);
        Load::Shapes::Impl::Effects(properties, shape);
    }

    void NonVisualProperties(const CElement& properties, SShapes::Shape& shape)
    {
        const CElement element = properties.Child(SheetDrawingNs, "cNvPr");
        if (!element)
            return;
        // Ids use the full unsigned 32-bit range and are stored by their bits as signed, which
        // XlsxShapeId reverses. A missing, negative or larger id becomes None.
        const auto id = Xml::ToInteger(element.AttributeOr(NoNs, "id"));
        shape.SetIdentifier(id && *id >= 0 && *id <= 0xFFFFFFFFll ? static_cast<int32_t>(static_cast<uint32_t>(*id))
                                                                  : SShapes::Shape::None);
        // Unlike the transformation, name and visibility are overwritten even when the attributes
        // are absent: the name becomes empty and the shape visible.
        shape.SetName(Xml::Wide(element.AttributeOr(NoNs, "name")));
        shape.SetVisible(!Xml::ToBool(element.AttributeOr(NoNs, "hidden"), false));
        if (const CElement click = element.Child(DrawingNs, "hlinkClick"))
            Hyperlink(click, shape);
    }

    // A location attribute wins over the relationship. With neither, the shape still gets a link
    // that carries only its display text.
    void Hyperlink(const CElement& click, SShapes::Shape& shape)
    {
        auto link =
            Spreadsheet::SharedPtr<SShapes::Hyperlink>::Adopt(Spreadsheet::Factory::Current().CreateShapeHyperlink());
        if (!link)
            return;
        link->text = Xml::Wide(click.AttributeOr(NoNs, "display"));
        const std::string location = click.AttributeOr(NoNs, "location");
        if (!location.empty()) {
            link->kind = Spreadsheet::HyperlinkData::KindPlace;
            link->address = Xml::Wide(location);
        } else if (const XlsmRelation* relation = m_loader.FindRelation(Xml::Wide(click.AttributeOr(Xml::RelNs, "id")));
                   relation && Xml::EqualsNoCase(Xml::Narrow(relation->typeName), "hyperlink")) {
            // A target that starts with "#" is a place in this book: "#Sheet2!A1" gives the
            // address "Sheet2!A1". The test for empty guards the look at the first character.
            if (!relation->target.empty() && relation->target[0] == u'#') {
                link->kind = Spreadsheet::HyperlinkData::KindPlace;
                link->address = relation->target.substr(1);
            } else {
                link->kind = Spreadsheet::HyperlinkData::KindAddress;
                link->address = relation->target;
            }
        }
        shape.SetHyperlink(link);
    }

    // Searches the sheet's own list from the front and returns the first match; members of groups
    // are not looked into.
    SShapes::Shape* FindShape(int32_t id) const
    {
        for (const auto& shape : m_sheet.GetShapes())
            if (shape && shape->Identifier() == id)
                return shape.Get();
        return nullptr;
    }

    // The DrawingML copy of a legacy control: it lends the control its
    // transformation, look, name and hyperlink, not its anchor or visibility.
    SShapes::Shape* AlternateContent(const CElement& element)
    {
        SShapes::Shape* result = nullptr;
        // Only the Choice branch is read. When it holds several anchors each refines its own
        // control, and the return value tells of the last one that had non-visual properties.
        for (const CElement& anchor : element.Child(Xml::CompatibilityNs, "Choice").Children()) {
            if (!XlsxIsAnchorElement(anchor))
                continue;
            const CElement sp = anchor.Child(SheetDrawingNs, "sp");
            const CElement nonVisual = sp.Child(SheetDrawingNs, "nvSpPr");
            const CElement properties = nonVisual.Child(SheetDrawingNs, "cNvPr");
            if (!properties)
                continue;
            // Clears the match of an earlier anchor, so that this one's properties cannot be
            // applied to the wrong control.
            result = nullptr;
            if (const auto id = Xml::ToInteger(properties.AttributeOr(NoNs, "id")); id && *id >= 0 && *id <= 0xFFFFFFFFll)
                result = FindShape(static_cast<int32_t>(static_cast<uint32_t>(*id)));
            // The id is tried first; the VML identifier serves when the copy is numbered
            // differently from the control.
            if (!result)
                result = ByCompatibilityId(properties);
            if (!result)
                continue;
            // NonVisualProperties sets visibility from the copy's hidden attribute, so the
            // control's own state is saved here and put back afterwards.
            const bool visible = result->Visible();
            ShapeProperties(sp.Child(SheetDrawingNs, "spPr"), *result);
            NonVisualProperties(nonVisual, *result);
            if (result->Visible() != visible)
                result->SetVisible(visible);
        }
        return result;
    }

    // The legacy shape named by the VML identifier in a14:compatExt.
    SShapes::Shape* ByCompatibilityId(const CElement& properties) const
    {
        // The first extension whose spid yields a number decides, even if no shape has it:
        // "_x0000_s1025" looks for shape 1025 and the search ends there.
        for (const CElement& extension : properties.Child(DrawingNs, "extLst").Children(DrawingNs, "ext")) {
            const std::string spid = extension.Child(Xml::Drawing2010Ns, "compatExt").AttributeOr(NoNs, "spid");
            if (spid.size() <= 2)
                continue;
            if (const auto number = Load::Impl::VmlShapeNumber(spid))
                return FindShape(*number);
        }
        return nullptr;
    }

    // Listed shapes by their place in the drawing, the rest after them in
    // the order they had. The shapes that already stand in order (the
    // longest such run) stay; only the others move, each to just before its
    // successor, so a large drawing after a few notes moves only the notes.
    void SortShapes(Spreadsheet::ShapeList& shapes) const
    {
        const size_t count = shapes.Count();
        // Plain pointers are enough, as the list itself keeps the shapes while they are only
        // reordered.
        std::vector<SShapes::Shape*> sorted;
        for (const auto& shape : shapes)
            sorted.push_back(shape.Get());
        // Unlisted shapes compare equal, all having kDrawingUnlisted, so it is the stable sort
        // that preserves their order among themselves.
        std::stable_sort(sorted.begin(), sorted.end(), [this](const SShapes::Shape* a, const SShapes::Shape* b) {
            return m_order.Of(XlsxShapeId(*a)) < m_order.Of(XlsxShapeId(*b));
        });
        std::map<const SShapes::Shape*, size_t> target;
        for (size_t i = 0; i < count; ++i)
            target[sorted[i]] = i;
        // For each shape in its present position, the position it must end in. A note N before
        // drawing shapes A, B and C gives 3, 0, 1, 2; A, B and C form the longest rising run and
        // stay, and a single move takes N to the end.
        std::vector<size_t> targets;
        for (const auto& shape : shapes)
            targets.push_back(target[shape.Get()]);
        const std::vector<bool> staying = XlsxLongestRising(targets);
        // Indexed by final position, whereas staying is indexed by present position; targets
        // translates between the two.
        std::vector<bool> fixed(count, false);
        for (size_t i = 0; i < count; ++i)
            if (staying[i])
                fixed[targets[i]] = true;
        // Goes from the back so that the successor, sorted[j + 1], already stands correctly
        // relative to those after it when sorted[j] is placed before it.
        for (size_t j = count; j-- > 0;) {
            if (fixed[j])
                continue;
            // Looked up afresh in each round, because earlier moves shift the indexes.
            const unsigned from = shapes.IndexOf(sorted[j]);
            unsigned to = shapes.Count() - 1;
            if (j + 1 < count) {
                const unsigned next = shapes.IndexOf(sorted[j + 1]);
                // Taking out a shape that stands before its successor shifts the successor down by
                // one. From 0 with the successor at 2 the shape goes to 1; from 2 with the
                // successor at 0 it goes to 0.
                to = from < next ? next - 1 : next;
            }
            shapes.Move(sorted[j], to);
            fixed[j] = true;
        }
    }

    CXlsmStgLoader& m_loader;
    Spreadsheet::Sheet& m_sheet;
    // Filled by Read as it meets the shapes and consulted only by SortShapes.
    XlsxDrawingOrder m_order;
};

} // namespace

XlsxAnchorPtr Load::Shapes::Impl::Anchor(const CElement& element)
{
    using namespace Spreadsheet::Anchors;
    if (element.Is(SheetDrawingNs, "absoluteAnchor")) {
        // Position and size go through XlsxEmuAttribute, so a missing attribute counts as 0 and
        // the anchor is made all the same.
        const CElement position = element.Child(SheetDrawingNs, "pos");
        const CElement extent = element.Child(SheetDrawingNs, "ext");
        return Spreadsheet::MakeShared<Absolute>(XlsxEmuAttribute(position, "x"), XlsxEmuAttribute(position, "y"),
                                                 XlsxEmuAttribute(extent, "cx"), XlsxEmuAttribute(extent, "cy"));
    }
    CElement from;
    CElement to;
    if (element.Is(SheetDrawingNs, "oneCellAnchor") || element.Is(SheetDrawingNs, "twoCellAnchor")) {
        from = element.Child(SheetDrawingNs, "from");
        to = element.Child(SheetDrawingNs, "to");
    } else if (element.LocalName() == "anchor" && element.Prefix().empty()) {
        // An unprefixed anchor, as controls have it, keeps from and to in its own namespace,
        // whichever that is, while the cell numbers inside them are still read with the sheet
        // drawing one.
        from = element.Child(element.Namespace(), "from");
        to = element.Child(element.Namespace(), "to");
    } else {
        return {};
    }
    if (!from)
        return {};
    const XlsxCellPosition first = XlsxPosition(from);
    // The presence of a to position decides the kind, not the element's name: a twoCellAnchor
    // without one becomes a OneCell anchor.
    if (!to)
        return Spreadsheet::MakeShared<OneCell>(first.row, first.rowOffset, first.column, first.columnOffset);
    const XlsxCellPosition last = XlsxPosition(to);
    // The anchors take row before column, the reverse of the order in the XML.
    return Spreadsheet::MakeShared<TwoCells>(first.row, first.rowOffset, first.column, first.columnOffset, last.row,
                                             last.rowOffset, last.column, last.columnOffset);
}

bool Load::Shapes::Impl::IsLineAnchor(const Spreadsheet::Anchors::Anchor* anchor)
{
    using namespace Spreadsheet::Anchors;
    if (!anchor)
        return false;
    // Compares converted values, so offsets of 100 and 300 EMU in the same cell both round to 0
    // and count as equal. One-cell anchors have no second corner and are never lines.
    if (const auto* two = dynamic_cast<const TwoCells*>(anchor))
        return (two->top == two->bottom && two->topOffset == two->bottomOffset) ||
               (two->left == two->right && two->leftOffset == two->rightOffset);
    if (const auto* absolute = dynamic_cast<const Absolute*>(anchor))
        return absolute->width == 0 || absolute->height == 0;
    return false;
}

// Returns false, with the target untouched, only when there is no xfrm. Otherwise each number is
// replaced, and a missing child element or attribute gives 0.
bool Load::Shapes::Impl::Transformation(const CElement& xfrm, SShapes::Transformation& transformation)
{
    if (!xfrm)
        return false;
    auto number = [](const CElement& element, std::string_view name) {
        return Load::Impl::Number(element.AttributeOr(NoNs, name));
    };
    const CElement extent = xfrm.Child(DrawingNs, "ext");
    const CElement childExtent = xfrm.Child(DrawingNs, "chExt");
    const CElement offset = xfrm.Child(DrawingNs, "off");
    const CElement childOffset = xfrm.Child(DrawingNs, "chOff");
    transformation.extentWidth = number(extent, "cx");
    transformation.extentHeight = number(extent, "cy");
    transformation.childExtentWidth = number(childExtent, "cx");
    transformation.childExtentHeight = number(childExtent, "cy");
    transformation.offsetX = number(offset, "x");
    transformation.offsetY = number(offset, "y");
    transformation.childOffsetX = number(childOffset, "x");
    transformation.childOffsetY = number(childOffset, "y");
    transformation.flipH = number(xfrm, "flipH") == 1;
    transformation.flipV = number(xfrm, "flipV") == 1;
    // In 60000ths of a degree, as DrawingML writes it: 5400000 is a quarter turn.
    transformation.rotation = number(xfrm, "rot");
    return true;
}

bool Load::Impl::Picture(CXlsmStgLoader& loader, std::u16string_view id, std::vector<uint8_t>& bytes)
{
    if (id.empty())
        return false;
    // Ids are unique only within one part's relationships, so this must be called while the loader
    // holds those of the part the id came from.
    const XlsmRelation* relation = loader.FindRelation(id);
    if (!relation || !Xml::EqualsNoCase(Xml::Narrow(relation->typeName), "image"))
        return false;
    const std::u16string path = ResolveTarget(loader.relationsPart, relation->target);
    if (path.empty())
        return false;
    auto text = loader.ReadPartBytes(path);
    if (!text)
        return false;
    bytes.assign(text->begin(), text->end());
    return true;
}

void Load::Impl::PlacePicture(CXlsmStgLoader& loader, std::u16string_view id, SShapes::Image& image)
{
    constexpr std::uint8_t kStretched = 1;
    // Set before the lookup, so a picture whose image cannot be found is marked as stretched too
    // and merely has no data.
    image.SetSizeMode(kStretched);
    std::vector<uint8_t> bytes;
    if (Picture(loader, id, bytes))
        image.SetPictureData(std::move(bytes));
}

void Load::Drawing(CXlsmStgLoader& loader, const Xml::CPart& part, Spreadsheet::Sheet& sheet)
{
    // A part with another root element leaves the sheet's shapes as they are, their order
    // included.
    if (const CElement root = part.Root(SheetDrawingNs, "wsDr"))
        XlsxDrawingReader(loader, sheet).Read(root);
}

} // namespace Xlsm
