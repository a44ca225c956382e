#include "storage/xml/load/CommentControlData.h"

namespace XmlStorage::Load::Impl {

// The control-data attributes belong to the control-property reader; until
// it reads here, a comment keeps the position and size it was made with.
bool ReadCommentControlData(Utils::CStringRef /*name*/, Utils::CStringRef /*value*/, Spreadsheet::Comment& /*comment*/)
{
    return false;
}

} // namespace XmlStorage::Load::Impl
