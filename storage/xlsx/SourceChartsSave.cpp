// The charts of a package are copied from the source file: their series
// formulas name the sheets renamed since the open by their names now and
// read the cells that inserted or removed rows and columns have moved, as
// the book's own series do, so that the saved chart plots what it plotted.

#include "storage/xlsx/Colors.h"
#include "storage/xlsx/Package.h"
#include "storage/xlsx/Targets.h"
#include "storage/xlsx/WorksheetPart.h"

#include "model/Book.h"
#include "workbook/BookImpl.h"

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Xlsm {

namespace {

// Every chart part some part of the package relates to, whatever folder
// holds either (drawings of worksheets, chart sheets).
void CollectChartParts(CRoot& root, const CFolder& folder, std::set<CDataFile*>& charts)
{
    for (const std::shared_ptr<CItem>& child : folder.Children()) {
        if (const CFolder* below = AsFolder(child.get())) {
            CollectChartParts(root, *below, charts);
            continue;
        }
        CDataFile* part = AsDataFile(child.get());
        CRelationsFile* relations = part ? part->Relations() : nullptr;
        if (!relations)
            continue;
        for (const auto& [id, relation] : relations->Map()) {
            if (relation.targetMode == u"External" || !relation.type.ends_with(u"/chart"))
                continue;
            if (CDataFile* chart = AsDataFile(Utils::FindItem(root, ResolveTarget(part->Path(), relation.target))))
                charts.insert(chart);
        }
    }
}

} // namespace

void Save::MoveSourceChartFormulas(CRoot& root, Spreadsheet::Book& book)
{
    WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&book);
    if (!impl || !impl->HasSourceChanges())
        return;
    std::set<CDataFile*> charts;
    CollectChartParts(root, root, charts);
    for (CDataFile* part : charts) {
        if (!part->Document())
            continue;
        bool edited = false;
        {
            const Xml::CPart parsed(part->Document());
            const Xml::CElement space = parsed.Root(Xml::ChartNs, "chartSpace");
            if (!space)
                continue;
            std::vector<std::pair<Xml::CElement, std::string>> edits;
            const std::function<void(const Xml::CElement&)> walk = [&](const Xml::CElement& element) {
                for (const Xml::CElement& child : element.Children()) {
                    if (!child.Is(Xml::ChartNs, "f")) {
                        walk(child);
                        continue;
                    }
                    const std::string text = child.Text();
                    if (std::string now = Xml::Narrow(impl->SourceFormulaNow(Xml::Wide(text), nullptr)); now != text)
                        edits.emplace_back(child, std::move(now));
                }
            };
            walk(space);
            // From the last element back, so that no edit moves one a
            // later edit names.
            for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
                if (XmlLib::Parser::NodePtr node = Xml::NodeOf(edit->first); node && node->IsValid()) {
                    node->SetValue(_st_variant(Xml::Wide(edit->second)));
                    node->Commit();
                    edited = true;
                }
        }
        if (edited)
            part->Document()->Text();
    }
}

} // namespace Xlsm
