#pragma once
// The first of the two passes over a document: it reads the document whole
// and changes nothing, so that a malformed document, a data file of another
// book or one that holds more than data is refused before any of it reaches
// the book.

#include "storage/xml/load/LoadContext.h"

namespace XmlStorage {

// Throws the reader's exceptions for a malformed document, and
// Serialization::CException for a data file whose docID differs from the
// book's or that holds an element a data file does not carry.
void CheckDocument(Load::Parser& parser, const Spreadsheet::Book& book, bool dataFile);

} // namespace XmlStorage
