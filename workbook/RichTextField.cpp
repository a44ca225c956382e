#include "workbook/RichTextField.h"

#include "foundation/CastVisitor.h"
#include "model/RichText.h"

#include <utility>
#include <vector>

namespace Spreadsheet::RichText {

namespace rich_text_field_detail {

Field* AsField(Item& item)
{
    Utils::CCastVisitor<Field, Visitors::RichText::Item> cast;
    item.Accept(cast);
    return cast.Result();
}

} // namespace rich_text_field_detail

Field* FindField(Item* item)
{
    using rich_text_field_detail::AsField;
    if (!item)
        return nullptr;
    if (Field* field = AsField(*item))
        return field;
    // An explicit stack of (item, next child) rather than recursion: the
    // nesting of items comes from files and must not exhaust the call stack.
    std::vector<std::pair<Item*, unsigned>> path{{item, 0u}};
    while (!path.empty()) {
        auto& [parent, next] = path.back();
        if (next >= parent->Count()) {
            path.pop_back();
            continue;
        }
        Item* child = parent->Child(next++).Get();
        if (!child)
            continue; // collections may hold gaps
        if (Field* field = AsField(*child))
            return field;
        path.emplace_back(child, 0u);
    }
    return nullptr;
}

} // namespace Spreadsheet::RichText
