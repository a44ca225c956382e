/*
 * Each lock reads a switch before it writes the new value and writes the old one back when it
 * ends, so nested locks must end in the reverse order of their start. The two holds save no value:
 * they only tell the book when to begin and stop holding. A guard keeps a pointer or reference to
 * its book and uses it again at its end, so the book must outlive it.
 */
#include "workbook/Guards.h"

#include "workbook/BookImpl.h"

#include "model/Application.h"
#include "model/Book.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"

namespace SpreadsheetExtractors {

using Spreadsheet::Application;

// The old value is read in the initializer list, before the body overwrites it.
CScreenUpdatingLock::CScreenUpdatingLock(bool value) : m_saved(Application::Instance().ScreenUpdating())
{
    Application::Instance().SetScreenUpdating(value);
}

CScreenUpdatingLock::~CScreenUpdatingLock() { Application::Instance().SetScreenUpdating(m_saved); }

CEnableEventsLock::CEnableEventsLock() : m_saved(Application::Instance().EnableEvents())
{
    Application::Instance().SetEnableEvents(false);
}

CEnableEventsLock::~CEnableEventsLock() { Application::Instance().SetEnableEvents(m_saved); }

CCalculationLock::CCalculationLock(Spreadsheet::Book* book) : m_book(book)
{
    if (!m_book)
        return;
    // The mode must be read before Manual is set, or the end would restore Manual.
    Spreadsheet::CalculationProperties& calculation = m_book->GetCalculationProperties();
    m_saved = calculation.Calculation();
    calculation.SetCalculation(Spreadsheet::CalculationProperties::Manual);
}

CCalculationLock::~CCalculationLock()
{
    if (m_book)
        m_book->GetCalculationProperties().SetCalculation(m_saved);
}

CFormatRefreshHold::CFormatRefreshHold(Spreadsheet::Book* book) : m_book(book)
{
    if (WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(m_book))
        impl->HoldFormatRefresh(true);
}

CFormatRefreshHold::~CFormatRefreshHold()
{
    if (WbLib::CBookImpl* impl = WbLib::CBookImpl::Of(m_book))
        impl->HoldFormatRefresh(false);
}

CModuleOrderHold::CModuleOrderHold(Spreadsheet::Book& book) : m_book(book)
{
    m_book.GetProject().Modules().HoldOrder();
}

CModuleOrderHold::~CModuleOrderHold() { m_book.GetProject().Modules().ReleaseOrder(); }

CConsolePrefix::CConsolePrefix(Spreadsheet::Book& book, std::u16string prefix)
    : m_prefix(book.GetConsole(), std::move(prefix))
{
}

} // namespace SpreadsheetExtractors
