#pragma once
// The Hyperlinks and Comments elements of a worksheet: objects tied to one
// cell each.

#include "storage/xml/load/LoadContext.h"

namespace Spreadsheet {
class Datasheet;
}

namespace XmlStorage::Load {

// A Link whose cell does not exist is dropped without a message.
class CHyperlinksReader : public CObject {
public:
    CHyperlinksReader(Parser& parser, Spreadsheet::Datasheet& sheet) : CObject(parser), m_sheet(sheet) {}
    void OnChild(Utils::CStringRef name) override;

private:
    Spreadsheet::Datasheet& m_sheet;
};

// A Comment creates its cell when needed; one without a valid ref is
// dropped.
class CCommentsReader : public CObject {
public:
    CCommentsReader(Parser& parser, CContext& context, Spreadsheet::Datasheet& sheet)
        : CObject(parser), m_context(context), m_sheet(sheet)
    {
    }
    void OnChild(Utils::CStringRef name) override;

private:
    CContext& m_context;
    Spreadsheet::Datasheet& m_sheet;
};

} // namespace XmlStorage::Load
