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

#include <functional>
#include <string>
#include <vector>

namespace VbaTest {

class CRecordingApplication : public Spreadsheet::Application {
public:
    void ReportError(const Spreadsheet::Vba::Error& error) override { reports.push_back(error); }
    int ShowMsgBox(const std::u16string& prompt, int, const std::u16string&) override
    {
        messages.push_back(prompt);
        return 0;
    }
    std::vector<Spreadsheet::Vba::Error> reports;
    std::vector<std::u16string> messages;
};

// A code module with its executable side, as the object model layers it.
class CTestModule : public Spreadsheet::Vba::CodeModule, public VBE::CModuleImpl {
public:
    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CModuleImpl>())
            return static_cast<const VBE::CModuleImpl*>(this);
        return CodeModule::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<VBE::CModuleImpl>())
            return static_cast<VBE::CModuleImpl*>(this);
        return CodeModule::Cast(typeId);
    }
    std::u16string ModuleName() const override { return Name(); }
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

class CTestHost : public VBE::CHost {
public:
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

    Spreadsheet::SharedPtr<CRecordingApplication> application;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
    CTestHost host;
    std::vector<VbCompiler::CException> errors;
};

std::string TextOf(const _st_variant& value);

} // namespace VbaTest
