/*
 * Answers VBA reads and writes of a sheet's page setup: fit to page, zoom and print area. The
 * first two pass straight to the sheet's model settings, while the print area lives as a built-in
 * defined name among the sheet's names. A write checks the text, turns it into ranges and stores
 * them as that name's formula; a read goes the other way, from the name's value back to text.
 * Member names match without regard to case, and a bad argument raises a member error before
 * anything is stored.
 */
#include "vba/objects/PageSetup.h"

#include "vba/objects/Range.h"

#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "foundation/SheetName.h"
#include "foundation/VariantArray.h"
#include "formula/AreaList.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Names.h"
#include "model/PrintSettings.h"
#include "workbook/BookImpl.h"

#include <cmath>

namespace VBE {

namespace page_setup_detail {

const char16_t* const PrintAreaName = u"_xlnm.Print_Area";

bool PageSetupMemberIs(const std::u16string& name, const char16_t* member) { return Utils::EqualsNoCase(name, member); }

// The sheet's print area name, however it was added: the book holds a
// built-in name's text with its prefix, and finds it by either text.
Spreadsheet::DefinedName* FindPrintArea(const Spreadsheet::Names& names) { return names.Find(PrintAreaName); }

// The print area as the name's formula ("='My Sheet'!$A$1:$C$5", areas
// joined by the union operator), not a bare reference value: the name then
// reads, recalculates and saves as any name does, and every file format
// writes its reference.
std::u16string PrintAreaFormula(std::u16string_view sheetName, const std::vector<_st_range>& ranges)
{
    // The sheet name is repeated for each area: A1:B2 and D1:E2 on My Sheet give "='My
    // Sheet'!$A$1:$B$2,'My Sheet'!$D$1:$E$2".
    std::u16string text = u"=";
    for (const _st_range& range : ranges) {
        // A length of 1 means only the equals sign is there, so the first area gets no comma.
        if (text.size() > 1)
            text += u',';
        Spreadsheet::AppendSheetName(text, sheetName);
        text += u'!';
        _st_ref(0, range).AppendTo(text, false);
    }
    return text;
}

// The areas the name's value holds: one reference, or the list a union gives.
std::u16string PrintAreaText(const _st_variant& value)
{
    // A single value is treated as a list of one. The pointers lead into the caller's value, which
    // must stay unchanged while they are used.
    std::vector<const _st_variant*> members{&value};
    if (FunctionFactory::IsAreaList(value)) {
        members.clear();
        for (const _st_variant& element : value.GetArray()->elements)
            members.push_back(&element);
    }
    std::u16string text;
    for (const _st_variant* member : members) {
        const _st_ref* reference = member->GetRef();
        // One member that is no valid reference empties the whole text, so a partial print area is
        // never reported.
        if (!reference || !reference->range.IsValid())
            return {};
        text += (text.empty() ? u"" : u",") + reference->range.ToString();
    }
    return text;
}

} // namespace page_setup_detail

using namespace page_setup_detail;

CPageSetup::CPageSetup(Spreadsheet::Datasheet& sheet) : m_sheet(&sheet), m_home(sheet.GetBook()) {}

const void* CPageSetup::Cast(unsigned typeId) const
{
    // The cast to CVbObject comes before the conversion to void, so that the address is that of
    // the base part, which the caller will take it for.
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<const CVbObject*>(this) : nullptr;
}

void* CPageSetup::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CVbObject>() ? static_cast<CVbObject*>(this) : nullptr;
}

bool CPageSetup::GetProperty(const std::u16string& name, _st_variant& result)
{
    Spreadsheet::PageSetup& setup = m_sheet->GetPageSetup();
    if (PageSetupMemberIs(name, u"FitToPage")) {
        result = setup.FitToPage();
    } else if (PageSetupMemberIs(name, u"Zoom")) {
        result = static_cast<double>(setup.Scale());
    } else if (PageSetupMemberIs(name, u"PrintArea")) {
        const Spreadsheet::DefinedName* area = FindPrintArea(m_sheet->GetNames());
        // Both a missing name and one that SetProperty has cleared read as an empty string.
        result = area ? PrintAreaText(area->Value()) : std::u16string();
    } else {
        return CVbObject::GetProperty(name, result);
    }
    return true;
}

bool CPageSetup::SetProperty(const std::u16string& name, const _st_variant& value)
{
    Spreadsheet::PageSetup& setup = m_sheet->GetPageSetup();
    const _st_variant read = ResolveValue(&value, true);
    if (PageSetupMemberIs(name, u"FitToPage")) {
        // Only a real Boolean passes; a number such as 1 raises the error.
        if (read.Type() != VariantType::Boolean)
            return RaiseMemberError(u"PageSetup::FitToPage: Invalid argument"), true;
        setup.SetFitToPage(read.ToBool());
    } else if (PageSetupMemberIs(name, u"Zoom")) {
        if (!read.IsNumber())
            return RaiseMemberError(u"PageSetup::Zoom: Invalid argument"), true;
        // The fraction is dropped before the range check: 400.9 is stored as 400, while 9.9
        // becomes 9 and is refused. The negated test below also refuses NaN, which must not reach
        // the integer cast.
        const double zoom = std::trunc(read.ToDouble());
        // Printing cannot scale outside 10..400 percent.
        if (!(zoom >= 10 && zoom <= 400))
            return RaiseMemberError(u"PageSetup::Zoom: Invalid argument"), true;
        setup.SetScale(static_cast<std::int32_t>(zoom));
    } else if (PageSetupMemberIs(name, u"PrintArea")) {
        // An Empty value counts as an empty string and clears the print area.
        if (!read.IsString() && !read.IsEmpty())
            return RaiseMemberError(u"PageSetup::PrintArea: Invalid argument"), true;
        Spreadsheet::Names& names = m_sheet->GetNames();
        Spreadsheet::DefinedName* area = FindPrintArea(names);
        const std::u16string text = read.IsString() ? std::u16string(read.GetString()) : std::u16string();
        if (text.empty()) {
            // Clearing blanks the name but leaves it in the collection, where the next write finds
            // and reuses it. Without a name there is nothing to clear, and none is made.
            if (area) {
                area->SetFormula(std::u16string());
                area->SetValue(_st_variant());
            }
            return true;
        }
        Spreadsheet::Book* book = m_sheet->GetBook();
        if (!book)
            return true;
        // Several areas ("A1:B2,D1:E2") print one after another; each must
        // be one of this sheet, or nothing changes.
        std::vector<_st_range> ranges;
        // The pieces are gathered first and the name is touched only after the loop, so a bad
        // second area leaves the old print area as it was.
        for (const std::u16string& piece : WbLib::SplitReferenceList(text)) {
            const _st_ref reference = m_sheet->ResolveReference(piece);
            if (!reference.IsArea() || reference.IsRefError() || !reference.range.IsValid() ||
                reference.sheet != m_sheet->SheetIndex())
                return RaiseMemberError(u"PageSetup::PrintArea: Invalid range"), true;
            ranges.push_back(reference.range);
        }
        // Text that is not empty can still yield no pieces; the formula would then be a lone
        // equals sign.
        if (ranges.empty())
            return RaiseMemberError(u"PageSetup::PrintArea: Invalid range"), true;
        if (!area) {
            auto created = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(
                Spreadsheet::Application::Instance().GetFactory().CreateDefinedName(book->NewNameId()));
            // The name is set before the object joins the collection, under the same text that
            // FindPrintArea looks for, so later calls find this one instead of adding another.
            created->SetName(PrintAreaName);
            names.Add(created);
            area = created.Get();
        }
        area->SetFormula(PrintAreaFormula(m_sheet->Name(), ranges));
    }
    return true;
}

} // namespace VBE
