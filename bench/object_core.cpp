// Costs of the object base and the block array that every later layer pays:
// reference counting, checked casts, and row-table lookups and renumbering.

#include "foundation/BlockArray.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

namespace Cast = Spreadsheet::Cast;

// Ends the chain of casts: a foreign id gets null here, with no base asked.
class Model : public Spreadsheet::Object {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Model>(); }
    const void* Cast(unsigned id) const override { return id == TypeId() ? this : nullptr; }
    void* Cast(unsigned id) override { return id == TypeId() ? this : nullptr; }
};

struct IExtra {
    virtual ~IExtra() = default;
};

// Three layers over the model class, as the application stacks them.
template <class Base>
class Layer : public Base, public IExtra {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Layer>(); }
    const void* Cast(unsigned id) const override
    {
        // Own id first, then down the bases. When a Stacked is asked for Model, both Tops and
        // Layer fail their comparison and the fourth, in Model, answers. The pointer leaves as
        // void*, so it must be the this of the very class the id names: a cast back from void*
        // adjusts nothing.
        if (id == TypeId())
            return this;
        return Base::Cast(id);
    }
    // The inner call is virtual: it starts again at the outermost const override and walks down
    // from there. The const overrides must therefore never call the non-const ones, or the two
    // would recurse without end.
    void* Cast(unsigned id) override { return const_cast<void*>(std::as_const(*this).Cast(id)); }
};

template <class Base>
class Top : public Base {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Top>(); }
    const void* Cast(unsigned id) const override { return id == TypeId() ? this : Base::Cast(id); }
    void* Cast(unsigned id) override { return id == TypeId() ? this : Base::Cast(id); }
};

using Stacked = Top<Top<Layer<Model>>>;

void AddRefRelease(benchmark::State& state)
{
    auto* object = new Model;
    for (auto _ : state) {
        // The count moves between 1 and 2, so the object is not freed inside the loop.
        object->AddRef();
        benchmark::DoNotOptimize(object);
        object->Release();
    }
    object->Release();
}
BENCHMARK(AddRefRelease);

void SharedPtrCopy(benchmark::State& state)
{
    auto object = Spreadsheet::MakeShared<Model>();
    for (auto _ : state) {
        Spreadsheet::SharedPtr<Model> copy = object;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(SharedPtrCopy);

// Asking the top of a layered object for the model class at its bottom.
void CastThroughLayers(benchmark::State& state)
{
    auto* stacked = new Stacked;
    Spreadsheet::Object* object = stacked;
    // Hides the object's real type from the optimiser, which could otherwise resolve virtual calls
    // at compile time.
    benchmark::DoNotOptimize(object);
    for (auto _ : state)
        benchmark::DoNotOptimize(Cast::To<Model>(object));
    stacked->Release();
}
BENCHMARK(CastThroughLayers);

void CastMiss(benchmark::State& state)
{
    auto* model = new Model;
    Spreadsheet::Object* object = model;
    benchmark::DoNotOptimize(object);
    for (auto _ : state)
        benchmark::DoNotOptimize(Cast::To<Stacked>(object));
    model->Release();
}
BENCHMARK(CastMiss);

int g_rows[1];

// A table of state.range(0) rows spread over the first million indexes.
void Fill(Common::CBlockArray<int*>& table, unsigned rows)
{
    // rows must lie between 1 and 1,048,576: zero would divide by zero, and more would give step 0
    // and put every row at index 0. For 100,000 rows the step is 10 and the last index 999,990.
    const unsigned step = 1048576 / rows;
    for (unsigned i = 0; i < rows; ++i)
        table.Set(i * step, g_rows, false);
}

void BlockArrayLookup(benchmark::State& state)
{
    Common::CBlockArray<int*> table;
    Fill(table, static_cast<unsigned>(state.range(0)));
    std::mt19937 random(7);
    // Drawn ahead so that the generator is not timed. The size must stay a power of two, one above
    // the mask that wraps i below.
    std::vector<unsigned> indexes(4096);
    for (unsigned& index : indexes)
        index = random() % 1048576;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Item(indexes[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BlockArrayLookup)->Arg(1000)->Arg(100000);

void BlockArraySet(benchmark::State& state)
{
    Common::CBlockArray<int*> table;
    unsigned index = 0;
    for (auto _ : state) {
        table.Set(index, g_rows, false);
        index = (index + 1) & 0xFFFFF;
    }
}
BENCHMARK(BlockArraySet);

// Inserting one row at the top renumbers every row below it.
void BlockArrayInsertRange(benchmark::State& state)
{
    Common::CBlockArray<int*> table;
    Fill(table, static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        table.InsertRange(0, 1);
        // Undoes the insertion, so each iteration starts from the same table; both calls shift all
        // the rows, hence the factor 2 below.
        table.RemoveRange(0, 1);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BlockArrayInsertRange)->Arg(1000)->Arg(100000);

} // namespace
