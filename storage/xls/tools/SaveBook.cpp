// Loads .xls files through our storage and saves each to another path, for
// the peer checks of the save (scripts/check-xls-save.py). With --change it
// first edits the book as a user would: values, formulas, a merge.

#include "storage/xls/Storage.h"

#include "foundation/Assert.h"
#include "foundation/SerializationError.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "workbook/Factory.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

void Change(Spreadsheet::Book& book)
{
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(std::uint32_t{0}));
    if (!sheet)
        return;
    // Column T onwards, past what the fixtures use.
    const int column = 19;
    sheet->GetCell(0, column, true)->SetValue(_st_variant(42.5));
    sheet->GetCell(1, column, true)->SetValue(_st_variant(u"changed"));
    sheet->GetCell(2, column, true)->SetFormula(u"10-4-3");
    sheet->GetCell(3, column, true)->SetFormula(u"IF(T1>40,CHOOSE(2,T1,T3*2),-1)");
    sheet->GetCell(4, column, true)->SetFormula(u"SUM(T1:OFFSET(T1,2,0))");
    sheet->GetCell(5, column, true)->SetFormula(u"T2&\"!\"");
    sheet->GetCell(6, column, true)->SetValue(_st_variant(123456789.0));
    sheet->GetCell(7, column, true)->SetValue(_st_variant(12345.67));
    sheet->GetCell(8, column, true)->SetValue(_st_variant(1.0 / 3));
    sheet->Merge(_st_range({10, column}, {11, column + 1}));
    // A function nothing defines: saved as an add-in name, read back by name.
    sheet->GetCell(12, column, true)->SetFormula(u"MYFUNC(T1)+MyFunc(2)");
    // Results longer than one record: their String records run on into
    // Continue records (8-bit and 16-bit characters).
    sheet->GetCell(9, column, true)->SetFormula(u"REPT(\"ab\",5000)");
    sheet->GetCell(13, column, true)->SetFormula(u"REPT(\"\u00E9\u20AC\",3000)");
    book.Calculate(true, 0xFFFF);
    // A new code module: the project changed, so the save writes it anew.
    Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
    auto module = Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(factory.CreateCodeModule());
    module->SetName(u"Module1");
    module->Attributes().Insert(Spreadsheet::MakeShared<Spreadsheet::Vba::ModuleAttribute>(u"VB_Name", u"\"Module1\""));
    module->SetCode(u"Sub Changed()\r\n    Range(\"A1\").Value = 7\r\nEnd Sub\r\n");
    book.GetProject().Modules().Insert(module);
}

} // namespace

int main(int argc, char** argv)
{
    // Pairs of files, each one saved to the other; --change before a pair
    // edits that book first. The peer checks start the tool once for many.
    struct Job {
        bool change;
        const char* source;
        const char* target;
    };
    std::vector<Job> jobs;
    for (int i = 1; i < argc;) {
        const bool change = std::string(argv[i]) == "--change";
        if (change)
            ++i;
        if (i + 1 >= argc) {
            jobs.clear();
            break;
        }
        jobs.push_back({change, argv[i], argv[i + 1]});
        i += 2;
    }
    if (jobs.empty()) {
        std::cerr << "usage: xls_save_book [--change] <source.xls> <target.xls> [[--change] <source> <target>]...\n";
        return 2;
    }
    Spreadsheet::Application* app = new Spreadsheet::Application;
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    int status = 0;
    for (const Job& job : jobs) {
        auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
        try {
            const std::u16string source = Utils::DecodeUtf8(job.source);
            Xls::CStorage storage;
            storage.Load(source, *book);
            book->SetFullPath(source);
            if (job.change)
                Change(*book);
            storage.Save(Utils::DecodeUtf8(job.target), *book);
        } catch (const Serialization::CException& error) {
            std::cerr << job.source << ": " << error.what() << "\n";
            status = 1;
        } catch (const CAssertException& error) {
            std::cerr << job.source << ": " << error.what() << "\n";
            status = 1;
        }
    }
    Spreadsheet::Application::SetInstance(nullptr);
    return status;
}
