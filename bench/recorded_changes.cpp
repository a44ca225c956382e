// Cost of recording cell changes made while events are off: 100,000 changes
// scattered over one sheet (no two side by side), then events back on.

#include "foundation/SharedPtr.h"
#include "foundation/Variant.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Cell.h"
#include "model/Datasheet.h"
#include "model/Sheets.h"

#include <benchmark/benchmark.h>

namespace {

// Sets up an application with one open book outside the timing, then times rounds of switching
// events off, setting the cells and switching events on again, so whatever the last switch sets
// off is counted too.
void ScatteredChangesWhileEventsOff(benchmark::State& state)
{
    using namespace Spreadsheet;
    auto app = SharedPtr<Application>::Adopt(new Application);
    Application::SetInstance(app.Get());
    Book* book = app->AddBook();
    book->Load();
    book->Open();
    auto* sheet = static_cast<Datasheet*>(book->GetSheets().Item(0u));
    const auto changes = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        app->SetEnableEvents(false);
        for (int32_t i = 0; i < changes; ++i) {
            // 7919 shares no factor with 200,000, so the rows do not repeat below 200,000 changes,
            // and doubling leaves a gap between cells: i = 1 gives row 15838, column 458. The
            // 64-bit product is needed because i * 104729 passes 32 bits from i = 20506.
            const int32_t row = static_cast<int32_t>((int64_t{i} * 7919) % 200000) * 2;
            const int32_t column = static_cast<int32_t>((int64_t{i} * 104729) % 500) * 2;
            sheet->GetCell(row, column, true)->SetValue(_st_variant(static_cast<double>(i + state.iterations())));
        }
        app->SetEnableEvents(true);
    }
    state.SetItemsProcessed(state.iterations() * changes);
    Application::SetInstance(nullptr);
}
BENCHMARK(ScatteredChangesWhileEventsOff)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
