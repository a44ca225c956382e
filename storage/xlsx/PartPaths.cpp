/*
 * Finds a part's path through the relationships part of its source, so callers learn the names the
 * package really uses. One search serves the three entry points; a part of the book needs the
 * workbook's path first, so that lookup runs the search twice. Nothing is cached: each call reads
 * the relationships and the tree as they stand then.
 */
#include "storage/xlsx/PartPaths.h"

#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartXml.h"
#include "storage/xlsx/Targets.h"

#include <cstdint>

namespace Xlsm {

namespace {

std::u16string XlsxRelatedPath(const CRoot& root, std::u16string_view source, std::u16string_view typeName,
                               std::u16string_view usual)
{
    // The first of the type in the part's order whose part the package
    // holds, as the load takes it; else the first of the type at all.
    std::u16string found, dangling;
    // SIZE_MAX lets the first candidate win. The map is sorted by Id as text, with "rId10" before
    // "rId2", so the order field has to decide.
    size_t foundOrder = SIZE_MAX, danglingOrder = SIZE_MAX;
    if (const CRelationsFile* relations = AsRelationsFile(Utils::FindItem(root, Load::RelsPath(source)))) {
        for (const auto& [id, relation] : relations->Map()) {
            const std::u16string_view type = relation.type;
            // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so such a type is compared
            // whole.
            if (type.substr(type.rfind(u'/') + 1) != typeName ||
                Xml::EqualsNoCase(Xml::Narrow(relation.targetMode), "External"))
                continue;
            std::u16string path = ResolveTarget(source, relation.target);
            if (path.empty())
                continue;
            if (CItem* item = Utils::FindItem(root, path); item && !AsFolder(item)) {
                if (relation.order < foundOrder)
                    foundOrder = relation.order, found = std::move(path);
            } else if (relation.order < danglingOrder) {
                danglingOrder = relation.order, dangling = std::move(path);
            }
        }
    }
    if (!found.empty())
        return found;
    return dangling.empty() ? std::u16string(usual) : dangling;
}

} // namespace

std::u16string Save::WorkbookPath(const CRoot& root)
{
    return XlsxRelatedPath(root, u"", u"officeDocument", u"xl/workbook.xml");
}

std::u16string Save::PackagePartPath(const CRoot& root, std::u16string_view typeName, std::u16string_view usual)
{
    return XlsxRelatedPath(root, u"", typeName, usual);
}

std::u16string Save::BookPartPath(const CRoot& root, std::u16string_view typeName, std::u16string_view usual)
{
    return XlsxRelatedPath(root, WorkbookPath(root), typeName, usual);
}

} // namespace Xlsm
