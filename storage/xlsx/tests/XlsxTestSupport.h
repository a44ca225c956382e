#pragma once
// Shared pieces of the package tests: an application with the workbook
// factory and the package storages, packages built from texts, and files in
// a fresh folder.

#include "storage/xlsx/Storage.h"

#include "model/Application.h"
#include "model/Book.h"
#include "workbook/LoadBudget.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace XlsxTest {

// Entries in the order they are written.
using Entries = std::vector<std::pair<std::string, std::string>>;

std::vector<uint8_t> MakePackage(const Entries& entries);
std::map<std::string, std::string> ReadPackageEntries(const std::vector<uint8_t>& bytes);
std::vector<std::string> EntryNames(const std::vector<uint8_t>& bytes);

// A package with the given workbook part and workbook relationships, and the
// content types, package relationships and one worksheet part per sheetN
// the relationships name; extra entries follow.
Entries BookEntries(const std::string& workbook, const std::string& relationships, const Entries& extra = {});
// "<sheets>" of sheets rId1..rIdN named Sheet1..SheetN, worksheets each.
std::string WorkbookXml(const std::string& children);
std::string RelsXml(const std::string& relationships);
std::string WorksheetRel(int n, const std::string& id, const std::string& target = "");

// The namespace declarations of a worksheet element (main and r).
extern const std::string kSheetNs;
// Two sheets, Sheet1 with the given worksheet children and Sheet2 with
// second, five shared strings and Sheet1's relationships; workbookExtra
// follows the sheets element and bookRels joins the workbook's
// relationships.
Entries OneSheetBook(const std::string& worksheet, const std::string& sheetRels = "",
                     const std::string& second = "<sheetData/>", const std::string& workbookExtra = "",
                     const std::string& bookRels = "");

class CXlsxFixture : public ::testing::Test {
protected:
    CXlsxFixture();
    ~CXlsxFixture() override;

    // Each book made here takes loadLimits: a test lowers the bounds of
    // the books it loads, no other's.
    Spreadsheet::SharedPtr<Spreadsheet::Book> NewBook();
    // Loads through the book's load from a path, as the program does; the
    // message box texts land in messages.
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadFile(const std::u16string& path);
    Spreadsheet::SharedPtr<Spreadsheet::Book> LoadEntries(const Entries& entries, const std::string& name = "book.xlsx");
    std::u16string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> ReadFile(const std::u16string& path) const;
    std::u16string PathOf(const std::string& name) const;
    // Saves through the storage's own save (the book's save-as leaves
    // load-only storages alone); the failure text, empty on success.
    std::u16string Save(Spreadsheet::Book& book, const std::u16string& target);
    std::u16string ConsoleOf(Spreadsheet::Book& book);
    // The messages but the list of what an open left out of a book.
    std::vector<std::u16string> Failures() const;

    class CMessages;
    Spreadsheet::Application* app;
    std::vector<std::u16string>* messages;
    std::string folder;
    WbLib::CLoadLimits loadLimits;
};

} // namespace XlsxTest
