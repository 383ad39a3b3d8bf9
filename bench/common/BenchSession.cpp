/*
 * Prepares the benchmark process and its database session. The two environment helpers set
 * variables that Qt reads when the application object is made, so they must run first. parseArgs
 * fills BenchArgs, and connectLibrary creates the global library that disconnectLibrary later
 * deletes.
 */
#include "BenchSession.h"

#include "DbConnection.h"
#include "Errors.h"
#include "U_Global_Library.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace BenchSession {

void preferOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void freshSettingsFolder()
{
    // Static, so the folder lives until process exit and XDG_CONFIG_HOME names an existing folder
    // for the whole run.
    static QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
}

bool parseArgs(int argc, char **argv, const char *program, BenchArgs &args)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CONNECTION_FILE [LINE] [dd/mm/yyyy]\n", program);
        return false;
    }
    args.connectionFile = QString::fromLocal8Bit(argv[1]);
    if (argc > 2)
        args.line = QString::fromLocal8Bit(argv[2]).toDouble();
    if (argc > 3)
        args.date = QDate::fromString(QString::fromLocal8Bit(argv[3]), QStringLiteral("dd/MM/yyyy"));
    return true;
}

ConnectionText connectLibrary(const QString &connectionFile)
{
    QFile file(connectionFile);
    if (!file.open(QIODevice::ReadOnly))
        throw R08Error(QStringLiteral("cannot read %1").arg(file.fileName()));
    const ConnectionText text(QString::fromLocal8Bit(file.readAll()));
    Global_Library = new TGlobal_Library();
    applyConnectionText(*Global_Library->DBXConnection, text);
    Global_Library->DBXConnection->open();
    return text;
}

void disconnectLibrary()
{
    delete Global_Library;
    Global_Library = nullptr;
}

} // namespace BenchSession
