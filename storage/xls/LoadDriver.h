#pragma once
// The load of one .xls workbook: the globals substream, the book records,
// the sheets and their substreams, and the VBA project.

#include "platform/CompoundFile.h"

#include <string>

namespace Spreadsheet {
class Book;
}

namespace Xls::Load {

// Loads the document into the empty book. Reader, storage and model
// failures leave as they are; the storage turns them into its messages.
void Book(const Platform::CompoundFile& file, const std::u16string& path, Spreadsheet::Book& book);

// The refusals of books this load does not read.
std::u16string PasswordMessage();
// format: the older format's name, as "BIFF5".
std::u16string OlderFormatMessage(const char16_t* format);

} // namespace Xls::Load
