#pragma once
// Errors of the engine itself (bad template, output file that cannot be
// written, unknown component name). Exceptions thrown by band events and
// pipelines are not wrapped: they leave Report::generate() as they are.
#include "R08Error.h"

#include <QString>

namespace reportengine {

class ReportError : public R08Error {
public:
    using R08Error::R08Error;
};

} // namespace reportengine
