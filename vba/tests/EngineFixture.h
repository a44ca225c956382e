#pragma once
// A book with the number-format layer whose VBA project holds compiled and
// linked modules, an application that records error reports and message
// boxes, and a host whose globals are two doubles: Out (Out.Log collects
// output) and Err (over the engine's last error).

#include "vba/Compiler.h"
#include "vba/Engine.h"
#include "vba/VbObject.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/vba/Project.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace VbaTest {

class CRecordingApplication : public Spreadsheet::Application {
public:
    struct Box {
        std::u16string prompt;
        int flags = 0;
        std::u16string title;
    };
    void ReportError(const Spreadsheet::Vba::Error& error) override { reports.push_back(error); }
    int ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string& title) override
    {
        messages.push_back(prompt);
        boxes.push_back({prompt, flags, title});
        return msgBoxAnswer;
    }
    std::u16string InputBox(const std::u16string& prompt, const std::u16string& title, const std::u16string&, int,
                            int) override
    {
        boxes.push_back({prompt, -1, title});
        return inputAnswer;
    }
    void DoEvents() override { ++doEvents; }
    void Run(const std::u16string& procedure, const std::vector<_st_variant>& arguments, bool) override
    {
        runs.push_back(procedure + u"/" + static_cast<char16_t>(u'0' + arguments.size()));
    }
    std::vector<Spreadsheet::Vba::Error> reports;
    std::vector<std::u16string> messages;
    // Message and input boxes as asked (flags -1 for an input box), and the
    // scripted answers.
    std::vector<Box> boxes;
    int msgBoxAnswer = 0;
    std::u16string inputAnswer;
    int doEvents = 0;
    // "name/argument count" per Run.
    std::vector<std::u16string> runs;
};

// A code module with its executable side, as the object model layers it;
// as a VBA object, a member call runs the module's procedure of that name.
class CTestModule : public Spreadsheet::Vba::CodeModule, public VBE::CModuleImpl, public VBE::CVbObject {
public:
    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CModuleImpl>())
            return static_cast<const VBE::CModuleImpl*>(this);
        if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CVbObject>())
            return static_cast<const VBE::CVbObject*>(this);
        return CodeModule::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CModuleImpl>())
            return static_cast<VBE::CModuleImpl*>(this);
        if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CVbObject>())
            return static_cast<VBE::CVbObject*>(this);
        return CodeModule::Cast(typeId);
    }
    std::u16string ModuleName() const override { return Name(); }
    bool Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result) override
    {
        VBE::Nodes::CFunction* procedure = VBE::FindProcedureInModule(name, *this, VBE::KindRegular);
        if (!procedure)
            return false;
        VBE::CEngine::Instance().CallProcedureWithArguments(*procedure, arguments, result);
        return true;
    }
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
};

// A VBA object answering members by name.
class CTestObject : public Spreadsheet::Object, public VBE::CVbObject {
public:
    const void* Cast(unsigned typeId) const override
    {
        return typeId == Spreadsheet::Cast::TypeIdOf<VBE::CVbObject>() ? static_cast<const VBE::CVbObject*>(this)
                                                                       : nullptr;
    }
    void* Cast(unsigned typeId) override
    {
        return typeId == Spreadsheet::Cast::TypeIdOf<VBE::CVbObject>() ? static_cast<VBE::CVbObject*>(this) : nullptr;
    }
    bool SetProperty(const std::u16string&, const _st_variant&) override { return false; }
};

class COut : public CTestObject {
public:
    bool Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result) override;
    std::vector<std::string> lines;
    // The first argument of each Log call, as it arrived.
    std::vector<_st_variant> values;
};

class CErrObject : public CTestObject {
public:
    bool Invoke(const std::u16string& name, const VBE::CArguments& arguments, _st_variant& result) override;
    bool GetProperty(const std::u16string& name, _st_variant& result) override;
};

// A range object of the host double: only its areas.
class CTestRange : public CTestObject {
public:
    bool Invoke(const std::u16string&, const VBE::CArguments&, _st_variant&) override { return false; }
    VBE::CHost::RangeKind kind = VBE::CHost::RangeKind::Cells;
    VBE::CHost::Areas areas;
};

// A sheet collection of the host double.
class CTestSheets : public CTestObject {
public:
    bool Invoke(const std::u16string&, const VBE::CArguments&, _st_variant&) override { return false; }
    std::vector<Spreadsheet::Sheet*> sheets;
};

class CTestHost : public VBE::CHost {
public:
    Spreadsheet::SharedPtr<Spreadsheet::Object> MakeRange(RangeKind kind, const Areas& areas) override;
    bool AreasOf(const _st_variant& value, Areas& areas) override;
    Spreadsheet::SharedPtr<Spreadsheet::Object> MakeSheets(Spreadsheet::Book& book,
                                                           const std::vector<Spreadsheet::Sheet*>& sheets) override;
    // Every range object asked for.
    std::vector<Spreadsheet::SharedPtr<CTestRange>> ranges;

    void DeclareGlobals(VBE::CModuleImpl& module, VBE::CVariableContainer& scope, Spreadsheet::Book* book) override;
    Spreadsheet::SharedPtr<Spreadsheet::Object> CreateObject(const std::u16string& className,
                                                            Spreadsheet::Book* book) override;
    void DeclareModuleObjects(VBE::CModuleImpl& module, VBE::CVariableContainer& scope) override;
    Spreadsheet::SharedPtr<COut> out;
    // Control names declared for the module of that name, as a form's are.
    std::u16string formModule;
    std::vector<std::u16string> controlNames;
    Spreadsheet::SharedPtr<CErrObject> err;
    // Sheet code names declared as globals, and the class names it creates.
    std::vector<std::u16string> sheetNames;
    std::vector<std::u16string> createdClasses;
    // Further global objects by (upper-case) name.
    std::vector<std::pair<std::u16string, Spreadsheet::SharedPtr<Spreadsheet::Object>>> globals;
};

// One book with the given modules (name, source), compiled then linked.
using ModuleList = std::vector<std::pair<std::string, std::string>>;

class CEngineFixture {
public:
    explicit CEngineFixture(const std::vector<std::pair<std::string, std::string>>& modules,
                            const std::function<void(CTestHost&)>& prepare = {});
    ~CEngineFixture();
    CEngineFixture(const CEngineFixture&) = delete;
    CEngineFixture& operator=(const CEngineFixture&) = delete;

    void Run(const std::string& name, bool quiet = false);
    // Out.Log lines, then one "! number message" line per report.
    std::string Output() const;
    std::string Console() const;
    VBE::CEngine& Engine() { return VBE::CEngine::Instance(); }
    // The executable side of the module of that name, or null.
    VBE::CModuleImpl* Module(const std::u16string& name) const;
    // Gives the book a path in a new temporary folder, made active, so that
    // relative file names the program uses land there and go with the fixture
    // rather than in the folder the tests were started from.
    void PlaceBookInTemporaryFolder();

    Spreadsheet::SharedPtr<CRecordingApplication> application;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    CTestHost host;
    std::vector<VbCompiler::CException> errors;

private:
    std::filesystem::path m_folder;
};

std::string TextOf(const _st_variant& value);

} // namespace VbaTest
