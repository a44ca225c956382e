#pragma once
// The Names element and its Name children, for the book's names and for a
// sheet's.

#include "storage/xml/load/LoadContext.h"

#include "foundation/SharedPtr.h"

#include <string>

namespace Spreadsheet {
class DefinedName;
class Names;
} // namespace Spreadsheet

namespace XmlStorage::Load {

class CNamesReader : public CObject {
public:
    CNamesReader(Parser& parser, CContext& context, Spreadsheet::Names& names)
        : CObject(parser), m_context(context), m_names(names)
    {
    }
    void OnChild(Utils::CStringRef name) override;

private:
    CContext& m_context;
    Spreadsheet::Names& m_names;
};

// One Name: i must come before n, and n before everything that sets the
// name's parts; what comes before n has no name to act on and is ignored.
// The calculation rank r is not taken: the engine owns its ranks and orders
// the loaded formulas itself when the book opens.
class CNameReader : public CObject {
public:
    CNameReader(Parser& parser, CContext& context, Spreadsheet::Names& names)
        : CObject(parser), m_context(context), m_names(names)
    {
    }
    static constexpr bool KeepsLeadingSpaces = true;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override;
    void OnText(Utils::CStringRef text);

private:
    CContext& m_context;
    Spreadsheet::Names& m_names;
    std::uint16_t m_index = 0xFFFF;
    std::string m_kind;
    Spreadsheet::DefinedName* m_name = nullptr;
};

} // namespace XmlStorage::Load
