#pragma once
// The control-property attributes and children a form control shares with
// sheet shapes, and the crop rectangle of an image.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet::Vba {
class Control;
namespace Controls {
class Image;
}
} // namespace Spreadsheet::Vba

namespace XmlStorage::Load::Impl {

// The control's (or container's) property attributes; false for others.
bool ReadFormControlAttribute(Utils::CStringRef name, Utils::CStringRef value, Spreadsheet::Vba::Control& control);
// Font, MouseIcon or Picture; false, nothing read, for others.
bool ReadFormControlChild(Parser& parser, Utils::CStringRef name, Spreadsheet::Vba::Control& control);
void ReadImageSourceRect(Parser& parser, Spreadsheet::Vba::Controls::Image& image);

} // namespace XmlStorage::Load::Impl
