#pragma once
// A book's number-format texts, each under a 16-bit identifier. The table
// only stores and finds texts; the book's number-format layer derives from it
// to compile and apply them.

#include "foundation/Invalid.h"
#include "foundation/Object.h"

#include <cstdint>
#include <map>
#include <string>

class _st_variant;

namespace Spreadsheet {

struct FormattedValue;

class NumberFormats : public Object {
public:
    using Id = std::uint16_t;
    static constexpr Id None = Utils::Invalid<Id>;
    // Below this, identifiers a file or layer stored explicitly (built-in formats).
    static constexpr Id FirstCustomId = 167;

    NumberFormats() = default;
    NumberFormats(const NumberFormats&) = delete;
    NumberFormats& operator=(const NumberFormats&) = delete;

    const void* Cast(unsigned) const override { return nullptr; }
    void* Cast(unsigned) override { return nullptr; }
    const Book* GetBook() const override { return m_book; }
    Book* GetBook() override { return m_book; }
    // The book's layers give the table its book.
    void SetBook(Book* book) noexcept { m_book = book; }

    // The identifier of exactly this text, or a new one past the largest.
    Id Add(const std::u16string& text);
    // Keeps the existing text when the identifier is taken.
    void Insert(Id id, const std::u16string& text);
    // The stored text, or an empty text.
    const std::u16string& Text(Id id) const;
    void Clear() noexcept;
    std::size_t Count() const noexcept { return m_byId.size(); }
    // Every stored text by ascending identifier.
    const std::map<Id, std::u16string>& Entries() const noexcept { return m_byId; }

    // Hooks of the number-format layer; the model's bodies do nothing.
    virtual void OnFormatAdded(Id id);
    // date1904: the date system the value's serials count in (the book's for
    // its own values, the 1900 system for VBA's).
    virtual void FormatByText(FormattedValue& out, const std::u16string& format, const _st_variant& value,
                              bool date1904) const;
    virtual void FormatById(FormattedValue& out, Id id, const _st_variant& value) const;
    virtual std::uint8_t FormatKind(Id id) const;
    virtual void AttachBook();
    virtual Id DerivedFormat(Id id) const;
    virtual Id DerivedFormatAlt(Id id) const;

private:
    std::map<Id, std::u16string> m_byId;
    std::map<std::u16string, Id> m_byText;
    Book* m_book = nullptr;
};

} // namespace Spreadsheet
