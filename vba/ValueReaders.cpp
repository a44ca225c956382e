/*
 * Turns the arguments of built-ins and object members into plain values. Resolve follows
 * references and default members step by step until it meets another kind of value; ToNumber,
 * ToString and TextOf build on it and differ in how strictly they treat the result. ResolveValue
 * stands apart: it takes a single step and hands back whatever that gives. References are looked
 * up in the book of the engine's current call context.
 */
#include "vba/ValueReaders.h"

#include "vba/Engine.h"
#include "vba/VbObject.h"

#include "model/Cell.h"
#include "workbook/extractors/Lookups.h"

namespace VBE {

namespace value_readers_detail {

Spreadsheet::Book* CurrentBook()
{
    const CCallContext* context = CEngine::Instance().CurrentContext();
    return context ? context->book : nullptr;
}

// Names naming names and default members giving objects are followed a
// bounded number of times, so a circle cannot hang a reader.
constexpr int MaxResolveSteps = 32;

} // namespace value_readers_detail

namespace Readers {

// The result is either the caller's own value, uncopied, or the holder, so it must not outlive
// either. Each pass follows one link or returns: 31 links still reach a value on the last pass,
// while a longer chain or a circle gives null.
const _st_variant* Resolve(const _st_variant* value, _st_variant& holder)
{
    using namespace value_readers_detail;
    for (int step = 0; value && step < MaxResolveSteps; ++step) {
        switch (value->Type()) {
        case VariantType::Reference: {
            const _st_ref* reference = value->GetRef();
            if (reference->IsName()) {
                holder = SpreadsheetExtractors::NameValue(CurrentBook(), reference->sheet);
            } else if (reference->IsArea() && reference->range.IsValid()) {
                const Spreadsheet::Cell* cell = SpreadsheetExtractors::CellByRef(CurrentBook(), *reference);
                if (!cell)
                    return nullptr;
                holder = cell->Value();
            } else {
                return nullptr;
            }
            value = &holder;
            break;
        }
        case VariantType::Object: {
            CVbObject* object = VbObjectOf(*value);
            if (!object)
                return nullptr;
            const std::u16string member = object->DefaultMember();
            if (member.empty()) {
                CEngine::Instance().RaiseError(u"Invalid type", nullptr, 95);
                return nullptr;
            }
            if (CEngine::Instance().RefusesObjectOfClosedBook(*value->GetObject(), nullptr))
                return nullptr;
            // The object may be kept alive by the holder alone, so the member is read into a
            // separate variant and the holder is replaced only after GetProperty is done.
            _st_variant read;
            if (!object->GetProperty(member, read))
                return nullptr;
            holder = std::move(read);
            value = &holder;
            break;
        }
        default: return value;
        }
    }
    return nullptr;
}

} // namespace Readers

double ToNumber(const _st_variant* value, double fallback)
{
    return ArgumentAs<double>(value, fallback, VariantType::Number);
}

std::u16string ToString(const _st_variant* value)
{
    _st_variant holder;
    const _st_variant* resolved = Readers::Resolve(value, holder);
    return resolved ? resolved->ToString() : std::u16string();
}

std::u16string TextOf(const _st_variant* value)
{
    if (!value)
        return {};
    // A plain value would come back from Resolve unchanged, so it is read directly.
    if (value->Type() != VariantType::Reference && value->Type() != VariantType::Object)
        return std::u16string(value->GetString());
    _st_variant read;
    const _st_variant* resolved = Readers::Resolve(value, read);
    return resolved ? std::u16string(resolved->GetString()) : std::u16string();
}

_st_variant ResolveValue(const _st_variant* value, bool followObjects)
{
    using namespace value_readers_detail;
    if (!value)
        return {};
    if (value->Type() == VariantType::Reference)
        return SpreadsheetExtractors::OperandValue(CurrentBook(), *value);
    if (followObjects && value->Type() == VariantType::Object) {
        // A null object and one without a default member end in the same error, after which the
        // object itself is returned rather than an empty value.
        CVbObject* object = VbObjectOf(*value);
        const std::u16string member = object ? object->DefaultMember() : std::u16string();
        if (member.empty()) {
            CEngine::Instance().RaiseError(u"Invalid Object", nullptr, 95);
            return *value;
        }
        if (CEngine::Instance().RefusesObjectOfClosedBook(*value->GetObject(), nullptr))
            return {};
        _st_variant read;
        // The success flag is not consulted: a read that fails without writing gives Empty. A
        // default member that is itself an object is returned as it is, not followed further.
        object->GetProperty(member, read);
        return read;
    }
    return *value;
}

} // namespace VBE
