/*
 * Makes the model's objects as the workbook layer's own types, handed out through the model's base
 * types so that callers need not know the layers. Each object comes from a plain allocation of
 * which the factory keeps no record, so its lifetime is the receiver's concern. Books alone take a
 * further step, through Made, before they are returned.
 */
#include "workbook/Factory.h"

#include "workbook/Cell.h"
#include "workbook/Clipboard.h"
#include "workbook/ConditionalFormatEngine.h"
#include "workbook/FormulaOwners.h"
#include "workbook/Tables.h"
#include "workbook/Validation.h"

namespace WbLib {

Spreadsheet::Book* CFactory::CreateBook() { return Made(new CLayeredBook); }

Spreadsheet::Book* CFactory::Made(Spreadsheet::Book* book) const
{
    // The limits are read at this moment: a call of SetNewBooksLoadLimits has to come before
    // CreateBook to count for that book.
    SetLoadLimits(*book, m_newBooksLoadLimits);
    return book;
}

Spreadsheet::Datasheet* CFactory::CreateDatasheet(Spreadsheet::BookServices* book, std::uint32_t sheetNumber)
{
    return new CDatasheet<Spreadsheet::Datasheet>(book, sheetNumber);
}

Spreadsheet::ArrayFormula* CFactory::CreateArrayFormula(const _st_ref& range)
{
    return new CArrayFormula<Spreadsheet::ArrayFormula>(range);
}

Spreadsheet::SharedFormula* CFactory::CreateSharedFormula() { return new CSharedFormula<Spreadsheet::SharedFormula>; }

Spreadsheet::DefinedName* CFactory::CreateDefinedName(std::uint16_t identifier)
{
    return new CName<Spreadsheet::DefinedName>(identifier);
}

Spreadsheet::Condition* CFactory::CreateCondition() { return new CCondition<Spreadsheet::Condition>; }

Spreadsheet::Expression* CFactory::CreateExpression() { return new CExpression<Spreadsheet::Expression>; }

Spreadsheet::ConditionalFormatting::Item* CFactory::CreateItem()
{
    // This type keeps its extremes between refreshes; ApplyAll refreshes an item of another type
    // from none.
    return new ConditionalFormatting::CItem<Spreadsheet::ConditionalFormatting::Item>;
}

// The kind goes on unchecked, as NewRule makes the choice by it.
Spreadsheet::Validation::Rule* CFactory::CreateValidationRule(std::int32_t kind) { return Validation::NewRule(kind); }

Spreadsheet::Clipboard* CFactory::CreateClipboard() { return new ClipboardLib::CClipboard<Spreadsheet::Clipboard>; }

Spreadsheet::Tables::Table* CFactory::CreateTable() { return new TablesLib::CTable<Spreadsheet::Tables::Table>; }

Spreadsheet::Tables::Style* CFactory::CreateTableStyle(Spreadsheet::Tables::Table* owner)
{
    return new TablesLib::CStyle<Spreadsheet::Tables::Style>(owner);
}

} // namespace WbLib
