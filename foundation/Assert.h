#pragma once
// The internal assertion: a failed check throws CAssertException whose text
// names the failing operation, a colon and what is wrong.

#include <exception>
#include <string>

class CAssertException : public std::exception {
public:
    explicit CAssertException(std::u16string message);
    const std::u16string& Message() const noexcept { return m_message; }
    // UTF-8 form of the message, for logs and test output.
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    std::u16string m_message;
    std::string m_utf8;
};

namespace Utils {

// Throws CAssertException with the message when the condition is false.
inline void Assert(bool condition, const char16_t* message)
{
    if (!condition)
        throw CAssertException(message);
}

inline void Assert(bool condition, const std::u16string& message)
{
    if (!condition)
        throw CAssertException(message);
}

} // namespace Utils
