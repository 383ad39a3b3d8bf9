#pragma once
// Where the test run keeps its things; set by CTest (tests/CMakeLists.txt).
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace TestEnv {
// Path of connection.txt of the per-run test cluster (login user, small day).
inline QString connectionFile()
{
    return qEnvironmentVariable("R08_TEST_CONNECTION");
}
// Folder of the per-run cluster; its Unix socket lives there too.
inline QString dbDir()
{
    return qEnvironmentVariable("R08_TEST_DB_DIR");
}
// Path of the built plug-in, for dlopen tests.
inline QString pluginPath()
{
    return qEnvironmentVariable("R08_PLUGIN");
}
inline QString sourceDir()
{
    return qEnvironmentVariable("R08_SOURCE_DIR");
}
inline QString binaryDir()
{
    return qEnvironmentVariable("R08_BINARY_DIR");
}
// Gives the test a settings folder of its own ($XDG_CONFIG_HOME, removed at
// exit), emptied at every call: what the windows remember per user neither
// comes from nor goes to the user's own folder, nor from one test to the
// next. Returns the folder.
inline QString freshConfigHome()
{
    static QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    QDir(dir.filePath(QStringLiteral("r08"))).removeRecursively();
    return dir.path();
}
// The same for what the windows keep per user as data ($XDG_DATA_HOME: the
// preview's checks): a folder of the test's own, emptied at every call.
inline QString freshDataHome()
{
    static QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    for (const QString &entry : QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        QDir(dir.filePath(entry)).removeRecursively() || QFile::remove(dir.filePath(entry));
    return dir.path();
}
} // namespace TestEnv
