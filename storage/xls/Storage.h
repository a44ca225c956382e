#pragma once
// The storage of BIFF8 workbooks (".xls"): loading from a path and saving to
// a path; the other storage operations do nothing.

#include "workbook/Serialization.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet {
class Application;
}

namespace Xls {

class CStorage : public Serialization::CStorage {
public:
    bool Load(const std::u16string& path, Spreadsheet::Book& book) override;
    // Rewrites the file the book came from to the path.
    bool Save(const std::u16string& path, Spreadsheet::Book& book) override;

    // Loads a compound file held in memory; where names it in messages.
    static void LoadBytes(const std::vector<std::uint8_t>& bytes, const std::u16string& where,
                          Spreadsheet::Book& book);
};

// Adds ".xls" "Microsoft Excel 2003 Workbook", left out of the file dialogs
// and load-only for the book's save-as.
void Register(Spreadsheet::Application& application);

} // namespace Xls
