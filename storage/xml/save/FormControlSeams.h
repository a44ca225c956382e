#pragma once
// The control-property attributes and children a form control shares with
// sheet shapes, and the crop rectangle of an image.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet::Vba {
class Control;
namespace Controls {
class Image;
}
} // namespace Spreadsheet::Vba

namespace XmlStorage::Save::Impl {

// The control's (or container's) property attributes.
void WriteFormControlAttributes(Writer& writer, const Spreadsheet::Vba::Control& control);
// Font, MouseIcon and Picture.
void WriteFormControlChildren(Writer& writer, const Spreadsheet::Vba::Control& control);
// Nothing when all four sides are 0.
void WriteImageSourceRect(Writer& writer, const Spreadsheet::Vba::Controls::Image& image);

} // namespace XmlStorage::Save::Impl
