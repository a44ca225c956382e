#pragma once
// The writers of a worksheet's tables, validation rules and conditional
// formats, each called only when its collection is not empty.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
class Datasheet;
}

namespace XmlStorage::Save::Impl {

void WriteTables(Writer& writer, CContext& context, const Spreadsheet::Datasheet& sheet);
void WriteValidationRules(Writer& writer, CContext& context, const Spreadsheet::Datasheet& sheet);
void WriteConditionalFormats(Writer& writer, CContext& context, const Spreadsheet::Datasheet& sheet);

} // namespace XmlStorage::Save::Impl
