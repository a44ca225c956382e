#pragma once
// A book of the running program for the formula benchmarks: the workbook
// factory's book with one worksheet, filled through the cells as a loaded
// book is, opened as the application opens a book, and edited through the
// cells, so that every edit goes the user's way (dependents marked, the
// calculation requested and run at once in automatic mode).

#include "workbook/BookImpl.h"
#include "workbook/Engine.h"
#include "workbook/Factory.h"

#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Datasheet.h"
#include "model/Factory.h"
#include "model/Sheets.h"

#include <string>

namespace BenchBooks {

// The process's application, with the workbook layer's factory.
inline void EnsureApplication()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    auto* app = new Spreadsheet::Application;
    Spreadsheet::Application::SetInstance(app);
    app->Release();
    app->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
}

class CRealBook {
public:
    CRealBook()
    {
        EnsureApplication();
        Spreadsheet::Factory& factory = Spreadsheet::Application::Instance().GetFactory();
        m_book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(factory.CreateBook());
        auto sheet = Spreadsheet::SharedPtr<Spreadsheet::Datasheet>::Adopt(factory.CreateDatasheet(m_book.Get(), 1));
        sheet->SetName(u"Sheet1");
        m_book->GetSheets().Add(sheet.Get());
        m_sheet = sheet.Get();
    }
    CRealBook(const CRealBook&) = delete;
    CRealBook& operator=(const CRealBook&) = delete;

    Spreadsheet::Book& Book() const { return *m_book; }
    Spreadsheet::Datasheet& Sheet() const { return *m_sheet; }
    WbLib::CEngine& Engine() const { return WbLib::CBookImpl::Of(m_book.Get())->Engine(); }

    // Before Open these only fill the book; after it they are the user's edits.
    void SetValue(int32_t row, int32_t column, const _st_variant& value)
    {
        m_sheet->GetCell(row, column, true)->SetValue(value);
    }
    bool SetFormula(int32_t row, int32_t column, const std::string& text)
    {
        Spreadsheet::Cell* cell = m_sheet->GetCell(row, column, true);
        cell->SetFormula(Utils::DecodeUtf8(text));
        return cell->HasFormula();
    }
    _st_variant Value(int32_t row, int32_t column) const
    {
        const Spreadsheet::Cell* cell = m_sheet->FindCell(row, column);
        return cell ? cell->Value() : _st_variant();
    }
    // The open sequence (dependency order and all), then a full calculation.
    void Open()
    {
        m_book->Load();
        m_book->Open();
        CalculateFull();
    }
    void CalculateFull() { m_book->Calculate(true, Spreadsheet::Book::NoSheet); }

private:
    Spreadsheet::SharedPtr<Spreadsheet::Book> m_book;
    Spreadsheet::Datasheet* m_sheet = nullptr;
};

// A1 = 1, A(n) = A(n-1)+1.
inline void BuildChain(CRealBook& book, int32_t rows)
{
    book.SetValue(0, 0, 1.0);
    for (int32_t row = 1; row < rows; ++row)
        book.SetFormula(row, 0, "=A" + std::to_string(row) + "+1");
}

// A = n, B = A*2+1, C = B+A, D = C*B-A.
inline void BuildGrid(CRealBook& book, int32_t rows)
{
    for (int32_t row = 0; row < rows; ++row) {
        const std::string n = std::to_string(row + 1);
        book.SetValue(row, 0, double(row + 1));
        book.SetFormula(row, 1, "=A" + n + "*2+1");
        book.SetFormula(row, 2, "=B" + n + "+A" + n);
        book.SetFormula(row, 3, "=C" + n + "*B" + n + "-A" + n);
    }
}

} // namespace BenchBooks
