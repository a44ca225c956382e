/*
 * Turns a Shapes element into model shapes. Each child whose name is in the table of kinds becomes
 * a new factory shape, and its attributes and children are offered first to the code for its kind,
 * then to the code shared by all kinds. The finished shape is appended to the list or takes the
 * place of one with the same id. A group reads its members by the same route, one level down. An
 * option button names its leader by id and the leader may come later, so these links are kept
 * aside until the whole element is read.
 */
#include "storage/xml/load/ShapesReader.h"

#include "storage/xml/book/ChartAreaParts.h"
#include "storage/xml/load/ControlPropertiesReader.h"
#include "storage/xml/load/RichTextReader.h"
#include "storage/xml/load/ShapePartsReader.h"
#include "storage/xml/lib/Scramble.h"

#include "model/ChartArea.h"
#include "model/ControlShapes.h"
#include "model/Factory.h"
#include "model/ShapeList.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace XmlStorage::Load {

namespace shapes_reader_detail {

namespace S = Spreadsheet::Shapes;

// Looks at the first character alone: "1" and "10" are true, while "0", "true" and an empty value
// are false.
bool Flag(Utils::CStringRef value) { return !value.IsEmpty() && value.Data()[0] == '1'; }

// The kinds in the order their names are matched; the chart area has no
// shape kind of the factory.
struct CKind {
    const char* name;
    std::int32_t kind;
};
// A marker outside the factory's kinds: it makes OnChild call CreateArea, which needs the book,
// instead of CreateShape.
constexpr std::int32_t ChartAreaKind = -2;
// A name that is not in this table creates no shape. "Unknown" is an ordinary entry, matched by
// that literal name, and not a fallback for other names.
constexpr CKind Kinds[] = {
    {"Button", S::Button::KindCode},     {"ChartArea", ChartAreaKind},          {"Checkbox", S::Checkbox::KindCode},
    {"ComboBox", S::ComboBox::KindCode}, {"Connector", S::Connector::KindCode}, {"Frame", S::Frame::KindCode},
    {"Group", S::Group::KindCode},       {"Image", S::Image::KindCode},         {"List", S::ListControl::KindCode},
    {"Note", S::Note::KindCode},         {"RadioButton", S::RadioButton::KindCode},
    {"Scroll", S::Scroll::KindCode},     {"Spin", S::Spin::KindCode},           {"Text", S::Text::TextBoxKind},
    {"Unknown", S::Unknown::KindCode},
};

// One shape element of any kind: the kind's own attributes and children
// first, then those every shape has.
class CShape : public CObject {
public:
    CShape(Parser& parser, CContext& context, S::Shape& shape) : CObject(parser), m_context(context), m_shape(shape) {}

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // The order decides who gets a name: a handler that returns true ends the search, and what
        // neither handler knows goes to the control data.
        if (!KindAttribute(name, value) && !CommonAttribute(name, value))
            ReadControlDataAttribute(name, value, m_shape);
    }

    void OnChild(Utils::CStringRef name) override
    {
        // True means the kind's code has dealt with the child, so the parser must not be asked to
        // read the same element again below.
        if (KindChild(name))
            return;
        if (name.EqualsNoCase("Anchor")) {
            m_shape.SetAnchor(ReadAnchor(m_parser));
        } else if (name.EqualsNoCase("Transformation")) {
            // The whole record is replaced, so a second Transformation child leaves nothing of the
            // first.
            m_shape.GetTransformation() = ReadTransformation(m_parser);
        } else if (name.EqualsNoCase("Effects")) {
            ReadEffects(m_parser, m_shape.GetEffects());
        } else if (name.EqualsNoCase("AvList")) {
            ReadAdjustValues(m_parser, m_shape.AdjustValues());
        } else if (name.EqualsNoCase("Hyperlink")) {
            m_shape.SetHyperlink(ReadShapeHyperlink(m_parser));
        } else if (name.EqualsNoCase("Style")) {
            ReadShapeStyle(m_parser, m_shape.GetStyle());
        } else if (name.EqualsNoCase("Text")) {
            m_shape.SetRichText(Impl::ReadRichText(m_parser, m_context.book));
        }
    }

    // After the element: a disabled or locked scroll bar refuses a new
    // position, so the one read is applied with both lifted for the moment.
    void Finish()
    {
        auto* scroll = dynamic_cast<S::Scroll*>(&m_shape);
        // Nothing is done for other kinds, for a bar without a pos attribute, or when the position
        // was already accepted as it was read.
        if (!scroll || !m_position || scroll->ScrollValue() == *m_position)
            return;
        // Both states are saved before either is changed, so the bar ends up enabled and locked
        // just as its element described it.
        const bool enabled = scroll->Enabled();
        const bool locked = scroll->Locked();
        scroll->SetEnabled(true);
        scroll->SetLocked(false);
        scroll->SetScrollValue(*m_position);
        scroll->SetLocked(locked);
        scroll->SetEnabled(enabled);
    }

    // The id of the leader a radio button named; none when it named none.
    std::int32_t group = S::Shape::None;

private:
    // False tells OnAttribute that the name is still unclaimed. Row and col each pass the other
    // coordinate back unchanged, so they may come in either order: row 4 and then col 2 ends as
    // cell (4, 2).
    bool CommonAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        if (name.EqualsNoCase("id"))
            m_shape.SetIdentifier(value.ToInt());
        else if (name.EqualsNoCase("name"))
            m_shape.SetName(value.ToWide());
        else if (name.EqualsNoCase("activeX"))
            m_shape.SetActiveX(Flag(value));
        else if (name.EqualsNoCase("filled"))
            m_shape.SetFilled(Flag(value));
        else if (name.EqualsNoCase("macro"))
            m_shape.SetMacro(value.ToWide());
        else if (name.EqualsNoCase("row"))
            m_shape.SetCell(value.ToInt(), m_shape.Column());
        else if (name.EqualsNoCase("col"))
            m_shape.SetCell(m_shape.Row(), value.ToInt());
        else if (name.EqualsNoCase("stroked"))
            m_shape.SetStroked(Flag(value));
        else if (name.EqualsNoCase("textAlign"))
            m_shape.SetTextAlign(value.ToInt());
        else
            return false;
        return true;
    }

    // The shape's run-time type picks one branch, and a name that branch does not know returns
    // false so that the common attributes get their turn. A kind without a branch here, such as a
    // button or a group, returns false at once.
    bool KindAttribute(Utils::CStringRef name, Utils::CStringRef value)
    {
        if (auto* box = dynamic_cast<S::Checkbox*>(&m_shape)) {
            if (!name.EqualsNoCase("check"))
                return false;
            // Kept as a number, unlike the radio button's checked, which is read as a flag.
            box->SetChecked(value.ToUChar());
        } else if (auto* image = dynamic_cast<S::Image*>(&m_shape)) {
            if (name.EqualsNoCase("data"))
                image->SetPictureData(XmlLib::HexToBytes(value));
            else if (name.EqualsNoCase("sizeMode"))
                image->SetSizeMode(value.ToUChar());
            else
                return false;
        } else if (auto* radio = dynamic_cast<S::RadioButton*>(&m_shape)) {
            // The group id is stored in the reader, not in the shape: CShapes picks it up after
            // the element and turns it into a link between two shapes.
            if (name.EqualsNoCase("checked"))
                radio->SetChecked(Flag(value));
            else if (name.EqualsNoCase("group"))
                group = value.ToInt();
            else
                return false;
        } else if (auto* scroll = dynamic_cast<S::Scroll*>(&m_shape)) {
            return ScrollAttribute(*scroll, name, value);
        } else if (auto* spin = dynamic_cast<S::Spin*>(&m_shape)) {
            return SpinAttribute(*spin, name, value);
        } else if (auto* area = dynamic_cast<Spreadsheet::Charts::Area*>(&m_shape)) {
            return Impl::ReadChartAreaAttribute(name, value, *area);
        } else {
            return false;
        }
        return true;
    }

    bool ScrollAttribute(S::Scroll& scroll, Utils::CStringRef name, Utils::CStringRef value)
    {
        // Limits and position are unsigned, so a text of -1 becomes 4294967295. The two change
        // steps below read the value again as a signed number.
        const auto number = static_cast<std::uint32_t>(value.ToInt());
        if (name.EqualsNoCase("min")) {
            scroll.SetMin(number);
        } else if (name.EqualsNoCase("max")) {
            scroll.SetMax(number);
        } else if (name.EqualsNoCase("pos")) {
            // Tried at once and also remembered, because attributes read later can still change
            // the bar; Finish compares the two.
            scroll.SetScrollValue(number);
            m_position = number;
        } else if (name.EqualsNoCase("smallChange")) {
            scroll.SetSmallChange(value.ToInt());
        } else if (name.EqualsNoCase("largeChange")) {
            scroll.SetLargeChange(value.ToInt());
        } else if (name.EqualsNoCase("propThumb")) {
            scroll.SetProportionalThumb(Flag(value));
        } else if (name.EqualsNoCase("vertical")) {
            scroll.SetVertical(Flag(value));
        } else {
            return false;
        }
        return true;
    }

    static bool SpinAttribute(S::Spin& spin, Utils::CStringRef name, Utils::CStringRef value)
    {
        // Here smallChange takes the unsigned number too, and the position is set once, with no
        // second attempt in Finish.
        const auto number = static_cast<std::uint32_t>(value.ToInt());
        if (name.EqualsNoCase("min"))
            spin.SetMin(number);
        else if (name.EqualsNoCase("max"))
            spin.SetMax(number);
        else if (name.EqualsNoCase("pos"))
            spin.SetSpinValue(number);
        else if (name.EqualsNoCase("smallChange"))
            spin.SetSmallChange(number);
        else if (name.EqualsNoCase("vertical"))
            spin.SetVertical(Flag(value));
        else
            return false;
        return true;
    }

    // Returns true when the child was read here. As with the attributes, one branch is chosen by
    // type, and false leaves the child to OnChild.
    bool KindChild(Utils::CStringRef name)
    {
        if (auto* grouped = dynamic_cast<S::Group*>(&m_shape)) {
            if (!name.EqualsNoCase("Shapes"))
                return false;
            // Recursion for nested groups. The id replacement is left off, so members are
            // appended, and option buttons look for their leader among the members of this same
            // group.
            ReadShapes(m_parser, m_context, grouped->Members());
        } else if (auto* image = dynamic_cast<S::Image*>(&m_shape)) {
            if (!name.EqualsNoCase("SourceRect"))
                return false;
            // The slots are fixed: 0 bottom, 1 left, 2 right, 3 top. All four are written, so a
            // side the element leaves out becomes 0, and a negative side keeps its bits in the
            // unsigned slot.
            const CSourceRect rect = ReadSourceRect(m_parser);
            image->SetPictureValue(0, static_cast<std::uint32_t>(rect.bottom));
            image->SetPictureValue(1, static_cast<std::uint32_t>(rect.left));
            image->SetPictureValue(2, static_cast<std::uint32_t>(rect.right));
            image->SetPictureValue(3, static_cast<std::uint32_t>(rect.top));
        } else if (dynamic_cast<S::Text*>(&m_shape)) {
            if (!name.EqualsNoCase("CustomGeometry"))
                return false;
            m_shape.SetCustomGeometry(ReadCustomGeometry(m_parser));
        } else if (auto* area = dynamic_cast<Spreadsheet::Charts::Area*>(&m_shape)) {
            return Impl::ReadChartAreaChild(m_parser, m_context, name, *area);
        } else {
            return false;
        }
        return true;
    }

    CContext& m_context;
    S::Shape& m_shape;
    // Empty until a pos attribute is read, which keeps a position of 0 apart from no position at
    // all.
    std::optional<std::uint32_t> m_position;
};

// Reads one list of shapes. It has two stages: OnChild creates and places the shapes while the
// parser runs, and ResolveGroups must follow once, when the list is complete.
class CShapes : public CObject {
public:
    CShapes(Parser& parser, CContext& context, Spreadsheet::ShapeList& list, bool replaceById)
        : CObject(parser), m_context(context), m_list(list), m_replaceById(replaceById)
    {
    }

    void OnChild(Utils::CStringRef name) override
    {
        for (const CKind& kind : Kinds) {
            if (!name.EqualsNoCase(kind.name))
                continue;
            S::Shape* created = kind.kind == ChartAreaKind
                                    ? Spreadsheet::Factory::Current().CreateArea(&m_context.book)
                                    : Spreadsheet::Factory::Current().CreateShape(kind.kind);
            // Without a shape there is nothing to read into, so the element is passed over and the
            // list stays as it is.
            if (!created) {
                m_parser.SkipElement();
                return;
            }
            auto shape = Spreadsheet::SharedPtr<S::Shape>::Adopt(created);
            // The shape is read in full before it is placed, since Place needs the id and the id
            // is one of the attributes.
            CShape reader(m_parser, m_context, *shape);
            m_parser.ReadElement(reader);
            reader.Finish();
            Place(shape);
            // Any button that named a group is noted, whether or not its leader has been read yet.
            // The type check here is what allows the plain cast in ResolveGroups.
            if (reader.group != S::Shape::None && dynamic_cast<S::RadioButton*>(shape.Get()))
                m_links.emplace_back(shape, reader.group);
            return;
        }
    }

    // Each button joins the group of the first shape of this list with the
    // id it named, when that shape is an option button. The list is walked
    // once for its shapes' places and first ids, whatever the buttons.
    void ResolveGroups()
    {
        // Lists without grouped buttons skip the walk below.
        if (m_links.empty())
            return;
        std::unordered_set<const S::Shape*> listed;
        std::unordered_map<std::int32_t, S::Shape*> firstById;
        for (const auto& shape : m_list) {
            listed.insert(shape.Get());
            // emplace keeps an existing entry, so with duplicate ids the first shape in the list
            // is the leader. Buttons 6 and 7 that name group 5 both join the first shape with id
            // 5, even if it stands after them.
            firstById.emplace(shape->Identifier(), shape.Get());
        }
        for (const auto& [button, id] : m_links) {
            // A button can have been replaced by a later element with the same id; it is no longer
            // in the list and must not join a group.
            if (!listed.contains(button.Get()))
                continue;
            const auto leader = firstById.find(id);
            if (leader == firstById.end())
                continue;
            if (auto* radio = dynamic_cast<S::RadioButton*>(leader->second))
                radio->AddGroupMember(static_cast<S::RadioButton*>(button.Get()));
        }
    }

private:
    // A shape of a data file takes the place of the list's first shape with
    // its id; the places of the ids are indexed once, so each shape costs a
    // look-up rather than a walk of the list.
    void Place(const Spreadsheet::SharedPtr<S::Shape>& shape)
    {
        // Shapes without an id cannot be matched to anything and are appended.
        if (m_replaceById && shape->Identifier() != S::Shape::None) {
            if (!m_placesIndexed)
                IndexPlaces();
            const auto place = m_places.find(shape->Identifier());
            if (place != m_places.end()) {
                // The new shape goes to the end and is moved back to the freed place. With ids 3,
                // 8, 5 and a new 8, index is 1: removal leaves 3, 5, adding gives 3, 5, 8, and the
                // move gives 3, 8, 5. The other shapes are back where they were, so the index
                // still holds.
                const unsigned index = place->second;
                m_list.RemoveAt(index);
                m_list.Add(shape);
                m_list.MoveFrom(m_list.Count() - 1, index);
                // A hook of the list that moved its shapes leaves the index
                // stale: it is made again from the list.
                if (m_list.Item(index) != shape)
                    IndexPlaces();
                return;
            }
        }
        m_list.Add(shape);
        // The index is extended cheaply when the shape is really the last one. If the list put it
        // elsewhere or did not keep it, the places are counted again. An id already indexed keeps
        // its earlier place.
        if (m_placesIndexed && m_list.Count() != 0 && m_list.Item(m_list.Count() - 1) == shape)
            m_places.emplace(shape->Identifier(), m_list.Count() - 1);
        else if (m_placesIndexed)
            IndexPlaces();
    }

    void IndexPlaces()
    {
        // Old entries must go first, because emplace would not overwrite them.
        m_places.clear();
        unsigned index = 0;
        // The counter advances for duplicates too, so places stay true: ids 3, 8, 3, 5 give 3 at
        // 0, 8 at 1 and 5 at 3.
        for (const auto& old : m_list)
            m_places.emplace(old->Identifier(), index++);
        m_placesIndexed = true;
    }

    CContext& m_context;
    Spreadsheet::ShapeList& m_list;
    bool m_replaceById;
    // The place of the first shape of each id, once a shape replaces by id.
    std::unordered_map<std::int32_t, unsigned> m_places;
    // Stays false until a shape with an id is placed in replacing mode, so a list that is just
    // appended to does not pay for the index.
    bool m_placesIndexed = false;
    // Held, so that a button a later element replaced is still alive here.
    std::vector<std::pair<Spreadsheet::SharedPtr<S::Shape>, std::int32_t>> m_links;
};

} // namespace shapes_reader_detail

void ReadShapes(Parser& parser, CContext& context, Spreadsheet::ShapeList& list, bool replaceById)
{
    shapes_reader_detail::CShapes reader(parser, context, list, replaceById);
    parser.ReadElement(reader);
    // Must come after ReadElement: before that, leaders and replacements further down the element
    // are not in the list.
    reader.ResolveGroups();
}

} // namespace XmlStorage::Load
