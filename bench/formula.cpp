// Parsing, packing and unpacking of a typical formula.

#include "formula/Packed.h"
#include "formula/Parser.h"

#include <benchmark/benchmark.h>

namespace {

// One benchmark times the parser on a formula string, the other times Unpack on a formula packed
// once before its loop. The parser subclass counts the constants reported to it, and that count
// gives DoNotOptimize a result to hold.
class CCounter : public FormulaParser::CParser {
public:
    CCounter() : CParser(nullptr) {}
    size_t operands = 0;

protected:
    void Constant(const FormulaParser::CLexem&, const _st_variant&) override { ++operands; }
};

void ParseFormula(benchmark::State& state)
{
    CCounter parser;
    const std::string text = "=IF(SUM(1,2.5,3)>=10,\"big\"&\"ger\",-4^2*5%)+ROUND(1E3/7,2)";
    for (auto _ : state) {
        parser.ProcessFormula(Utils::CStringRef(text), _st_origin(0, 1, 1));
        benchmark::DoNotOptimize(parser.operands);
    }
}
BENCHMARK(ParseFormula);

void UnpackFormula(benchmark::State& state)
{
    using namespace CalculationTree;
    std::vector<CItem> items(200);
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].kindAndFlags = uint8_t{ItemOperand} | FlagNew;
        items[i].value = (i % 2) ? _st_variant(static_cast<double>(i)) : _st_variant(_st_ref(0, static_cast<int32_t>(i), 1));
        if (i > 0 && i % 2 == 0) {
            // Starts the item afresh, dropping the operand value stored just above.
            items[i] = CItem();
            items[i].kindAndFlags = uint8_t{ItemCall} | FlagNew;
            items[i].id = 1;
            items[i].count = 2;
        }
    }
    // Items 0, 1, 2 read as operand, operand, call over both; each later number and call extend
    // that chain. Item 199 would be a number no call takes, so cutting it leaves 100 operands and
    // 99 two-argument calls.
    items.resize(199);
    std::vector<uint8_t> bytes;
    Pack(items.data(), items.size(), _st_ref(_st_origin(0, 0, 0)), bytes);
    for (auto _ : state) {
        const CUnpacked unpacked = Unpack({bytes.data(), static_cast<uint32_t>(bytes.size())}, _st_origin(0, 0, 0));
        benchmark::DoNotOptimize(unpacked.count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(UnpackFormula);

} // namespace
