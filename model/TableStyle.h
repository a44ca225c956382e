#pragma once
// Table styles: the style applied to one table, the partial-format indexes of
// a table's or column's parts, and the book's table style definitions.

#include "foundation/Collection.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <map>
#include <string>

namespace Spreadsheet::Tables {

class StyleSet : public Spreadsheet::Object {
public:
    std::uint16_t data = 0xFFFF;
    std::uint16_t header = 0xFFFF;
    std::uint16_t totalRow = 0xFFFF;
};

class Style : public Spreadsheet::Object {
public:
    explicit Style(std::uint32_t value = 0) : m_value(value) {}

    // The tables layer fills the elements of the built-in styles here.
    virtual void OnNameChanged() {}

    const std::u16string& Name() const noexcept { return m_name; }
    void SetName(const std::u16string& name);
    // The element's format, or null.
    SharedPtr<Spreadsheet::Object> Element(std::int32_t kind) const;
    void SetElement(std::int32_t kind, SharedPtr<Spreadsheet::Object> format);
    void ClearElements() { m_elements.clear(); }
    // Every element by kind, in kind order.
    const std::map<std::int32_t, SharedPtr<Spreadsheet::Object>>& Elements() const noexcept { return m_elements; }
    std::uint32_t Value() const noexcept { return m_value; }

    std::uint8_t showFirstColumn = 1;
    std::uint8_t showLastColumn = 1;
    std::uint8_t showRowStripes = 0;
    std::uint8_t showColumnStripes = 0;

private:
    std::uint32_t m_value;
    std::u16string m_name;
    std::map<std::int32_t, SharedPtr<Spreadsheet::Object>> m_elements;
};

class StyleDescriptor : public Spreadsheet::Object {
public:
    std::int32_t id = -1;
    std::map<std::int32_t, std::uint16_t> elements; // element type -> partial format
    std::u16string name;
    std::uint8_t pivot = 0;
    std::uint8_t table = 0;
};

class StyleDescriptors : public Collection<SharedPtr<StyleDescriptor>>, public Spreadsheet::Object {};

} // namespace Spreadsheet::Tables
