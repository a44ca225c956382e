#pragma once
// The VBA project storage: a book's VBA project (properties, references,
// modules with their source text, user forms) read from and written to the
// root storage of a project: "xl/vbaProject.bin" of a package, or
// "_VBA_PROJECT_CUR" of a workbook file.

#include "foundation/ComUtils.h"
#include "foundation/SerializationError.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Spreadsheet {
class Book;
namespace Shapes {
class Shape;
}
} // namespace Spreadsheet

namespace VbStg {

// A save that failed in the storage; the text is the storage error's text.
// It is the book storages' load and save failure, so their file operations
// report it like any other.
class SaveError : public Serialization::CException {
public:
    explicit SaveError(std::u16string text);
    const std::u16string& Text() const { return Message(); }
};

namespace Load {

// Reads the project of the storage into the book's project. True when the
// "dir" stream was read to the end of its module records; false when the
// storage has no "PROJECT" stream (nothing is read then), or no readable
// "dir". What was read before a failure stays. A stream that could not be
// read is reported on the book's console and marks the project incomplete.
bool Project(const ComUtils::Storage& storage, Spreadsheet::Book& book);
// The worksheet and chart-sheet modules of the book's project that belong to
// no sheet: a project whose file links them to none keeps them as classes.
std::vector<std::u16string> SheetModulesWithoutSheets(const Spreadsheet::Book& book);

// Applies the persisted data of an ActiveX control on a sheet (its 16-byte
// class identifier, then one control record) to the shape made for it: a
// button, combo box, image or text shape takes its properties; any other
// shape is left as it is. Data shorter than the record end it early.
void ActiveX(std::span<const std::uint8_t> bytes, Spreadsheet::Shapes::Shape& shape);

} // namespace Load

namespace Save {

// Replaces the whole content of the storage by the book's project. A project
// marked incomplete is not written (the storage keeps what it holds and the
// console says why). Throws SaveError when the storage fails.
void Project(const ComUtils::Storage& storage, Spreadsheet::Book& book);

} // namespace Save

} // namespace VbStg
