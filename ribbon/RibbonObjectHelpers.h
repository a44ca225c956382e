#pragma once
// How the ribbon's VBA objects read their arguments and hand out results.

#include "vba/VbObject.h"

#include "foundation/SharedPtr.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Spreadsheet::Vba {
class Control;
}

namespace Ribbon::VBE::ribbon_objects_detail {

bool RibbonMemberIs(const std::u16string& name, const char16_t* member);
// Run-time error 95 with the message.
void RaiseRibbonError(const std::u16string& message);
// The value to read: references and objects resolved.
_st_variant RibbonRead(const _st_variant* value);
// The value's text when it is a text, else the empty text.
std::u16string RibbonText(const _st_variant& value);
// Numbers count when not zero, texts when they say true.
bool RibbonFlag(const _st_variant& value);
// A number truncated to an integer; out of range gives 0.
std::int32_t RibbonWhole(const _st_variant& value);
// A number is an image identifier, a text an image name; false for
// anything else and for names no image has.
bool RibbonImage(const _st_variant& value, std::uint32_t& image);
// Any value as text, for messages.
std::u16string ArgumentText(const _st_variant* value);
void SetRibbonResult(_st_variant& result, const Spreadsheet::SharedPtr<Spreadsheet::Object>& object);
std::u16string CaptionOf(Spreadsheet::Vba::Control& control);
void SetCaptionOf(Spreadsheet::Vba::Control& control, const std::u16string& caption);

template <class T, class... Args>
Spreadsheet::SharedPtr<Spreadsheet::Object> NewRibbonObject(Args&&... args)
{
    return Spreadsheet::SharedPtr<Spreadsheet::Object>::Adopt(new T(std::forward<Args>(args)...));
}

} // namespace Ribbon::VBE::ribbon_objects_detail
