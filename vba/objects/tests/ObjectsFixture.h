#pragma once
// Books loaded from XML text through the real storage, factory, engine and
// object host, with an application that records message boxes, error
// reports and print requests, and two global stand-ins: Out (Out.Log
// collects output lines).

#include "vba/objects/ObjectHost.h"

#include "vba/VbObject.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/vba/VbaError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VbaObjectsTest {

class CRecordingApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string& prompt, int, const std::u16string&) override;
    void ReportError(const Spreadsheet::Vba::Error& error) override { reports.push_back(error); }
    void PrintOut(const Spreadsheet::Print::Source::Item& source, const Spreadsheet::Print::Options& options) override;
    // Records "prompt|title".
    std::u16string InputBox(const std::u16string& prompt, const std::u16string& title, const std::u16string&, int,
                            int) override
    {
        messages.push_back(prompt + u"|" + title);
        return {};
    }
    std::vector<std::u16string> messages;
    std::vector<Spreadsheet::Vba::Error> reports;
    // "pages copies" per request.
    std::vector<std::string> prints;
    // What each request prints: "sheet Name", "sheets A,B" or "book Name",
    // then " preview" when the preview flag is on.
    std::vector<std::string> printSources;
};

class CGlobal : public Spreadsheet::Object, public VBE::CVbObject {
public:
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
};

class COut : public CGlobal {
public:
    bool Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result) override;
    std::vector<std::string> lines;
};

// Stands in for the Application object until it exists: CommandBars only,
// with its name and position lookups, and DisplayAlerts to write.
class CApplicationStandIn : public CGlobal {
public:
    bool Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
    bool SetProperty(const std::u16string& name, const _st_variant& value) override;
    bool displayAlerts = true;
};

class CTestHost : public VBE::CObjectHost {
public:
    void DeclareGlobals(VBE::CModuleImpl& module, VBE::CVariableContainer& scope, Spreadsheet::Book* book) override;
    Spreadsheet::Object* ApplicationObject() override { return application.Get(); }
    Spreadsheet::SharedPtr<COut> out = Spreadsheet::SharedPtr<COut>::Adopt(new COut);
    Spreadsheet::SharedPtr<CApplicationStandIn> application =
        Spreadsheet::SharedPtr<CApplicationStandIn>::Adopt(new CApplicationStandIn);
};

// How a test writes a value: "Empty", "True"/"False", "Object", else text.
std::string TextOf(const _st_variant& value);

// The book: Sheet1 and Data, Sheet1's cells as <c> elements, the code
// module Module1 with the code and, when given, Module2, then the extra
// module elements (document modules by name: ThisWorkbook, Sheet1).
std::string BookXml(const std::string& code, const std::string& cells = "", const std::string& code2 = "",
                    const std::string& extraModules = "");

// The element of a document module's code (ThisWorkbook, Sheet1).
std::string DocumentModuleXml(const std::string& name, const std::string& code);

class CObjectsFixture : public ::testing::Test {
protected:
    CObjectsFixture();
    ~CObjectsFixture() override;

    Spreadsheet::Book& Load(const std::string& code, const std::string& cells = "", const std::string& code2 = "",
                            const std::string& extraModules = "");
    // A book of any XML text, opened as Load opens it.
    Spreadsheet::Book& LoadXml(const std::string& xml);
    // Runs the macro; Out lines, then "! number message" per error report.
    std::string Run(const std::string& macro);
    Spreadsheet::Datasheet& Sheet1() const;
    // The value of the cell of Sheet1 named in A1 style (Empty when none).
    _st_variant Cell(const char* address) const;
    std::string Text(const char* address) const { return TextOf(Cell(address)); }
    // The cell's formula text with "=", empty when none.
    std::string Formula(const char* address) const;

    CRecordingApplication* app;
    CTestHost host;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
};

} // namespace VbaObjectsTest
