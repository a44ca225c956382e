#include "workbook/Engine.h"

#include "workbook/BookImpl.h"
#include "workbook/VbaEngine.h"

#include "model/Book.h"

#include <vector>

namespace WbLib {

CEngine::CEngine(CBookImpl& book) : CCalculationEngine(book), m_bookImpl(book) {}

bool CEngine::HasUserFunction(std::uint16_t index) const
{
    IVbaEngine* vba = VbaEngine();
    const std::u16string& name = m_bookImpl.OwnerBook().FunctionName(index);
    return vba && vba->Enabled() && !name.empty() && vba->HasProcedure(name, m_bookImpl.OwnerBook());
}

void CEngine::CallUserFunction(const CalculationTree::CItem& call, FunctionFactory::CCallContext& context)
{
    if (!HasUserFunction(call.id)) {
        CCalculationEngine::CallUserFunction(call, context);
        return;
    }
    std::vector<_st_variant> arguments;
    arguments.reserve(context.arguments.size());
    for (const _st_variant* argument : context.arguments)
        arguments.push_back(argument ? *argument : _st_variant());
    _st_variant result;
    Spreadsheet::Book& book = m_bookImpl.OwnerBook();
    if (VbaEngine()->CallFunction(book.FunctionName(call.id), book, arguments, result))
        *context.result = result;
    else
        CCalculationEngine::CallUserFunction(call, context);
}

} // namespace WbLib
