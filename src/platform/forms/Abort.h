#pragma once
// The silent abort: ends the current action without any message.

#include <exception>

namespace orvex::forms {

class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort() { throw EAbort(); }

} // namespace orvex::forms
