#pragma once
// The rules of a worksheet part: conditional formats and data validations,
// in their plain form and in the 2009 extensions of extLst. They are read
// into the datasheet; the save keeps the source's elements.

#include "storage/xlsx/PartXml.h"

#include "foundation/SharedPtr.h"

#include <string_view>

namespace Spreadsheet {
class Datasheet;
namespace ConditionalFormatting::Rules {
class Rule;
}
namespace Validation {
class Rule;
}
} // namespace Spreadsheet

namespace WbLib {
class CLoadBudget;
}

namespace Xlsm::Load {

// Every conditionalFormatting child of the worksheet element; each format
// and rule is spent against the budget before it is made.
void ReadConditionalFormatting(const Xml::CElement& worksheet, Spreadsheet::Datasheet& sheet,
                               WbLib::CLoadBudget& budget);
// The extLst of the worksheet element: x14 conditional formats and data
// validations.
// Each x14 validation, format and rule is spent against the budget before
// it is made.
void ReadWorksheetExtensions(const Xml::CElement& worksheet, Spreadsheet::Datasheet& sheet,
                             WbLib::CLoadBudget& budget);
// One x14:cfRule; null for a kind the extension form does not give.
Spreadsheet::SharedPtr<Spreadsheet::ConditionalFormatting::Rules::Rule> ReadX14Rule(const Xml::CElement& rule,
                                                                                    Spreadsheet::Datasheet& sheet);

// One dataValidation, and one x14:dataValidation; each adds at most one
// rule to the sheet.
void ReadDataValidation(const Xml::CElement& element, Spreadsheet::Datasheet& sheet);
void ReadX14DataValidation(const Xml::CElement& element, Spreadsheet::Datasheet& sheet);
// One validation of either form, spent against the budget before it is
// made: the rule by its weight, its titles and texts by their length.
void SpendValidation(const Xml::CElement& element, WbLib::CLoadBudget& budget);
// The attributes, ranges and formulas both forms share; extension tells
// which form the element is.
void ReadValidationBody(const Xml::CElement& element, Spreadsheet::Validation::Rule& rule,
                        Spreadsheet::Datasheet& sheet, bool extension);

} // namespace Xlsm::Load
