// libFuzzer entry: any bytes, read as UTF-8, as the source of Module1 of a
// small book loaded through the XML storage; its Main runs under a step
// budget through the object model, with file names resolving in a scratch
// folder.

#include "vba/objects/ObjectFactory.h"
#include "vba/objects/ObjectHost.h"

#include "vba/Compiler.h"

#include "storage/xml/book/Storage.h"

#include "foundation/Stream.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/ClipboardModel.h"
#include "model/Factory.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "foundation/BytesStream.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Takes each input as the code of one module and compiles, links and runs it inside a fixed
// two-sheet book. A setup object, built once per process, installs the application, module
// factory, XML storage, engine and object model that all inputs share. Each call creates its own
// book from the constant text and takes it out of the application at the end. The singletons
// outlive the call, so the project and the clipboard are cleared as well.
const char* const FixtureBook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Book docID=\"vba-objects-fuzz\" serial=\"5A\" title=\"Fuzz\">"
    "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /><Datasheet id=\"2\" name=\"Data\" /></Sheets></Contents>"
    "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\"><Cells>"
    "<c c=\"0\" r=\"0\" s=\"Name\" /><c c=\"1\" r=\"0\" s=\"Qty\" /><c c=\"0\" r=\"1\" s=\"apple\" />"
    "<c c=\"1\" r=\"1\" v=\"3\" /><c c=\"0\" r=\"2\" s=\"pear\" /><c c=\"1\" r=\"2\" v=\"5\" />"
    "</Cells></Datasheet><Datasheet id=\"2\" name=\"Data\" visibility=\"2380708062D011\" /></Sheets></Book>";

struct CSetUp {
    CSetUp()
    {
        auto* application = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(application);
        // The application is still used after this release, so the instance set above has to hold
        // a reference of its own.
        application->Release();
        application->SetFactory(Spreadsheet::MakeShared<VBE::CFactory>());
        XmlStorage::Register(*application);
        VBE::CEngine::SetInstance(std::make_shared<VBE::CEngine>());
        VBE::InstallObjectModel(VBE::CEngine::Instance());
        // The files a macro writes land in a folder of this process, removed
        // when it exits.
        folder = std::filesystem::temp_directory_path() / ("brindle-vba-objects-fuzz-" + std::to_string(::getpid()));
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        VBE::CEngine::Instance().currentFolder = Utils::DecodeUtf8(folder.string());
    }
    ~CSetUp()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSetUp setUp;
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(application.GetFactory().CreateBook());
    application.GetBooks().Insert(book);
    Spreadsheet::BytesStream stream(FixtureBook, u"memory");
    if (book->LoadFromStream(stream, u".xml", u"Fuzz")) {
        book->Open();
        auto module = Spreadsheet::SharedPtr<Spreadsheet::Vba::Module>::Adopt(application.GetFactory().CreateCodeModule());
        module->SetName(u"Module1");
        module->SetCode(Utils::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
        book->GetProject().Modules().Insert(module);
        if (auto* impl = Spreadsheet::Cast::To<VBE::CModuleImpl>(module.Get())) {
            // The errors the compiler returns are not looked at, so source it refuses in part is
            // still linked and run.
            VbCompiler::CompileModule(module->Code(), *impl, book.Get());
            VBE::LinkModule(*impl, book.Get());
            // Set again for each input because the engine is shared; it ends a macro that would
            // loop forever.
            VBE::CEngine::Instance().SetStepBudget(5000);
            VBE::CEngine::Instance().RunMacro(u"Main", book.Get(), true);
        }
    }
    // Compiled modules hold the book, so the project is reset before the book leaves the list,
    // also when the load failed.
    VBE::ResetProject(book->GetProject());
    application.GetClipboard().Clear();
    application.GetBooks().RemoveAt(application.GetBooks().IndexOf(book.Get()));
    return 0;
}
