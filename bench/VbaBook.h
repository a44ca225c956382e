#pragma once
// A book of the running program for the VBA benchmarks: the application
// with the VBA object model, and a book of one worksheet with the given code
// in Module1, loaded from the program's own XML format and opened as the
// application opens a book.

#include "vba/objects/ObjectFactory.h"
#include "vba/objects/ObjectHost.h"

#include "storage/xml/book/Storage.h"

#include "foundation/BytesStream.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/vba/VbaError.h"
#include "workbook/extractors/Lookups.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace BenchBooks {

class CVbaBook {
public:
    explicit CVbaBook(const std::string& programs)
    {
        auto* application = new Spreadsheet::Application;
        Spreadsheet::Application::SetInstance(application);
        application->Release();
        application->SetFactory(Spreadsheet::MakeShared<VBE::CFactory>());
        XmlStorage::Register(*application);
        VBE::CEngine::SetInstance(std::make_shared<VBE::CEngine>());
        VBE::InstallObjectModel(VBE::CEngine::Instance());
        book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(application->GetFactory().CreateBook());
        application->GetBooks().Insert(book);
        std::string code = programs;
        for (std::size_t at = 0; (at = code.find('\n', at)) != std::string::npos; at += 2)
            code.replace(at, 1, "\r\n");
        Spreadsheet::BytesStream stream(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book docID=\"bench\" serial=\"5A\" title=\"Bench\">"
            "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /></Sheets></Contents>"
            "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\"><Cells>"
            "</Cells></Datasheet></Sheets>"
            "<Project><Modules><CodeModule name=\"Module1\"><Code>" +
                code + "</Code></CodeModule></Modules></Project></Book>",
            u"memory");
        loaded = book->LoadFromStream(stream, u".xml", u"Bench");
        book->Open();
        sheet = dynamic_cast<Spreadsheet::Datasheet*>(
            SpreadsheetExtractors::SheetByValue(book.Get(), _st_variant(u"Sheet1")));
    }
    CVbaBook(const CVbaBook&) = delete;
    CVbaBook& operator=(const CVbaBook&) = delete;
    ~CVbaBook()
    {
        VBE::ResetProject(book->GetProject());
        book = nullptr;
        VBE::CEngine::SetInstance(nullptr);
        Spreadsheet::Application::SetInstance(nullptr);
    }

    bool Ready() const { return loaded && sheet; }
    // The function's value as a number; -1 when it is missing or raised an
    // error (printed, so that a wrong result says why).
    double Call(const char16_t* name, const std::vector<_st_variant>& arguments = {})
    {
        VBE::Nodes::CFunction* procedure = VBE::CEngine::Instance().FindProcedure(book.Get(), name);
        if (!procedure)
            return -1;
        _st_variant result;
        try {
            VBE::CEngine::Instance().CallProcedureWithValues(*procedure, book.Get(), arguments, result);
        } catch (const Spreadsheet::Vba::Error& error) {
            std::fprintf(stderr, "%s: %s\n", Utils::EncodeUtf8(name).c_str(), Utils::EncodeUtf8(error.message).c_str());
            return -1;
        }
        return result.ToDouble();
    }

    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    Spreadsheet::Datasheet* sheet = nullptr;
    bool loaded = false;
};

} // namespace BenchBooks
