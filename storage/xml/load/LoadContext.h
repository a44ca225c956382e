#pragma once
// What every element reader of a book document is given: the parser over
// the document's bytes and the load context.

#include "storage/xml/lib/ElementBase.h"
#include "storage/xml/lib/ReadSources.h"
#include "storage/xml/lib/StreamReader.h"

#include <string>
#include <utility>
#include <vector>

namespace Spreadsheet {
class Book;
class Sheet;
} // namespace Spreadsheet

namespace XmlStorage::Load {

// Documents are read from memory, so that a document can be checked whole
// before anything of it reaches the book.
using Parser = XmlLib::Stream::Read::CParser<XmlLib::Stream::Read::CMemory>;

struct CContext {
    Spreadsheet::Book& book;
    // A data file: the user's data of a book, applied onto the book's sheets.
    bool dataFile = false;
    // The sheet whose element is being read; null outside a sheet element.
    Spreadsheet::Sheet* sheet = nullptr;
    // The code names the Sheets element gives, applied together once it is
    // read: sheets reordered since their modules were named name each other's
    // modules one by one.
    std::vector<std::pair<Spreadsheet::Sheet*, std::u16string>> codeNames;
    // One of them was another module's when they were applied.
    bool codeNamesGivenUp = false;
    // A load that only tries whether a document opens, into a book of its
    // own: its windows are the model's alone, shown in no frame.
    bool trial = false;
};

using CObject = Impl::CObject<Parser>;

// Reads every top-level Book element of the document into the book.
void ReadDocument(Parser& parser, CContext& context);

} // namespace XmlStorage::Load
