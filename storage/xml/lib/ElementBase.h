#pragma once
// The bases of the element readers and writers of the XML book format.

#include "foundation/StringRef.h"

namespace Spreadsheet {
class Book;
}

namespace XmlStorage::Load::Impl {

// An element reader written as a class: the reader calls OnAttribute for
// each attribute and OnChild for each child element of the element it reads
// (ReadElement(*this)). A child that OnChild does not read is skipped.
template <class Parser>
class CObject {
public:
    explicit CObject(Parser& parser) : m_parser(parser) {}
    virtual ~CObject() = default;
    virtual void OnAttribute(Utils::CStringRef /*name*/, Utils::CStringRef /*value*/) {}
    virtual void OnChild(Utils::CStringRef /*name*/) {}

protected:
    Parser& m_parser;
};

} // namespace XmlStorage::Load::Impl

namespace XmlStorage::Save {

// What every element writer is given besides the writer.
struct CContext {
    Spreadsheet::Book& book;
    // True while a data file is written, which holds less than a book.
    bool dataFile = false;
};

// An element writer written as a class.
template <class Parser>
class CObject {
public:
    CObject(Parser& parser, CContext& context) : m_parser(parser), m_context(context) {}
    virtual ~CObject() = default;
    virtual const char* ElementName() const = 0;
    virtual void WriteAttributes() {}
    virtual void WriteChildren() {}

    // Writes the element through the writer's element template.
    void Write()
    {
        m_parser.WriteElement(ElementName(), [this] { WriteAttributes(); }, [this] { WriteChildren(); });
    }

protected:
    Parser& m_parser;
    CContext& m_context;
};

} // namespace XmlStorage::Save
