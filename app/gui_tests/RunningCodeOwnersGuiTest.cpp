// What running code leaves waiting for the program's loop to be idle is its
// application's: an application that ends before its loop was idle (a stop
// the user asked for still held) takes it along, and the next application
// in the same process runs its code, the VBA engine being the same.

#include "app/Application.h"
#include "app/Factory.h"

#include "app/gui_tests/InProcessBook.h"
#include "storage/xml/book/Storage.h"

#include "foundation/Utf.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "platform/Font.h"
#include "platform/MessageDialog.h"
#include "platform/Timeouts.h"
#include "platform/tests/gui/RealDisplay.h"
#include "vba/Engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const char* const kCodeBook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Book docID=\"gui-owners-0001\" serial=\"5A\">"
    "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
    "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" /></Sheets>"
    "<Project><Modules><CodeModule name=\"Module1\"><Code>"
    "Sub Spin()\nDo: Loop\nEnd Sub\n"
    "Sub Write()\nSheet1.Range(\"A1\").Value = \"ran\"\nEnd Sub\n"
    "</Code></CodeModule></Modules></Project></Book>";

std::string A1(const Spreadsheet::Book& book)
{
    const auto& sheet = dynamic_cast<const Spreadsheet::Datasheet&>(*book.GetSheets().Item(0u));
    const Spreadsheet::Cell* cell = sheet.FindCell(0, 0);
    return cell ? Utils::ToUtf8(cell->Value().ToString()) : std::string();
}

// The program's own application on the one engine the process keeps.
Quillan::CApplication* StartApplication()
{
    auto* application = new Quillan::CApplication;
    Spreadsheet::Application::SetInstance(application);
    application->Release();
    application->SetFactory(Spreadsheet::MakeShared<Quillan::CFactory>());
    XmlStorage::Register(*application);
    return application;
}

TEST(RunningCodeOwnersGui, AStopHeldForAnApplicationThatEndedStopsNoCodeOfTheNext)
{
    BRINDLE_REQUIRE_DISPLAY();
    Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
    VirtualControls::CProxyFactory::SetInstance(
        CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
    DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    Quillan::CApplication* first = StartApplication();
    // The program's engine, which every application of the process keeps.
    VBE::CEngine& engine = VBE::CEngine::Instance();
    auto book = in_process_book::OpenXmlBook(*first, kCodeBook);
    ASSERT_TRUE(book);
    // The user's stop: held until the first application's loop is idle,
    // which it never is again.
    engine.SetInterruptCheck([] { return true; });
    engine.RunMacro(u"Spin", book.Get(), false);
    engine.SetInterruptCheck(nullptr);
    engine.RunMacro(u"Write", book.Get(), false);
    EXPECT_EQ(A1(*book), "") << "the stop was not held";

    // The first application ends with its book; the engine stays.
    Quillan::CFrames::Clear();
    VBE::ResetProject(book->GetProject());
    first->GetBooks().RemoveAt(first->GetBooks().IndexOf(book.Get()));
    book = nullptr;
    Spreadsheet::Application::SetInstance(nullptr);

    Quillan::CApplication* second = StartApplication();
    book = in_process_book::OpenXmlBook(*second, kCodeBook);
    ASSERT_TRUE(book);
    engine.RunMacro(u"Write", book.Get(), false);
    EXPECT_EQ(A1(*book), "ran") << "the first application's stop stopped the second's code";
    in_process_book::CloseBookAndRemoveServices(second, book);
}

// The note of a reference cycle a macro's calculation meets waits for the
// loop to be idle: the macro's DoEvents and stop checks handle the loop's
// events, and the note does not come up inside them, but once after the
// macro.
TEST(RunningCodeOwnersGui, ACycleAMacroMakesIsToldOnceAfterItNotInsideItsDoEvents)
{
    BRINDLE_REQUIRE_DISPLAY();
    Platform::LoadFontConfiguration(BRINDLE_FONTCONFIG_FILE);
    VirtualControls::CProxyFactory::SetInstance(
        CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
    DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    const char* const book_ =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Book docID=\"gui-owners-0002\" serial=\"5A\">"
        "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
        "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" /></Sheets>"
        "<Project><Modules><CodeModule name=\"Module1\"><Code>"
        "Sub Cycle()\nSheet1.Range(\"A1\").Formula = \"=A1+1\"\n"
        "For i = 1 To 5: DoEvents: Sheet1.Range(\"B1\").Formula = \"=B1+\" &amp; i: Next\n"
        "Sheet1.Range(\"C1\").Value = \"ran\"\nEnd Sub\n"
        "</Code></CodeModule></Modules></Project></Book>";
    std::vector<std::pair<std::u16string, bool>> told; // text, inside the macro
    Platform::SetMessageScript([&](const Platform::MessageRequest& request) {
        told.emplace_back(request.text, VBE::CEngine::Instance().CurrentContext() != nullptr);
        return 1;
    });
    Quillan::CApplication* application = StartApplication();
    auto book = in_process_book::OpenXmlBook(*application, book_);
    ASSERT_TRUE(book);
    VBE::CEngine::Instance().RunMacro(u"Cycle", book.Get(), false);
    for (int turn = 0; turn < 10; ++turn)
        Platform::HandlePendingEvents();
    Platform::SetMessageScript({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told.front().second) << "told inside the macro";
    EXPECT_NE(told.front().first.find(u"A1"), std::u16string::npos) << Utils::ToUtf8(told.front().first);
    EXPECT_NE(told.front().first.find(u"B1"), std::u16string::npos) << Utils::ToUtf8(told.front().first);
    in_process_book::CloseBookAndRemoveServices(application, book);
}

} // namespace
