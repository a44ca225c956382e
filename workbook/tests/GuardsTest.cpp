/*
 * Checks the scope guards that switch screen updating, events, the calculation mode and the
 * console prefix for the length of a block. The tests open guards in an inner block and read the
 * state of the app or the book inside it and after it. The closing brace runs the guards'
 * destructors, so a reading taken after it sees the restored value.
 */
#include "workbook/Guards.h"

#include "workbook/tests/WorkbookTestSupport.h"

#include "foundation/EventReceiver.h"
#include "model/ModelEventTypes.h"

#include <stdexcept>

namespace WorkbookTest {

// Tallies the app's switch events by id. A test zeroes both counts after its own setup, since
// setting the switches may itself fire.
class CSwitchEventCounter : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override
    {
        if (event.GetId() == Spreadsheet::EventTypes::Application_ScreenUpdatingChanged)
            ++screenEvents;
        if (event.GetId() == Spreadsheet::EventTypes::Application_EnableEventsChanged)
            ++eventsEvents;
    }
    int screenEvents = 0;
    int eventsEvents = 0;
};

using SpreadsheetExtractors::CCalculationLock;
using SpreadsheetExtractors::CConsolePrefix;
using SpreadsheetExtractors::CEnableEventsLock;
using SpreadsheetExtractors::CScreenUpdatingLock;
using Spreadsheet::CalculationProperties;

class ScopeGuards : public CWorkbookFixture {};


TEST_F(ScopeGuards, NestedScreenUpdatingGuardsRestoreTheOutermostSavedValue)
{
    app->SetScreenUpdating(true);
    {
        const CScreenUpdatingLock outer(false);
        {
            // Saves the outer guard's false, not the app's first true: the value goes true, false,
            // true, then back to false and to true as the blocks close.
            const CScreenUpdatingLock inner(true);
            EXPECT_TRUE(app->ScreenUpdating());
        }
        EXPECT_FALSE(app->ScreenUpdating());
    }
    EXPECT_TRUE(app->ScreenUpdating());
}

TEST_F(ScopeGuards, AGuardThatChangesNothingFiresNothing)
{
    CSwitchEventCounter counter;
    counter.Subscribe(&app->Sender());
    app->SetScreenUpdating(false);
    app->SetEnableEvents(false);
    counter.screenEvents = counter.eventsEvents = 0;
    {
        const CScreenUpdatingLock screen(false);
        const CEnableEventsLock events;
    }
    EXPECT_EQ(counter.screenEvents, 0);
    EXPECT_EQ(counter.eventsEvents, 0);
    app->SetScreenUpdating(true);
    app->SetEnableEvents(true);
    counter.screenEvents = counter.eventsEvents = 0;
    {
        const CScreenUpdatingLock screen(false);
        const CEnableEventsLock events;
    }
    // Two events for one guard: true to false when it is made, false to true when its block ends.
    EXPECT_EQ(counter.screenEvents, 2);
    EXPECT_EQ(counter.eventsEvents, 2);
}

TEST_F(ScopeGuards, CalculationGuard)
{
    { const CCalculationLock none(nullptr); }
    auto& calculation = book->GetCalculationProperties();
    calculation.SetCalculation(2);
    {
        const CCalculationLock lock(book.Get());
        EXPECT_EQ(calculation.Calculation(), CalculationProperties::Manual);
        // The 2 read after the block shows that the guard writes back the mode it saved, even when
        // the mode is no longer the one it set.
        calculation.SetCalculation(CalculationProperties::Automatic); // the work changes the mode
    }
    EXPECT_EQ(calculation.Calculation(), 2);
}

TEST_F(ScopeGuards, EveryGuardRestoresWhileAnExceptionPasses)
{
    auto& calculation = book->GetCalculationProperties();
    app->SetScreenUpdating(true);
    app->SetEnableEvents(true);
    book->GetConsole().SetPrefix(u"old");
    // Unwinding destroys the four guards in reverse order before the exception is caught, so the
    // checks below read the restored state.
    EXPECT_THROW(
        {
            const CScreenUpdatingLock screen(false);
            const CEnableEventsLock events;
            const CCalculationLock lock(book.Get());
            const CConsolePrefix prefix(*book, u"FC> ");
            EXPECT_EQ(book->GetConsole().Prefix(), u"FC> ");
            throw std::runtime_error("stop");
        },
        std::runtime_error);
    EXPECT_TRUE(app->ScreenUpdating());
    EXPECT_TRUE(app->EnableEvents());
    // The test sets no mode itself, so this relies on the book starting out Automatic.
    EXPECT_EQ(calculation.Calculation(), CalculationProperties::Automatic);
    EXPECT_EQ(book->GetConsole().Prefix(), u"old");
}

} // namespace WorkbookTest
