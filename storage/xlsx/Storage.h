#pragma once
// The storage of Office Open XML workbooks (".xlsx", ".xlsm"): loading from
// a path and saving to a path; the other storage operations do nothing.

#include "workbook/Serialization.h"

#include <string>

namespace Spreadsheet {
class Application;
}

class CXlsmFormatStorage : public Serialization::CStorage {
public:
    bool Load(const std::u16string& path, Spreadsheet::Book& book) override;
    // Rewrites the package the book came from to the path.
    bool Save(const std::u16string& path, Spreadsheet::Book& book) override;
};

namespace Xlsm {
// Adds ".xlsm" "Microsoft Excel Macro-Enabled Workbook" and ".xlsx"
// "Microsoft Excel Workbook", both left out of the file dialogs and load-only
// for the book's save-as.
void Register(Spreadsheet::Application& application);
} // namespace Xlsm
