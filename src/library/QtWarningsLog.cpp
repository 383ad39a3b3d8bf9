#include "QtWarningsLog.h"

#include "U_Global_Library.h"

#include <QMutex>
#include <QString>
#include <cstdio>
#include <exception>

namespace {

QMutex mutex; // messages may come from painting threads
QtMessageHandler previous = nullptr;
bool installed = false;
thread_local bool inHandler = false; // writing the log may itself warn

void passOn(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previous) {
        previous(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !inHandler) {
        inHandler = true;
        {
            const QMutexLocker lock(&mutex);
            if (installed && Global_Library) {
                try {
                    Global_Library->SaveLog(QStringLiteral("Qt: ") + message.simplified());
                } catch (const std::exception &) {
                    // A log that cannot be written loses the line, nothing else.
                }
            }
        }
        inHandler = false;
    }
    passOn(type, context, message);
}

} // namespace

void QtWarningsLog::install()
{
    const QMutexLocker lock(&mutex);
    if (installed)
        return;
    previous = qInstallMessageHandler(handle);
    installed = true;
}

void QtWarningsLog::uninstall()
{
    const QMutexLocker lock(&mutex);
    if (!installed)
        return;
    // Only when ours is still the one in place: a host that installed its
    // own after us keeps it.
    const QtMessageHandler current = qInstallMessageHandler(previous);
    if (current != handle)
        qInstallMessageHandler(current);
    installed = false;
}
