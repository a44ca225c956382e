/*
 * Carries out the VBA members of list-like controls by name. Invoke, GetProperty and SetProperty
 * return false when the name is not theirs or the control has no rows, which lets CList pass the
 * name on to CControl. True means the name was recognised, even if an error was raised or the
 * value was ignored. They work directly on the control's ListItems, reached through the CListParts
 * handed to each call.
 */
#include "vba/objects/FormControlLists.h"
#include "vba/objects/FormControlItems.h"

#include "foundation/CharCase.h"
#include "foundation/VariantArray.h"

#include <cmath>

namespace VBE::FormControlListMembers {

namespace form_control_list_detail {

namespace VC = Spreadsheet::Vba::Controls;
using FormControlMembers::IsName;

void RaiseListError(const std::u16string& message)
{
    CEngine::Instance().RaiseError(message, nullptr, 95);
}

// A row index read from an argument: a whole number, or -1 when it is none.
std::int64_t RowIndexOf(const _st_variant* value)
{
    // Truncation comes before the range test, so 2.7 gives row 2 and -0.5 gives row 0 rather than
    // -1.
    const double number = std::trunc(ResolveValue(value, true).ToDouble());
    // The negated form also catches NaN, for which both comparisons are false. The upper bound
    // keeps the result within 32 bits for the casts in the callers.
    if (!(number >= 0 && number < 4294967295.0))
        return -1;
    return static_cast<std::int64_t>(number);
}

std::uint32_t TextColumnOf(const CListParts& list)
{
    return VC::Columns::ColumnIndex(list.columns ? list.columns->TextColumn() : VC::Columns::None);
}

void AddItem(const CListParts& list, const CArguments& arguments)
{
    const _st_variant* first = arguments.Value(0);
    // Without a first argument a row is still added, just one built without a value.
    auto row = first ? Spreadsheet::MakeShared<VC::ListItem>(ResolveValue(first, true))
                     : Spreadsheet::MakeShared<VC::ListItem>();
    const _st_variant* index = arguments.Value(1);
    if (!index) {
        list.rows->Insert(row);
        return;
    }
    // A place past the last row would leave rows missing in between.
    const std::int64_t at = RowIndexOf(index);
    // With three rows, 0 to 3 are accepted here, 3 being the append position. ListOf and
    // SelectedOf need an existing row and accept only 0 to 2.
    if (at < 0 || at > list.rows->Count()) {
        RaiseListError(u"ListBox::AddItem(Invalid Index)");
        return;
    }
    list.rows->Insert(row, static_cast<unsigned>(at));
}

void ListOf(const CListParts& list, const CArguments& arguments, _st_variant& result)
{
    // List without arguments counts as handled but leaves the result as it was.
    if (arguments.Count() == 0)
        return;
    const std::int64_t row = RowIndexOf(arguments.Value(0));
    if (row < 0 || row >= list.rows->Count()) {
        RaiseListError(u"ListBox::List(Invalid Index)");
        return;
    }
    std::uint32_t column = 0;
    if (const _st_variant* second = arguments.Value(1)) {
        const std::int64_t index = RowIndexOf(second);
        // A column that is no valid index falls back to column 0, whereas a bad row raises an
        // error.
        column = index < 0 ? 0 : static_cast<std::uint32_t>(index);
    }
    // The result is an object tied to this row and column, not the text found there.
    result.SetObject(new CListItemValue(list.rows->Item(static_cast<unsigned>(row)).Get(), column), false);
}

void SelectedOf(const CListParts& list, const CArguments& arguments, _st_variant& result)
{
    if (arguments.Count() != 1)
        return;
    const std::int64_t row = RowIndexOf(arguments.Value(0));
    if (row < 0 || row >= list.rows->Count()) {
        RaiseListError(u"ListBox::Selected(Invalid Index)");
        return;
    }
    result.SetObject(
        new CListItemSelected(&list.control, list.rows, list.multiSelect, static_cast<std::uint32_t>(row)), false);
}

// One row per array row; the array's first column goes into the list's
// first column, whatever the array's lower bound.
void FillFromArray(const CListParts& list, const _st_variant& value)
{
    // The rows go before the value is looked at, so a value that holds no array leaves the list
    // empty.
    list.rows->Clear();
    const _st_variant resolved = ResolveValue(&value, true);
    if (const _st_variant::Array* array = resolved.GetArray()) {
        for (std::int32_t r = array->firstRow; r <= array->lastRow; ++r) {
            auto row = Spreadsheet::MakeShared<VC::ListItem>();
            // Both bounds are inclusive: array columns 1 to 3 land in list columns 0 to 2.
            for (std::int32_t c = array->firstColumn; c <= array->lastColumn; ++c)
                row->SetValue(static_cast<std::uint32_t>(c - array->firstColumn), array->At(r, c));
            list.rows->Insert(row);
        }
    }
    // A filled list starts with its first row as the current one; an empty list has no row to
    // point at.
    if (list.rows->Count() > 0)
        list.rows->SetListIndex(0);
}

void SelectByText(const CListParts& list, const std::u16string& text)
{
    const std::uint32_t column = TextColumnOf(list);
    // The first match in row order wins, ignoring case, so a later row with the same text cannot
    // be reached this way. Without a match the selection is cleared below.
    for (std::uint32_t i = 0; i < list.rows->Count(); ++i)
        if (const auto row = list.rows->Item(i); row && Utils::EqualsNoCase(row->Value(column).ToString(), text)) {
            list.rows->SetListIndex(i);
            return;
        }
    list.rows->SetListIndex(VC::ListItems::None);
}

} // namespace form_control_list_detail

using namespace form_control_list_detail;

bool Invoke(const CListParts& list, const std::u16string& name, const CArguments& arguments, _st_variant& result)
{
    if (!list.rows)
        return false;
    if (IsName(name, u"AddItem"))
        AddItem(list, arguments);
    else if (IsName(name, u"Clear"))
        list.rows->Clear();
    else if (IsName(name, u"List"))
        ListOf(list, arguments, result);
    else if (IsName(name, u"Selected"))
        SelectedOf(list, arguments, result);
    else
        return false;
    return true;
}

bool GetProperty(const CListParts& list, const std::u16string& name, _st_variant& result)
{
    if (!list.rows)
        return false;
    if (IsName(name, u"ListCount")) {
        result = _st_variant(static_cast<double>(list.rows->Count()));
    } else if (IsName(name, u"ListIndex")) {
        // The unsigned index passes through a signed type so that an all-ones index reads as -1 in
        // VBA, not as 4294967295.
        result = _st_variant(static_cast<double>(static_cast<std::int32_t>(list.rows->ListIndex())));
    } else if (IsName(name, u"Text")) {
        const VC::ListItem* row = list.rows->SelectedItem();
        result = _st_variant(row ? row->Value(TextColumnOf(list)).ToString() : std::u16string());
    } else {
        return false;
    }
    return true;
}

bool SetProperty(const CListParts& list, const std::u16string& name, const _st_variant& value)
{
    if (!list.rows)
        return false;
    if (IsName(name, u"List")) {
        FillFromArray(list, value);
    } else if (IsName(name, u"ListIndex")) {
        const double number = std::trunc(ResolveValue(&value, true).ToDouble());
        // Negative numbers go through int32 first, because converting a negative double straight
        // to an unsigned type is undefined; -1 becomes 4294967295. NaN and numbers outside the
        // range leave the index alone, yet the name still counts as handled.
        if (number >= -2147483648.0 && number <= 4294967295.0)
            list.rows->SetListIndex(number < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(number))
                                               : static_cast<std::uint32_t>(number));
    } else if (IsName(name, u"Text")) {
        SelectByText(list, ToString(&value));
    } else {
        return false;
    }
    return true;
}

} // namespace VBE::FormControlListMembers
