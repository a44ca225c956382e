#include "workbook/Engine.h"

#include "workbook/BookImpl.h"
#include "workbook/VbaEngine.h"

#include "formula/AreaList.h"
#include "formula/Arguments.h"

#include "foundation/VariantArray.h"

#include "model/Book.h"

#include <algorithm>
#include <vector>

namespace WbLib {

CEngine::CEngine(CBookImpl& book) : CCalculationEngine(book), m_bookImpl(book) {}

bool CEngine::HasUserFunction(std::uint16_t index) const
{
    IVbaEngine* vba = VbaEngine();
    if (!vba || !vba->Enabled())
        return false;
    if (index >= m_userFunctions.size())
        m_userFunctions.resize(index + 1u, NotAsked);
    if (m_userFunctions[index] == NotAsked) {
        const std::u16string& name = m_bookImpl.OwnerBook().FunctionName(index);
        const bool found = !name.empty() && vba->HasProcedure(name, m_bookImpl.OwnerBook());
        m_userFunctions[index] = found ? Found : Missing;
    }
    return m_userFunctions[index] == Found;
}

bool CEngine::ForgetUserFunctions()
{
    const bool missing = std::find(m_userFunctions.begin(), m_userFunctions.end(), Missing) != m_userFunctions.end();
    m_userFunctions.clear();
    return missing;
}

namespace {

// The areas a user function's argument refers to: one area reference, or a
// union's areas when all lie on one sheet.
bool UserFunctionAreas(const _st_variant& argument, std::vector<_st_ref>& areas)
{
    if (const _st_ref* reference = argument.GetRef()) {
        if (!reference->IsArea())
            return false;
        areas.push_back(*reference);
        return true;
    }
    if (!FunctionFactory::IsAreaList(argument))
        return false;
    for (const _st_variant& element : argument.GetArray()->elements) {
        const _st_ref& area = *element.GetRef();
        if (!area.IsValid() || area.sheet != argument.GetArray()->elements.front().GetRef()->sheet)
            return false;
        areas.push_back(area);
    }
    return true;
}

} // namespace

void CEngine::CallUserFunction(const CalculationTree::CItem& call, FunctionFactory::CCallContext& context)
{
    if (!HasUserFunction(call.id)) {
        CCalculationEngine::CallUserFunction(call, context);
        return;
    }
    Spreadsheet::Book& book = m_bookImpl.OwnerBook();
    IRangeObjects* ranges = RangeObjects();
    std::vector<_st_variant> arguments;
    arguments.reserve(context.arguments.size());
    for (const _st_variant* given : context.arguments) {
        // A defined name or a table reference stands for what it refers to:
        // an area reaches the procedure as a Range, a constant as its value.
        // The calculation follows the name to its cells, as for a built-in
        // function's argument.
        _st_variant resolved;
        const _st_variant* argument = given;
        for (int hop = 0; hop < FunctionFactory::kMaxNameHops; ++hop) {
            const _st_ref* named = argument ? argument->GetRef() : nullptr;
            if (!named || !(named->IsName() || named->IsTable()))
                break;
            if (named->IsName()) {
                context.OfferReference(*named, {0xFFFF, 0, 0x100});
                resolved = _st_variant(context.ReferenceValue(*named));
            } else {
                resolved = _st_variant(m_bookImpl.ResolveReference(*named, context.home));
            }
            if (!context.CanContinue())
                return;
            argument = &resolved;
        }
        // An area, or the areas of a union on one sheet, is a Range.
        std::vector<_st_ref> areas;
        if (argument == nullptr || !UserFunctionAreas(*argument, areas)) {
            arguments.push_back(argument ? *argument : _st_variant());
            continue;
        }
        for (const _st_ref& area : areas) {
            if (argument != given)
                context.OfferReference(area, {0xFFFF, 0, 0});
            // The procedure reads the cells through the Range: formulas
            // among them are calculated first, and a pending one stops
            // this call.
            m_bookImpl.ForEachCellIn(area, [&](CalculationEngine::ICell& cell) {
                if (m_bookImpl.CellFormula(cell) && context.CanContinue())
                    context.CellValueAt(m_bookImpl.CellAddress(cell));
            });
        }
        if (!context.CanContinue())
            return;
        if (!ranges)
            arguments.push_back(*argument);
        else if (areas.size() == 1)
            arguments.push_back(ranges->RangeObject(book, areas.front()));
        else
            arguments.push_back(ranges->UnionRangeObject(book, areas, *argument));
    }
    _st_variant result;
    if (VbaEngine()->CallFunction(book.FunctionName(call.id), book, arguments, result))
        *context.result = result;
    else
        CCalculationEngine::CallUserFunction(call, context);
}

} // namespace WbLib
