#pragma once
// The process's one application for the benchmarks that load books: the
// workbook layer's factory, the storages the benchmark names, and message
// boxes answered at once so that a load's closing message waits for no one.

#include "model/Application.h"
#include "workbook/Factory.h"

#include <string>

namespace BenchQuiet {

class CQuietApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
};

// Made on the first call, with the storages registerStorages adds (none
// for null); later calls answer the same application.
inline Spreadsheet::Application& App(void (*registerStorages)(Spreadsheet::Application&) = nullptr)
{
    static Spreadsheet::Application* app = [registerStorages] {
        auto* created = new CQuietApplication;
        Spreadsheet::Application::SetInstance(created);
        created->Release();
        created->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        if (registerStorages)
            registerStorages(*created);
        return created;
    }();
    return *app;
}

} // namespace BenchQuiet
