/*
 * Test doubles that write each call down as text or a small record and answer from fields the test
 * sets, plus the fixture that installs them. The fixture makes the application current, gives it
 * the workbook factory, installs the recording engine and only then creates the book. Tests add
 * sheets or storages through it and compare the recorded lists afterwards. Teardown releases the
 * book before the engine and the application go.
 */
#include "workbook/tests/WorkbookTestSupport.h"

#include "foundation/Assert.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "model/vba/Module.h"

namespace WorkbookTest {

int CRecordingApplication::ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string& title)
{
    messages.push_back({prompt, flags, title});
    return answer;
}

_st_variant CRecordingApplication::GetOpenFilename(const std::u16string& filter, unsigned, const std::u16string&,
                                                   const std::u16string&, bool)
{
    // The kind of dialog leads the entry, so open and save requests share one list and keep their
    // order.
    dialogs.push_back(u"open|" + filter);
    return dialogAnswer;
}

_st_variant CRecordingApplication::GetSaveAsFilename(const std::u16string& initialName, const std::u16string& filter,
                                                     unsigned, const std::u16string&, const std::u16string&)
{
    dialogs.push_back(u"save|" + initialName + u"|" + filter);
    return dialogAnswer;
}

void CRecordingStorage::Record(std::u16string call, Spreadsheet::Book& book)
{
    // The call is listed before the action runs, so calls made from inside the action appear after
    // the one that caused them.
    calls.push_back(std::move(call));
    if (action)
        action(book);
}

bool CRecordingStorage::SaveData(const std::u16string& path, Spreadsheet::Book& book)
{
    Record(u"SaveData " + path, book);
    // Saves succeed whatever answer holds; that field steers the loads alone.
    return true;
}

bool CRecordingStorage::LoadData(const std::u16string& path, Spreadsheet::Book& book)
{
    Record(u"LoadData " + path, book);
    return answer;
}

bool CRecordingStorage::Load(const std::u16string& path, Spreadsheet::Book& book)
{
    Record(u"Load " + path, book);
    return answer;
}

bool CRecordingStorage::LoadFromStream(Spreadsheet::ReadableStream&, Spreadsheet::Book& book)
{
    Record(u"LoadFromStream", book);
    return answer;
}

bool CRecordingStorage::Save(const std::u16string& path, Spreadsheet::Book& book)
{
    Record(u"Save " + path, book);
    return true;
}

const void* CMemoryStream::Cast(unsigned typeId) const
{
    if (typeId == Spreadsheet::ReadableStream::TypeId())
        return static_cast<const Spreadsheet::ReadableStream*>(this);
    return Spreadsheet::Stream::Cast(typeId);
}

void* CMemoryStream::Cast(unsigned typeId)
{
    if (typeId == Spreadsheet::ReadableStream::TypeId())
        return static_cast<Spreadsheet::ReadableStream*>(this);
    return Spreadsheet::Stream::Cast(typeId);
}

bool CRecordingVba::HasExecutablePart(const Spreadsheet::Vba::Module& module) const
{
    // The name alone decides, and case counts: Module1 has code to run, Sheet1 and module1 do not.
    return module.Name().starts_with(u"Module");
}

void CRecordingVba::CompileModule(const std::u16string&, Spreadsheet::Vba::Module& module, Spreadsheet::Book& book)
{
    // Recorded before the throw, so a module whose compile fails is still listed.
    calls.push_back(u"compile " + module.Name() + u" " + book.GetConsole().Prefix());
    if (failing.count(module.Name()))
        throw CAssertException(u"x");
}

void CRecordingVba::InitializeModule(Spreadsheet::Vba::Module& module, Spreadsheet::Book&)
{
    calls.push_back(u"init " + module.Name());
}

bool CRecordingVba::HasProcedure(const std::u16string& name, const Spreadsheet::Book&) const
{
    return procedures.count(name) != 0;
}

void CRecordingVba::RunMacro(const std::u16string& name, Spreadsheet::Book&) { calls.push_back(u"run " + name); }

bool CRecordingVba::CallFunction(const std::u16string& name, Spreadsheet::Book&, const std::vector<_st_variant>& arguments,
                                 _st_variant& result)
{
    calls.push_back(u"call " + name);
    if (onCall)
        onCall();
    // The result is the argument count, so a call with three arguments gives 3.0 and a test can
    // see how many arrived.
    result = static_cast<double>(arguments.size());
    return true;
}

CWorkbookFixture::CWorkbookFixture() : app(new CRecordingApplication)
{
    Spreadsheet::Application::SetInstance(app);
    // The instance slot now keeps the application alive, so the creator's reference is dropped;
    // app stays a plain pointer, valid until the slot is cleared.
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
    app->SetChangeTracking(true);
    WbLib::InstallVbaEngine(&vba);
    book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
}

CWorkbookFixture::~CWorkbookFixture()
{
    // The book goes first, while the engine and application it was made with are still installed.
    // Clearing the instance comes last because app is used just before it.
    book = nullptr;
    WbLib::InstallVbaEngine(nullptr);
    app->SetChangeTracking(false);
    Spreadsheet::Application::SetInstance(nullptr);
}

Spreadsheet::Sheet& CWorkbookFixture::AddSheet(const std::u16string& name)
{
    Spreadsheet::Sheets& sheets = book->GetSheets();
    // Takes the lowest index with no sheet: with 0 and 2 in use the new sheet gets 1, so the place
    // of a removed sheet is filled again.
    uint32_t index = 0;
    while (sheets.Item(static_cast<uint16_t>(index)))
        ++index;
    auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(
        app->GetFactory().CreateDatasheet(book.Get(), index));
    sheet->SetName(name);
    sheets.Add(sheet.Get());
    return *sheet;
}

Spreadsheet::SharedPtr<CRecordingStorage> CWorkbookFixture::Register(const std::u16string& extension, bool loadOnly)
{
    // The caller shares the storage with the registry, and so can set its answer or action and
    // read its calls later.
    auto storage = Spreadsheet::MakeShared<CRecordingStorage>();
    storage->SetLoadOnly(loadOnly);
    app->GetStorages().Add(extension, u"Recorded " + extension, storage);
    return storage;
}

} // namespace WorkbookTest
