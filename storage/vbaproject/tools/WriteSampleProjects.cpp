// Writes sample VBA projects with the project storage's writer, for the
// independent check by other readers: each project goes into the
// "_VBA_PROJECT_CUR" storage of its own compound file, and a listing of its
// modules (name, then the stream text that a reader should give back) goes
// beside it.
//
// Usage: vbaproject_write_samples <folder>

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"
#include "model/vba/Project.h"
#include "platform/CompoundFile.h"
#include "storage/vbaproject/ProjectStorage.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace Spreadsheet;

// Makes a book with two sheets and the given code page, which must fit in 16 bits. Modules are
// added by the caller afterwards.
SharedPtr<Book> MakeBook(unsigned codePage)
{
    Factory& factory = Factory::Current();
    auto book = SharedPtr<Book>::Adopt(factory.CreateBook());
    for (const char16_t* name : {u"Sheet1", u"Sheet2"}) {
        auto sheet = SharedPtr<Datasheet>::Adopt(factory.CreateDatasheet(book.Get(), book->GetSheets().NextFreeIndex()));
        sheet->SetName(name);
        book->GetSheets().Add(sheet.Get());
    }
    book->GetProject().Settings().codePage = static_cast<std::uint16_t>(codePage);
    return book;
}

void AddModule(Book& book, bool standard, const std::u16string& name, const std::u16string& code)
{
    Factory& factory = Factory::Current();
    SharedPtr<Vba::Module> module = standard ? SharedPtr<Vba::Module>::Adopt(factory.CreateCodeModule())
                                             : SharedPtr<Vba::Module>::Adopt(factory.CreateObjectModule());
    module->SetName(name);
    // The quotes belong to the value, since Write prints it unchanged: Attribute VB_Name =
    // "Module1".
    module->Attributes().Insert(MakeShared<Vba::ModuleAttribute>(u"VB_Name", u"\"" + name + u"\""));
    module->SetCode(code);
    book.GetProject().Modules().Insert(module);
}

// Gives almost 20,000 characters, far more than the 4096 bytes that one chunk of VBA compression
// covers, so the module has to be packed in several chunks.
std::u16string LongModule()
{
    std::u16string code = u"Option Explicit\r\n";
    // The numbers keep the procedures similar but not equal: i = 3 gives Step3, which adds 21, and
    // i = 399 gives Step399, which adds 2793.
    for (int i = 0; i < 400; ++i)
        code += u"Sub Step" + Utils::DecodeUtf8(std::to_string(i)) + u"()\r\n    Total = Total + " +
                Utils::DecodeUtf8(std::to_string(i * 7)) + u"\r\nEnd Sub\r\n";
    return code;
}

// Writes the pair of files for one book. The folder must already exist, as nothing here creates
// it.
void Write(const std::string& folder, const std::string& name, Book& book)
{
    Platform::CompoundFile file = Platform::CompoundFile::Create();
    const Platform::CompoundStorage project = file.Root().CreateStorage(u"_VBA_PROJECT_CUR");
    VbStg::Save::Project(project, book);
    file.SaveToFile(folder + "/" + name + ".bin");

    // Binary mode keeps the line ends as they are. A translation of "\n" would make the text
    // longer than the size written before it.
    std::ofstream listing(folder + "/" + name + ".modules", std::ios::binary);
    // The listing is made from the book in memory and not from the saved file, so an error in
    // saving shows up as a difference between the two.
    for (const SharedPtr<Vba::Module>& module : book.GetProject().Modules()) {
        std::u16string text;
        for (const SharedPtr<Vba::ModuleAttribute>& attribute : module->Attributes())
            text += u"Attribute " + attribute->Name() + u" = " + attribute->Value() + u"\r\n";
        text += module->Code();
        // Names and texts are listed in UTF-8 whatever the project's code page, so a reader
        // compares decoded text and not code page bytes.
        const std::string utf8Name = Utils::ToUtf8(module->Name());
        const std::string utf8Text = Utils::ToUtf8(text);
        // The size counts UTF-8 bytes, not characters, and lets a reader take a text with line
        // breaks in it as one piece. The comment line set for Sheet1 in main has 17 characters but
        // 20 bytes, because ö and ß take two bytes each.
        listing << "MODULE " << utf8Name << "\n" << utf8Text.size() << "\n" << utf8Text << "\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: vbaproject_write_samples <folder>\n";
        return 2;
    }
    const std::string folder = argv[1];
    auto* app = new Application;
    // The application is registered before its first reference is given up, and before any book is
    // made.
    Application::SetInstance(app);
    app->Release();
    {
        // Each book lives in its own block, so it is released before the application is
        // unregistered at the end.
        SharedPtr<Book> book = MakeBook(1252);
        book->Module()->SetCode(u"Private Sub Workbook_Open()\r\n    Main\r\nEnd Sub\r\n");
        book->GetSheets().Item(std::uint32_t{0})->Module()->SetCode(u"' Größe und Maß\r\n");
        AddModule(*book, true, u"Module1", u"Sub Main()\r\n    MsgBox \"Hello\"\r\nEnd Sub\r\n");
        // Here the module name itself has a character beyond ASCII, so names as well as code pass
        // through the code page.
        AddModule(*book, true, u"Maße", u"Sub Größe()\r\nEnd Sub\r\n");
        AddModule(*book, true, u"Big", LongModule());
        AddModule(*book, false, u"Counter", u"Private n As Long\r\nPublic Sub Add()\r\n    n = n + 1\r\nEnd Sub\r\n");
        Write(folder, "western", *book);
    }
    {
        // These letters exist in code page 1251 but not in 1252, so the sample can be read
        // correctly only with the project's own code page.
        SharedPtr<Book> book = MakeBook(1251);
        AddModule(*book, true, u"Отчёт", u"' Привет\r\nSub Итог()\r\nEnd Sub\r\n");
        Write(folder, "cyrillic", *book);
    }
    Application::SetInstance(nullptr);
    return 0;
}
