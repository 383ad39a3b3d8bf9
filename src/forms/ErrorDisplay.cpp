#include "ErrorDisplay.h"

#include "C_Global_Form7.h"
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

// The caption of the form the box stands over (through the windows opened
// from it: the preview, a search), as the library's other boxes are titled;
// else that window's own caption, else the program's name.
QString boxCaption(const QWidget *parent)
{
    const QWidget *window = parent ? parent->window() : nullptr;
    for (const QWidget *w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (qobject_cast<const TCF_Global_Form7 *>(w))
            return w->windowTitle();
    if (window && !window->windowTitle().isEmpty())
        return window->windowTitle();
    return QApplication::applicationDisplayName();
}
} // namespace

void showApplicationError(const QString &message, QWidget *parent, const QString &details)
{
    lastError() = details.isEmpty() ? message : message + QLatin1Char('\n') + details;
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, boxCaption(parent), message, QMessageBox::Ok, parent);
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
