#pragma once
// The process's application for the .xlsx benchmarks: the workbook layer's
// factory and the .xlsx storages, with message boxes answered at once so
// that a load's closing message does not wait for anyone.

#include "storage/xlsx/Storage.h"

#include "model/Application.h"
#include "workbook/Factory.h"

#include <string>

namespace BenchXlsx {

class CQuietApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
};

inline Spreadsheet::Application& App()
{
    static Spreadsheet::Application* app = [] {
        auto* created = new CQuietApplication;
        Spreadsheet::Application::SetInstance(created);
        created->Release();
        created->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        Xlsm::Register(*created);
        return created;
    }();
    return *app;
}

} // namespace BenchXlsx
