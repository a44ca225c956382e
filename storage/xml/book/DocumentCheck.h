#pragma once
// The first of the two passes over a document: it reads the document whole
// and changes nothing, so that a malformed document, a data file of another
// book or one that holds more than data is refused before any of it reaches
// the book.

#include "storage/xml/load/LoadContext.h"

#include <cstdint>

namespace XmlStorage {

// Throws the reader's exceptions for a malformed document, and
// Serialization::CException for a data file whose docID differs from the
// book's or that holds an element a data file does not carry.
// The document (a book, or a data file on import) spends the book's load
// bounds (WbLib::LoadLimitsOf) over the whole of it: its cells, chart points
// and data-point slots count against the items, so that a small file cannot
// ask for gigabytes through a few large array areas or sparse point indexes,
// and all it makes (cells, points, conditional formats, links, comments,
// validation rules and their texts) weighs against the bytes, as a
// package's load weighs them. A document past either is refused as
// malformed. Answers what the document makes.
struct CDocumentSpent {
    std::uint64_t bytes = 0;
    std::uint64_t items = 0;
};
CDocumentSpent CheckDocument(Load::Parser& parser, const Spreadsheet::Book& book, bool dataFile);

} // namespace XmlStorage
