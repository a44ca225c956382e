#pragma once
// Defined names: a text name for a formula or a constant. A Names collection
// holds the names of one scope (the book's, or one sheet's), keyed by the
// 16-bit identifier that name references in formulas carry.

#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/Formula.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Spreadsheet {

class BookServices;
class Names;

class DefinedName : public Object, public FormulaHolder {
public:
    static constexpr std::uint32_t NoFormula = 0xFFFFFFFFu;

    explicit DefinedName(std::uint16_t identifier) : m_identifier(identifier) {}

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    const Book* GetBook() const override;
    Book* GetBook() override;
    // A name's formula, constant, text and visibility are saved with the
    // book: a change of any marks the book changed.
    void OnModified() override;

    // Further hooks of the workbook layer; the model's do nothing.
    virtual void OnLayerHook() {}
    virtual std::uint32_t LayerValue32() const { return 0xFFFFFFFFu; }

    std::uint16_t Identifier() const noexcept { return m_identifier; }
    std::uint32_t FormulaIndex() const noexcept { return m_formulaIndex; }
    void SetFormulaIndex(std::uint32_t index) noexcept { m_formulaIndex = index; }
    const std::u16string& Name() const noexcept { return m_name; }
    // The collection holding the name learns the new text.
    void SetName(const std::u16string& name);
    const _st_variant& Value() const noexcept { return m_value; }
    // Stores the constant only when it differs; announces nothing (a
    // calculated result is stored here too).
    void SetValue(const _st_variant& value);
    // The user's constant: stored as SetValue stores it, and a change marks
    // the book.
    void SetConstant(const _st_variant& value);
    bool Hidden() const noexcept { return hidden; }
    // Shown or hidden by the user; a change marks the book.
    void SetHidden(bool on);
    Names* Owner() const noexcept { return m_owner; }
    // The text of a formula the book cannot compute as the file means it
    // (a reference across several sheets, which the book would narrow to
    // the first): the name then has no formula of its own and a save
    // writes the file's tokens back. Empty otherwise.
    const std::u16string& UnreadFormula() const noexcept { return m_unreadFormula; }
    void SetUnreadFormula(std::u16string text) { m_unreadFormula = std::move(text); }

    // A formula read from a file that the book does not compile (one over
    // several sheets), as the file wrote it (without "="): a save writes it
    // back. Empty for a compiled name.
    std::u16string unreadFormula;

    // Properties the binary workbook format keeps with a name.
    bool builtIn = false;
    bool calculatedExpression = false;
    bool function = false;
    bool hidden = false;
    std::uint8_t functionGroup = 0;
    bool vbaProcedure = false;
    bool macro = false;
    bool published = false;
    bool workbookParameter = false;

private:
    friend class Names;

    [[maybe_unused]] std::uint16_t m_layerField1 = 0;
    std::uint32_t m_formulaIndex = NoFormula;
    [[maybe_unused]] std::uint16_t m_layerField2 = 0;
    std::uint16_t m_identifier;
    [[maybe_unused]] std::uint32_t m_layerField3 = 0;
    std::u16string m_name;
    [[maybe_unused]] std::uint32_t m_layerField4 = 0;
    Names* m_owner = nullptr;
    [[maybe_unused]] std::uint16_t m_layerField5 = 0;
    _st_variant m_value;
    [[maybe_unused]] std::uint16_t m_layerField6 = 0;
    std::u16string m_unreadFormula;
};

// The built-in names, in the order of their codes in the binary format
// (0 "Consolidate_Area" ... 13 "_FilterDatabase").
const std::vector<std::u16string_view>& BuiltInNames();
// The prefix the book and the package format give a built-in name.
inline constexpr std::u16string_view BuiltInNamePrefix = u"_xlnm.";
// The text the book holds a built-in name under ("_xlnm.Print_Area") when
// the text, with or without the prefix and in any case, is a built-in
// name's; empty for any other text.
std::u16string BuiltInNameText(std::u16string_view text);

// Whether the text reads as a cell reference in either style: "A1" up to
// "XFD1048576", or "R", "C", "R1", "C1", "R1C1" with numbers on the sheet;
// letter case and "$" marks aside.
bool ReadsAsCellReference(std::u16string_view text);
// The same within the 256 columns and 65536 rows of .xls books, whose
// names may be spelled like cells beyond them ("TAX1", "ABC2013").
bool ReadsAsCellOfSmallGrid(std::u16string_view text);
// Why the text cannot be a defined name (it is empty, reads as a cell
// reference, or starts like an error value); empty when it can.
std::u16string DefinedNameProblem(std::u16string_view text);

class Names : public Object, public EventService::CSender {
public:
    static constexpr std::uint32_t BookScope = 0xFFFFFFFFu;

    Names(BookServices* book, std::uint32_t sheetIndex) : m_book(book), m_sheetIndex(sheetIndex) {}
    Names(const Names&) = delete;
    Names& operator=(const Names&) = delete;
    ~Names() override;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    const Book* GetBook() const override;
    Book* GetBook() override;

    DefinedName* ItemById(std::uint16_t identifier) const;
    // The first name in identifier order whose text equals the text ignoring
    // case; null when none.
    DefinedName* Find(std::u16string_view text) const;
    // Every name whose text equals the text ignoring case, in identifier
    // order: a look-up in the text index, not a walk over every name.
    std::vector<DefinedName*> AllNamed(std::u16string_view text) const;
    // Stores the name under its identifier and sends Names_NameAdded; a
    // name held under it before is removed first (Names_NameRemoved). A
    // name whose text is a built-in name's is built-in, however it came:
    // it takes the built-in flag and the prefixed text, so that every file
    // format writes it as that name (a print area others print by).
    // Finding a name takes a built-in name's text with or without the
    // prefix.
    void Add(SharedPtr<DefinedName> name);
    // Sends Names_NameRemoved while the name is still alive.
    void Remove(std::uint16_t identifier);
    // Clears the modified state of every name.
    void ClearModified();

    std::uint32_t SheetIndex() const noexcept { return m_sheetIndex; }
    std::size_t Count() const noexcept { return m_names.size(); }
    // The book is going while this collection is still held.
    void LeaveBook() noexcept { m_book = nullptr; }
    const std::map<std::uint16_t, SharedPtr<DefinedName>>& Items() const noexcept { return m_names; }

private:
    friend class DefinedName;
    void MarkBookModified();
    // The name held here takes a new text; the text index follows.
    void Rename(DefinedName& name, const std::u16string& text);
    void IndexText(const DefinedName& name);
    // Whether the name's text is a built-in name's, which it then takes.
    static bool TakeBuiltInText(DefinedName& name);
    void UnindexText(const DefinedName& name);

    BookServices* m_book;
    std::map<std::uint16_t, SharedPtr<DefinedName>> m_names;
    // The held names by upper-case text, so that Find and the adds of a
    // long list cost a look-up, not a walk over every name.
    std::multimap<std::u16string, std::uint16_t> m_byText;
    std::uint32_t m_sheetIndex;
};

} // namespace Spreadsheet
