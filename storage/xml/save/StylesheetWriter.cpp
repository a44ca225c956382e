/*
 * Writes the book's formatting tables and its theme colours. WriteStylesheet sends each table
 * through a small writer for its record type: borders, fills and fonts first, then the formats
 * that refer to them by index, then named styles, partial formats and table styles. Because the
 * references are positions, a record is written even when it has nothing to say, and the partial
 * formats are only ever shortened at their end. WriteIncrementalStyle reuses the border, fill and
 * font writers and also serves styles held outside the table.
 */
#include "storage/xml/save/StylesheetWriter.h"

#include "storage/xml/save/ColorWriter.h"
#include "storage/xml/lib/PointSize.h"

#include "model/Book.h"
#include "model/Border.h"
#include "model/CellStyle.h"
#include "model/ConditionalFormatItems.h"
#include "model/ConditionalFormatRule.h"
#include "model/Datasheet.h"
#include "model/Fill.h"
#include "model/Font.h"
#include "model/IncrementalStyle.h"
#include "model/NumberFormats.h"
#include "model/Row.h"
#include "model/Rows.h"
#include "model/Sheets.h"
#include "model/Style.h"
#include "model/TableStyle.h"
#include "model/Theme.h"

#include <algorithm>

namespace XmlStorage::Save::Impl {

namespace stylesheet_writer_detail {

// An edge the border does not have writes no element, so a missing child means no edge there.
void WriteEdge(Writer& writer, const char* name, const Spreadsheet::Border::Edge& edge)
{
    if (!edge)
        return;
    writer.WriteElement(
        name,
        [&] {
            if (edge->Style() != 0)
                writer.WriteAttribute("s", edge->Style());
            // The file's own kind of a broken line (dotted, hair, dash-dot),
            // which the model draws dashed: a reopened book saves it again.
            if (edge->FileStyle() != 0)
                writer.WriteAttribute("k", edge->FileStyle());
        },
        [&] { WriteColor(writer, "clr", edge->GetColor()); });
}

// The element is written even when no edge is set, because its position in the Borders table is
// the index that formats refer to.
void WriteBorder(Writer& writer, const Spreadsheet::Border& border)
{
    writer.WriteElement("Border", [] {}, [&] {
        WriteEdge(writer, "Bottom", border.Bottom());
        WriteEdge(writer, "Left", border.Left());
        WriteEdge(writer, "Right", border.Right());
        WriteEdge(writer, "Top", border.Top());
        WriteEdge(writer, "DiagonalUp", border.DiagonalUp());
        WriteEdge(writer, "DiagonalDown", border.DiagonalDown());
    });
}

void WriteFill(Writer& writer, const Spreadsheet::Fill& fill)
{
    writer.WriteElement(
        "Fill",
        [&] {
            // The pattern is written even when it is 0, unlike the gradient's degree below, where
            // a missing attribute stands for 0.
            writer.WriteAttribute("s", fill.GetPattern());
            if (fill.GradientDegree() != 0)
                writer.WriteAttribute("d", fill.GradientDegree());
        },
        [&] {
            WriteColor(writer, "bg", fill.Background());
            WriteColor(writer, "fg", fill.Foreground());
        });
}

void WriteFont(Writer& writer, const Spreadsheet::Font& font)
{
    writer.WriteElement(
        "Font",
        [&] {
            if (!font.name.empty())
                writer.WriteAttribute("name", font.name);
            // A size of 0 writes neither attribute. Otherwise height always carries the
            // WholePoints form, and size adds the exact value only where NeedsExactPoints finds
            // that form is not enough.
            if (font.size != 0) {
                writer.WriteAttribute("height", XmlLib::WholePoints(font.size));
                if (XmlLib::NeedsExactPoints(font.size))
                    writer.WriteAttribute("size", font.size);
            }
            // Only flags that are on are written, so a missing attribute means off.
            const std::pair<const char*, bool> flags[] = {{"b", font.b}, {"i", font.i}, {"u", font.u}, {"s", font.s}};
            for (const auto& [name, on] : flags)
                if (on)
                    writer.WriteAttribute(name, true);
            if (font.sc != 0)
                writer.WriteAttribute("sc", font.sc);
            // These follow the same rule as the flags: 0 is the default and is left out.
            const std::pair<const char*, std::uint8_t> bytes[] = {
                {"us", font.us}, {"fam", font.fam}, {"cs", font.cs}, {"sch", font.sch}};
            for (const auto& [name, value] : bytes)
                if (value != 0)
                    writer.WriteAttribute(name, value);
        },
        [&] { WriteColor(writer, "clr", font.clr); });
}

void WriteFormat(Writer& writer, const Spreadsheet::Style& style)
{
    using Spreadsheet::Style;
    writer.WriteElement("xf", [&] {
        // Style::None marks an index the format does not set. The test is against None and not 0,
        // since 0 is a real position: a format with fill 0 writes fill="0".
        const std::pair<const char*, std::uint16_t> indexes[] = {
            {"border", style.border}, {"fill", style.fill}, {"font", style.font}, {"numFmt", style.numFmt}};
        for (const auto& [name, index] : indexes)
            if (index != Style::None)
                writer.WriteAttribute(name, index);
        if (style.align != Spreadsheet::Alignment::Default)
            writer.WriteAttribute("align", static_cast<std::int32_t>(style.align));
        if (style.rot != 0)
            writer.WriteAttribute("rot", style.rot);
        if (style.wrap)
            writer.WriteAttribute("wrap", true);
        // The indent level and shrink to fit, as the format's byte holds them.
        if (style.indent != 0)
            writer.WriteAttribute("indent", static_cast<std::int32_t>(style.indent));
        // The mask bit tells whether the format states the setting at all, so there are three
        // cases: bit clear writes nothing, bit set writes true or false. Dropping a false value
        // here would turn "stated as not hidden" into "not stated".
        if (style.mask & Style::MaskHidden)
            writer.WriteAttribute("hidden", style.Hidden());
        if (style.mask & Style::MaskLocked)
            writer.WriteAttribute("locked", style.Locked());
    });
}

// The element is written for an empty table too. Each record is dereferenced without a test, so
// the table must have no empty slots.
template <class T, class Write>
void WriteTable(Writer& writer, const char* name, Spreadsheet::DynamicArray<T>& table, Write write)
{
    writer.WriteElement(name, [] {}, [&] {
        for (const auto& record : table)
            write(writer, *record);
    });
}

void WriteDescriptor(Writer& writer, const Spreadsheet::Tables::StyleDescriptor& descriptor)
{
    writer.WriteElement(
        "TSD",
        [&] {
            writer.WriteAttribute("id", descriptor.id);
            writer.WriteAttribute("name", descriptor.name);
            writer.WriteAttribute("pivot", descriptor.pivot != 0);
            writer.WriteAttribute("table", descriptor.table != 0);
        },
        [&] {
            // A descriptor without elements still keeps its four attributes; only the Items child
            // is dropped.
            if (descriptor.elements.empty())
                return;
            writer.WriteElement("Items", [] {}, [&] {
                // The captures name type and xf again because structured bindings cannot be
                // captured directly before C++20.
                for (const auto& [type, xf] : descriptor.elements)
                    writer.WriteElement("Item", [&, &type = type, &xf = xf] {
                        writer.WriteAttribute("type", type);
                        writer.WriteAttribute("xf", xf);
                    });
            });
        });
}

// How many partial formats the file holds: the icons an icon set shows are
// added to the table when the rules are evaluated, and no file form carries
// them, so those at the end that nothing saved refers to are left out (else
// every open and save would add them again).
unsigned SavedIncrementalStyles(Spreadsheet::Book& book)
{
    Spreadsheet::DynamicArray<Spreadsheet::IncrementalStyle>& table = book.IncrementalStyles();
    unsigned count = table.Count();
    // Highest index in use, with -1 for none. It is signed and wider than the indexes, so that -1
    // compares below index 0.
    int64_t referenced = -1;
    // 0xFFFF stands for no partial format and must not count, or it would become the maximum and
    // keep the whole table.
    auto note = [&](std::uint16_t index) {
        if (index != 0xFFFF)
            referenced = std::max<int64_t>(referenced, index);
    };
    Spreadsheet::Sheets& sheets = book.GetSheets();
    for (std::uint32_t i = 0; i < sheets.Count(); ++i) {
        // Only worksheets have rules and rows; for another kind of sheet the cast gives null.
        auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(sheets.Item(i));
        if (!sheet)
            continue;
        auto& items = sheet->GetConditionalFormats();
        for (unsigned k = 0; k < items.Count(); ++k)
            if (const auto& item = items.Item(k))
                for (const auto& rule : item->GetRules())
                    if (rule)
                        note(rule->dxf);
        // Rows can refer to the table as well, so each row that FindNext reports is noted too.
        Spreadsheet::Rows& rows = sheet->GetRows();
        unsigned index = 0;
        for (unsigned cursor = 0; rows.FindNext(cursor, index);) {
            note(rows.Item(index)->IncrementalStyleIndex());
            // Stops at the last possible row, so that the cursor is not moved past the end of the
            // sheet.
            if (index == Spreadsheet::Rows::LastRow)
                break;
            cursor = index + 1;
        }
    }
    // The elements of table styles are the third source of references into the same table.
    const Spreadsheet::Tables::StyleDescriptors& descriptors = book.TableStyleDescriptors();
    for (unsigned i = 0; i < descriptors.Count(); ++i)
        if (const auto& descriptor = descriptors.Item(i))
            for (const auto& [type, xf] : descriptor->elements)
                note(xf);
    // Trims from the end only, as removing an entry in the middle would shift the indexes after
    // it. With 6 entries, index 2 the highest in use, icons at 4 and 5 and a plain format at 3,
    // the count falls to 5 and then 4, where entry 3 stops the loop although nothing refers to it.
    while (count > 0 && int64_t{count} - 1 > referenced) {
        const Spreadsheet::IncrementalStyle* last = table.Item(count - 1);
        if (last && last->icon == Spreadsheet::IncrementalStyle::NoIcon)
            break;
        --count;
    }
    return count;
}

} // namespace stylesheet_writer_detail

// A style with none of the three parts still writes an empty DXF, which holds its position in the
// table.
void WriteIncrementalStyle(Writer& writer, const Spreadsheet::IncrementalStyle& style)
{
    using namespace stylesheet_writer_detail;
    writer.WriteElement("DXF", [] {}, [&] {
        if (style.border)
            WriteBorder(writer, *style.border);
        if (style.fill)
            WriteFill(writer, *style.fill);
        if (style.font)
            WriteFont(writer, *style.font);
    });
}

void WriteStylesheet(Writer& writer, CContext& context)
{
    using namespace stylesheet_writer_detail;
    writer.WriteElement("Stylesheet", [] {}, [&] {
        // This leaves only the lambda, so the Stylesheet element itself is still written.
        if (context.dataFile)
            return;
        Spreadsheet::Book& book = context.book;
        WriteTable(writer, "Borders", book.Borders(), WriteBorder);
        WriteTable(writer, "Fills", book.Fills(), WriteFill);
        WriteTable(writer, "Fonts", book.Fonts(), WriteFont);
        // Number formats are keyed by id and not by position, so the id is written with each text.
        const auto& numberFormats = book.GetNumberFormats().Entries();
        if (!numberFormats.empty()) {
            writer.WriteElement("NumFmts", [] {}, [&] {
                for (const auto& [id, text] : numberFormats)
                    writer.WriteElement("Format", [&, &id = id, &text = text] {
                        writer.WriteAttribute("id", id);
                        writer.WriteAttribute("text", text);
                    });
            });
        }
        // Both tables hold the same record type and share one writer; they stay apart because an
        // index counts within its own table.
        WriteTable(writer, "XFs", book.Styles(), WriteFormat);
        WriteTable(writer, "CellXFs", book.CellStyleFormats(), WriteFormat);
        writer.WriteElement("CellStyles", [] {}, [&] {
            for (const auto& style : book.CellStyles()) {
                // Styles not marked as defined are skipped, so a child's place here can differ
                // from its place in CellStyles().
                if (!style->defined)
                    continue;
                writer.WriteElement("Style", [&] {
                    writer.WriteAttribute("name", style->name);
                    writer.WriteAttribute("xf", style->xf);
                    // UserStyle marks a style without a built-in id, which is shown by leaving bid
                    // out.
                    if (style->bid != Spreadsheet::CellStyle::UserStyle)
                        writer.WriteAttribute("bid", style->bid);
                    writer.WriteAttribute("cust", style->cust);
                });
            }
        });
        // The count can be lower than the table's own, so the loop below must run to this count
        // and not to the end of the table.
        if (const unsigned count = SavedIncrementalStyles(book); count != 0) {
            writer.WriteElement("DXFs", [] {}, [&] {
                for (unsigned i = 0; i < count; ++i)
                    WriteIncrementalStyle(writer, *book.IncrementalStyles().Item(i));
            });
        }
        const Spreadsheet::Tables::StyleDescriptors& descriptors = book.TableStyleDescriptors();
        if (descriptors.Count() != 0) {
            writer.WriteElement("TableSDs", [] {}, [&] {
                // Empty slots are skipped, so the children can be fewer than Count().
                for (unsigned i = 0; i < descriptors.Count(); ++i)
                    if (const auto& descriptor = descriptors.Item(i))
                        WriteDescriptor(writer, *descriptor);
            });
        }
    });
}

void WriteTheme(Writer& writer, CContext& context)
{
    // A book without a theme writes no element at all, while a theme with two empty lists writes
    // an empty one.
    const Spreadsheet::Theme::Theme* theme = context.book.GetTheme();
    if (!theme)
        return;
    // Every entry is written, the automatic colour too, so that the n-th
    // child is entry n.
    auto writeList = [&writer](const char* name, const std::vector<Spreadsheet::Color>& colors) {
        // An empty list writes no element.
        if (colors.empty())
            return;
        writer.WriteElement(name, [] {}, [&] {
            for (const Spreadsheet::Color& color : colors)
                WriteColorAlways(writer, "Clr", color);
        });
    };
    writer.WriteElement("Theme", [] {}, [&] {
        writeList("Indexed", theme->indexed);
        writeList("Values", theme->values);
    });
}

} // namespace XmlStorage::Save::Impl
