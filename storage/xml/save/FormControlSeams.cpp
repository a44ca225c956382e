#include "storage/xml/save/FormControlSeams.h"

namespace XmlStorage::Save::Impl {

// The control properties belong to the control-property writer; until it
// writes here, they are not stored.
void WriteFormControlAttributes(Writer& /*writer*/, const Spreadsheet::Vba::Control& /*control*/) {}
void WriteFormControlChildren(Writer& /*writer*/, const Spreadsheet::Vba::Control& /*control*/) {}
void WriteImageSourceRect(Writer& /*writer*/, const Spreadsheet::Vba::Controls::Image& /*image*/) {}

} // namespace XmlStorage::Save::Impl
