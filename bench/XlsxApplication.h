#pragma once
// The process's application for the .xlsx benchmarks: the quiet
// application with the .xlsx storages.

#include "bench/QuietApplication.h"
#include "storage/xlsx/Storage.h"

namespace BenchXlsx {

inline Spreadsheet::Application& App() { return BenchQuiet::App(&Xlsm::Register); }

} // namespace BenchXlsx
