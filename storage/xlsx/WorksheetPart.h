#pragma once
// A worksheet part read into its datasheet (cells, formulas, rows, columns,
// merges, the first window's view, hyperlinks, print settings, protection)
// and written back from it (columns, dimension and cell data).

#include "storage/xlsx/PartXml.h"

#include "foundation/CellRange.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CXlsmStgLoader;

namespace WbLib {
class CBookImpl;
class CLoadBudget;
}

namespace Spreadsheet {
class Book;
class Datasheet;
class Sheet;
namespace Print::Header {
class Header;
}
namespace Protection {
class OptionsDatasheet;
}
} // namespace Spreadsheet

namespace SpreadsheetExtractors {
class CSharedStrings;
}

namespace Xlsm {

class CDataFile;
class CRoot;

namespace Load {
struct SheetDataSplit;
// The parsed part; with a split, part is its outside and the rows come from
// a second pass over the package entry partName.
// linksSpent: hyperlinks already spent from the load's budget as the part
// was read.
void WorksheetDocument(CXlsmStgLoader& loader, Spreadsheet::Datasheet& sheet, const Xml::CPart& part,
                       const SheetDataSplit* split, const std::u16string& partName, uint64_t linksSpent = 0);
// sheetPr (but its code name), pageMargins and pageSetup of a worksheet or
// chartsheet element.
void ReadPageSetup(const Xml::CElement& root, Spreadsheet::Sheet& sheet);
// The print scale in percent a pageSetup element gives (a null element:
// none), as the load reads it: 100 when missing or outside 10..400.
int32_t PrintScale(const Xml::CElement& pageSetup);
// As the load reads them: 1 (landscape) only where the pageSetup says so;
// the paper code, 1 when missing or outside 0..65535; whether sheetPr's
// pageSetUpPr fits the pages, false when missing.
int32_t PrintOrientation(const Xml::CElement& pageSetup);
int32_t PaperCode(const Xml::CElement& pageSetup);
bool FitsToPage(const Xml::CElement& root);
// The code name sheetPr gives; empty when none.
std::u16string SheetCodeName(const Xml::CElement& root);
// Each text is spent from the load's budget before it is made.
void ReadHeaderFooter(const Xml::CElement& root, Spreadsheet::Sheet& sheet, WbLib::CLoadBudget& budget);
// The header or footer codes of one text; null for an empty text.
Spreadsheet::SharedPtr<Spreadsheet::Print::Header::Header> ParseHeaderText(std::u16string_view text);
void ReadSheetProtection(const Xml::CElement& root, Spreadsheet::Sheet& sheet);
// The options a sheetProtection element reads as (null where there is
// none), and the attributes that set its permission bits: the load and the
// save map them alike, so a saved sheet reads back with the bits it had.
Spreadsheet::SharedPtr<Spreadsheet::Protection::OptionsDatasheet> SheetProtectionOf(const Xml::CElement& element);
struct SheetProtectionBit {
    std::string_view attribute;
    uint32_t bit;
    // The file's attribute says the action is locked (true, the default)
    // where the bit says it is allowed.
    bool locks;
};
const std::vector<SheetProtectionBit>& SheetProtectionBits();
} // namespace Load

namespace Save {
// The texts of the source's shared-strings part, by index (before the save
// rewrites it).
std::vector<std::u16string> SourceStrings(CRoot& root);
// A worksheet part the book no longer has: its t="s" cells become inline
// strings with their source texts.
void LeftWorksheet(CDataFile& part, const std::vector<std::u16string>& sourceStrings);
// A chartsheet part the book still has: the orientation and paper a user
// or a macro changed written into its pageSetup (the chartsheet's schema
// holds no scale nor fit flag); an unchanged part keeps its bytes.
void Chartsheet(CDataFile& part, const Spreadsheet::Sheet& sheet);
// Column widths and row heights as the shortest texts that read back as
// the same model sizes.
std::string ColumnWidthText(int32_t width);
std::string RowHeightText(int32_t height);
std::string NumberText(double value);
// The source's conditional formats and validations moved by the rows and
// columns inserted and removed since the open (see
// WbLib::CBookImpl::SourceRangesNow); those whose cells all went are
// dropped.
// The tablePart elements of droppedTables go.
void MoveSourceRules(CDataFile& part, Spreadsheet::Datasheet& sheet, const std::set<std::u16string>& droppedTables);
// The source's table parts and drawing anchors of the worksheet part, so
// moved: a table whose header row went keeps its data rows without a
// header, one whose cells all went is dropped and its relationship id
// returned, for the worksheet's tableParts.
std::set<std::u16string> MoveSourceSheetParts(CRoot& root, CDataFile& part, Spreadsheet::Datasheet& sheet);
// A filter's column (its place in the source range "source") in the range
// now: nullopt once its column went.
std::optional<std::int64_t> FilterColumnNow(std::int64_t column, const _st_range& source, const _st_range& now,
                                            const Spreadsheet::Sheet& sheet, const WbLib::CBookImpl& impl);
// The series formulas of the source's charts, so moved and naming renamed
// sheets by their names now.
void MoveSourceChartFormulas(CRoot& root, Spreadsheet::Book& book);
// The source sheet and range of the source's pivot caches, so named and
// moved.
void MoveSourcePivotSources(CRoot& root, Spreadsheet::Book& book);
} // namespace Save

} // namespace Xlsm
