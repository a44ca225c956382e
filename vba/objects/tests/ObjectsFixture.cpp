/*
 * Builds a book from XML text, runs macros on it and turns what they did into strings a test can
 * compare. The fixture installs one application and one script engine as process-wide instances
 * and removes them in its destructor, so only one fixture can be in use at a time. A book has to
 * be loaded and opened before a macro runs or a cell is read. Logged lines gather in the host's
 * COut object and error reports in the application, and both start empty at each run, while
 * message boxes and print requests add up over the fixture's life.
 */
#include "ObjectsFixture.h"

#include "vba/objects/ObjectFactory.h"

#include "storage/xml/book/Storage.h"

#include "foundation/CharCase.h"
#include "foundation/Stream.h"
#include "foundation/Utf.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/MenuBars.h"
#include "model/PrintSettings.h"
#include "model/PrintSources.h"
#include "model/Sheets.h"
#include "workbook/BookImpl.h"
#include "workbook/extractors/Lookups.h"
#include "model/ClipboardModel.h"
#include "foundation/BytesStream.h"

#include <cstring>

namespace VbaObjectsTest {

namespace fixture_detail {

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again: a<b becomes a&lt;b. Quotes stay as they are, which suits element text but not attribute
// values.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\n': out += "\r\n"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace fixture_detail

int CRecordingApplication::ShowMsgBox(const std::u16string& prompt, int, const std::u16string&)
{
    messages.push_back(prompt);
    return 1;
}

void CRecordingApplication::PrintOut(const Spreadsheet::Print::Source::Item& source,
                                     const Spreadsheet::Print::Options& options)
{
    // A macro's PrintOut From:=2 is recorded as "2- 1": an open page range, then one copy.
    prints.push_back(Utils::ToUtf8(options.pages) + " " + std::to_string(options.copies));
    namespace Source = Spreadsheet::Print::Source;
    std::string printed;
    if (const auto* one = dynamic_cast<const Source::Sheet*>(&source)) {
        printed = "sheet " + Utils::ToUtf8(one->sheet->Name());
    } else if (const auto* several = dynamic_cast<const Source::Sheets*>(&source)) {
        printed = "sheets ";
        for (const Spreadsheet::Sheet* sheet : several->sheets)
            printed += Utils::ToUtf8(sheet->Name()) + (sheet == several->sheets.back() ? "" : ",");
    } else if (const auto* whole = dynamic_cast<const Source::Book*>(&source)) {
        printed = "book " + Utils::ToUtf8(whole->book->Name());
    }
    // Pushed even when no source type matched, so that entry i here and entry i of prints describe
    // the same request.
    printSources.push_back(printed + (options.preview ? " preview" : ""));
}

const void* CGlobal::Cast(unsigned typeId) const
{
    // The cast moves the pointer to the CVbObject base, which is not the first base; a plain this
    // turned into void* would carry the wrong address. Other type ids give null.
    return typeId == Spreadsheet::Cast::TypeIdOf<VBE::CVbObject>() ? static_cast<const VBE::CVbObject*>(this) : nullptr;
}

void* CGlobal::Cast(unsigned typeId)
{
    return typeId == Spreadsheet::Cast::TypeIdOf<VBE::CVbObject>() ? static_cast<VBE::CVbObject*>(this) : nullptr;
}

std::string TextOf(const _st_variant& value)
{
    switch (value.Type()) {
    case VariantType::Empty: return "Empty";
    case VariantType::Boolean: return value.ToBool() ? "True" : "False";
    case VariantType::Object: return "Object";
    default: return Utils::ToUtf8(value.ToString());
    }
}

bool COut::Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant&)
{
    if (!Utils::EqualsNoCase(name, u"Log"))
        return false;
    std::string line;
    // An argument left out arrives as a null pointer and is logged as a word, so the positions
    // stay visible: Log 1, , True gives "1 Missing True".
    for (std::size_t i = 0; i < arguments.Count(); ++i)
        line += (i ? " " : "") + (arguments.Value(i) ? TextOf(*arguments.Value(i)) : std::string("Missing"));
    lines.push_back(line);
    return true;
}

bool CApplicationStandIn::Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"CommandBars"))
        return false;
    Spreadsheet::Menu::Bars& bars = Spreadsheet::Application::Instance().GetCommandBars();
    if (arguments.Count() == 0) {
        result.SetObject(&bars, true);
        return true;
    }
    const _st_variant* which = arguments.Value(0);
    Spreadsheet::Menu::Bar* found = nullptr;
    if (which && which->Type() == VariantType::String) {
        // The loop runs to the end, so of several bars with the same name the last one is taken.
        for (unsigned i = 0; i < bars.Count(); ++i)
            if (bars.Item(i) && Utils::EqualsNoCase(bars.Item(i)->Name(), which->GetString()))
                found = bars.Item(i).Get();
        if (!found)
            VBE::CEngine::Instance().RaiseError(u"Invalid CommandBar name", nullptr, 95);
    } else {
        // Positions count from 0 and lose their fraction, so 1.7 reaches item 1. A missing
        // argument becomes -1, which fails the range check and raises the same error as a position
        // too high.
        const double position = which ? which->ToDouble() : -1;
        if (position >= 0 && position < bars.Count())
            found = bars.Item(static_cast<unsigned>(position)).Get();
        else
            VBE::CEngine::Instance().RaiseError(u"Invalid CommandBar object", nullptr, 95);
    }
    if (found)
        result.SetObject(found, true);
    return true;
}

bool CApplicationStandIn::GetProperty(const std::u16string& name, _st_variant& result)
{
    // A read is a call without arguments, so CommandBars gives the whole collection. DisplayAlerts
    // can be written but is not answered here.
    return Invoke(name, VBE::CArguments(), result);
}

bool CApplicationStandIn::SetProperty(const std::u16string& name, const _st_variant& value)
{
    if (!Utils::EqualsNoCase(name, u"DisplayAlerts"))
        return false;
    displayAlerts = value.ToBool();
    return true;
}

void CTestHost::DeclareGlobals(VBE::CModuleImpl& module, VBE::CVariableContainer& scope, Spreadsheet::Book* book)
{
    VBE::CObjectHost::DeclareGlobals(module, scope, book);
    // Every module scope gets the same COut object, so lines logged from different modules land in
    // one list in call order.
    scope.Get(scope.Declare(u"OUT", u"Object"))->value.SetObject(out.Get(), true);
}

// Only the code is escaped; cells and extraModules go in as they are and must already be
// well-formed XML.
std::string BookXml(const std::string& code, const std::string& cells, const std::string& code2,
                    const std::string& extraModules)
{
    // A test in RangeTest.cpp searches for this exact docID and serial text and for the closing
    // Contents tag to put its own in, so a change here must be made there too.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Book docID=\"vba-objects-0001\" serial=\"5A\" title=\"Objects\">"
           "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /><Datasheet id=\"2\" name=\"Data\" /></Sheets>"
           "</Contents>"
           "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\"><Cells>" +
           cells +
           "</Cells></Datasheet>"
           "<Datasheet id=\"2\" name=\"Data\" visibility=\"2380708062D011\" /></Sheets>"
           "<Project><Modules><CodeModule name=\"Module1\"><Code>" +
           fixture_detail::Escaped(code) + "</Code></CodeModule>" +
           (code2.empty() ? std::string()
                          : "<CodeModule name=\"Module2\"><Code>" + fixture_detail::Escaped(code2) + "</Code></CodeModule>") +
           extraModules + "</Modules></Project></Book>";
}

std::string DocumentModuleXml(const std::string& name, const std::string& code)
{
    return "<ObjectModule name=\"" + name + "\"><Code>" + fixture_detail::Escaped(code) + "</Code></ObjectModule>";
}

CObjectsFixture::CObjectsFixture() : app(new CRecordingApplication)
{
    Spreadsheet::Application::SetInstance(app);
    // Gives up the reference that came with new. From here the installed instance keeps the
    // application alive, and app is a borrowed pointer.
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<VBE::CFactory>());
    XmlStorage::Register(*app);
    // The engine must be in place before the next two statements, which both fetch it through
    // Instance().
    VBE::CEngine::SetInstance(std::make_shared<VBE::CEngine>());
    VBE::InstallObjectModel(VBE::CEngine::Instance());
    VBE::CEngine::Instance().SetHost(&host);
}

CObjectsFixture::~CObjectsFixture()
{
    if (book)
        VBE::ResetProject(book->GetProject());
    // The clipboard listens to its source book, which goes first.
    app->GetClipboard().Clear();
    // Released by hand because members are destroyed only after this body, when the engine and the
    // application would already be gone.
    book = nullptr;
    VBE::CEngine::SetInstance(nullptr);
    Spreadsheet::Application::SetInstance(nullptr);
}

Spreadsheet::Book& CObjectsFixture::Load(const std::string& code, const std::string& cells, const std::string& code2,
                                         const std::string& extraModules)
{
    return LoadXml(BookXml(code, cells, code2, extraModules));
}

Spreadsheet::Book& CObjectsFixture::LoadXml(const std::string& xml)
{
    book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app->GetFactory().CreateBook());
    app->GetBooks().Insert(book);
    Spreadsheet::BytesStream stream(xml, u"memory");
    // A fatal ASSERT needs a function returning void, so a failed load is recorded and the code
    // still goes on to open the book.
    EXPECT_TRUE(book->LoadFromStream(stream, u".xml", u"Packed"));
    // The open sequence compiles and links the modules.
    book->Open();
    return *book;
}

std::string CObjectsFixture::Run(const std::string& macro)
{
    host.out->lines.clear();
    app->reports.clear();
    VBE::CEngine::Instance().RunMacro(Utils::DecodeUtf8(macro), book.Get());
    std::string out;
    for (const auto& line : host.out->lines)
        out += line + "\n";
    // Reports follow all logged lines, whatever the real order: a macro that logs 7 and then stops
    // with error 95 gives "7", then "! 95 message".
    for (const auto& report : app->reports)
        out += "! " + std::to_string(report.number) + " " + Utils::ToUtf8(report.message) + "\n";
    return out;
}

Spreadsheet::Datasheet& CObjectsFixture::Sheet1() const
{
    // Needs a loaded book that still has a datasheet named Sheet1, since the result is
    // dereferenced unchecked.
    return *dynamic_cast<Spreadsheet::Datasheet*>(SpreadsheetExtractors::SheetByValue(book.Get(), _st_variant(u"Sheet1")));
}

_st_variant CObjectsFixture::Cell(const char* address) const
{
    const _st_range range = _st_range::FromText(address);
    // Rows and columns count from 0, so B3 is row 2, column 1; of a larger range only the first
    // corner is read. The lookup creates no cell, so reading leaves the sheet unchanged.
    const Spreadsheet::Cell* cell = Sheet1().FindCell(range.first.row, range.first.column);
    return cell ? cell->Value() : _st_variant();
}

std::string CObjectsFixture::Formula(const char* address) const
{
    const _st_range range = _st_range::FromText(address);
    const Spreadsheet::Cell* cell = Sheet1().FindCell(range.first.row, range.first.column);
    return cell ? Utils::ToUtf8(book->CellFormulaText(*cell)) : std::string();
}

} // namespace VbaObjectsTest
