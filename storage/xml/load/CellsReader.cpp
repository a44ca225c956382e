#include "storage/xml/load/CellsReader.h"

#include "storage/xml/load/RichTextReader.h"
#include "storage/xml/lib/ScrambleFormula.h"
#include "storage/xml/lib/ValueText.h"

#include "model/Datasheet.h"
#include "model/Factory.h"
#include "workbook/Cell.h"
#include "workbook/FormulaOwners.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace XmlStorage::Load {

namespace cells_reader_detail {

// Compares a name with one exact, case-sensitive name.
bool IsExactly(Utils::CStringRef name, std::string_view expected) { return name.View() == expected; }

// Unscrambles an f attribute and hands the bytes to the owner.
template <class Owner>
void GivePacked(const Spreadsheet::Book& book, Owner& owner, Utils::CStringRef value)
{
    const Utils::CStringRef packed = XmlLib::UnscrambleFormula(book, value);
    owner.SetPackedFormula(reinterpret_cast<const std::uint8_t*>(packed.Data()),
                           static_cast<std::uint32_t>(packed.Length()));
}

// Lets the file's bytes of a long text go as the text is decoded, so that
// the text does not sit in memory twice.
void GiveBackDecoded(void* parser, std::string_view part) { static_cast<Parser*>(parser)->GiveBack(part); }

// One c element. Value, format and formula attributes act only once c and r
// have made the cell; before that they touch nothing.
class CCellReader : public CObject {
public:
    CCellReader(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
        : CObject(parser), m_context(context), m_sheet(sheet)
    {
    }

    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (IsExactly(name, "c"))
            m_column = value.ToInt();
        else if (IsExactly(name, "r"))
            m_row = value.ToInt();
        else if (m_cell)
            Apply(name, value);
        if (!m_cell && m_column != -1 && m_row != -1)
            m_cell = m_sheet.GetCell(m_row, m_column, true);
    }

    // rtf: the cell's rich text, read after the attributes, so that the
    // plain value in s does not drop it again.
    void OnChild(Utils::CStringRef name) override
    {
        if (m_cell && name.EqualsNoCase("rtf"))
            m_cell->Extra().richText = Impl::ReadRichText(m_parser, m_context.book);
    }

    Spreadsheet::Cell* Cell() const { return m_cell; }

    // A data file writes a changed cell whole: a value or formula it does
    // not write is one the user removed (a cleared cell, a formula typed
    // over with a value), so the book's own one goes too.
    void DropUnwritten()
    {
        if (!m_cell)
            return;
        if (!m_sawFormula && m_cell->HasFormula() && !(m_cell->GetFlags() & Spreadsheet::Cell::ArrayMember))
            m_cell->SetFormula(u"");
        if (!m_sawValue && !m_cell->HasFormula() && !m_cell->Value().IsEmpty())
            m_cell->SetValue(_st_variant());
    }

private:
    void Apply(Utils::CStringRef name, Utils::CStringRef value)
    {
        auto* cell = WbLib::CCell::Of(m_cell);
        m_sawValue = m_sawValue || IsExactly(name, "e") || IsExactly(name, "s") || name.EqualsNoCase("v");
        m_sawFormula = m_sawFormula || IsExactly(name, "f") || name.EqualsNoCase("sf");
        if (IsExactly(name, "e")) {
            m_cell->SetValue(_st_variant::Error(static_cast<std::uint32_t>(value.ToInt())));
        } else if (IsExactly(name, "s")) {
            // Values are kept as the file has them: the format may come first,
            // and only typed input turns numeric text into a number.
            m_cell->Load(m_cell->StyleIndex(), _st_variant::FromUtf8(value.View(), &GiveBackDecoded, &m_parser));
        } else if (name.EqualsNoCase("v")) {
            m_cell->Load(m_cell->StyleIndex(), XmlLib::TextToVariant(value));
        } else if (IsExactly(name, "kf")) {
            // Written after the value, which would drop it.
            if (!m_cell->HasFormula() && !value.IsEmpty())
                m_cell->SetUnreadFormula(value.ToWide());
        } else if (name.EqualsNoCase("xfi")) {
            m_cell->SetStyle(value.ToUShort(), false);
        } else if (!cell) {
            return;
        } else if (name.EqualsNoCase("sf")) {
            // Also when the shared formula comes later in the file and takes
            // its cells then.
            LeaveArray();
            // Read whole, not modulo 65,536: a place past the list names
            // no shared formula, never one of the first.
            const std::int32_t index = value.ToInt();
            if (index >= 0 && m_sheet.GetSharedFormulas().Item(static_cast<std::uint32_t>(index)))
                cell->SetSharedFormula(static_cast<std::uint16_t>(index));
        } else if (IsExactly(name, "f")) {
            LeaveArray();
            if (cell->SharedFormulaIndex() != Spreadsheet::Cell::NoIndex)
                cell->SetSharedFormula(Spreadsheet::Cell::NoIndex);
            GivePacked(m_context.book, *cell, value);
        } else if (IsExactly(name, "o")) {
            cell->SetFormulaFlags(value.ToUShort());
        }
        // "rnk", the rank the saving engine gave the formula, is not read:
        // a rank is the engine's own place of the formula, which it finds.
    }

    // A cell the file gives a formula of its own leaves the array formula
    // that covered it (data opened again over a sheet whose array the user
    // has since replaced): a cell cannot be both, and the array's number in
    // the cell would otherwise be written over by the formula's.
    void LeaveArray()
    {
        Spreadsheet::ArrayFormulas& formulas = m_sheet.GetArrayFormulas();
        Spreadsheet::ArrayFormula* array = formulas.OfCell(*m_cell);
        if (array && array->Range().Contains(_st_point(m_cell->RowIndex(), m_cell->ColumnIndex())))
            formulas.Remove(array);
    }

    CContext& m_context;
    Spreadsheet::Datasheet& m_sheet;
    Spreadsheet::Cell* m_cell = nullptr;
    std::int32_t m_column = -1;
    std::int32_t m_row = -1;
    bool m_sawValue = false;
    bool m_sawFormula = false;
};

// One Area of MergedCells.
class CAreaReader : public CObject {
public:
    CAreaReader(Parser& parser, Spreadsheet::Datasheet& sheet) : CObject(parser), m_sheet(sheet) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (!name.EqualsNoCase("ref"))
            return;
        const _st_range range = _st_range::FromText(value.View());
        if (range.IsValid())
            m_sheet.Merge(range);
    }

private:
    Spreadsheet::Datasheet& m_sheet;
};

// One Formula of ArrayFormulas: r1 creates the formula over c0:c1, r0:r1.
class CArrayFormulaReader : public CObject {
public:
    CArrayFormulaReader(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
        : CObject(parser), m_context(context), m_sheet(sheet)
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("c0")) {
            m_c0 = value.ToInt();
        } else if (name.EqualsNoCase("c1")) {
            m_c1 = value.ToInt();
        } else if (name.EqualsNoCase("r0")) {
            m_r0 = value.ToInt();
        } else if (name.EqualsNoCase("r1")) {
            const _st_ref reference(m_sheet.SheetIndex(), m_r0, value.ToInt(), m_c0, m_c1);
            if (m_context.dataFile)
                RemoveOverlapped(reference.range);
            auto created = Spreadsheet::SharedPtr<Spreadsheet::ArrayFormula>::Adopt(
                Spreadsheet::Factory::Current().CreateArrayFormula(reference));
            m_sheet.GetArrayFormulas().Add(created);
            m_formula = dynamic_cast<WbLib::CArrayFormula<Spreadsheet::ArrayFormula>*>(created.Get());
        } else if (!m_formula) {
            return;
        } else if (name.EqualsNoCase("f")) {
            GivePacked(m_context.book, *m_formula, value);
        } else if (name.EqualsNoCase("o")) {
            m_formula->SetLayerValue16(value.ToUShort());
        } else if (name.EqualsNoCase("r")) {
            // The saving engine's rank: this book's engine places the formula.
        }
    }

private:
    // A data file carries a run-time sheet whole: its array formula takes
    // the place of the one the sheet got when the same data was opened
    // before, and of any other it meets, rather than sharing cells with it.
    // The formulas met are found through the member cells of the range, not
    // by a look at every formula of the sheet: the file's array cells count
    // against the load's cell budget, so the walk is bounded by what the file
    // makes, however many formulas the sheet holds.
    void RemoveOverlapped(const _st_range& range)
    {
        Spreadsheet::ArrayFormulas& formulas = m_sheet.GetArrayFormulas();
        if (formulas.Count() == 0 || !range.IsValid())
            return;
        std::vector<Spreadsheet::ArrayFormula*> met;
        for (std::int32_t row = range.first.row; row <= range.last.row; ++row)
            for (std::int32_t column = range.first.column; column <= range.last.column; ++column)
                if (const Spreadsheet::Cell* cell = m_sheet.FindCell(row, column))
                    if (Spreadsheet::ArrayFormula* formula = formulas.OfCell(*cell))
                        met.push_back(formula);
        std::sort(met.begin(), met.end());
        met.erase(std::unique(met.begin(), met.end()), met.end());
        for (Spreadsheet::ArrayFormula* formula : met)
            if (formula->Range().Intersects(range))
                formulas.Remove(formula);
    }

    CContext& m_context;
    Spreadsheet::Datasheet& m_sheet;
    WbLib::CArrayFormula<Spreadsheet::ArrayFormula>* m_formula = nullptr;
    std::int32_t m_c0 = -1, m_c1 = -1, m_r0 = -1;
};

// One Formula of SharedFormulas: made first, added to the sheet by b. Cells
// name shared formulas by their place in the list, so a data file opened
// again over a run-time sheet refills the formula at that place (reused)
// instead of appending a second copy the cells would not name.
class CSharedFormulaReader : public CObject {
public:
    CSharedFormulaReader(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet,
                         Spreadsheet::SharedFormula* reused)
        : CObject(parser), m_context(context), m_sheet(sheet),
          m_created(reused ? Spreadsheet::SharedPtr<Spreadsheet::SharedFormula>(reused)
                           : Spreadsheet::SharedPtr<Spreadsheet::SharedFormula>::Adopt(
                                 Spreadsheet::Factory::Current().CreateSharedFormula())),
          m_formula(dynamic_cast<WbLib::CSharedFormula<Spreadsheet::SharedFormula>*>(m_created.Get())),
          m_reused(reused != nullptr)
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (IsExactly(name, "l")) {
            m_left = value.ToInt();
        } else if (IsExactly(name, "t")) {
            m_top = value.ToInt();
        } else if (IsExactly(name, "r")) {
            m_right = value.ToInt();
        } else if (IsExactly(name, "b")) {
            if (m_added)
                return;
            m_added = true;
            if (!m_reused)
                m_sheet.GetSharedFormulas().Add(m_created);
            m_created->SetRange(_st_range({m_top, m_left}, {value.ToInt(), m_right}));
        } else if (!m_added || !m_formula) {
            return;
        } else if (IsExactly(name, "f")) {
            GivePacked(m_context.book, *m_formula, value);
        } else if (IsExactly(name, "o")) {
            m_formula->SetLayerValue16(value.ToUShort());
        }
    }

private:
    CContext& m_context;
    Spreadsheet::Datasheet& m_sheet;
    Spreadsheet::SharedPtr<Spreadsheet::SharedFormula> m_created;
    WbLib::CSharedFormula<Spreadsheet::SharedFormula>* m_formula;
    std::int32_t m_left = -1, m_top = -1, m_right = -1;
    bool m_reused;
    bool m_added = false;
};

} // namespace cells_reader_detail

void CCellsReader::OnChild(Utils::CStringRef name)
{
    if (!cells_reader_detail::IsExactly(name, "c"))
        return;
    cells_reader_detail::CCellReader reader(m_parser, m_context, m_sheet);
    m_parser.ReadElement(reader);
    if (m_context.dataFile)
        reader.DropUnwritten();
    // A book document is the state the user starts from: only later edits
    // are changes a data file has to carry.
    if (!m_context.dataFile && reader.Cell())
        reader.Cell()->SetModified(false);
}

void CMergedCellsReader::OnChild(Utils::CStringRef name)
{
    if (!name.EqualsNoCase("Area"))
        return;
    cells_reader_detail::CAreaReader reader(m_parser, m_sheet);
    m_parser.ReadElement(reader);
}

void CRangeFormulasReader::OnChild(Utils::CStringRef name)
{
    if (!name.EqualsNoCase("Formula"))
        return;
    if (m_array) {
        cells_reader_detail::CArrayFormulaReader reader(m_parser, m_context, m_sheet);
        m_parser.ReadElement(reader);
    } else {
        Spreadsheet::SharedFormula* reused =
            m_context.dataFile ? m_sheet.GetSharedFormulas().Item(m_sharedFormulas) : nullptr;
        ++m_sharedFormulas;
        cells_reader_detail::CSharedFormulaReader reader(m_parser, m_context, m_sheet, reused);
        m_parser.ReadElement(reader);
    }
}

} // namespace XmlStorage::Load
