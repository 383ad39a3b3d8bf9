#pragma once
// The application's default error display and the guard that every
// user-triggered handler runs in: exceptions never cross the Qt event loop.
#include <QString>
#include <exception>
#include <functional>

class QWidget;

// Shows the error in a critical message box (OK button) and remembers it as
// the last error shown. A database error shows what failed, in Portuguese,
// and keeps the database's own message in the box's details.
void showApplicationError(const std::exception &error, QWidget *parent = nullptr);
void showApplicationError(const QString &message, QWidget *parent = nullptr, const QString &details = QString());

// The text of the last error shown by showApplicationError (for diagnostics
// and tests): the box's text, then its details on the following lines when
// it has any; empty when none was shown since the last clear.
QString lastApplicationError();
void clearLastApplicationError();

// Runs action; a SilentAbort is swallowed, any other std::exception is shown
// with showApplicationError. Returns true when action completed normally.
bool runGuarded(const std::function<void()> &action, QWidget *parent = nullptr);
