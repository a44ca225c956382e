#include "storage/xlsx/PartPaths.h"

#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartXml.h"
#include "storage/xlsx/Targets.h"

namespace Xlsm {

namespace {

std::u16string XlsxRelatedPath(const CRoot& root, std::u16string_view source, std::u16string_view typeName,
                               std::u16string_view usual)
{
    if (const CRelationsFile* relations = AsRelationsFile(Utils::FindItem(root, Load::RelsPath(source)))) {
        for (const auto& [id, relation] : relations->Map()) {
            const std::u16string_view type = relation.type;
            if (type.substr(type.rfind(u'/') + 1) != typeName ||
                Xml::EqualsNoCase(Xml::Narrow(relation.targetMode), "External"))
                continue;
            if (std::u16string path = ResolveTarget(source, relation.target); !path.empty())
                return path;
        }
    }
    return std::u16string(usual);
}

} // namespace

std::u16string Save::WorkbookPath(const CRoot& root)
{
    return XlsxRelatedPath(root, u"", u"officeDocument", u"xl/workbook.xml");
}

std::u16string Save::BookPartPath(const CRoot& root, std::u16string_view typeName, std::u16string_view usual)
{
    return XlsxRelatedPath(root, WorkbookPath(root), typeName, usual);
}

} // namespace Xlsm
