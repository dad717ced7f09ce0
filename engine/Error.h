#pragma once

#include <stdexcept>
#include <string>

namespace kadrix {

// The one error type of the program's own logic. Its message is UTF-8 text
// meant for the user; the application's error report shows it.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kadrix
