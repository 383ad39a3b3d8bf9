#pragma once
// The data layer's exceptions. Its failures derive from R08Error (the root
// of the system's errors); what() is UTF-8 text that never carries a
// password.
#include "R08Error.h"

#include <QString>
#include <exception>

// A statement or connection failed; what() is the database's message. The
// operator first reads summary(), a sentence in Portuguese that says what
// failed; the database's message is for whoever looks into it.
class DatabaseError : public R08Error {
public:
    enum class Stage { Query, Connect };
    explicit DatabaseError(const QString &message, Stage stage = Stage::Query) : R08Error(message), stage_(stage) {}
    Stage stage() const { return stage_; }
    QString summary() const;
    // The database's message on one line, without the statement excerpt
    // the server quotes ("LINE 21: ..." and its caret line).
    QString messageOnOneLine() const;

private:
    Stage stage_;
};

// A text that should have been a number or a date was not.
class ConvertError : public R08Error {
public:
    using R08Error::R08Error;
};

// Ends a user action without any message (the guard swallows it).
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override { return "silent abort"; }
};
