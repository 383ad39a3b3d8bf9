#pragma once
// The root of the system's errors. Every failure that is reported (a
// statement, a template, a file, a bad input of the command) derives from
// R08Error, so one catch reads them all; what() is UTF-8 text that never
// carries a password. Ends of runs that are not failures (a cancel, a silent
// abort) are not R08Errors: they derive from std::exception alone.
#include <QString>
#include <stdexcept>

class R08Error : public std::runtime_error {
public:
    explicit R08Error(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};
