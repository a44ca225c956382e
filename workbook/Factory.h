#pragma once
// The factory of the workbook logic: books come with their logic, format and
// load-and-save layers, and the model objects that carry formulas (cells
// through their datasheets, defined names, array and shared formulas,
// expressions and conditions) with their formula layers. The application
// shell's factory derives from this one.

#include "workbook/Book.h"
#include "workbook/FormatBook.h"
#include "workbook/LoadBudget.h"
#include "workbook/Serialization.h"

#include "model/Factory.h"

namespace WbLib {

// The book as the workbook logic builds it; the VBA layer slots in below
// CBook once it exists.
using CLayeredBook = Serialization::CBook<FormatProcessor::CBook<CBook<Spreadsheet::Book>>>;

class CFactory : public Spreadsheet::Factory {
public:
    Spreadsheet::Book* CreateBook() override;
    Spreadsheet::Datasheet* CreateDatasheet(Spreadsheet::BookServices* book, std::uint32_t sheetNumber) override;
    Spreadsheet::ArrayFormula* CreateArrayFormula(const _st_ref& range) override;
    Spreadsheet::SharedFormula* CreateSharedFormula() override;
    Spreadsheet::DefinedName* CreateDefinedName(std::uint16_t identifier) override;
    Spreadsheet::Condition* CreateCondition() override;
    Spreadsheet::Expression* CreateExpression() override;
    Spreadsheet::ConditionalFormatting::Item* CreateItem() override;
    Spreadsheet::Validation::Rule* CreateValidationRule(std::int32_t kind) override;
    Spreadsheet::Clipboard* CreateClipboard() override;
    Spreadsheet::Tables::Table* CreateTable() override;
    Spreadsheet::Tables::Style* CreateTableStyle(Spreadsheet::Tables::Table* owner) override;

    // The load bounds each book made from now on starts with (the books
    // made before keep theirs).
    void SetNewBooksLoadLimits(const CLoadLimits& limits) { m_newBooksLoadLimits = limits; }

protected:
    // A book just made, given the bounds new books start with: every
    // factory deriving from this one makes its books through it.
    Spreadsheet::Book* Made(Spreadsheet::Book* book) const;

private:
    CLoadLimits m_newBooksLoadLimits;
};

} // namespace WbLib
