/*
 * Runs a worksheet function by name for the VBA code now running. CallMember finds the current
 * book, turns the name into an identifier through the book's registry, passes Range arguments as
 * references and runs the function. The last name and its identifier are kept in one static record
 * shared by all instances.
 */
#include "workbook/WorksheetFunction.h"

#include "workbook/BookImpl.h"
#include "workbook/Engine.h"
#include "workbook/VbaEngine.h"

#include "formula/FunctionRegistry.h"

#include "foundation/Utf.h"
#include "model/Book.h"

#include <memory>

namespace WbLib {

namespace {

// The last name asked for and its identifier, shared by every call.
struct CLastFunction {
    std::u16string name;
    std::uint16_t id = 0xFFFF;
    bool known = false;
    std::uint32_t lookups = 0;
};

CLastFunction& LastFunction()
{
    static CLastFunction last;
    return last;
}

bool SameNameNoCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        // Only ASCII letters are folded; names differing in the case of another letter count as
        // different, which merely costs a new lookup.
        if (x < 0x80)
            x = static_cast<char16_t>(std::tolower(x));
        if (y < 0x80)
            y = static_cast<char16_t>(std::tolower(y));
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::uint32_t CWorksheetFunction::LookupCount() { return LastFunction().lookups; }

bool CWorksheetFunction::CallMember(const std::u16string& name, const std::vector<_st_variant>& arguments, _st_variant& result)
{
    IVbaEngine* vba = VbaEngine();
    Spreadsheet::Book* book = vba ? vba->CurrentBook() : nullptr;
    CBookImpl* impl = CBookImpl::Of(book);
    if (!impl)
        return false;
    CLastFunction& last = LastFunction();
    // A failed lookup is remembered too: asking again for the same unknown name returns false
    // without another search.
    if (!last.known || !SameNameNoCase(last.name, name)) {
        last.name = name;
        last.known = true;
        ++last.lookups;
        last.id = impl->Registry().FindFunctionID(Utils::ToUtf8(name));
    }
    if (last.id == 0xFFFF)
        return false;

    CCalculationEngine::CCallContext context(impl->Engine());
    // Sized up front, because the context keeps pointers to the elements and growing the vector
    // would leave them dangling.
    std::vector<_st_variant> values(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        _st_ref reference;
        if (vba->RangeReference(arguments[i], reference))
            values[i] = reference;
        else
            values[i] = arguments[i];
        context.arguments.push_back(&values[i]);
    }
    result.Clear();
    context.result = &result;
    impl->Registry().CallById(last.id, context);
    if (const _st_ref* reference = result.GetRef()) {
        // Copied first, since the pointer leads into the result that the next line overwrites.
        const _st_ref area = *reference;
        result = vba->NewRange(*book, area);
    }
    return true;
}

} // namespace WbLib
