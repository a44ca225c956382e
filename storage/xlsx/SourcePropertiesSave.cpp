// The application properties part (docProps/app.xml) is copied from the
// source file. Its titles list the book's sheets, and names by their sheets
// ("Sheet!Print_Area"): a sheet renamed since the open is listed by its
// name now, so that programs showing the titles show the tabs the book has.

#include "storage/xlsx/Package.h"
#include "storage/xlsx/PartPaths.h"
#include "storage/xlsx/WorkbookPart.h"

#include "foundation/SheetName.h"
#include "model/Book.h"
#include "model/Sheet.h"
#include "workbook/BookImpl.h"

#include <string>
#include <vector>

namespace Xlsm {

namespace {

constexpr std::string_view PropertiesNs = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
constexpr std::string_view VariantTypesNs = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";

// A sheet's name in the source: bare, or quoted with its quotes doubled.
std::u16string UnquotedSheetName(std::u16string_view text)
{
    if (text.size() < 2 || text.front() != u'\'' || text.back() != u'\'')
        return std::u16string(text);
    std::u16string name;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        name += text[i];
        if (text[i] == u'\'' && i + 2 < text.size() && text[i + 1] == u'\'')
            ++i;
    }
    return name;
}

// A title now: a sheet's name, or a name's "Sheet!" prefix, by the sheet's
// name now; other titles as they are.
std::u16string TitleNow(const WbLib::CBookImpl& impl, const std::u16string& title)
{
    if (const Spreadsheet::Sheet* whole = impl.SourceSheetNamed(title))
        return whole->Name();
    const std::size_t bang = title.rfind(u'!');
    const Spreadsheet::Sheet* sheet =
        bang == std::u16string::npos ? nullptr : impl.SourceSheetNamed(UnquotedSheetName(title.substr(0, bang)));
    if (!sheet || bang == std::u16string::npos)
        return title;
    std::u16string now;
    Spreadsheet::AppendSheetName(now, sheet->Name());
    return now + title.substr(bang);
}

} // namespace

void Save::AppProperties(CRoot& root, Spreadsheet::Book& book)
{
    const WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(&book);
    if (!impl || !impl->HasSourceChanges())
        return;
    CDataFile* part = AsDataFile(Utils::FindItem(root, PackagePartPath(root, u"extended-properties", u"docProps/app.xml")));
    if (!part || !part->Document())
        return;
    bool edited = false;
    {
        const Xml::CPart parsed(part->Document());
        const Xml::CElement vector =
            parsed.Root(PropertiesNs, "Properties").Child(PropertiesNs, "TitlesOfParts").Child(VariantTypesNs, "vector");
        for (const Xml::CElement& title : vector.Children(VariantTypesNs, "lpstr")) {
            const std::u16string before = Xml::Wide(title.Text());
            const std::u16string now = TitleNow(*impl, before);
            if (now == before)
                continue;
            if (XmlLib::Parser::NodePtr node = Xml::NodeOf(title); node && node->IsValid()) {
                node->SetValue(_st_variant(now));
                node->Commit();
                edited = true;
            }
        }
    }
    if (edited)
        part->Document()->Text();
}

} // namespace Xlsm
