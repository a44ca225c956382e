/*
 * Turns the parts of a shape (placement, transformation, effects, adjust values, link, style,
 * custom geometry) into child elements of the shape's element. Where a part comes in several
 * kinds, as anchors, fills, effects and path items do, a small visitor goes to the model object's
 * Accept and the Visit that is called picks the element. The visitors keep nothing but a reference
 * to the writer, so their output lands in whatever element is open, and Accept has to run inside
 * the callback of the parent element. Attributes and children come as separate callbacks because
 * an XML start tag must be complete before its content begins.
 */
#include "storage/xml/save/ShapePartsWriter.h"

#include "storage/xml/save/ColorWriter.h"

namespace XmlStorage::Save::Impl {

namespace shape_parts_writer_detail {

namespace S = Spreadsheet::Shapes;
namespace St = Spreadsheet::Shapes::Style;
namespace A = Spreadsheet::Anchors;

// Writes the one child of an Anchor element. The child's name tells the reader which kind of
// anchor it is, so no separate type attribute is written, and coordinates go out even when they
// are 0.
class CAnchorWriter : public Spreadsheet::Visitors::Anchors::Anchor {
public:
    explicit CAnchorWriter(Writer& writer) : m_writer(writer) {}
    void Visit(const A::Absolute& anchor) override
    {
        m_writer.WriteElement("Absolute", [&] {
            m_writer.WriteAttribute("x", anchor.x);
            m_writer.WriteAttribute("y", anchor.y);
            // The size goes out under the short names cx and cy, although the model calls these
            // fields width and height.
            m_writer.WriteAttribute("cx", anchor.width);
            m_writer.WriteAttribute("cy", anchor.height);
        });
    }
    void Visit(const A::OneCell& anchor) override
    {
        m_writer.WriteElement("OneCell", [&] {
            m_writer.WriteAttribute("top", anchor.top);
            m_writer.WriteAttribute("topOffset", anchor.topOffset);
            m_writer.WriteAttribute("left", anchor.left);
            m_writer.WriteAttribute("leftOffset", anchor.leftOffset);
        });
    }
    void Visit(const A::TwoCells& anchor) override
    {
        m_writer.WriteElement("TwoCells", [&] {
            m_writer.WriteAttribute("top", anchor.top);
            m_writer.WriteAttribute("topOffset", anchor.topOffset);
            m_writer.WriteAttribute("left", anchor.left);
            m_writer.WriteAttribute("leftOffset", anchor.leftOffset);
            m_writer.WriteAttribute("bottom", anchor.bottom);
            m_writer.WriteAttribute("bottomOffset", anchor.bottomOffset);
            m_writer.WriteAttribute("right", anchor.right);
            m_writer.WriteAttribute("rightOffset", anchor.rightOffset);
        });
    }

private:
    Writer& m_writer;
};

// Writes an element that consists of two numbers. The attribute names are passed in because
// extents use CX and CY while offsets use X and Y; XML names are case-sensitive, so these are not
// the x and y of anchors and path points.
void WritePair(Writer& writer, const char* name, const char* first, std::int32_t a, const char* second,
               std::int32_t b)
{
    writer.WriteElement(name, [&] {
        writer.WriteAttribute(first, a);
        writer.WriteAttribute(second, b);
    });
}

// Writes the child of a Fill element, named after the kind of fill. Colours become child elements
// rather than attributes, with a name for each role, so that the two colours of a pattern or a
// gradient stay apart.
class CFillWriter : public Spreadsheet::Visitors::Shapes::Style::Fill {
public:
    explicit CFillWriter(Writer& writer) : m_writer(writer) {}
    void Visit(const St::FillSolid& fill) override
    {
        m_writer.WriteElement("Solid", [] {}, [&] { WriteColor(m_writer, "Color", fill.color); });
    }
    void Visit(const St::FillPattern& fill) override
    {
        m_writer.WriteElement(
            "Pattern", [&] { m_writer.WriteAttribute("ptn", static_cast<std::int32_t>(fill.pattern)); },
            [&] {
                WriteColor(m_writer, "BgColor", fill.background);
                WriteColor(m_writer, "FgColor", fill.foreground);
            });
    }
    void Visit(const St::FillGradient& fill) override
    {
        m_writer.WriteElement("Gradient", [] {}, [&] {
            WriteColor(m_writer, "Clr0", fill.color0);
            WriteColor(m_writer, "Clr1", fill.color1);
        });
    }
    // These three kinds have no data, so the bare element name is all there is to write. They
    // still differ from a style without a fill object, for which WriteShapeStyle writes no Fill
    // element at all.
    void Visit(const St::FillNoFill&) override { m_writer.WriteElement("NoFill", [] {}); }
    void Visit(const St::FillGroup&) override { m_writer.WriteElement("Group", [] {}); }
    void Visit(const St::FillDefault&) override { m_writer.WriteElement("Default", [] {}); }
    void Visit(const St::FillBlip& fill) override
    {
        // The crop rectangle is nested in Blip and follows the rule of WriteSourceRect: with all
        // four sides 0 it is left out, and Blip carries only its data attribute.
        m_writer.WriteElement(
            "Blip", [&] { m_writer.WriteAttribute("data", fill.Data()); },
            [&] { WriteSourceRect(m_writer, fill.sourceBottom, fill.sourceLeft, fill.sourceRight, fill.sourceTop); });
    }

private:
    Writer& m_writer;
};

// Writes one end of a line, or nothing if all three values are 0. One value other than 0 brings
// out all three: type 2 with width 0 and length 0 gives length 0, type 2, width 0, so the reader
// never has to fill in part of an end.
void WriteLineEnd(Writer& writer, const char* name, const St::Line::End& end)
{
    if (end.width == 0 && end.length == 0 && end.type == 0)
        return;
    writer.WriteElement(name, [&] {
        writer.WriteAttribute("length", end.length);
        writer.WriteAttribute("type", end.type);
        writer.WriteAttribute("width", end.width);
    });
}

void WriteLine(Writer& writer, const St::Line& line)
{
    // A colour equal to a default-constructed Color means that none was set on the line. Only then
    // do the two flags go out, as noFill and default; otherwise the Color child takes their place.
    // A line with NoLine set and no colour gives noFill true, default false and no Color, while a
    // line with its own colour gives Color and neither attribute.
    const bool automatic = line.GetColor() == Spreadsheet::Color();
    writer.WriteElement(
        "Line",
        [&] {
            if (automatic) {
                writer.WriteAttribute("noFill", (line.GetFlags() & St::Line::NoLine) != 0);
                writer.WriteAttribute("default", (line.GetFlags() & St::Line::DefaultLine) != 0);
            }
            // The width is written even when it is 0, whereas a dash of 0 is left out.
            writer.WriteAttribute("width", line.width);
            if (line.dash != 0)
                writer.WriteAttribute("dash", line.dash);
        },
        [&] {
            if (!automatic)
                WriteColorAlways(writer, "Color", line.GetColor());
            WriteLineEnd(writer, "Head", line.head);
            WriteLineEnd(writer, "Tail", line.tail);
        });
}

// The item writers of a path: the visit of the kind comes after that of
// the base, which writes nothing.
class CPathItemWriter : public Spreadsheet::Visitors::Shapes::Path::Item {
public:
    explicit CPathItemWriter(Writer& writer) : m_writer(writer) {}
    void Visit(const S::Path::MoveTo& item) override { Point("MoveTo", item.point); }
    void Visit(const S::Path::LineTo& item) override { Point("LineTo", item.point); }
    void Visit(const S::Path::CubicBezier& item) override
    {
        // The three points share the element name Point, so only their order, index 0 to 2, tells
        // them apart. Changing the order of the loop would change the curve.
        m_writer.WriteElement("CubicBezier", [] {}, [&] {
            for (unsigned i = 0; i < 3; ++i)
                Point("Point", item.GetPoint(i));
        });
    }
    void Visit(const S::Path::Close&) override { m_writer.WriteElement("Close", [] {}); }

private:
    void Point(const char* name, const S::Path::Point& point)
    {
        m_writer.WriteElement(name, [&] {
            m_writer.WriteAttribute("x", point.x);
            m_writer.WriteAttribute("y", point.y);
        });
    }
    Writer& m_writer;
};

} // namespace shape_parts_writer_detail

void WriteAnchor(Writer& writer, const Spreadsheet::Anchors::Anchor& anchor)
{
    // The Anchor element only wraps the child that the visitor writes, so the kind of anchor can
    // change without a change to the parent's layout.
    writer.WriteElement("Anchor", [] {}, [&] {
        shape_parts_writer_detail::CAnchorWriter visitor(writer);
        anchor.Accept(visitor);
    });
}

void WriteTransformation(Writer& writer, const Spreadsheet::Shapes::Transformation& record)
{
    using shape_parts_writer_detail::WritePair;
    writer.WriteElement(
        "Transformation",
        [&] {
            writer.WriteAttribute("flipH", record.flipH);
            writer.WriteAttribute("flipV", record.flipV);
            writer.WriteAttribute("rot", record.rotation);
        },
        [&] {
            // The first and third pairs describe the shape itself, the ChExt and ChOff pairs its
            // child values. All four go out even when they hold only zeros.
            WritePair(writer, "Ext", "CX", record.extentWidth, "CY", record.extentHeight);
            WritePair(writer, "ChExt", "CX", record.childExtentWidth, "CY", record.childExtentHeight);
            WritePair(writer, "Off", "X", record.offsetX, "Y", record.offsetY);
            WritePair(writer, "ChOff", "X", record.childOffsetX, "Y", record.childOffsetY);
        });
}

// Writes the Effects element even for an empty list, so a caller that wants no empty element tests
// the list first, as the shape writer does. Null entries are skipped, and the others keep the
// order of the list.
void WriteEffects(Writer& writer, const Spreadsheet::Shapes::Effects::List& effects)
{
    class CEffectWriter : public Spreadsheet::Visitors::Shapes::Effects::Effect {
    public:
        explicit CEffectWriter(Writer& writer) : m_writer(writer) {}
        void Visit(const Spreadsheet::Shapes::Effects::OuterShadow& shadow) override
        {
            m_writer.WriteElement(
                "OuterShadow",
                [&] {
                    m_writer.WriteAttribute("align", shadow.alignment);
                    m_writer.WriteAttribute("blurRadius", shadow.blurRadius);
                    m_writer.WriteAttribute("direction", shadow.direction);
                    m_writer.WriteAttribute("offsetDistance", shadow.offsetDistance);
                    m_writer.WriteAttribute("rotateWithShape", shadow.rotateWithShape);
                    m_writer.WriteAttribute("scalingH", shadow.scalingH);
                    m_writer.WriteAttribute("scalingV", shadow.scalingV);
                    m_writer.WriteAttribute("skewH", shadow.skewH);
                    m_writer.WriteAttribute("skewV", shadow.skewV);
                },
                [&] { WriteColor(m_writer, "Color", shadow.color); });
        }

    private:
        Writer& m_writer;
    };
    writer.WriteElement("Effects", [] {}, [&] {
        CEffectWriter visitor(writer);
        for (const auto& effect : effects)
            if (effect)
                static_cast<const Spreadsheet::Shapes::Effects::Effect&>(*effect).Accept(visitor);
    });
}

// Like WriteEffects, this opens its element without looking at the count; the shape writer calls
// it only for a list that is not empty. Guides keep their order in the list.
void WriteAdjustValues(Writer& writer, const Spreadsheet::Shapes::AdjustValueList& guides)
{
    writer.WriteElement("AvList", [] {}, [&] {
        for (const Spreadsheet::Shapes::Guide& guide : guides) {
            writer.WriteElement("Guide", [&] {
                writer.WriteAttribute("fmla", guide.formula);
                writer.WriteAttribute("name", guide.name);
            });
        }
    });
}

void WriteShapeHyperlink(Writer& writer, const Spreadsheet::Shapes::Hyperlink& link)
{
    writer.WriteElement("Hyperlink", [&] {
        writer.WriteAttribute("DisplayText", link.text);
        writer.WriteAttribute("Target", link.address);
        writer.WriteAttribute("Type", link.kind);
    });
}

void WriteShapeStyle(Writer& writer, const Spreadsheet::Shapes::Style::Style& style, const char* name)
{
    namespace St = Spreadsheet::Shapes::Style;
    // Past this point the geometry attribute and the Font element are written whatever they hold,
    // so this test alone keeps a default style out of the document.
    if (style.IsDefault())
        return;
    writer.WriteElement(
        name, [&] { writer.WriteAttribute("geometry", style.Geometry()); },
        [&] {
            // Without a fill object there is no Fill element, which is not the same as a
            // FillDefault object: that one gives Fill with a Default child.
            if (const St::Fill* fill = style.GetFill()) {
                writer.WriteElement("Fill", [] {}, [&] {
                    shape_parts_writer_detail::CFillWriter visitor(writer);
                    fill->Accept(visitor);
                });
            }
            const St::Font& font = style.GetFont();
            writer.WriteElement(
                "Font",
                [&] {
                    // Bold is written only when set, so a missing attribute stands for not bold.
                    // The name has no such test and always goes out; a size of 0 or less is left
                    // out.
                    if (font.flags & St::Font::Bold)
                        writer.WriteAttribute("bold", true);
                    writer.WriteAttribute("name", font.Name());
                    if (font.size > 0)
                        writer.WriteAttribute("size", font.size);
                },
                [&] {
                    // Whether a colour is written depends on the flag and not on its value, so a
                    // font colour that was given goes out even if it equals the default one.
                    if (font.flags & St::Font::ColorGiven)
                        WriteColorAlways(writer, "Color", font.color);
                });
            if (const St::Line* line = style.GetLine())
                shape_parts_writer_detail::WriteLine(writer, *line);
        });
}

// The sides come in alphabetical order: bottom, left, right, top. All four have the same type, so
// a call with two of them swapped would still compile and would crop the wrong sides. One side
// other than 0 brings out all four attributes.
void WriteSourceRect(Writer& writer, std::int32_t bottom, std::int32_t left, std::int32_t right, std::int32_t top)
{
    if (bottom == 0 && left == 0 && right == 0 && top == 0)
        return;
    writer.WriteElement("SourceRect", [&] {
        writer.WriteAttribute("b", bottom);
        writer.WriteAttribute("l", left);
        writer.WriteAttribute("r", right);
        writer.WriteAttribute("t", top);
    });
}

void WriteCustomGeometry(Writer& writer, const Spreadsheet::Shapes::CustomGeometry& geometry)
{
    writer.WriteElement("CustomGeometry", [] {}, [&] {
        writer.WriteElement("PathList", [] {}, [&] {
            // One visitor serves all the paths, since it keeps no state from one item to the next;
            // each item lands in the Path element open at the time.
            shape_parts_writer_detail::CPathItemWriter items(writer);
            for (const auto& path : geometry.Paths()) {
                writer.WriteElement(
                    "Path",
                    [&] {
                        writer.WriteAttribute("w", path->width);
                        writer.WriteAttribute("h", path->height);
                    },
                    [&] {
                        // The items draw the path in sequence, so they are written in stored
                        // order. Neither paths nor items are tested for null here, so the geometry
                        // must hold none.
                        for (const auto& item : *path)
                            static_cast<const Spreadsheet::Shapes::Path::Item&>(*item).Accept(items);
                    });
            }
        });
    });
}

} // namespace XmlStorage::Save::Impl
