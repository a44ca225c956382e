#pragma once
// The properties that sheet shapes, cell comments and form controls share,
// read from the attributes of their element, and the Font, MouseIcon and
// Picture children of a form control. Each attribute handler answers
// whether it knew the name; names are compared without regard to case.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet::Vba {
class Control;
class ControlContainer;
class ControlData;
} // namespace Spreadsheet::Vba

namespace XmlStorage::Load {

bool ReadControlDataAttribute(Utils::CStringRef name, Utils::CStringRef value, Spreadsheet::Vba::ControlData& data);
// The control's own attributes, then those of its data.
bool ReadControlAttribute(Utils::CStringRef name, Utils::CStringRef value, Spreadsheet::Vba::Control& control);
// The container's own attributes, then those of the control.
bool ReadContainerAttribute(Utils::CStringRef name, Utils::CStringRef value,
                            Spreadsheet::Vba::ControlContainer& container);
// Reads Font, MouseIcon or Picture, called right after the child's name was
// read; false, nothing consumed, for any other name.
bool ReadControlChild(Parser& parser, Utils::CStringRef name, Spreadsheet::Vba::Control& control);

} // namespace XmlStorage::Load
