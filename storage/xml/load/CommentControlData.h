#pragma once
// The control-data attributes a comment carries after its own.

#include "foundation/StringRef.h"

namespace Spreadsheet {
class Comment;
}

namespace XmlStorage::Load::Impl {

bool ReadCommentControlData(Utils::CStringRef name, Utils::CStringRef value, Spreadsheet::Comment& comment);

} // namespace XmlStorage::Load::Impl
