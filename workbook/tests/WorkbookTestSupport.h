#pragma once
// Shared pieces of the workbook tests: an application that records its
// message boxes and file dialogs, a storage and a VBA engine that record
// their calls, a readable memory stream, and a fixture that installs them
// with the workbook factory.

#include "workbook/Factory.h"
#include "workbook/Serialization.h"
#include "workbook/VbaEngine.h"

#include "foundation/Stream.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace WorkbookTest {

class CRecordingApplication : public Spreadsheet::Application {
public:
    struct Message {
        std::u16string prompt;
        int flags;
        std::u16string title;
    };

    int ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string& title) override;
    _st_variant GetOpenFilename(const std::u16string& filter, unsigned, const std::u16string&, const std::u16string&,
                                bool) override;
    _st_variant GetSaveAsFilename(const std::u16string& initialName, const std::u16string& filter, unsigned,
                                  const std::u16string&, const std::u16string&) override;

    std::vector<Message> messages;
    // What the message boxes answer.
    int answer = 0;
    // "open|<filter>" or "save|<initial name>|<filter>".
    std::vector<std::u16string> dialogs;
    // What the dialogs answer: empty is a cancelled dialog.
    _st_variant dialogAnswer;
};

// Records each call with its path, and runs the action (if any) inside it.
class CRecordingStorage : public Serialization::CStorage {
public:
    bool SaveData(const std::u16string& path, Spreadsheet::Book& book) override;
    bool LoadData(const std::u16string& path, Spreadsheet::Book& book) override;
    bool Load(const std::u16string& path, Spreadsheet::Book& book) override;
    bool LoadFromStream(Spreadsheet::ReadableStream& stream, Spreadsheet::Book& book) override;
    bool Save(const std::u16string& path, Spreadsheet::Book& book) override;

    std::vector<std::u16string> calls;
    std::function<void(Spreadsheet::Book&)> action;
    // What the loads answer.
    bool answer = true;

private:
    void Record(std::u16string call, Spreadsheet::Book& book);
};

class CMemoryStream : public Spreadsheet::Stream, public Spreadsheet::ReadableStream {
public:
    CMemoryStream() : Spreadsheet::Stream(u"memory") {}
    const void* Cast(unsigned typeId) const override;
    void* Cast(unsigned typeId) override;
};

class CRecordingVba : public WbLib::IVbaEngine {
public:
    bool Enabled() const override { return enabled; }
    bool EventsEnabled() const override { return events; }
    bool HasExecutablePart(const Spreadsheet::Vba::Module& module) const override;
    void CompileModule(const std::u16string& source, Spreadsheet::Vba::Module& module, Spreadsheet::Book& book) override;
    void InitializeModule(Spreadsheet::Vba::Module& module, Spreadsheet::Book& book) override;
    bool HasProcedure(const std::u16string& name, const Spreadsheet::Book& book) const override;
    void RunMacro(const std::u16string& name, Spreadsheet::Book& book) override;
    bool CallFunction(const std::u16string& name, Spreadsheet::Book& book, const std::vector<_st_variant>& arguments,
                      _st_variant& result) override;

    bool enabled = false;
    bool events = false;
    std::set<std::u16string> procedures;
    // Modules whose compile fails an internal check.
    std::set<std::u16string> failing;
    std::vector<std::u16string> calls;
    // Runs inside each function call, while the book calculates.
    std::function<void()> onCall;
};

class CWorkbookFixture : public ::testing::Test {
protected:
    CWorkbookFixture();
    ~CWorkbookFixture() override;

    // A worksheet added to the book under the name.
    Spreadsheet::Sheet& AddSheet(const std::u16string& name);
    // A storage registered for the extension.
    Spreadsheet::SharedPtr<CRecordingStorage> Register(const std::u16string& extension, bool loadOnly = false);

    CRecordingApplication* app;
    CRecordingVba vba;
    Spreadsheet::SharedPtr<Spreadsheet::Book> book;
};

} // namespace WorkbookTest
