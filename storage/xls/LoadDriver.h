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

// Whether the bytes are a BIFF8 workbook stream on its own, as some writers
// give a book (no compound file; the BOF says version 0x0600), and that
// stream as the workbook stream of a compound file held in memory: the load
// reads it, and the save rewrites it, as any other book.
bool IsBareBiff8(const std::uint8_t* bytes, std::size_t size);
Platform::CompoundFile WrapBareStream(const std::uint8_t* bytes, std::size_t size);

} // namespace Xls::Load
