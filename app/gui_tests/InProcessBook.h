#pragma once
// A book of the program's own XML format opened inside a window test, with
// the services the program installs at start-up (its factory, the XML
// storage, the VBA engine and object model, the view factory and the
// control painter), and their removal afterwards.

#include "app/Factory.h"
#include "app/Frame.h"

#include "proxies/ControlProxyFactory.h"
#include "storage/xml/book/Storage.h"
#include "vba/objects/ObjectHost.h"

#include "controls/ControlPainter.h"
#include "foundation/BytesStream.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/vba/Project.h"
#include "vba/Engine.h"

#include <memory>
#include <string>
#include <string_view>

namespace in_process_book {

// Takes the application as the instance (it keeps its own reference).
inline void InstallProgramServices(Spreadsheet::Application* app)
{
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<Quillan::CFactory>());
    XmlStorage::Register(*app);
    VBE::CEngine::SetInstance(std::make_shared<VBE::CEngine>());
    VBE::InstallObjectModel(VBE::CEngine::Instance());
    VirtualControls::CProxyFactory::SetInstance(
        CstSharedPtr<VirtualControls::CProxyFactory>(new Quillan::ControlProxy::CFactory));
    DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
}

// The book is in the application's books even when its text does not load;
// null only when it did not load.
inline Spreadsheet::SharedPtr<Spreadsheet::Book> OpenXmlBook(Spreadsheet::Application& app, std::string_view text)
{
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app.GetFactory().CreateBook());
    app.GetBooks().Insert(book);
    Spreadsheet::BytesStream stream{std::string(text), u"memory"};
    if (!book->LoadFromStream(stream, u".xml", u"Packed"))
        return nullptr;
    book->Open();
    return book;
}

// Also after a test skipped before anything was installed (app null).
inline void CloseBookAndRemoveServices(Spreadsheet::Application* app, Spreadsheet::SharedPtr<Spreadsheet::Book>& book)
{
    if (app && book) {
        // The book's window made the main frame, which goes first.
        Quillan::CFrames::Clear();
        VBE::ResetProject(book->GetProject());
        app->GetBooks().RemoveAt(app->GetBooks().IndexOf(book.Get()));
    }
    book = nullptr;
    DrawingLib::CControlPainter::SetInstance(nullptr);
    VirtualControls::CProxyFactory::SetInstance(CstSharedPtr<VirtualControls::CProxyFactory>());
    VBE::CEngine::SetInstance(nullptr);
    Spreadsheet::Application::SetInstance(nullptr);
}

} // namespace in_process_book
