#pragma once
// The Windows element: each window of the book with its worksheet views. A
// data file keeps only the views the user changed.

#include "storage/xml/save/SaveContext.h"

namespace XmlStorage::Save::Impl {

// Writes Windows when the book has at least one window.
void WriteWindows(Writer& writer, CContext& context);

} // namespace XmlStorage::Save::Impl
