#include "storage/xml/load/FormControlSeams.h"

namespace XmlStorage::Load::Impl {

// The control properties belong to the control-property reader; until it
// reads here, a form control keeps the properties it was made with.
bool ReadFormControlAttribute(Utils::CStringRef /*name*/, Utils::CStringRef /*value*/,
                              Spreadsheet::Vba::Control& /*control*/)
{
    return false;
}

bool ReadFormControlChild(Parser& /*parser*/, Utils::CStringRef /*name*/, Spreadsheet::Vba::Control& /*control*/)
{
    return false;
}

void ReadImageSourceRect(Parser& parser, Spreadsheet::Vba::Controls::Image& /*image*/) { parser.SkipElement(); }

} // namespace XmlStorage::Load::Impl
