#pragma once
// A run stopped on request (the operator's cancel, a window closed under
// it): not a failure, nothing to show. Thrown on the run's own stack, caught
// by whoever started the run.
#include <exception>

namespace support {

class GenerationCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "report generation cancelled"; }
};

} // namespace support
