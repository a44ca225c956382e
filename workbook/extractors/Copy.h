#pragma once
// Copying cell content and formats between cells of the same or of
// different books: one cell, one cell format with the border, fill and font
// it uses, one row slice of a list, and the visible cells of a rectangle.
// Comments, hyperlinks, merged ranges, validation and conditional formats
// are not copied.

#include "foundation/CellReference.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Spreadsheet {
class Book;
class Cell;
class Datasheet;
} // namespace Spreadsheet

namespace SpreadsheetExtractors {

namespace Copy {

// The array formulas of a block being pasted, lifted out before any target
// cell is written: writing a cell of an array empties the whole array, so
// an array the source and the landing share would otherwise be lost before
// the rest of the source was read. Built from the (source cell, target
// point) pairs of the paste; the array members leave that list, each array
// wholly in the source is laid again at its target by Lay(), a member of an
// array that reaches out of the source arrives as its value. Every array
// the landing touches is removed at once, and so (for a cut) are the
// source's arrays.
class CArrayLift {
public:
    using CPlaced = std::vector<std::pair<Spreadsheet::Cell*, _st_point>>;
    CArrayLift(Spreadsheet::Datasheet& from, Spreadsheet::Datasheet& to, CPlaced& placed, const _st_range& landing,
               bool cut);
    // Whether the source cell's content was lifted here.
    bool Took(const Spreadsheet::Cell* cell) const { return m_taken.count(cell) != 0; }
    // Lays the lifted content at the target; the points written go into
    // written.
    void Lay(std::unordered_set<std::uint64_t>& written);

private:
    struct CArray {
        std::u16string formula;
        _st_range at;
    };
    struct CMember {
        _st_point at;
        _st_variant value;
        std::uint16_t style;
        bool plain; // its array stays behind: the value alone arrives
    };
    Spreadsheet::Datasheet& m_from;
    Spreadsheet::Datasheet& m_to;
    std::vector<CArray> m_arrays;
    std::vector<CMember> m_members;
    std::unordered_set<const Spreadsheet::Cell*> m_taken;
};

// How a kept formula (the file's text, not calculated) arrives: a copy
// counts its relative references from its new cell, as a copied formula
// does; a move keeps them naming the cells they named.
enum class Arrival { Copy, Move };

// Writes each placed source cell at its point of the target sheet: the one
// order and landing rule of every paste, cut and copy. A block laid over
// itself on one sheet is written in an order that reads each cell before
// another is written over it (its cells need not all move by one step:
// hidden lines close up); arrays are lifted first and laid after; every cell
// of the landing that no source cell reached is emptied, so that the target
// equals the source.
void Place(Spreadsheet::Datasheet& from, Spreadsheet::Datasheet& to, CArrayLift::CPlaced placed, const _st_range& landing,
           Arrival arrival);

// Content and format; a formula keeps its relative references relative to
// the target. A member of an array formula makes an array of the same size
// at the target. Throws CAssertException for a missing cell.
void Cell(Spreadsheet::Cell* target, Spreadsheet::Cell* source);
// What copying an empty cell onto the target leaves: no content, no format
// (the whole array, when the target is a member of one).
void Empty(Spreadsheet::Cell& target);
// The index in the target book of a format equal to the source book's
// format at the index, with its border, fill and font found or added there.
std::uint16_t Style(Spreadsheet::Book& source, Spreadsheet::Book& target, std::uint16_t index);
// The visible cells of the source area, hidden rows and columns closing up,
// to the target starting at its first cell; only onto a datasheet. The
// target comes out equal to the source: where the source has no cell, the
// target's cell is emptied.
void Range(const _st_ref& target, Spreadsheet::Book& targetBook, Spreadsheet::Book& sourceBook, const _st_ref& source);

} // namespace Copy

// The cells of one source row in the list's columns, to the target range's
// first row plus the offset and its first column onward.
void CopyRow(const _st_range& list, Spreadsheet::Datasheet& source, std::int32_t sourceRow, Spreadsheet::Datasheet& target,
             const _st_range& targetRange, std::int32_t rowOffset);

} // namespace SpreadsheetExtractors
