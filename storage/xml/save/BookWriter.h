#pragma once
// The writers of the Book element, its small children, the names and the
// sheets.

#include "storage/xml/save/SaveContext.h"

namespace Spreadsheet {
class Names;
class Sheet;
} // namespace Spreadsheet

namespace XmlStorage::Save::Impl {

class CBook : public CElement {
public:
    using CElement::CElement;
    const char* ElementName() const override { return "Book"; }
    void WriteAttributes() override;
    void WriteChildren() override;
};

class CNames : public CElement {
public:
    CNames(Writer& writer, CContext& context, const Spreadsheet::Names& names)
        : CElement(writer, context), m_names(names)
    {
    }
    const char* ElementName() const override { return "Names"; }
    void WriteChildren() override;

private:
    const Spreadsheet::Names& m_names;
};

class CSheets : public CElement {
public:
    using CElement::CElement;
    const char* ElementName() const override { return "Sheets"; }
    void WriteChildren() override;
};

// Whether a sheet was created since the book was loaded: a data file lists
// such sheets and writes them whole.
bool IsAddedSheet(const Spreadsheet::Sheet& sheet);

} // namespace XmlStorage::Save::Impl
