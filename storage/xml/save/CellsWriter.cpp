/*
 * Writes a worksheet's cells, shared formulas, array formulas and merged areas, each group in a
 * container element that is written even when it has no items. A formula is stored once: in its
 * cell, in the shared formula that the cell names by index, or in the array formula that covers
 * the cell. The packed form of all three goes through WritePacked, while formulas kept as text are
 * written with the cell. In the calls of WriteElement with two functions, the first writes the
 * attributes and the second the children.
 */
#include "storage/xml/save/CellsWriter.h"

#include "storage/xml/save/RichTextWriter.h"
#include "storage/xml/lib/ScrambleFormula.h"
#include "storage/xml/lib/ValueText.h"

#include "model/Datasheet.h"
#include "workbook/Cell.h"
#include "workbook/FormulaOwners.h"

namespace XmlStorage::Save::Impl {

namespace cells_writer_detail {

// Null data and a length of zero both count as no formula.
bool HasItems(const Packed::CArray& packed) { return packed.data && packed.length != 0; }

// o (unless 65535) and f of a formula whose packed form is not empty.
void WritePacked(Writer& writer, const Spreadsheet::Book& book, const Packed::CArray& packed, std::uint16_t flags)
{
    // Returns before the flags too, so o never appears without f.
    if (!HasItems(packed))
        return;
    if (flags != 0xFFFF)
        writer.WriteAttribute("o", flags);
    writer.WriteAttribute("f", XmlLib::ScrambleFormula(book, packed.data, packed.length));
}

// A cell whose formula is kept as text: one without a formula of its own,
// or a member of an array formula that holds none.
bool IsKept(const Spreadsheet::Datasheet& sheet, const Spreadsheet::Cell& cell)
{
    if (!cell.HasFormula())
        return true;
    // An ordinary cell with its own formula is written in packed form, so its text is not needed.
    if (!(cell.GetFlags() & Spreadsheet::Cell::ArrayMember))
        return false;
    // For an array member the array decides. If no array is found, the cast of null gives null
    // again and the answer is false.
    const Spreadsheet::ArrayFormula* array = sheet.GetArrayFormulas().OfCell(cell);
    const auto* owner = dynamic_cast<const WbLib::CArrayFormula<Spreadsheet::ArrayFormula>*>(array);
    return owner && !HasItems(owner->PackedItems());
}

void WriteCell(Writer& writer, CContext& context, const Spreadsheet::Datasheet& sheet, const Spreadsheet::Cell& cell,
               bool full)
{
    writer.WriteElement("c", [&] {
        // Each cell carries its own position, so cells left out between two others need no filler.
        writer.WriteAttribute("c", cell.ColumnIndex());
        writer.WriteAttribute("r", cell.RowIndex());
        // Changed cells of a sheet that is not written whole go out without a format index, as do
        // cells that have none.
        if (full && cell.StyleIndex() != Spreadsheet::Cell::NoIndex)
            writer.WriteAttribute("xfi", cell.StyleIndex());
        const _st_variant& value = cell.Value();
        // The attribute's name tells the value's type: e an error number, s a string, v the text
        // of any other value. An empty cell gets none of them but keeps its position and format.
        switch (value.Type()) {
        case VariantType::Error:
            writer.WriteAttribute("e", static_cast<std::int32_t>(value.GetError()));
            break;
        case VariantType::String:
            writer.WriteAttribute("s", value.GetString());
            break;
        case VariantType::Empty:
            break;
        default:
            writer.WriteAttribute("v", XmlLib::VariantText(value));
            break;
        }
        // A formula kept as the file gave it, not calculated: its text (an
        // array's with its first cell, the array giving the range).
        if (const std::u16string_view kept = cell.UnreadFormula(); !kept.empty() && IsKept(sheet, cell))
            writer.WriteAttribute("kf", std::u16string(kept));
        const auto* owner = WbLib::CCell::Of(&cell);
        // Leaves only the attribute function; the rich text below is still written. An array
        // member stops here because WriteArrayFormulas writes its formula once for the whole
        // range.
        if (!owner || !cell.HasFormula() || (cell.GetFlags() & Spreadsheet::Cell::ArrayMember))
            return;
        // The index replaces the packed formula, so the items are not repeated in every cell that
        // shares them.
        if (cell.SharedFormulaIndex() != Spreadsheet::Cell::NoIndex)
            writer.WriteAttribute("sf", cell.SharedFormulaIndex());
        else
            WritePacked(writer, context.book, owner->PackedFormula(), owner->FormulaFlags());
        // A rank of -1 means none and is not written; the cast makes the test work on a signed
        // 32-bit number.
        const auto rank = static_cast<std::int32_t>(owner->CalcRank());
        if (rank != -1)
            writer.WriteAttribute("rnk", rank);
    }, [&] {
        const Spreadsheet::Cell::ExtraData* extra = cell.ExtraIfAny();
        if (!extra || !extra->richText)
            return;
        // The static_cast is valid only because Cast is asked for the same type; the two must be
        // changed together.
        const Spreadsheet::Object& text = *extra->richText;
        WriteRichText(writer, context, "rtf",
                      static_cast<const Spreadsheet::RichText::Text*>(text.Cast(Spreadsheet::RichText::Text::TypeId())));
    });
}

} // namespace cells_writer_detail

void WriteCells(Writer& writer, CContext& context, const Spreadsheet::Datasheet& sheet, bool full)
{
    writer.WriteElement("Cells", [] {}, [&] {
        sheet.ForEachCell([&](const Spreadsheet::Cell& cell) {
            // A full sheet gives every cell, otherwise only the modified ones.
            if (full || cell.IsModified())
                cells_writer_detail::WriteCell(writer, context, sheet, cell, full);
        });
    });
}

void WriteSharedFormulas(Writer& writer, CContext& context, Spreadsheet::Datasheet& sheet)
{
    const Spreadsheet::SharedFormulas& formulas = sheet.GetSharedFormulas();
    writer.WriteElement("SharedFormulas", [] {}, [&] {
        // The elements carry no number of their own, so their order is what ties them to the sf
        // index of a cell. Skipping or sorting entries here would make cells point at the wrong
        // formula.
        for (std::uint32_t index = 0; index < formulas.Count(); ++index) {
            const Spreadsheet::SharedFormula& formula = *formulas.Item(index);
            const auto* owner = dynamic_cast<const WbLib::CSharedFormula<Spreadsheet::SharedFormula>*>(&formula);
            writer.WriteElement("Formula", [&] {
                const _st_range& range = formula.Range();
                writer.WriteAttribute("l", range.first.column);
                writer.WriteAttribute("t", range.first.row);
                writer.WriteAttribute("r", range.last.column);
                writer.WriteAttribute("b", range.last.row);
                // A formula of another class has no packed items to give; its element still goes
                // out with the range and so keeps its place.
                if (owner)
                    cells_writer_detail::WritePacked(writer, context.book, owner->PackedItems(), owner->LayerValue16());
            });
        }
    });
}

void WriteArrayFormulas(Writer& writer, CContext& context, Spreadsheet::Datasheet& sheet)
{
    const Spreadsheet::ArrayFormulas& formulas = sheet.GetArrayFormulas();
    writer.WriteElement("ArrayFormulas", [] {}, [&] {
        for (std::uint32_t index = 0; index < formulas.Count(); ++index) {
            const Spreadsheet::ArrayFormula& formula = *formulas.Item(index);
            const auto* owner = dynamic_cast<const WbLib::CArrayFormula<Spreadsheet::ArrayFormula>*>(&formula);
            writer.WriteElement("Formula", [&] {
                // Columns 1 to 3 of rows 4 to 5 give c0="1" c1="3" r0="4" r1="5".
                const _st_range& range = formula.Range();
                writer.WriteAttribute("c0", range.first.column);
                writer.WriteAttribute("c1", range.last.column);
                writer.WriteAttribute("r0", range.first.row);
                writer.WriteAttribute("r1", range.last.row);
                if (owner)
                    cells_writer_detail::WritePacked(writer, context.book, owner->PackedItems(), owner->LayerValue16());
                // In this element r is the formula's 32-bit layer value and not the right column,
                // which r means in a shared formula.
                writer.WriteAttribute("r", static_cast<std::int32_t>(formula.LayerValue32()));
            });
        }
    });
}

void WriteMergedCells(Writer& writer, const Spreadsheet::Datasheet& sheet)
{
    writer.WriteElement("MergedCells", [] {}, [&] {
        // Only the range is used, not the slot. It is copied into r because a structured binding
        // cannot be captured directly before C++20.
        for (const auto& [slot, range] : sheet.MergedRanges())
            writer.WriteElement("Area", [&, r = range] { writer.WriteAttribute("ref", r.ToString()); });
    });
}

} // namespace XmlStorage::Save::Impl
