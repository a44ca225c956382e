/*
 * Writes a list of shapes as a Shapes element, calling itself again for the members of a group, so
 * nested groups become nested Shapes elements. For each shape one visitor first finds the element
 * name, and a shape without a name is passed over. A second class then writes the attributes and
 * children common to all shapes, followed by those of the particular kind, which it finds by
 * dynamic_cast. The shared parts, such as anchor and style, are left to the shape parts writers,
 * and text to the rich text writer.
 */
#include "storage/xml/save/ShapesWriter.h"

#include "storage/xml/book/ChartAreaParts.h"
#include "storage/xml/save/ControlPropertiesWriter.h"
#include "storage/xml/save/RichTextWriter.h"
#include "storage/xml/save/ShapePartsWriter.h"

#include "model/ChartArea.h"
#include "model/ControlShapes.h"
#include "model/ShapeList.h"
#include "model/TableFilterButton.h"

namespace XmlStorage::Save::Impl {

namespace shapes_writer_detail {

namespace S = Spreadsheet::Shapes;

// Finds the element of the shape's own kind: visits run from the base down
// to the shape's kind, so the last one names it. The kinds the program
// makes itself have no element.
class CKindName : public Spreadsheet::Visitors::Shape {
public:
    // Setting null matters as much as setting a name. The last visit wins, so this clears a name
    // that the visit of a base class may have left, and WriteShapes then skips the shape.
    void Visit(const Spreadsheet::Tables::FilterButton&) override { name = nullptr; }
    void Visit(const Spreadsheet::Charts::Area&) override { name = "ChartArea"; }
    void Visit(const S::DropDownButton&) override { name = nullptr; }
    void Visit(const S::DataSelection&) override { name = nullptr; }
    void Visit(const S::Unknown&) override { name = "Unknown"; }
    void Visit(const S::Text&) override { name = "Text"; }
    void Visit(const S::Spin&) override { name = "Spin"; }
    void Visit(const S::Scroll&) override { name = "Scroll"; }
    void Visit(const S::RadioButton&) override { name = "RadioButton"; }
    void Visit(const S::Note&) override { name = "Note"; }
    void Visit(const S::ListControl&) override { name = "List"; }
    void Visit(const S::Group&) override { name = "Group"; }
    void Visit(const S::Image&) override { name = "Image"; }
    void Visit(const S::Frame&) override { name = "Frame"; }
    void Visit(const S::Connector&) override { name = "Connector"; }
    void Visit(const S::ComboBox&) override { name = "ComboBox"; }
    void Visit(const S::Checkbox&) override { name = "Checkbox"; }
    void Visit(const S::Button&) override { name = "Button"; }
    void Visit(const S::Shape&) override { name = nullptr; }
    const char* name = nullptr;
};

// Writes one shape under the name found by CKindName. It keeps only references, so it must not
// outlive the shape, the writer or the context; WriteShapes uses it as a temporary.
class CShapeWriter {
public:
    CShapeWriter(Writer& writer, CContext& context, const S::Shape& shape)
        : m_writer(writer), m_context(context), m_shape(shape)
    {
    }

    void Write(const char* name)
    {
        m_writer.WriteElement(name, [this] { WriteAttributes(); }, [this] { WriteChildren(); });
    }

private:
    void WriteAttributes()
    {
        m_writer.WriteAttribute("id", m_shape.Identifier());
        m_writer.WriteAttribute("name", m_shape.Name());
        m_writer.WriteAttribute("activeX", m_shape.ActiveX());
        m_writer.WriteAttribute("filled", m_shape.Filled());
        m_writer.WriteAttribute("macro", m_shape.Macro());
        // None marks a shape without a row, and the column has the same marker. Each is tested by
        // itself, so one may be written without the other.
        if (m_shape.Row() != S::Shape::None)
            m_writer.WriteAttribute("row", m_shape.Row());
        if (m_shape.Column() != S::Shape::None)
            m_writer.WriteAttribute("col", m_shape.Column());
        m_writer.WriteAttribute("stroked", m_shape.Stroked());
        if (m_shape.TextAlign() != S::Shape::DefaultTextAlign)
            m_writer.WriteAttribute("textAlign", m_shape.TextAlign());
        WriteControlDataAttributes(m_writer, m_shape);
        // The first cast that fits ends the chain, so a class derived from one tested earlier
        // would be written as that earlier kind. Kinds that match no branch get only the
        // attributes above.
        if (const auto* box = dynamic_cast<const S::Checkbox*>(&m_shape)) {
            m_writer.WriteAttribute("check", box->CheckedState());
        } else if (const auto* image = dynamic_cast<const S::Image*>(&m_shape)) {
            m_writer.WriteAttribute("data", image->PictureData());
            m_writer.WriteAttribute("sizeMode", image->SizeMode());
        } else if (const auto* radio = dynamic_cast<const S::RadioButton*>(&m_shape)) {
            m_writer.WriteAttribute("checked", radio->IsChecked());
            // A radio button points to the leader of its group by the leader's id: if the leader
            // was written with id 7, this gets group 7. Without a leader the attribute is left
            // out.
            if (radio->Leader())
                m_writer.WriteAttribute("group", radio->Leader()->Identifier());
        } else if (const auto* scroll = dynamic_cast<const S::Scroll*>(&m_shape)) {
            // The casts write these values as 32-bit integers, whatever type the model returns.
            m_writer.WriteAttribute("min", static_cast<std::int32_t>(scroll->Min()));
            m_writer.WriteAttribute("max", static_cast<std::int32_t>(scroll->Max()));
            m_writer.WriteAttribute("pos", static_cast<std::int32_t>(scroll->ScrollValue()));
            m_writer.WriteAttribute("smallChange", scroll->SmallChange());
            m_writer.WriteAttribute("largeChange", scroll->LargeChange());
            m_writer.WriteAttribute("propThumb", scroll->ProportionalThumb());
            m_writer.WriteAttribute("vertical", scroll->Vertical());
        } else if (const auto* spin = dynamic_cast<const S::Spin*>(&m_shape)) {
            m_writer.WriteAttribute("min", static_cast<std::int32_t>(spin->Min()));
            m_writer.WriteAttribute("max", static_cast<std::int32_t>(spin->Max()));
            m_writer.WriteAttribute("pos", static_cast<std::int32_t>(spin->SpinValue()));
            m_writer.WriteAttribute("smallChange", static_cast<std::int32_t>(spin->SmallChange()));
            m_writer.WriteAttribute("vertical", spin->Vertical());
        } else if (const auto* area = dynamic_cast<const Spreadsheet::Charts::Area*>(&m_shape)) {
            WriteChartAreaAttributes(m_writer, m_context, *area);
        }
    }

    void WriteChildren()
    {
        if (const Spreadsheet::Anchors::Anchor* anchor = m_shape.GetAnchor())
            WriteAnchor(m_writer, *anchor);
        WriteTransformation(m_writer, m_shape.GetTransformation());
        // WriteEffects and WriteAdjustValues open their elements even for empty lists, so the
        // tests here are what keeps empty elements out.
        if (!m_shape.GetEffects().Empty())
            WriteEffects(m_writer, m_shape.GetEffects());
        if (!m_shape.AdjustValues().Empty())
            WriteAdjustValues(m_writer, m_shape.AdjustValues());
        if (const S::Hyperlink* link = m_shape.GetHyperlink())
            WriteShapeHyperlink(m_writer, *link);
        WriteShapeStyle(m_writer, m_shape.GetStyle());
        // This child holds the formatted text and is also called Text when the shape itself is of
        // the kind Text, so a Text element may directly contain another one. Empty text writes
        // nothing.
        WriteRichText(m_writer, m_context, "Text", &m_shape.GetText());
        if (const auto* group = dynamic_cast<const S::Group*>(&m_shape)) {
            // False turns the filter off for the members and, as each nested group passes here
            // too, for all levels below. The filter in WriteShapes asks only the group itself
            // whether it was modified.
            WriteShapes(m_writer, m_context, group->Members(), false);
        } else if (const auto* image = dynamic_cast<const S::Image*>(&m_shape)) {
            // WriteSourceRect takes bottom, left, right, top, so picture values 0, 1, 2 and 3 end
            // up in the attributes b, l, r and t.
            WriteSourceRect(m_writer, static_cast<std::int32_t>(image->PictureValue(0)),
                            static_cast<std::int32_t>(image->PictureValue(1)),
                            static_cast<std::int32_t>(image->PictureValue(2)),
                            static_cast<std::int32_t>(image->PictureValue(3)));
        } else if (dynamic_cast<const S::Text*>(&m_shape)) {
            // The geometry can be asked of any shape but is written only in this branch, for Text
            // shapes that have one.
            if (const S::CustomGeometry* geometry = m_shape.GetCustomGeometry())
                WriteCustomGeometry(m_writer, *geometry);
        } else if (const auto* area = dynamic_cast<const Spreadsheet::Charts::Area*>(&m_shape)) {
            WriteChartAreaChildren(m_writer, m_context, *area);
        }
    }

    Writer& m_writer;
    CContext& m_context;
    const S::Shape& m_shape;
};

} // namespace shapes_writer_detail

void WriteShapes(Writer& writer, CContext& context, const Spreadsheet::ShapeList& list, bool onlyChanged)
{
    if (list.Empty())
        return;
    writer.WriteElement("Shapes", [] {}, [&] {
        for (const auto& shape : list) {
            // Null entries are skipped before anything reads them. With onlyChanged, a list of
            // three shapes of which one is modified gives a Shapes element with that one alone.
            if (!shape || (onlyChanged && !shape->IsModified()))
                continue;
            shapes_writer_detail::CKindName kind;
            static_cast<const Spreadsheet::Shapes::Shape&>(*shape).Accept(kind);
            if (kind.name)
                shapes_writer_detail::CShapeWriter(writer, context, *shape).Write(kind.name);
        }
    });
}

} // namespace XmlStorage::Save::Impl
