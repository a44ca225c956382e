#pragma once
// Small helpers the handlers of every family share.

#include "formula/CallContext.h"

#include <cstdint>
#include <string>

namespace FunctionFactory {

// The longest text a cell holds; functions that build text refuse more.
constexpr size_t kMaxTextLength = 32767;

// False, with #VALUE! as the result, unless the argument count lies in
// [least, most].
bool ArgumentCountIn(CCallContext& c, uint32_t least, uint32_t most);
// The text accessor for a required argument: any failure ends with an
// error in the result (#VALUE! when the accessor set none).
bool RequireText(uint32_t i, CCallContext& c, std::u16string& out);
// An optional integer argument truncated toward zero; the output stays as
// it is when the argument is missing.
bool OptionalInteger(uint32_t i, CCallContext& c, int32_t& out);
// Sets the error unless the result already holds one.
void Fail(CCallContext& c, uint32_t code);

// The ^ rule: 0^0 #NUM!, 0 to a negative power #DIV/0!, non-real #NUM!.
_st_variant PowerRule(double a, double b);
uint8_t PowerFunction(CCallContext& c);

} // namespace FunctionFactory
