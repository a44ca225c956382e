// External workbooks of a book: each externalReference of the workbook part
// names an external link part; an externalBook there becomes a workbook
// source of the book's external links.

#include "storage/xlsx/LinkedParts.h"
#include "storage/xlsx/Loader.h"
#include "storage/xlsx/PartSteps.h"
#include "storage/xlsx/Targets.h"

#include "foundation/FilePaths.h"
#include "model/Book.h"
#include "model/HyperlinkExternalLinks.h"

#include <algorithm>
#include <map>

namespace Xlsm {

using Xml::CElement;
using Xml::MainNs;
using Xml::NoNs;

namespace {

namespace EL = Spreadsheet::ExternalLinks;

// Paths written on other systems keep their "\" separators; the title is
// the name after the last separator of either kind, without extension.
std::u16string XlsxLinkTitle(std::u16string path)
{
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return ::Utils::GetFileTitle(path);
}

// Fills a workbook source from its externalBook element; the other kinds
// of source have nothing to read here.
class XlsxLinkLoader : public Spreadsheet::Visitors::ExternalLinks::Item {
public:
    XlsxLinkLoader(const CElement& element, const XlsmRelations& relations)
        : m_element(element), m_relations(relations)
    {
    }
    using Item::Visit;
    void Visit(EL::Book& source) override
    {
        for (const CElement& name : m_element.Child(MainNs, "sheetNames").Children())
            source.sheetNames.push_back(Xml::Wide(name.AttributeOr(NoNs, "val")));
        for (const CElement& element : m_element.Child(MainNs, "definedNames").Children()) {
            auto name = Spreadsheet::MakeShared<EL::DocName>();
            name->name = Xml::Wide(element.AttributeOr(NoNs, "name"));
            name->refersTo = Xml::Wide(element.AttributeOr(NoNs, "refersTo"));
            const auto sheet = Xml::ToInteger(element.AttributeOr(NoNs, "sheetId"));
            name->sheetId = sheet && *sheet >= 0 && *sheet < 0xFFFF ? static_cast<uint32_t>(*sheet) : 0xFFFFu;
            source.names.push_back(name);
        }
        const std::string id = m_element.AttributeOr(Xml::RelNs, "id");
        if (id.empty())
            return;
        const XlsmRelation* relation = CXlsmStgLoader::FindRelation(m_relations, Xml::Wide(id));
        if (relation && Xml::EqualsNoCase(Xml::Narrow(relation->typeName), "externalLinkPath")) {
            source.path = relation->target;
            source.name = XlsxLinkTitle(relation->target);
        }
    }

private:
    CElement m_element;
    const XlsmRelations& m_relations;
};

// Holds a reference's place when it gives no workbook.
void XlsxLinkPlaceholder(Spreadsheet::Book& book)
{
    book.GetExternalLinks().Insert(Spreadsheet::MakeShared<EL::Source>());
}

} // namespace

bool Load::LoadExternalLinkPart(CXlsmStgLoader& loader, const std::u16string& path)
{
    const auto part = loader.ReadFilledXmlPart(path);
    const CElement root = part ? part->Root(MainNs, "externalLink") : CElement();
    if (!root)
        return false;
    const std::vector<CElement> children = root.Children();
    if (children.empty() || !children.front().Is(MainNs, "externalBook"))
        return false;
    XlsmRelations relations;
    loader.ReadRelations(path, relations);
    auto source = Spreadsheet::MakeShared<EL::Book>();
    XlsxLinkLoader fill(children.front(), relations);
    source->Accept(fill);
    loader.book.GetExternalLinks().Insert(source);
    return true;
}

void Load::ReadExternalReferences(CXlsmStgLoader& loader, const CElement& workbook)
{
    const CElement references = workbook.Child(MainNs, "externalReferences");
    for (const CElement& reference : references.Children(MainNs, "externalReference")) {
        const XlsmRelation* relation = loader.FindRelation(Xml::Wide(reference.AttributeOr(Xml::RelNs, "id")));
        bool loaded = false;
        if (relation && Xml::EqualsNoCase(Xml::Narrow(relation->typeName), "externalLink"))
            if (const std::u16string path = ResolveTarget(loader.relationsPart, relation->target); !path.empty())
                loaded = LoadExternalLinkPart(loader, path);
        if (!loaded)
            XlsxLinkPlaceholder(loader.book);
    }
}

void Load::ExternalReferences(CXlsmStgLoader& loader, const CElement& workbook)
{
    ReadExternalReferences(loader, workbook);
}

} // namespace Xlsm
