#pragma once
// The writers of the properties that sheet shapes, cell comments and form
// controls share: three attribute sets, each adding to the one below it,
// and the Font, MouseIcon and Picture children of a form control.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet::Vba {
class Control;
class ControlContainer;
class ControlData;
} // namespace Spreadsheet::Vba

namespace XmlStorage::Save::Impl {

void WriteControlDataAttributes(Writer& writer, const Spreadsheet::Vba::ControlData& data);
void WriteControlAttributes(Writer& writer, const Spreadsheet::Vba::Control& control);
void WriteContainerAttributes(Writer& writer, const Spreadsheet::Vba::ControlContainer& container);
void WriteControlChildren(Writer& writer, const Spreadsheet::Vba::Control& control);

} // namespace XmlStorage::Save::Impl
