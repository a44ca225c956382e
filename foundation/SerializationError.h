#pragma once
// The load and save failure of the book's storages: the book's file
// operations catch it and show its text to the user. It lives this low
// because the XML stream writer, below the workbook layer, throws it too.

#include <exception>
#include <string>

namespace Serialization {

class CException : public std::exception {
public:
    explicit CException(std::u16string message);
    const std::u16string& Message() const noexcept { return m_message; }
    // UTF-8 form of the message, for logs and test output.
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    std::u16string m_message;
    std::string m_utf8;
};

} // namespace Serialization
