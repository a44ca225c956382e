// The pivot caches of a package are copied from the source file: the sheet
// each reads its data from is named by its name now, and the range it reads
// stands where rows and columns inserted or removed since put its cells,
// so that a refresh by another program finds the data it was made from.

#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartPaths.h"
#include "storage/xlsx/SheetFormulas.h"
#include "storage/xlsx/Targets.h"
#include "storage/xlsx/WorksheetPart.h"

#include "model/Book.h"
#include "model/Datasheet.h"
#include "workbook/BookImpl.h"

#include <optional>
#include <string>
#include <vector>

namespace Xlsm {

void Save::MoveSourcePivotSources(CRoot& root, Spreadsheet::Book& book)
{
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&book);
    if (!impl || !impl->HasSourceChanges())
        return;
    const std::u16string path = WorkbookPath(root);
    CDataFile* workbook = AsDataFile(Utils::FindItem(root, path));
    CRelationsFile* relations = workbook ? workbook->Relations() : nullptr;
    if (!relations)
        return;
    for (const auto& [id, relation] : relations->Map()) {
        if (relation.targetMode == u"External" || !relation.type.ends_with(u"/pivotCacheDefinition"))
            continue;
        CDataFile* part = AsDataFile(Utils::FindItem(root, ResolveTarget(path, relation.target)));
        if (!part || !part->Document())
            continue;
        bool edited = false;
        {
            const Xml::CPart parsed(part->Document());
            const Xml::CElement source = parsed.Root(Xml::MainNs, "pivotCacheDefinition")
                                             .Child(Xml::MainNs, "cacheSource")
                                             .Child(Xml::MainNs, "worksheetSource");
            const std::optional<std::string> name = source ? source.Attribute(Xml::NoNs, "sheet") : std::nullopt;
            Spreadsheet::Sheet* sheet = name ? impl->SourceSheetNamed(Xml::Wide(*name)) : nullptr;
            if (!sheet)
                continue;
            XmlLib::Parser::NodePtr node = Xml::NodeOf(source);
            if (!node || !node->IsValid())
                continue;
            if (sheet->Name() != Xml::Wide(*name)) {
                node->SetAttributeText("sheet", sheet->Name());
                edited = true;
            }
            const std::string ref = source.AttributeOr(Xml::NoNs, "ref");
            auto* datasheet = dynamic_cast<Spreadsheet::Datasheet*>(sheet);
            if (datasheet && !ref.empty()) {
                const std::vector<_st_range> now =
                    impl->SourceRangesNow(Load::SheetRanges(book, datasheet->SheetIndex(), ref), *datasheet);
                if (now.size() == 1 && Xml::Narrow(now.front().ToString()) != ref) {
                    node->SetAttributeText("ref", now.front().ToString());
                    edited = true;
                }
            }
            if (edited)
                node->Commit();
        }
        if (edited)
            part->Document()->Text();
    }
}

} // namespace Xlsm
