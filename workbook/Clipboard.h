#pragma once
// Copy, cut and paste of cells. Copying records the source in the
// application's clipboard and offers its text on the system clipboard, to be
// rendered only when asked for; pasting copies cell by cell from the recorded
// source, or parses the text another program put there. The datasheet
// operations copy, paste, clear and delete ranges.

#include "foundation/CellReference.h"
#include "foundation/Variant.h"
#include "model/ClipboardModel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Spreadsheet {
class Book;
class Cell;
class Datasheet;
} // namespace Spreadsheet

namespace ClipboardLib {

// One cell of pasted text: its value and the number format its text
// implies (0xFFFF for none).
struct CCell {
    _st_variant value;
    std::uint16_t format = 0xFFFF;
};

// Pasted text by row and column offset.
struct CGrid {
    std::map<std::int32_t, std::map<std::int32_t, CCell>> rows;
    std::int32_t lastRow = -1;
    std::int32_t lastColumn = -1;
};

// Fields end at a tab, rows at CR LF, LF or CR; empty fields still count.
// Dates become serials of the target book's date system (dateOffset is its
// Utils::DateSystemOffset).
CGrid ParseText(std::u16string_view text, double dateOffset);
// The text of the visible existing cells of the area: tabs between columns,
// CR LF between rows, values (never formulas or display texts); locked cells
// of a sheet protected with bit 0x4 are left out. Empty for anything but an
// area on an existing datasheet.
std::u16string RenderText(Spreadsheet::Book& book, const _st_ref& source);
// Which parts a paste type writes.
bool WritesValues(std::int32_t pasteType);
bool WritesFormats(std::int32_t pasteType);
// Writes the grid from the range's first cell.
void PasteGrid(Spreadsheet::Datasheet& target, const _st_range& range, const CGrid& grid, std::int32_t pasteType);

// What clearing a cell removes: 1 the contents (formula and value), 2 the
// fill, 4 the border, only when 2 is not given as well; with the sign bit a
// cell that has a formula is left whole. Other bits clear nothing, so that
// every bit but the sign (ClearAll, what cut and Clear pass) clears contents
// and fill and keeps the borders.
constexpr std::uint32_t ClearContents = 0x1;
constexpr std::uint32_t ClearFill = 0x2;
constexpr std::uint32_t ClearBorder = 0x4;
constexpr std::uint32_t ClearKeepFormulas = 0x80000000u;
constexpr std::uint32_t ClearAll = 0x0FFFFFFFu;
// Clears one cell of the sheet by the flags above. A locked cell of a sheet
// protected with bit 0x4 is left alone. A null cell, or one in no column,
// fails the internal check. Clearing the contents of a member of an array
// formula that the area being cleared (the cell alone when not given) holds
// whole removes the array; a member of one reaching out of the area refuses
// with Spreadsheet::Exception and stays as it was. A format that comes out
// as the cell's own adds no style to the book.
void ClearCell(Spreadsheet::Datasheet& sheet, Spreadsheet::Cell* cell, std::uint32_t flags,
               const _st_range& area = _st_range());
// One cell: the cell there, if any. More: every visible existing cell of the
// range, with events, screen updating and automatic calculation off. A
// refusal stops the walk; the cells cleared before it stay cleared.
void ClearRange(Spreadsheet::Datasheet& sheet, const _st_range& range, std::uint32_t flags);
// Resets the whole format of every visible existing cell of the range
// (what VBA's ClearFormatting asks for; the flags above take fills and
// borders only one at a time). Locked cells of a protected sheet stay.
void ClearFormats(Spreadsheet::Datasheet& sheet, const _st_range& range);
// Whole rows and whole columns are removed; the whole sheet is cleared;
// any other range is left alone.
void DeleteRange(Spreadsheet::Datasheet& sheet, const _st_range& range);
// Without a destination (not an area) the range is recorded on the
// application's clipboard; with one it is copied there at once, or moved
// when cut. False, with nothing changed, for a cut whose block would leave
// the sheet there.
bool CopyRange(Spreadsheet::Datasheet& sheet, const _st_range& range, const _st_ref& destination, bool cut);
// The application clipboard's paste onto the range of the sheet.
void PasteRange(Spreadsheet::Datasheet& sheet, const _st_range& range, std::int32_t pasteType);

// The clipboard of the application over the model's record of the source.
template <class T>
class CClipboard;

template <>
class CClipboard<Spreadsheet::Clipboard> : public Spreadsheet::Clipboard {
public:
    CClipboard();
    ~CClipboard() override;

    bool IsSystemOwner() const override;
    bool HasSource() const override;
    bool CanPaste() const override;
    // The options are the paste type.
    void Paste(Spreadsheet::Datasheet& target, const _st_range& range, std::uint32_t options) override;
    void OnSourceChanged() override { Publish(); }

    // From the recorded source (cleared after a cut), or else from the
    // system clipboard's text.
    void Paste(Spreadsheet::Book& target, const _st_ref& reference, std::int32_t pasteType);
    // Offers the source's text on the system clipboard, or empties it when
    // there is no source and the offer there is still ours.
    void Publish();
    // The text the system clipboard renders for the source.
    std::u16string RenderedText() const;

private:
    void OnSystemClipboardTaken(std::uint64_t offer);

    // Tells which offer a notice of loss belongs to; the shared flag tells
    // whether this object still lives.
    std::uint64_t m_offer = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace ClipboardLib
