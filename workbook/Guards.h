#pragma once
// Scope guards around bulk changes of a book: each saves a switch of the
// application or the book, sets a new value for the duration of the work and
// writes the saved value back when the work ends, also by an exception. The
// setters announce only real changes, so a guard whose value equals the one
// in force announces nothing, neither at its start nor at its end.

#include "foundation/Console.h"

#include <cstdint>
#include <string>

namespace Spreadsheet {
class Book;
}

namespace SpreadsheetExtractors {

class CScreenUpdatingLock {
public:
    explicit CScreenUpdatingLock(bool value = false);
    ~CScreenUpdatingLock();
    CScreenUpdatingLock(const CScreenUpdatingLock&) = delete;
    CScreenUpdatingLock& operator=(const CScreenUpdatingLock&) = delete;

private:
    bool m_saved;
};

// Switches the application's events off.
class CEnableEventsLock {
public:
    CEnableEventsLock();
    ~CEnableEventsLock();
    CEnableEventsLock(const CEnableEventsLock&) = delete;
    CEnableEventsLock& operator=(const CEnableEventsLock&) = delete;

private:
    bool m_saved;
};

// Switches the book to manual calculation; a null book makes both ends do
// nothing. The end sets the saved mode back even when the work changed it.
class CCalculationLock {
public:
    explicit CCalculationLock(Spreadsheet::Book* book);
    ~CCalculationLock();
    CCalculationLock(const CCalculationLock&) = delete;
    CCalculationLock& operator=(const CCalculationLock&) = delete;

private:
    Spreadsheet::Book* m_book;
    std::int32_t m_saved = 0;
};

// Holds back the book's refreshes of its conditional formats while data is
// imported and calculated: the import's end applies every format once. A
// null book, or one without the workbook layer, holds nothing.
class CFormatRefreshHold {
public:
    explicit CFormatRefreshHold(Spreadsheet::Book* book);
    ~CFormatRefreshHold();
    CFormatRefreshHold(const CFormatRefreshHold&) = delete;
    CFormatRefreshHold& operator=(const CFormatRefreshHold&) = delete;

private:
    Spreadsheet::Book* m_book;
};

// Lets the book's VBA modules stand out of order while a load adds its
// sheets, each with its module, and sorts them once at the end: placing
// each as it comes would move the modules after it, every sheet's add
// costing the count of sheets.
class CModuleOrderHold {
public:
    explicit CModuleOrderHold(Spreadsheet::Book& book);
    ~CModuleOrderHold();
    CModuleOrderHold(const CModuleOrderHold&) = delete;
    CModuleOrderHold& operator=(const CModuleOrderHold&) = delete;

private:
    Spreadsheet::Book& m_book;
};

// The book's console line prefix ("FC> ", "VBA> ") for the duration.
class CConsolePrefix {
public:
    CConsolePrefix(Spreadsheet::Book& book, std::u16string prefix);
    CConsolePrefix(const CConsolePrefix&) = delete;
    CConsolePrefix& operator=(const CConsolePrefix&) = delete;

private:
    Spreadsheet::ConsolePrefix m_prefix;
};

} // namespace SpreadsheetExtractors
