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
#include <utility>
#include <vector>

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
        return SetFormula(row, column, Utils::DecodeUtf8(text));
    }
    bool SetFormula(int32_t row, int32_t column, const std::u16string& text)
    {
        Spreadsheet::Cell* cell = m_sheet->GetCell(row, column, true);
        cell->SetFormula(text);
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

// The cells of a workload made ahead of a measurement, as the peer's script
// makes its rows before it starts its timer: a number or a formula text each,
// the text already in the program's own form.
class CContents {
public:
    void Value(int32_t row, int32_t column, double value) { m_cells.push_back({row, column, value, false, false}); }
    // A text value, kept as a formula's text is.
    void Text(int32_t row, int32_t column, std::u16string text)
    {
        m_cells.push_back({row, column, 0, false, true});
        m_formulas.push_back(std::move(text));
    }
    void Formula(int32_t row, int32_t column, const std::string& text)
    {
        m_cells.push_back({row, column, 0, true, false});
        m_formulas.push_back(Utils::DecodeUtf8(text));
    }
    // In the order they were made: by row, then by column.
    void FillInto(CRealBook& book) const
    {
        size_t formula = 0;
        for (const CContent& cell : m_cells) {
            if (cell.isFormula)
                book.SetFormula(cell.row, cell.column, m_formulas[formula++]);
            else if (cell.isText)
                book.SetValue(cell.row, cell.column, _st_variant(m_formulas[formula++]));
            else
                book.SetValue(cell.row, cell.column, cell.value);
        }
    }

private:
    struct CContent {
        int32_t row;
        int32_t column;
        double value;
        bool isFormula;
        bool isText = false;
    };
    std::vector<CContent> m_cells;
    std::vector<std::u16string> m_formulas;
};

// A1 = 1, A(n) = A(n-1)+1.
inline CContents ChainContents(int32_t rows)
{
    CContents cells;
    cells.Value(0, 0, 1.0);
    for (int32_t row = 1; row < rows; ++row)
        cells.Formula(row, 0, "=A" + std::to_string(row) + "+1");
    return cells;
}

// A = n, B = A*2+1, C = B+A, D = C*B-A.
inline CContents GridContents(int32_t rows)
{
    CContents cells;
    for (int32_t row = 0; row < rows; ++row) {
        const std::string n = std::to_string(row + 1);
        cells.Value(row, 0, double(row + 1));
        cells.Formula(row, 1, "=A" + n + "*2+1");
        cells.Formula(row, 2, "=B" + n + "+A" + n);
        cells.Formula(row, 3, "=C" + n + "*B" + n + "-A" + n);
    }
    return cells;
}

inline void BuildGrid(CRealBook& book, int32_t rows) { GridContents(rows).FillInto(book); }

} // namespace BenchBooks
