/*
 * Turns the XML of a shape's parts, such as its anchor, style, effects and custom geometry, into
 * model objects. The Read functions at the end are the way in: each wraps its target in a small
 * reader, directly or through ReadAttributes, and hands it to the parser's ReadElement, which
 * calls back OnAttribute and OnChild. A child handler that knows the name reads that child at once
 * on the same parser with a nested reader, so calls nest as the elements do; a child it leaves
 * unread is skipped. Most readers write through a reference into an object owned by their caller,
 * which must outlive the read. CAnchor and CFill instead choose the object's type from the child's
 * name and leave the object in result.
 */
#include "storage/xml/load/ShapePartsReader.h"

#include "storage/xml/load/ColorReader.h"
#include "storage/xml/lib/Scramble.h"

#include "model/Factory.h"

#include <functional>

namespace XmlStorage::Load {

namespace shape_parts_reader_detail {

namespace S = Spreadsheet::Shapes;
namespace St = Spreadsheet::Shapes::Style;
namespace A = Spreadsheet::Anchors;

// Looks at the first character only: "1" gives true, while "0", "true" and an empty value give
// false. The empty check has to come first, since it guards the access to Data()[0].
bool Flag(Utils::CStringRef value) { return !value.IsEmpty() && value.Data()[0] == '1'; }

// Reads the attributes of one element through a function and skips its
// children.
template <class Apply>
class CAttributes : public CObject {
public:
    // The function is moved into the reader, but what a lambda captured by reference still belongs
    // to the code that called ReadAttributes.
    CAttributes(Parser& parser, Apply apply) : CObject(parser), m_apply(std::move(apply)) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override { m_apply(name, value); }

private:
    Apply m_apply;
};

// Lets a caller handle a flat element with a lambda instead of a class of its own. The whole
// element is read before this returns, so lambdas may capture the caller's locals by reference.
template <class Apply>
void ReadAttributes(Parser& parser, Apply apply)
{
    CAttributes<Apply> reader(parser, std::move(apply));
    parser.ReadElement(reader);
}

// Picks the anchor type from the name of the child element. With no known child, result stays
// null; with several, the last one wins, because each branch overwrites result.
class CAnchor : public CObject {
public:
    using CObject::CObject;
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Absolute")) {
            // Starts at zero in all four values, so an attribute missing from the file leaves a
            // zero and not an undefined number.
            auto anchor = Spreadsheet::MakeShared<A::Absolute>(0, 0, 0, 0);
            ReadAttributes(m_parser, [&](Utils::CStringRef n, Utils::CStringRef v) {
                if (n.EqualsNoCase("x"))
                    anchor->x = v.ToInt();
                else if (n.EqualsNoCase("y"))
                    anchor->y = v.ToInt();
                else if (n.EqualsNoCase("cx"))
                    anchor->width = v.ToInt();
                else if (n.EqualsNoCase("cy"))
                    anchor->height = v.ToInt();
            });
            result = anchor;
        } else if (name.EqualsNoCase("OneCell")) {
            // Left and top come from the shared Cell helper, since TwoCells stores its first
            // corner under the same four attribute names.
            auto anchor = Spreadsheet::MakeShared<A::OneCell>(0, 0, 0, 0);
            ReadAttributes(m_parser, [&](Utils::CStringRef n, Utils::CStringRef v) {
                Cell(n, v, anchor->left, anchor->leftOffset, anchor->top, anchor->topOffset);
            });
            result = anchor;
        } else if (name.EqualsNoCase("TwoCells")) {
            auto anchor = Spreadsheet::MakeShared<A::TwoCells>(0, 0, 0, 0, 0, 0, 0, 0);
            ReadAttributes(m_parser, [&](Utils::CStringRef n, Utils::CStringRef v) {
                // The second corner's names are tested here and everything else falls through to
                // Cell, which fills the first corner and ignores names it does not know.
                if (n.EqualsNoCase("right"))
                    anchor->right = v.ToInt();
                else if (n.EqualsNoCase("rightOffset"))
                    anchor->rightOffset = v.ToInt();
                else if (n.EqualsNoCase("bottom"))
                    anchor->bottom = v.ToInt();
                else if (n.EqualsNoCase("bottomOffset"))
                    anchor->bottomOffset = v.ToInt();
                else
                    Cell(n, v, anchor->left, anchor->leftOffset, anchor->top, anchor->topOffset);
            });
            result = anchor;
        }
    }
    // Read by ReadAnchor once the element is done; null means that no known anchor was found.
    Spreadsheet::SharedPtr<A::Anchor> result;

private:
    // Takes the four fields by reference because OneCell and TwoCells are handled as separate
    // types here; the caller passes the members of its own anchor.
    static void Cell(Utils::CStringRef n, Utils::CStringRef v, std::int32_t& left, std::int32_t& leftOffset,
                     std::int32_t& top, std::int32_t& topOffset)
    {
        if (n.EqualsNoCase("left"))
            left = v.ToInt();
        else if (n.EqualsNoCase("leftOffset"))
            leftOffset = v.ToInt();
        else if (n.EqualsNoCase("top"))
            top = v.ToInt();
        else if (n.EqualsNoCase("topOffset"))
            topOffset = v.ToInt();
    }
};

// Fills a transformation record: flips and rotation come from the element's own attributes, sizes
// and offsets from its children. Whatever the file leaves out keeps the value the record had
// before.
class CTransformation : public CObject {
public:
    CTransformation(Parser& parser, S::Transformation& record) : CObject(parser), m_record(record) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("flipH"))
            m_record.flipH = Flag(value);
        else if (name.EqualsNoCase("flipV"))
            m_record.flipV = Flag(value);
        else if (name.EqualsNoCase("rot"))
            m_record.rotation = value.ToInt();
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Ext"))
            Pair(m_record.extentWidth, m_record.extentHeight, "CX", "CY");
        else if (name.EqualsNoCase("ChExt"))
            Pair(m_record.childExtentWidth, m_record.childExtentHeight, "CX", "CY");
        else if (name.EqualsNoCase("Off"))
            Pair(m_record.offsetX, m_record.offsetY, "X", "Y");
        else if (name.EqualsNoCase("ChOff"))
            Pair(m_record.childOffsetX, m_record.childOffsetY, "X", "Y");
    }

private:
    // Reads one child element holding two numbers into two fields of the record. The names are
    // compared without case, so "cx" matches "CX". If only one of them is present, the other field
    // is left untouched: an Off element with just x="5" sets offsetX to 5 and does not write
    // offsetY.
    void Pair(std::int32_t& first, std::int32_t& second, const char* firstName, const char* secondName)
    {
        ReadAttributes(m_parser, [&](Utils::CStringRef n, Utils::CStringRef v) {
            if (n.EqualsNoCase(firstName))
                first = v.ToInt();
            else if (n.EqualsNoCase(secondName))
                second = v.ToInt();
        });
    }
    S::Transformation& m_record;
};

// Fills one outer shadow; attributes that are absent leave the shadow's initial values in place.
class COuterShadow : public CObject {
public:
    COuterShadow(Parser& parser, S::Effects::OuterShadow& shadow) : CObject(parser), m_shadow(shadow) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("align"))
            m_shadow.alignment = value.ToInt();
        else if (name.EqualsNoCase("blurRadius"))
            m_shadow.blurRadius = value.ToInt();
        else if (name.EqualsNoCase("direction"))
            m_shadow.direction = value.ToInt();
        else if (name.EqualsNoCase("offsetDistance"))
            m_shadow.offsetDistance = value.ToInt();
        else if (name.EqualsNoCase("rotateWithShape"))
            m_shadow.rotateWithShape = Flag(value);
        else if (name.EqualsNoCase("scalingH"))
            m_shadow.scalingH = value.ToInt();
        else if (name.EqualsNoCase("scalingV"))
            m_shadow.scalingV = value.ToInt();
        else if (name.EqualsNoCase("skewH"))
            m_shadow.skewH = value.ToInt();
        else if (name.EqualsNoCase("skewV"))
            m_shadow.skewV = value.ToInt();
    }
    // The colour is the one part of a shadow stored as a child element, so it is read by the
    // shared colour reader.
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Color"))
            m_shadow.color = Impl::ReadColor(m_parser);
    }

private:
    S::Effects::OuterShadow& m_shadow;
};

// Collects outer shadows into the caller's list. Other effect elements are passed over without an
// entry.
class CEffects : public CObject {
public:
    CEffects(Parser& parser, S::Effects::List& list) : CObject(parser), m_list(list) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("OuterShadow"))
            return;
        // A new shadow for each element, filled completely before it joins the list, so two
        // OuterShadow children give two separate entries.
        auto shadow = Spreadsheet::MakeShared<S::Effects::OuterShadow>();
        COuterShadow reader(m_parser, *shadow);
        m_parser.ReadElement(reader);
        m_list.Insert(shadow);
    }

private:
    S::Effects::List& m_list;
};

// Adds one name and formula pair to the list per Guide child. The formula is kept as text; nothing
// is evaluated here.
class CGuides : public CObject {
public:
    CGuides(Parser& parser, S::AdjustValueList& list) : CObject(parser), m_list(list) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Guide"))
            return;
        // A fresh guide per element keeps the values of one Guide from carrying over to the next.
        // It is inserted even if one of its attributes was missing.
        S::Guide guide;
        ReadAttributes(m_parser, [&](Utils::CStringRef n, Utils::CStringRef v) {
            if (n.EqualsNoCase("fmla"))
                guide.formula = v.ToWide();
            else if (n.EqualsNoCase("name"))
                guide.name = v.ToWide();
        });
        m_list.Insert(guide);
    }

private:
    S::AdjustValueList& m_list;
};

// The colours of the fills with two of them; other children are skipped.
class CColors : public CObject {
public:
    // Keeps the name pointers and the colour references without copying them, so the names must be
    // literals or otherwise outlive the reader, and so must the object that holds the colours.
    CColors(Parser& parser, const char* first, Spreadsheet::Color& firstColor, const char* second,
            Spreadsheet::Color& secondColor)
        : CObject(parser), m_first(first), m_second(second), m_firstColor(firstColor), m_secondColor(secondColor)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase(m_first))
            m_firstColor = Impl::ReadColor(m_parser);
        else if (name.EqualsNoCase(m_second))
            m_secondColor = Impl::ReadColor(m_parser);
    }
    // Optional hook for a fill that also has attributes; while it is unset, attributes are
    // ignored. It has to be assigned before ReadElement, because attributes are delivered during
    // that call.
    std::function<void(Utils::CStringRef, Utils::CStringRef)> onAttribute;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (onAttribute)
            onAttribute(name, value);
    }

private:
    const char* m_first;
    const char* m_second;
    Spreadsheet::Color& m_firstColor;
    Spreadsheet::Color& m_secondColor;
};

// Fills a picture fill: the image bytes come from an attribute in hexadecimal, the cropping from a
// child element.
class CBlip : public CObject {
public:
    CBlip(Parser& parser, St::FillBlip& fill) : CObject(parser), m_fill(fill) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // An empty value is passed over, so SetData is not called and the fill keeps the data
        // state it was created with.
        if (name.EqualsNoCase("data") && !value.IsEmpty())
            m_fill.SetData(XmlLib::HexToBytes(value));
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("SourceRect"))
            return;
        // ReadSourceRect is the same function that callers outside use, so its plain record is
        // copied field by field into the fill.
        const CSourceRect rect = ReadSourceRect(m_parser);
        m_fill.sourceBottom = rect.bottom;
        m_fill.sourceLeft = rect.left;
        m_fill.sourceRight = rect.right;
        m_fill.sourceTop = rect.top;
    }

private:
    St::FillBlip& m_fill;
};

// Creates the fill whose type the child's name selects. If a Fill element holds several known
// children the last one wins, and if it holds none result stays null.
class CFill : public CObject {
public:
    using CObject::CObject;
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Solid")) {
            auto fill = Spreadsheet::MakeShared<St::FillSolid>(Spreadsheet::Color());
            // A solid fill has one colour while CColors always binds two, so the second reference
            // needs a real object to point at. It lives in this block, as long as the reader does.
            Spreadsheet::Color unused;
            CColors reader(m_parser, "Color", fill->color, "", unused);
            m_parser.ReadElement(reader);
            result = fill;
        } else if (name.EqualsNoCase("Pattern")) {
            auto fill = Spreadsheet::MakeShared<St::FillPattern>();
            CColors reader(m_parser, "BgColor", fill->background, "FgColor", fill->foreground);
            // The lambda refers to the local fill, which outlives the reader's use of it. The cast
            // means a negative number wraps: -1 is stored as 4294967295.
            reader.onAttribute = [&](Utils::CStringRef n, Utils::CStringRef v) {
                if (n.EqualsNoCase("ptn"))
                    fill->pattern = static_cast<std::uint32_t>(v.ToInt());
            };
            m_parser.ReadElement(reader);
            result = fill;
        } else if (name.EqualsNoCase("Gradient")) {
            auto fill = Spreadsheet::MakeShared<St::FillGradient>();
            CColors reader(m_parser, "Clr0", fill->color0, "Clr1", fill->color1);
            m_parser.ReadElement(reader);
            result = fill;
        } else if (name.EqualsNoCase("Blip")) {
            auto fill = Spreadsheet::MakeShared<St::FillBlip>();
            CBlip reader(m_parser, *fill);
            m_parser.ReadElement(reader);
            result = fill;
        } else if (name.EqualsNoCase("NoFill")) {
            // This fill and the two below carry no data of their own here, so the element is left
            // unread and its contents are skipped.
            result = Spreadsheet::MakeShared<St::FillNoFill>();
        } else if (name.EqualsNoCase("Group")) {
            result = Spreadsheet::MakeShared<St::FillGroup>();
        } else if (name.EqualsNoCase("Default")) {
            result = Spreadsheet::MakeShared<St::FillDefault>();
        }
    }
    // Handed to the style by CStyle after the element is read; null if no known fill was named.
    Spreadsheet::SharedPtr<St::Fill> result;
};

// Updates a font that already exists, so attributes missing from the file keep the values it
// holds.
class CFont : public CObject {
public:
    CFont(Parser& parser, St::Font& font) : CObject(parser), m_font(font) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        // Sets or clears just the bold bit; the other flags, among them ColorGiven, must survive
        // whatever order the parts arrive in.
        if (name.EqualsNoCase("bold"))
            m_font.flags = Flag(value) ? (m_font.flags | St::Font::Bold) : (m_font.flags & ~St::Font::Bold);
        else if (name.EqualsNoCase("name"))
            m_font.SetName(value.ToWide());
        else if (name.EqualsNoCase("size"))
            m_font.size = value.ToInt();
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Color"))
            return;
        // The flag goes with the colour because the colour value alone cannot show whether one was
        // read. A Font element without a Color child leaves both as they were.
        m_font.color = Impl::ReadColor(m_parser);
        m_font.flags |= St::Font::ColorGiven;
    }

private:
    St::Font& m_font;
};

// Fills a line from its attributes, its colour and its two ends. The attributes act in the order
// they arrive, which matters because "default" and "noFill" both touch the line's flags.
class CLine : public CObject {
public:
    CLine(Parser& parser, St::Line& line) : CObject(parser), m_line(line) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("default")) {
            // Turning the default line on also clears the two flags that contradict it. Turning it
            // off clears DefaultLine alone: default="0" leaves NoLine and NotGiven as they were. A
            // "noFill" that arrives after this one is applied on top of the result.
            const bool on = Flag(value);
            m_line.SetFlag(St::Line::DefaultLine, on);
            if (on)
                m_line.SetFlag(St::Line::NoLine | St::Line::NotGiven, false);
        } else if (name.EqualsNoCase("noFill")) {
            m_line.SetNoLine(Flag(value));
        } else if (name.EqualsNoCase("width")) {
            m_line.width = value.ToInt();
        } else if (name.EqualsNoCase("dash")) {
            m_line.dash = value.ToInt();
        }
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Color"))
            m_line.SetColor(Impl::ReadColor(m_parser));
        else if (name.EqualsNoCase("Head"))
            m_line.head = End();
        else if (name.EqualsNoCase("Tail"))
            m_line.tail = End();
    }

private:
    // Reads a Head or Tail element into a new value, so the caller replaces that end as a whole: a
    // second Head carrying only a width does not keep the length of the first.
    St::Line::End End()
    {
        St::Line::End end;
        ReadAttributes(m_parser, [&](Utils::CStringRef n, Utils::CStringRef v) {
            if (n.EqualsNoCase("width"))
                end.width = v.ToInt();
            else if (n.EqualsNoCase("length"))
                end.length = v.ToInt();
            else if (n.EqualsNoCase("type"))
                end.type = v.ToInt();
        });
        return end;
    }
    St::Line& m_line;
};

// Distributes a style element over the style's parts. The fill is replaced by a new object, while
// font and line are updated in place, so repeated Font or Line elements add to what is already
// set.
class CStyle : public CObject {
public:
    CStyle(Parser& parser, St::Style& style) : CObject(parser), m_style(style) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("geometry"))
            m_style.SetGeometry(value.ToInt());
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Fill")) {
            // The fill's type is known only after its child has been read, so it is set
            // afterwards. A Fill element without a known child passes null to SetFill.
            CFill reader(m_parser);
            m_parser.ReadElement(reader);
            m_style.SetFill(reader.result);
        } else if (name.EqualsNoCase("Font")) {
            CFont reader(m_parser, m_style.GetFont());
            m_parser.ReadElement(reader);
        } else if (name.EqualsNoCase("Line")) {
            // The line may be missing, and the reader below needs an object to refer to, so one is
            // created first. An existing line is kept, along with any values the element does not
            // mention.
            if (!m_style.GetLine())
                m_style.SetLine(Spreadsheet::MakeShared<St::Line>());
            CLine reader(m_parser, *m_style.GetLine());
            m_parser.ReadElement(reader);
        }
    }

private:
    St::Style& m_style;
};

// One path: its size and its commands in order.
class CPath : public CObject {
public:
    CPath(Parser& parser, S::Path::Path& path) : CObject(parser), m_path(path) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("w"))
            m_path.width = value.ToInt();
        else if (name.EqualsNoCase("h"))
            m_path.height = value.ToInt();
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("MoveTo")) {
            // Each command is inserted as its element is met, so the path keeps the drawing order
            // of the file. A point without attributes still yields a command, with the point's
            // initial values.
            auto item = Spreadsheet::MakeShared<S::Path::MoveTo>();
            item->point = ReadPoint(m_parser);
            m_path.Insert(item);
        } else if (name.EqualsNoCase("LineTo")) {
            auto item = Spreadsheet::MakeShared<S::Path::LineTo>();
            item->point = ReadPoint(m_parser);
            m_path.Insert(item);
        } else if (name.EqualsNoCase("CubicBezier")) {
            // The curve is inserted after its Point children are read, however many there were;
            // with two of them, the end point keeps its initial value.
            auto item = Spreadsheet::MakeShared<S::Path::CubicBezier>();
            CBezier reader(m_parser, *item);
            m_parser.ReadElement(reader);
            m_path.Insert(item);
        } else if (name.EqualsNoCase("Close")) {
            // Close has no data to read, so the element is consumed explicitly before the command
            // is added.
            m_parser.SkipElement();
            m_path.Insert(Spreadsheet::MakeShared<S::Path::Close>());
        }
    }

private:
    // Static and given the parser, so that the nested CBezier can call it too without having a
    // CPath at hand.
    static S::Path::Point ReadPoint(Parser& parser)
    {
        S::Path::Point point;
        ReadAttributes(parser, [&](Utils::CStringRef n, Utils::CStringRef v) {
            if (n.EqualsNoCase("x"))
                point.x = v.ToInt();
            else if (n.EqualsNoCase("y"))
                point.y = v.ToInt();
        });
        return point;
    }

    // The Point children set the two control points and the end point in
    // turn; further ones are read and ignored.
    class CBezier : public CObject {
    public:
        CBezier(Parser& parser, S::Path::CubicBezier& curve) : CObject(parser), m_curve(curve) {}
        void OnChild(Utils::CStringRef name) override
        {
            // The counter advances for Point children only, so other elements in between do not
            // shift the positions: the points get 0, 1 and 2, and a fourth is passed as 3.
            if (name.EqualsNoCase("Point"))
                m_curve.SetPoint(m_count++, ReadPoint(m_parser));
        }

    private:
        S::Path::CubicBezier& m_curve;
        // Counts within one curve; it starts again at zero because every CubicBezier element gets
        // its own reader.
        unsigned m_count = 0;
    };

    S::Path::Path& m_path;
};

// Every child of a path list is a path, whatever its name.
class CPathList : public CObject {
public:
    CPathList(Parser& parser, S::Path::List& list) : CObject(parser), m_list(list) {}
    void OnChild(Utils::CStringRef /*name*/) override
    {
        // The path is shared with the list after it has been filled, and a child without any known
        // command still adds an empty path.
        auto path = Spreadsheet::MakeShared<S::Path::Path>();
        CPath reader(m_parser, *path);
        m_parser.ReadElement(reader);
        m_list.Insert(path);
    }

private:
    S::Path::List& m_list;
};

// Takes only the path list of a custom geometry; its other children are skipped.
class CGeometry : public CObject {
public:
    CGeometry(Parser& parser, S::CustomGeometry& geometry) : CObject(parser), m_geometry(geometry) {}
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("PathList"))
            return;
        // Reads straight into the geometry's own list, so a second PathList adds its paths after
        // those of the first.
        CPathList reader(m_parser, m_geometry.Paths());
        m_parser.ReadElement(reader);
    }

private:
    S::CustomGeometry& m_geometry;
};

} // namespace shape_parts_reader_detail

// Returns null if the element holds no known anchor, so the caller has to check before using it.
Spreadsheet::SharedPtr<Spreadsheet::Anchors::Anchor> ReadAnchor(Parser& parser)
{
    shape_parts_reader_detail::CAnchor reader(parser);
    parser.ReadElement(reader);
    return reader.result;
}

// Returns the record by value; fields the file does not give keep the defaults of a new
// Transformation.
Spreadsheet::Shapes::Transformation ReadTransformation(Parser& parser)
{
    Spreadsheet::Shapes::Transformation record;
    shape_parts_reader_detail::CTransformation reader(parser, record);
    parser.ReadElement(reader);
    return record;
}

// Adds to the list it is given and does not clear it first, so entries already there remain.
void ReadEffects(Parser& parser, Spreadsheet::Shapes::Effects::List& effects)
{
    shape_parts_reader_detail::CEffects reader(parser, effects);
    parser.ReadElement(reader);
}

// Appends like ReadEffects: guides already in the list stay, and a name that occurs twice is not
// checked for here.
void ReadAdjustValues(Parser& parser, Spreadsheet::Shapes::AdjustValueList& guides)
{
    shape_parts_reader_detail::CGuides reader(parser, guides);
    parser.ReadElement(reader);
}

// The result is a link even if the element has no attributes; its text, address and kind then stay
// as the factory set them.
Spreadsheet::SharedPtr<Spreadsheet::Shapes::Hyperlink> ReadShapeHyperlink(Parser& parser)
{
    // The object comes from the current factory and not from MakeShared, so the factory decides
    // the concrete type. Adopt takes over the raw pointer, and the shared pointer then manages its
    // lifetime.
    auto link = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Hyperlink>::Adopt(
        Spreadsheet::Factory::Current().CreateShapeHyperlink());
    shape_parts_reader_detail::ReadAttributes(parser, [&](Utils::CStringRef n, Utils::CStringRef v) {
        if (n.EqualsNoCase("DisplayText"))
            link->text = v.ToWide();
        else if (n.EqualsNoCase("Target"))
            link->address = v.ToWide();
        else if (n.EqualsNoCase("Type"))
            link->kind = v.ToInt();
    });
    return link;
}

// Updates the caller's style in place; parts the element does not mention are left alone.
void ReadShapeStyle(Parser& parser, Spreadsheet::Shapes::Style::Style& style)
{
    shape_parts_reader_detail::CStyle reader(parser, style);
    parser.ReadElement(reader);
}

// Used by CBlip for picture fills as well as through the header. Edges missing from the file keep
// the defaults of CSourceRect.
CSourceRect ReadSourceRect(Parser& parser)
{
    CSourceRect rect;
    shape_parts_reader_detail::ReadAttributes(parser, [&](Utils::CStringRef n, Utils::CStringRef v) {
        // These names are compared exactly, unlike the other attributes here: "b" sets the bottom
        // edge, while "B" is ignored.
        if (n.View() == "b")
            rect.bottom = v.ToInt();
        else if (n.View() == "l")
            rect.left = v.ToInt();
        else if (n.View() == "r")
            rect.right = v.ToInt();
        else if (n.View() == "t")
            rect.top = v.ToInt();
    });
    return rect;
}

// Returns a new geometry in every case; without a PathList child its path list is simply left as
// created.
Spreadsheet::SharedPtr<Spreadsheet::Shapes::CustomGeometry> ReadCustomGeometry(Parser& parser)
{
    auto geometry = Spreadsheet::MakeShared<Spreadsheet::Shapes::CustomGeometry>();
    shape_parts_reader_detail::CGeometry reader(parser, *geometry);
    parser.ReadElement(reader);
    return geometry;
}

} // namespace XmlStorage::Load
