#pragma once
// The model's refusal of a user-level operation (removing the last visible
// sheet, cutting an array formula): unlike CAssertException it is an expected
// outcome that the caller shows to the user.

#include <exception>
#include <string>

namespace Spreadsheet {

class Exception : public std::exception {
public:
    explicit Exception(std::u16string message);
    const std::u16string& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    std::u16string m_message;
    std::string m_utf8;
};

} // namespace Spreadsheet
