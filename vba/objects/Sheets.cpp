/*
 * Gives VBA a collection over a list of sheets fixed when the object is made. The list itself
 * doesn't shrink: each use filters it through InBook, so deleted sheets and those of a closed book
 * drop out of Item, Count, printing and For Each. Invoke and Count work on a filtered copy from
 * Items, while the enumerator walks the full list and tests each sheet as it comes to it.
 */
#include "vba/objects/Sheets.h"

#include "vba/objects/Book.h"
#include "vba/objects/Range.h"

#include "foundation/CharCase.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/Window.h"
#include "workbook/extractors/Lookups.h"

namespace VBE {

CSheets::CSheets(Spreadsheet::Book& book, const std::vector<Spreadsheet::Sheet*>& sheets)
    : m_book(&book), m_sheets(sheets.begin(), sheets.end()), m_home(&book)
{
}

bool CSheets::InBook(const Spreadsheet::Sheet& sheet) const
{
    // A book closed while code still holds it keeps its sheets in memory,
    // none of which takes a call: they leave the collection as deleted ones do.
    if (m_home.Gone())
        return false;
    if (const auto* layer = Spreadsheet::Cast::To<CBookVba>(m_book.Get()); layer && layer->Closed())
        return false;
    return m_book->GetSheets().IndexOf(&sheet) != Utils::Invalid<std::uint32_t>;
}

// Keeps the list's order, so positions close up after a deletion: with the first of three sheets
// gone, Item(1) is the former second. The pointers are plain ones, meant for use within a single
// call.
std::vector<Spreadsheet::Sheet*> CSheets::Items() const
{
    std::vector<Spreadsheet::Sheet*> living;
    for (const auto& sheet : m_sheets)
        if (sheet && InBook(*sheet))
            living.push_back(sheet.Get());
    return living;
}

namespace {

// Walks the full list by position, so a deletion in the loop body shifts nothing: if the body
// deletes the first of three sheets, the next step still finds the second. It refers to the
// collection without owning it, so the collection must outlive the loop.
class CSheetsEnumerator : public Enumerator::CObject {
public:
    explicit CSheetsEnumerator(const CSheets& sheets) : m_sheets(sheets) {}

    bool Next(_st_variant& element) override
    {
        // Asked afresh at each step: the body may have deleted any sheet.
        while (m_position < m_sheets.Listed().size()) {
            Spreadsheet::Sheet* sheet = m_sheets.Listed()[m_position++].Get();
            if (!sheet || !m_sheets.InBook(*sheet))
                continue;
            element.SetObject(sheet, true);
            return true;
        }
        return false;
    }
    void Reset() override { m_position = 0; }

private:
    const CSheets& m_sheets;
    std::size_t m_position = 0;
};

} // namespace

std::unique_ptr<Enumerator::CObject> CSheets::Enumerator() { return std::make_unique<CSheetsEnumerator>(*this); }

const void* CSheets::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CSheets::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CSheets::Invoke(const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    result.Clear();
    const std::vector<Spreadsheet::Sheet*> sheets = Items();
    if (Utils::EqualsNoCase(name, u"Item")) {
        const _st_variant* value = arguments.Count() == 1 ? arguments.Value(0) : nullptr;
        if (!value) {
            RaiseMemberError(u"Sheets.Item: Invalid index");
            return true;
        }
        Spreadsheet::Sheet* found = nullptr;
        if (value->Type() == VariantType::Number) {
            const double position = value->ToDouble();
            // The upper bound lets fractions through and the conversion cuts them: with two
            // sheets, 2.9 gives the second and 3 is refused. An empty collection refuses all
            // numbers.
            if (position >= 1 && position < static_cast<double>(sheets.size()) + 1)
                found = sheets[static_cast<std::size_t>(position) - 1];
        } else if (value->IsString()) {
            // Text is compared with sheet names only, so "2" means a sheet called 2 and not the
            // second one. The first match wins.
            for (Spreadsheet::Sheet* sheet : sheets)
                if (!found && Utils::EqualsNoCase(sheet->Name(), value->GetString()))
                    found = sheet;
        }
        if (!found) {
            RaiseMemberError(u"Sheets.Item: Invalid index: " + value->ToString());
            return true;
        }
        result.SetObject(found, true);
        return true;
    }
    if (Utils::EqualsNoCase(name, u"Add")) {
        // Before, After and Count are accepted: a new sheet always goes last.
        arguments.AcceptUnread();
        // The new sheet becomes active but isn't put into this object's own list, so its Count
        // stays as it was. When no sheet could be added the result stays empty.
        if (Spreadsheet::Datasheet* sheet = SpreadsheetExtractors::AddSheet(*m_book)) {
            sheet->Activate();
            result.SetObject(static_cast<Spreadsheet::Sheet*>(sheet), true);
        }
        return true;
    }
    if (Utils::EqualsNoCase(name, u"PrintOut") || Utils::EqualsNoCase(name, u"PrintPreview")) {
        if (sheets.empty())
            return true;
        const bool preview = Utils::EqualsNoCase(name, u"PrintPreview");
        auto options = Spreadsheet::MakeShared<Spreadsheet::Print::Options>(preview);
        // A single sheet prints through the same kind of source as the sheet's own PrintOut;
        // several go out together as one job.
        if (sheets.size() == 1) {
            auto source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheet>(sheets.front());
            Spreadsheet::Application::Instance().PrintOut(*source, *options);
        } else {
            auto source = Spreadsheet::MakeShared<Spreadsheet::Print::Source::Sheets>();
            source->sheets = sheets;
            Spreadsheet::Application::Instance().PrintOut(*source, *options);
        }
        return true;
    }
    if (Utils::EqualsNoCase(name, u"Select")) {
        std::vector<std::uint16_t> indexes;
        for (Spreadsheet::Sheet* sheet : sheets)
            indexes.push_back(sheet->SheetIndex());
        // Without an active window there is no selection to set, and the call still counts as
        // handled.
        if (Spreadsheet::Window* window = m_book->ActiveWindow())
            window->SetSelectedSheets(indexes);
        return true;
    }
    return false;
}

bool CSheets::GetProperty(const std::u16string& name, _st_variant& result)
{
    if (Utils::EqualsNoCase(name, u"Count")) {
        result = static_cast<double>(Items().size());
        return true;
    }
    return CVbObject::GetProperty(name, result);
}

} // namespace VBE
