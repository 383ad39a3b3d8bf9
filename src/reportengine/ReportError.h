#pragma once
// Errors of the engine itself (bad template, output file that cannot be
// written, unknown component name). Exceptions thrown by band events and
// pipelines are not wrapped: they leave Report::generate() as they are.
#include <QString>
#include <stdexcept>

namespace reportengine {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Generation stopped on request (a window's cancel): not a
// failure, nothing to show.
class GenerationCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "report generation cancelled"; }
};

} // namespace reportengine
