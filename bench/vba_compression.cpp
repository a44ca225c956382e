// Compressing and decompressing module source of the size of a large module
// (about 200 KB of repetitive code text), as every project save and load does.

#include "storage/vbaproject/Compression.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Measures VBA source compression and decompression on the same generated text, with the input
// built before each timed loop so that only the codec call is timed. The generator is seeded with
// a constant, so each run gets identical bytes and results can be compared between runs.
std::vector<std::uint8_t> ModuleText(std::size_t size)
{
    static const char* const pieces[] = {"Dim total As Long\r\n", "    If total > limit Then\r\n", "End If\r\n",
                                         "For i = 1 To Count\r\n", "Next i\r\n", "    MsgBox \"Done\"\r\n",
                                         "Sub Refresh()\r\n", "End Sub\r\n", "' comment\r\n"};
    std::mt19937 random(3);
    std::string text;
    while (text.size() < size)
        text += pieces[random() % std::size(pieces)];
    // The loop stops at or past the size, so this trims the overshoot and may cut the last line
    // short.
    text.resize(size);
    return {text.begin(), text.end()};
}

void BM_CompressModule(benchmark::State& state)
{
    const auto source = ModuleText(200000);
    for (auto _ : state)
        benchmark::DoNotOptimize(VbStg::Compression::Compress(source));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CompressModule);

void BM_DecompressModule(benchmark::State& state)
{
    const auto container = VbStg::Compression::Compress(ModuleText(200000));
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        VbStg::Compression::Decompress(container, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the 200000 bytes of decompressed text, not the container's size, so this rate
    // compares directly with the compression one.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 200000);
}
BENCHMARK(BM_DecompressModule);

} // namespace
