#include "ErrorDisplay.h"

#include "Errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {
QString &lastError()
{
    static QString text;
    return text;
}
} // namespace

void showApplicationError(const QString &message, QWidget *parent, const QString &details)
{
    lastError() = details.isEmpty() ? message : message + QLatin1Char('\n') + details;
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ApplicationErrorBox"));
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}

void showApplicationError(const std::exception &error, QWidget *parent)
{
    if (const auto *database = dynamic_cast<const DatabaseError *>(&error))
        showApplicationError(database->summary(), parent, database->message());
    else
        showApplicationError(QString::fromUtf8(error.what()), parent);
}

QString lastApplicationError()
{
    return lastError();
}

void clearLastApplicationError()
{
    lastError().clear();
}

bool runGuarded(const std::function<void()> &action, QWidget *parent)
{
    // The action may run a nested loop in which its window is deleted: the
    // error then shows without a parent.
    const QPointer<QWidget> window(parent);
    try {
        action();
        return true;
    } catch (const SilentAbort &) {
        return false;
    } catch (const std::exception &e) {
        showApplicationError(e, window.data());
        return false;
    }
}
