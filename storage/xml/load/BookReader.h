#pragma once
// The Book element and its small children: Contents (the sheet list),
// Options, ExternalFunctions, Product. Names and Sheets have readers of
// their own.

#include "storage/xml/load/LoadContext.h"

#include <string>

namespace XmlStorage::Load {

// The message of a data file that another book wrote.
inline constexpr const char16_t* ForeignDocument =
    u"This document was created by another application and could not be loaded.";

class CBookReader : public CObject {
public:
    CBookReader(Parser& parser, CContext& context) : CObject(parser), m_context(context) {}
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override;
    void OnChild(Utils::CStringRef name) override;

private:
    CContext& m_context;
};

class CContentsReader : public CObject {
public:
    CContentsReader(Parser& parser, CContext& context) : CObject(parser), m_context(context) {}
    void OnChild(Utils::CStringRef name) override;

private:
    CContext& m_context;
};

// One entry of the sheet list, read whole before it creates its sheet.
class CContentsEntryReader : public CObject {
public:
    using CObject::CObject;
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override;

    std::uint16_t id = 0xFFFF;
    std::u16string name;
};

class CFunctionsReader : public CObject {
public:
    CFunctionsReader(Parser& parser, CContext& context) : CObject(parser), m_context(context) {}
    void OnChild(Utils::CStringRef name) override;

private:
    CContext& m_context;
};

} // namespace XmlStorage::Load
