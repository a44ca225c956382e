/*
 * Checks how a datasheet works with its parts and with the book and application around it. The
 * fixture installs an application that records print calls and a factory that counts the parts it
 * makes, then builds a book with one sheet. Changes made to a part are expected as events on the
 * sheet, and page settings also on the book, where two logs record them. Printing runs the other
 * way: sheet, book and window each hand a source to the application.
 */
#include "BookTestSupport.h"
#include "foundation/ObjectEvent.h"
#include "model/ConditionalFormatItems.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Hyperlink.h"
#include "model/ModelEventTypes.h"
#include "model/OleObject.h"
#include "model/PrintHeaders.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/ProtectionOptions.h"
#include "model/Shape.h"
#include "model/ShapeEvents.h"
#include "model/ShapeList.h"
#include "model/Sheets.h"
#include "model/SortSettings.h"
#include "model/Table.h"
#include "model/TableStyle.h"
#include "model/ValidationRules.h"
#include "model/Window.h"
#include "model/Windows.h"

#include <gtest/gtest.h>

using namespace Spreadsheet;
using namespace Spreadsheet::Testing;

namespace {

// Counts the sheet parts that must come from the installed factory.
class PartsFactory : public Factory {
public:
    // The overrides in this class count the call and then delegate to Factory, so callers still
    // get a real object.
    Sort::Sort* CreateSort(Datasheet* owner) override
    {
        ++sorts;
        return Factory::CreateSort(owner);
    }
    Tables::Style* CreateTableStyle(Tables::Table* owner) override
    {
        ++tableStyles;
        return Factory::CreateTableStyle(owner);
    }
    Tables::Filter* CreateFilter() override
    {
        ++filters;
        return Factory::CreateFilter();
    }
    int sorts = 0;
    int tableStyles = 0;
    int filters = 0;
};

// Records what reaches the application's PrintOut.
class PrintingApplication : public ScriptedApplication {
public:
    // The source is known only by its base type, so a visitor finds out whether it is a sheet or a
    // book; the pointer for the other kind stays null. Each call adds one entry to all three
    // vectors, so the same index in each describes the same call.
    void PrintOut(const Print::Source::Item& source, const Print::Options& options) override
    {
        struct Which : Visitors::Print::Source {
            void Visit(const Print::Source::Sheet& item) override { sheet = item.sheet; }
            void Visit(const Print::Source::Book& item) override { book = item.book; }
            Sheet* sheet = nullptr;
            Book* book = nullptr;
        } which;
        source.Accept(which);
        sheets.push_back(which.sheet);
        books.push_back(which.book);
        previews.push_back(options.preview);
    }
    std::vector<Sheet*> sheets;
    std::vector<Book*> books;
    std::vector<bool> previews;
};

class SheetParts : public ::testing::Test {
protected:
    // The order matters here. The application must be the instance, with the counting factory
    // installed, before the datasheet is created, or its sort settings would not be counted.
    // Release gives up the creator's reference, leaving the application to the instance. The logs
    // subscribe last, so naming and adding the sheet are not recorded.
    SheetParts() : app(new PrintingApplication)
    {
        Application::SetInstance(app);
        app->Release();
        app->SetFactory(factory);
        book = SharedPtr<Book>::Adopt(new Book);
        sheet = SharedPtr<Datasheet>::Adopt(app->GetFactory().CreateDatasheet(book.Get(), 1));
        sheet->SetName(u"Data");
        book->GetSheets().Add(sheet.Get());
        sheetLog.Subscribe(&sheet->Sender());
        bookLog.Subscribe(book.Get());
    }
    // Members are destroyed only after this body has run, so the sheet and book are let go here,
    // while the application instance still exists.
    ~SheetParts() override
    {
        sheet = nullptr;
        book = nullptr;
        Application::SetInstance(nullptr);
    }

    // A plain pointer that holds no reference: it must not be used once the instance is cleared.
    PrintingApplication* app;
    // Initialised before the constructor body runs, which passes it to the application.
    SharedPtr<PartsFactory> factory = MakeShared<PartsFactory>();
    SharedPtr<Book> book;
    SharedPtr<Datasheet> sheet;
    EventLog sheetLog;
    EventLog bookLog;
};

TEST_F(SheetParts, DatasheetOwnsItsCollections)
{
    EXPECT_EQ(factory->sorts, 1) << "the sort settings come from the installed factory";
    EXPECT_EQ(sheet->GetSort().Owner(), sheet.Get());
    EXPECT_EQ(sheet->GetConditionalFormats().GetSheet(), sheet.Get());
    EXPECT_EQ(sheet->GetValidationRules().Count(), 0u);
    EXPECT_EQ(sheet->GetTables().Owner(), sheet.Get());
    EXPECT_EQ(sheet->GetHyperlinks().Count(), 0u);
    EXPECT_EQ(sheet->GetOleObjects().GetSheet(), sheet.Get());
    EXPECT_TRUE(sheet->GetHeaders().IsEmpty());
    EXPECT_EQ(sheet->GetPageSetup().FitToPagesTall(), PageSetup::None);
    EXPECT_EQ(sheet->GetProtection().Flags(), 0x0Bu) << "a worksheet's options also protect scenarios";

    // A new table and its columns take their style and filters from the factory.
    auto table = SharedPtr<Tables::Table>::Adopt(app->GetFactory().CreateTable());
    auto column = SharedPtr<Tables::Column>::Adopt(app->GetFactory().CreateTableColumn());
    EXPECT_EQ(factory->tableStyles, 1);
    EXPECT_EQ(factory->filters, 1);
}

TEST_F(SheetParts, PageSettingsReachTheBook)
{
    Print::PageSettings settings;
    settings.orientation = 2;
    // One call gives one event on the sheet and one on the book, where the same identifier
    // arrives.
    sheet->SetPageSettings(settings);
    EXPECT_EQ(sheet->GetPageSettings().orientation, 2);
    EXPECT_EQ(sheetLog.Count(Spreadsheet::EventTypes::Sheet_PageSettingsChanged), 1);
    EXPECT_EQ(bookLog.Count(Spreadsheet::EventTypes::Sheet_PageSettingsChanged), 1) << "the book passes it on";

    sheet->GetPageSetup().SetFitToPage(true);
    // The value is already true, so this second call fires nothing and the count stays at 1.
    sheet->GetPageSetup().SetFitToPage(true);
    EXPECT_EQ(sheetLog.Count(Spreadsheet::EventTypes::PageSetup_Changed), 1);
}

TEST_F(SheetParts, ProtectionChangesAreTheSheets)
{
    // The options fire no event of their own that the test looks for; both changes are counted as
    // the sheet's, giving 2.
    sheet->GetProtection().SetFlag(Protection::Sorting, true);
    sheet->GetProtection().SetPasswordHash(0x1234);
    EXPECT_EQ(sheetLog.Count(Spreadsheet::EventTypes::Sheet_ProtectionChanged), 2);

    auto replacement = MakeShared<Protection::Options>();
    // This reference keeps the old options alive after the sheet lets them go, so they can still
    // be changed below.
    auto old = SharedPtr<Protection::Options>(&sheet->GetProtection());
    // Replacing the options is itself a change, the third. From here the sheet must listen to the
    // new object and not the old one, so the next hash change adds nothing and the last one makes
    // 4.
    sheet->SetProtection(replacement);
    EXPECT_EQ(&sheet->GetProtection(), replacement.Get());
    EXPECT_EQ(sheetLog.Count(Spreadsheet::EventTypes::Sheet_ProtectionChanged), 3);
    old->SetPasswordHash(0x4321);
    EXPECT_EQ(sheetLog.Count(Spreadsheet::EventTypes::Sheet_ProtectionChanged), 3) << "the replaced options are no longer heard";
    replacement->SetPasswordHash(0x4321);
    EXPECT_EQ(sheetLog.Count(Spreadsheet::EventTypes::Sheet_ProtectionChanged), 4);
}

TEST_F(SheetParts, ShapeListChangesArePassedOn)
{
    // Adopt takes over the reference the factory returned; the list is then given the shared
    // pointer.
    auto shape = SharedPtr<Shapes::Shape>::Adopt(app->GetFactory().CreateShape(1));
    sheet->GetShapes().Add(shape);
    EXPECT_EQ(sheetLog.Count(Shapes::EventTypes::ShapeList_ShapeAdded), 1);
    shape->Click();
    EXPECT_EQ(sheetLog.Count(Shapes::EventTypes::Shape_Click), 0) << "only the list's own kinds go on";
}

TEST_F(SheetParts, PrintOutHandsTheSourceToTheApplication)
{
    sheet->PrintOut(Print::Options(true));
    book->PrintOut(Print::Options(false));
    book->Load(); // makes the book's window, whose active sheet prints
    book->ActiveWindow()->PrintOut(Print::Options(true));
    // The entries follow the order of the calls above: sheet, book, window. The window's source is
    // its active sheet, so the third entry holds a sheet and not a book.
    ASSERT_EQ(app->sheets.size(), 3u);
    EXPECT_EQ(app->sheets[0], sheet.Get());
    EXPECT_EQ(app->books[1], book.Get());
    EXPECT_EQ(app->sheets[2], sheet.Get());
    EXPECT_EQ(app->previews, (std::vector<bool>{true, false, true}));
}

} // namespace
