#include "tools/GoalSeek.h"

#include "workbook/Guards.h"

#include "foundation/Variant.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"
#include "vba/objects/GoalSeek.h"

#include <cmath>

namespace Tools {

namespace goal_seek_detail {

// Ten times wider each pass: the last one tries -10^11 and 10^11, which is
// as far as a double still halves to four decimals in the steps below.
constexpr int BracketPasses = 12;
constexpr int BisectionSteps = 1000;

class CSearch {
public:
    CSearch(Spreadsheet::Book& book, Spreadsheet::Cell& changing, Spreadsheet::Cell& target)
        : m_book(book), m_changing(changing), m_target(target)
    {
    }

    // The target's value with x in the changing cell.
    double At(double x)
    {
        m_changing.SetValue(_st_variant(x));
        m_book.Calculate(false, Spreadsheet::Book::NoSheet);
        return m_target.Value().ToDouble();
    }

    bool Run(double goal, double tolerance)
    {
        if (At(0) == goal)
            return true;
        double low = -1;
        double high = 1;
        for (int pass = 0; pass < BracketPasses; ++pass, low *= 10, high *= 10) {
            const double atLow = At(low);
            const double atHigh = At(high);
            if (!(atLow <= goal && goal <= atHigh))
                continue;
            if (std::fabs(atLow - goal) <= tolerance) {
                At(low);
                return true;
            }
            if (std::fabs(atHigh - goal) <= tolerance)
                return true;
            // Bracketed: halving either finds the goal or gives up for good.
            return Bisect(low, high, goal, tolerance);
        }
        return false;
    }

private:
    bool Bisect(double low, double high, double goal, double tolerance)
    {
        double previous = 0;
        for (int step = 0; step < BisectionSteps; ++step) {
            const double middle = (low + high) / 2;
            const double value = At(middle);
            // A target that stopped moving will not reach the goal.
            if (step > 0 && std::fabs(value - previous) <= tolerance)
                return false;
            if (std::fabs(value - goal) <= tolerance)
                return true;
            if (goal > value)
                low = middle;
            else
                high = middle;
            previous = value;
        }
        return false;
    }

    Spreadsheet::Book& m_book;
    Spreadsheet::Cell& m_changing;
    Spreadsheet::Cell& m_target;
};

Spreadsheet::Cell* CellAt(Spreadsheet::Book& book, const _st_address& address)
{
    auto* sheet = dynamic_cast<Spreadsheet::Datasheet*>(book.GetSheets().Item(address.sheet));
    return sheet ? sheet->FindCell(address.point.row, address.point.column) : nullptr;
}

} // namespace goal_seek_detail

bool GoalSeek(Spreadsheet::Book* book, Spreadsheet::Cell* changing, Spreadsheet::Cell* target, double goal,
              double tolerance)
{
    if (!book || !changing || !target)
        return false;
    const SpreadsheetExtractors::CCalculationLock calculation(book);
    const SpreadsheetExtractors::CEnableEventsLock events;
    const SpreadsheetExtractors::CScreenUpdatingLock screen;
    const _st_variant kept = changing->Value();
    goal_seek_detail::CSearch search(*book, *changing, *target);
    if (search.Run(goal, tolerance))
        return true;
    changing->SetValue(kept);
    // The cells that read the changing cell show its old value again.
    book->Calculate(false, Spreadsheet::Book::NoSheet);
    return false;
}

bool GoalSeekAt(Spreadsheet::Book& book, const _st_address& target, double goal, const _st_address& changing,
                double tolerance)
{
    return GoalSeek(&book, goal_seek_detail::CellAt(book, changing), goal_seek_detail::CellAt(book, target), goal,
                    tolerance);
}

void InstallGoalSeek() { VBE::InstallGoalSeeker(&GoalSeekAt); }

void UninstallGoalSeek() { VBE::InstallGoalSeeker({}); }

} // namespace Tools
