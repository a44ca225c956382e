// Reference text from users and VBA read by a book with two sheets, a name,
// a table and an external link: any text gives a reference or none, and the
// reference's text can be written back.

#include "workbook/BookImpl.h"
#include "workbook/Factory.h"

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Datasheet.h"
#include "model/HyperlinkExternalLinks.h"
#include "model/Names.h"
#include "model/Sheets.h"
#include "model/Table.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Feeds arbitrary bytes to the reference parsers of one book, which is built on the first call and
// kept until the process ends, so every input meets the same sheets, name, table and link. The
// entry point decodes the bytes from UTF-8 for the single and the list parser, writes the parsed
// reference back as text, and gives the raw bytes to a third parser. No result is compared, so an
// input stands out by what it does to the process, such as a crash.
Spreadsheet::Book& FuzzBook()
{
    // The static pointer is set once and never deleted, so no destructor of the book or its parts
    // runs at exit.
    static Spreadsheet::Book* book = [] {
        auto* app = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(app);
        // The code goes on using app after this call, so the reference that keeps it alive must be
        // the one held by SetInstance.
        app->Release();
        app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        Spreadsheet::Book* made = app->GetFactory().CreateBook();
        for (std::uint32_t i = 0; i < 2; ++i) {
            auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(app->GetFactory().CreateDatasheet(made, i));
            sheet->SetName(i == 0 ? u"Sheet1" : u"My Sheet");
            made->GetSheets().Add(sheet.Get());
        }
        auto name = Spreadsheet::SharedPtr<Spreadsheet::DefinedName>::Adopt(app->GetFactory().CreateDefinedName(1));
        name->SetName(u"Rate");
        made->GetNames().Add(name);
        auto table = Spreadsheet::SharedPtr<Spreadsheet::Tables::Table>::Adopt(app->GetFactory().CreateTable());
        table->SetName(u"Table1");
        table->id = 1;
        table->SetRange(u"A1:B4");
        auto column = Spreadsheet::SharedPtr<Spreadsheet::Tables::Column>::Adopt(app->GetFactory().CreateTableColumn());
        column->SetName(u"Col");
        table->GetColumns().Add(column);
        auto* first = static_cast<Spreadsheet::Datasheet*>(made->GetSheets().Item(std::uint32_t{0}));
        table->SetOwner(first);
        first->GetTables().Insert(table);
        auto link = Spreadsheet::MakeShared<Spreadsheet::ExternalLinks::Book>();
        link->sheetNames = {u"Ext"};
        made->GetExternalLinks().Insert(link);
        return made;
    }();
    return *book;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WbLib::CBookImpl& impl = *WbLib::CBookImpl::Of(&FuzzBook());
    const std::u16string text = Utils::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    const _st_ref ref = impl.ParseReference(text, 0);
    // ref is not tested first, so text that gave no reference goes through both writers as well.
    impl.ReferenceTextOf(ref, 0);
    impl.ReferenceText(ref, 1);
    std::vector<_st_ref> list;
    impl.ParseReferenceList(text, list, 0);
    impl.ReferenceFromText(Utils::CStringRef(std::string_view(reinterpret_cast<const char*>(data), size)), 0);
    return 0;
}
