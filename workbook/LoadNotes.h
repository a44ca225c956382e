#pragma once
// What a load left out of a book or changed in it (sheets past the last
// index, cells past the grid, rules of unknown kinds...). The loaders note
// each loss as it happens; the book's load tells the user in one message at
// the end of the open, each kind of loss once with how often it happened
// and where it happened first, so that nothing is lost silently.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Spreadsheet {
class Book;
}

namespace WbLib {

class CLoadNotes {
public:
    // count losses of one kind; kind says what was lost and why, detail
    // where (a sheet, a cell, a type); both are kept short.
    void Add(std::u16string_view kind, std::u16string_view detail, std::uint64_t count = 1);
    bool Empty() const noexcept { return m_kinds.empty(); }
    // The message for the user; empty when nothing was noted.
    std::u16string Message() const;
    void Clear() noexcept { m_kinds.clear(); }

private:
    struct CKind {
        std::u16string kind;
        std::uint64_t count = 0;
        std::uint64_t places = 0;  // the notes that added to count
        std::vector<std::u16string> details;  // the first few
    };
    std::vector<CKind> m_kinds;
};

// The first line of the message.
inline constexpr std::u16string_view LoadNotesHeading = u"Not everything in this file could be opened:";

// The kinds both book loaders note.
inline constexpr std::u16string_view UncompiledFormulaNote =
    u"Formulas this program cannot calculate: their cells keep the file's values";
// Formulas of reference cycles a calculation met, by the cell closing each.
inline constexpr std::u16string_view CycleNote =
    u"Formulas that read themselves (a circular reference), given 0: the cycle closes at";
// Names whose formulas keep the file's text, not calculated.
inline constexpr std::u16string_view KeptNameNote =
    u"Names over several sheets, of other books' sheets or calling functions this program does not have: kept as "
    u"the file has them, not calculated";
// Rule and chart series formulas whose texts every save writes back.
inline constexpr std::u16string_view UncalculableRuleNote =
    u"Conditional formats, validations and chart series calling functions this program does not have or reading "
    u"names it keeps, kept as the file has them: those functions and names give no values here";
// Worksheet and chart-sheet modules of the book's VBA project that nothing in
// the file binds to a sheet: they stay in the project as classes.
inline constexpr std::u16string_view SheetModulesAsClassesNote =
    u"Sheet modules the file links to no sheet, kept as classes";
// Rules of kinds the model has none for: the .xlsx and .xlsm save copies
// them from the source file, the program's own format has no element for
// them, so the user is told which saves keep them.
inline constexpr std::u16string_view UnknownValidationKindNote =
    u"Validation rules of kinds this program does not know, not applied: a save as .xlsx or .xlsm keeps them, a "
    u"save in this program's own format leaves them out";
inline constexpr std::u16string_view UnknownConditionalFormatKindNote =
    u"Conditional format rules of kinds this program does not know, not shown: a save as .xlsx or .xlsm keeps them, "
    u"a save in this program's own format leaves them out";
inline constexpr std::u16string_view RefusedFormulaNote =
    u"Formulas the book refused, left out: their cells keep the file's values";
// A sheet's array formulas are numbered in a 16-bit word; a save writes
// the cells of those past it as the values they hold.
inline constexpr std::u16string_view ArrayFormulasPastTheSheetNote =
    u"Array formulas past the 65,535 a sheet holds, left out: their cells keep the file's values, and a save writes "
    u"those values without the formulas";

inline constexpr std::u16string_view RuleFormulasPastTheTable =
    u"Conditional format and validation formulas past the different formulas a book holds, kept as the file has "
    u"them and not applied";
inline constexpr std::u16string_view PartialFormatsLeftOut =
    u"Partial formats past the 65,535 a book holds, left out: their rules show no format";

// A cell's place in a note: the sheet's name, "!" and the cell.
std::u16string LoadNotePlace(const std::u16string& sheet, std::int32_t row, std::int32_t column);

// Notes a loss in the book's notes (kept by its workbook layer; a book
// without one has nowhere to keep them).
void NoteLoadLoss(Spreadsheet::Book& book, std::u16string_view kind, std::u16string_view detail,
                  std::uint64_t count = 1);
// The book's notes; null for a book without a workbook layer.
CLoadNotes* LoadNotesOf(Spreadsheet::Book& book);

} // namespace WbLib
