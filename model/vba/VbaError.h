#pragma once
// The value thrown for a VBA run-time error and kept by the interpreter as
// the current error.

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet::Vba {

class Error {
public:
    Error() = default;
    Error(const Error&) = default;
    Error& operator=(const Error&) = default;
    virtual ~Error() = default;

    // Procedures on the interpreter's call stack when the error was raised.
    std::vector<std::u16string> callStack;
    // The lines of the statement being executed.
    std::vector<std::u16string> statement;
    std::u16string message;
    std::int32_t number = 0;
};

} // namespace Spreadsheet::Vba
