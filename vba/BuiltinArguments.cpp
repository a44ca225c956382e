/*
 * Turns argument slots into the plain C++ values that handlers work with. Number and Text resolve
 * the value first, and Whole builds on Number. A null slot gives the fallback or an empty text, so
 * what Map returns can be passed on without a test.
 */
#include "vba/BuiltinArguments.h"

#include "vba/Engine.h"
#include "vba/Operators.h"
#include "vba/ValueReaders.h"

#include "formula/NumberReader.h"

namespace VBE::BuiltinArguments {

void Fail(const std::u16string& message, std::int32_t number)
{
    CEngine::Instance().RaiseError(message, nullptr, number);
}

std::vector<_st_variant*> Map(const CArguments& arguments, const std::vector<std::u16string>& names)
{
    std::vector<_st_variant*> slots;
    arguments.MapByName(names, slots);
    return slots;
}

double Number(const _st_variant* value, double fallback)
{
    _st_variant holder;
    const _st_variant* plain = value ? Readers::Resolve(value, holder) : nullptr;
    if (!plain)
        return fallback;
    switch (plain->Type()) {
    case VariantType::Number:
    case VariantType::Date: return plain->ToDouble();
    case VariantType::Boolean: return BooleanNumber(plain->ToBool());
    case VariantType::String: {
        double read = 0;
        return Utils::ReadNumberText(plain->GetString(), read, kVbaDateOffset) ? read : fallback;
    }
    default: return fallback;
    }
}

std::int32_t Whole(const _st_variant* value, std::int32_t fallback)
{
    const double number = Number(value, fallback);
    // Negated so that NaN, which fails both comparisons, takes the fallback. 2147483647.9 passes
    // and truncates to 2147483647; from 2147483648 on the cast would be undefined.
    if (!(number > -2147483649.0 && number < 2147483648.0))
        return fallback;
    return static_cast<std::int32_t>(number);
}

std::u16string Text(const _st_variant* value)
{
    _st_variant holder;
    const _st_variant* plain = value ? Readers::Resolve(value, holder) : nullptr;
    return plain ? ConcatText(*plain) : std::u16string();
}

} // namespace VBE::BuiltinArguments
