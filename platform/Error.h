#pragma once
// The exception of a failing platform operation. The message is UTF-8 text;
// layers above turn it into their own error types.

#include <stdexcept>
#include <string>

namespace Platform {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Platform
