#include "QtMessages.h"

#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace QtMessages {
namespace {

QString &prefix()
{
    static QString text;
    return text;
}

bool startingGui = false;
// What the platform plug-in said while starting: shown only when it starts
// after all (its failure is said in the one line).
QStringList &startWarnings()
{
    static QStringList lines;
    return lines;
}

void write(const QString &line)
{
    const QByteArray bytes = (prefix() + QStringLiteral(": ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Which screen the platform plug-in was asked for, for the message.
QString screenNamed()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))
        && !platform.startsWith(QLatin1String("wayland")))
        return QStringLiteral("a plataforma '%1'").arg(platform);
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !platform.startsWith(QLatin1String("xcb")))
        return QStringLiteral("a tela WAYLAND_DISPLAY=%1").arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
    return QStringLiteral("a tela DISPLAY=%1").arg(qEnvironmentVariable("DISPLAY"));
}

// Qt's notes about the session's runtime folder (unset under cron, sudo or
// a plain ssh session): Qt makes do with one of its own, and the report is
// the same. Said on every run of a scheduled job, they would hide the lines
// that matter.
bool aboutRuntimeFolder(const QString &message)
{
    return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))
           || message.startsWith(QLatin1String("QStandardPaths: runtime directory"));
}

void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || (type != QtFatalMsg && aboutRuntimeFolder(message)))
        return;
    if (type == QtFatalMsg && startingGui) {
        write(
            QStringLiteral("não foi possível abrir %1 (sem tela, o r08 report gera o relatório).").arg(screenNamed()));
        std::_Exit(1);
    }
    // Qt's multi-line texts (the platform plug-ins' lists) as one line.
    if (startingGui)
        startWarnings() << message.simplified();
    else
        write(message.simplified());
}

} // namespace

void install(const QString &program)
{
    prefix() = program;
    qInstallMessageHandler(handle);
}

void say(const QString &text)
{
    write(text);
}

StartingGui::StartingGui(bool active)
{
    startingGui = active;
}

StartingGui::~StartingGui()
{
    startingGui = false;
    for (const QString &line : std::as_const(startWarnings()))
        write(line);
    startWarnings().clear();
}

} // namespace QtMessages
