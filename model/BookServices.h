#pragma once
// What sheets, rows, columns and cells ask of the book that owns them. The
// book implements it; the model below the book reaches its book only through
// this interface.

#include <cstdint>
#include <string>

struct _st_ref;

namespace Spreadsheet {

class Book;
class Cell;
class Sheet;
class Sheets;

class BookServices {
public:
    virtual ~BookServices() = default;

    // The book itself, for GetBook.
    virtual Book* AsBook() = 0;
    virtual const Book* AsBook() const = 0;
    virtual Sheets& GetSheets() = 0;
    // Set once the book has been opened.
    virtual bool IsOpened() const = 0;
    // Marks the book modified.
    virtual void MarkModified() = 0;
    // Makes the sheet the active sheet of the book's active window.
    virtual void ActivateSheet(Sheet& sheet) = 0;
    // A cell's value changed.
    virtual void OnCellChanged(Cell& cell) = 0;
    // Reference text, sheet-qualified unless bit 1 of the flags is set, A1
    // style unless bit 2 is set.
    virtual std::u16string ReferenceText(const _st_ref& reference, unsigned flags) const = 0;
    // The reference a text names, read with no default sheet; #REF! when the
    // text is not a reference.
    virtual _st_ref ResolveReference(const std::u16string& text) const = 0;
    // "=" and the formula of a cell that has one.
    virtual std::u16string CellFormulaText(const Cell& cell) const = 0;
    // The kind of the number format of a cell format record (1 for number
    // formats); 0 for none or an unknown index.
    virtual uint8_t StyleNumberFormatKind(uint16_t styleIndex) const = 0;
    // Moves one reference onto or off a cell format record.
    virtual void AddStyleReference(uint16_t styleIndex) = 0;
    // Uses counted by CountStyleUse are moved onto their record first, so
    // that a release never meets a count still held here.
    void ReleaseStyleReference(uint16_t styleIndex)
    {
        SettleStyleUses();
        ReleaseStyleUse(styleIndex);
    }
    // Many references onto one record at once.
    virtual void AddStyleReferences(uint16_t styleIndex, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            AddStyleReference(styleIndex);
    }
    // A reference a file's cell takes: a load gives runs of cells of a few
    // formats (a row's columns often alternate two or three), so the uses
    // are counted here, a format to an entry picked by its index, and moved
    // onto the record when another format takes the entry, at
    // SettleStyleUses, or before any release.
    void CountStyleUse(uint16_t styleIndex)
    {
        CountedStyle& counted = m_counted[styleIndex % kCountedStyles];
        if (styleIndex != counted.style) {
            Settle(counted);
            counted.style = styleIndex;
        }
        ++counted.uses;
    }
    void SettleStyleUses()
    {
        for (CountedStyle& counted : m_counted)
            Settle(counted);
    }
    // Values of cells changed while the book was not opened yet, heard as
    // one change (CellFill): nothing listens then but what keeps track of
    // changed values.
    virtual void OnCellsLoaded() {}

    // Whether the book is marked modified. Every cell that an edit or a load
    // marks asks whether its book is marked already: read here, without a
    // call to reach the book.
    bool IsMarkedModified() const noexcept { return m_modified != 0; }

protected:
    // One reference off a cell format record (ReleaseStyleReference).
    virtual void ReleaseStyleUse(uint16_t styleIndex) = 0;

    // The book's modified mark, kept by the book.
    std::uint8_t m_modified = 0;

private:
    struct CountedStyle {
        uint16_t style = 0xFFFF;
        uint32_t uses = 0;
    };
    static constexpr unsigned kCountedStyles = 4;
    void Settle(CountedStyle& counted)
    {
        if (counted.uses == 0)
            return;
        const uint32_t count = counted.uses;
        counted.uses = 0;
        AddStyleReferences(counted.style, count);
    }
    CountedStyle m_counted[kCountedStyles];
};

} // namespace Spreadsheet
