#pragma once
// The first of the two passes over a document: it reads the document whole
// and changes nothing, so that a malformed document, a data file of another
// book or one that holds more than data is refused before any of it reaches
// the book.

#include "storage/xml/load/LoadContext.h"

#include <cstdint>

namespace XmlStorage {

// How many cells, chart points and data-point slots one document may make,
// counted over the whole document (a book, or a data file on import): a
// small file must not be able to ask for gigabytes through a few large
// array areas or sparse point indexes. Process-wide; tests lower it.
std::uint64_t CreationBudget();
void SetCreationBudget(std::uint64_t budget);
inline constexpr std::uint64_t DefaultCreationBudget = 8'000'000;
// What all it makes (cells, points, conditional formats, links, comments,
// validation rules) may weigh in bytes, as a package's load weighs them.
std::uint64_t CreationByteBudget();
void SetCreationByteBudget(std::uint64_t bytes);

// Throws the reader's exceptions for a malformed document, and
// Serialization::CException for a data file whose docID differs from the
// book's or that holds an element a data file does not carry. A document
// that would make more than the creation budget is refused as malformed.
void CheckDocument(Load::Parser& parser, const Spreadsheet::Book& book, bool dataFile);

} // namespace XmlStorage
