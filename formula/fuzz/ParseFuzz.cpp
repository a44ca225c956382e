// libFuzzer entry: any bytes as formula text.

#include "formula/Parser.h"

#include "../tests/TestBook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new book and parser per input, so what one input leaves in them cannot reach the next run.
    FormulaTest::CTestBook book;
    FormulaParser::CParser parser(&book);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    parser.ProcessFormula(Utils::CStringRef(text), _st_origin(0, 1, 1));
    return 0;
}
