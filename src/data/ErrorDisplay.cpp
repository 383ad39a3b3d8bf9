/*
 * Shows errors in a modal critical message box titled with the application's display name. It
 * remembers the last message shown so that callers can read it or clear it later. runGuarded wraps
 * an action and turns any std::exception it throws into such a box.
 */
#include "ErrorDisplay.h"

#include "Errors.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QString &lastError()
{
    // A function-local static, created on first use and shared by every call.
    static QString text;
    return text;
}
}

void showApplicationError(const QString &message, QWidget *parent)
{
    lastError() = message;
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ApplicationErrorBox"));
    box.exec();
}

void showApplicationError(const std::exception &error, QWidget *parent)
{
    showApplicationError(QString::fromUtf8(error.what()), parent);
}

QString lastApplicationError() { return lastError(); }

void clearLastApplicationError() { lastError().clear(); }

bool runGuarded(const std::function<void()> &action, QWidget *parent)
{
    try {
        action();
        return true;
    } catch (const SilentAbort &) {
        return false;
    } catch (const std::exception &e) {
        showApplicationError(e, parent);
        return false;
    }
}
