/*
 * Works on a formula's postfix items so that some calls can skip arguments. Plan comes first: it
 * links the items into trees and marks where the first argument of a lazy call is complete. Once
 * that value is known, IsSingleValue and ArgumentNeeded turn it into an argument number, and
 * ArgumentSpan finds that argument's items through the links Plan left.
 */
#include "formula/LazyArguments.h"

#include "formula/AreaList.h"
#include "formula/FunctionRegistry.h"

#include "foundation/ErrorCode.h"

#include <cmath>

using namespace CalculationTree;

namespace {

bool IsLazyCall(const CItem& item)
{
    if (item.Kind() != ItemCall || item.count < 2)
        return false;
    switch (item.id) {
    case FunctionFactory::FnChoose: return true;
    case FunctionFactory::FnIfError:
    case FunctionFactory::FnIfNA: return item.count == 2;
    default: return false;
    }
}

} // namespace

bool CLazyArguments::Plan(const CItem* items, uint16_t count)
{
    skips.clear();
    m_decideAt.clear();
    bool any = false;
    for (uint16_t i = 0; i < count && !any; ++i)
        any = IsLazyCall(items[i]);
    // m_decideAt stays empty on this way out, so CallDecidedAt answers None everywhere.
    if (!any || !LinkTree(items, count, m_links))
        return false;
    m_decideAt.assign(size_t{count} + 1, None);
    for (uint16_t i = 0; i < count; ++i) {
        const CTreeLink& link = m_links[i];
        if (link.parent != CTreeLink::NoParent && link.position == 0 && IsLazyCall(items[link.parent]))
            m_decideAt[i + 1u] = link.parent;
    }
    return true;
}

bool CLazyArguments::IsSingleValue(const _st_variant& first)
{
    if (first.GetArray() != nullptr || FunctionFactory::IsAreaList(first))
        return false;
    const _st_ref* reference = first.GetRef();
    return reference == nullptr || reference->IsSingleCell();
}

uint16_t CLazyArguments::ArgumentNeeded(const CItem& call, const _st_variant& first)
{
    switch (call.id) {
    case FunctionFactory::FnChoose: {
        if (first.Type() != VariantType::Number)
            return None;
        const double k = std::trunc(first.ToDouble());
        // Position 0 is the index itself, so choice k is argument k: with a count of 3, an index
        // of 2.9 gives 2, while 0.5 and 3 give None.
        return k >= 1 && k <= call.count - 1 ? static_cast<uint16_t>(k) : None;
    }
    case FunctionFactory::FnIfError: return first.IsError() ? None : 0;
    case FunctionFactory::FnIfNA: return first.IsError() && first.GetError() == Spreadsheet::ErrorCode::ErrorNA ? None : 0;
    default: return None;
    }
}

void CLazyArguments::ArgumentSpan(uint16_t call, uint16_t position, uint16_t& start, uint16_t& end) const
{
    start = end = call;
    // In postfix order an argument's root is its last item, so the span ends just after j. With no
    // match it stays empty at the call.
    for (uint16_t j = call; j-- > 0;) {
        const CTreeLink& link = m_links[j];
        if (link.parent == call && link.position == position) {
            start = link.start;
            end = static_cast<uint16_t>(j + 1);
            return;
        }
    }
}
