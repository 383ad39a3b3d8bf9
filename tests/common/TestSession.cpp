/*
 * Connects tests to the per-run cluster named by the connection file. connectionBytes reads that
 * file and throws R08Error when it cannot be opened, connectionText decodes and parses it, and
 * connect hands the parsed text to the library's DBXConnection and opens it. connect creates
 * Global_Library only when none exists and records it in ownLibrary, so disconnect deletes only a
 * library made here. superuser builds a separate QPSQL connection from the same SERVER NAME,
 * trying candidate owner names in turn.
 */
#include "TestSession.h"

#include "ConnectionText.h"
#include "DbConnection.h"
#include "Errors.h"
#include "TestEnv.h"
#include "U_Global_Library.h"

#include <QFile>
#include <QSqlError>
#include <QVector>
#include <pwd.h>
#include <unistd.h>

namespace {
// Set only when connect creates the library; disconnect compares against it so that a
// Global_Library made by other code is left alone.
TGlobal_Library *ownLibrary = nullptr;
}

bool TestSession::available()
{
    const QString path = TestEnv::connectionFile();
    return !path.isEmpty() && QFile::exists(path);
}

QByteArray TestSession::connectionBytes()
{
    QFile file(TestEnv::connectionFile());
    if (!file.open(QIODevice::ReadOnly))
        throw R08Error(QStringLiteral("Cannot read the test connection file '%1' (R08_TEST_CONNECTION)")
                           .arg(TestEnv::connectionFile()));
    return file.readAll();
}

ConnectionText TestSession::connectionText()
{
    return ConnectionText(QString::fromLocal8Bit(connectionBytes()));
}

void TestSession::connect()
{
    const ConnectionText text = connectionText();
    // An existing library is reused, so repeated connect calls share it; only a library created
    // here is remembered as own.
    if (!Global_Library) {
        Global_Library = new TGlobal_Library();
        ownLibrary = Global_Library;
    }
    DbConnection *c = Global_Library->DBXConnection;
    applyConnectionText(*c, text);
    // If open throws, ownLibrary is already set, so disconnect still deletes the library.
    c->open();
}

void TestSession::disconnect()
{
    if (Global_Library && Global_Library == ownLibrary) {
        delete Global_Library;
        Global_Library = nullptr;
    }
    // Cleared in every case, so a later connect never treats another library as its own.
    ownLibrary = nullptr;
}

QSqlDatabase TestSession::superuser(const QString &name)
{
    // An open connection under this name is returned as is, so repeated calls share one session; a
    // closed one is reconfigured below.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name);
        if (db.isOpen())
            return db;
    }
    const ConnectionText text = connectionText();
    QVector<QPair<QString, QString>> pairs;
    const QString server = text.value(QStringLiteral("SERVER NAME"));
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    // A SERVER NAME containing '=' is parsed as key=value pairs, and only host, port and dbname
    // are used. Otherwise, or when parsing fails, the whole value is the database name.
    if (server.contains(QLatin1Char('=')) && DbConnection::parseConnectionString(server, pairs)) {
        for (const auto &p : pairs) {
            if (p.first == QLatin1String("host"))
                db.setHostName(p.second);
            else if (p.first == QLatin1String("port"))
                db.setPort(p.second.toInt());
            else if (p.first == QLatin1String("dbname"))
                db.setDatabaseName(p.second);
        }
    } else {
        db.setDatabaseName(server);
    }
    // The cluster's owner: the user running the tests, or "postgres" when the
    // scripts started the cluster under that account (as they do for root).
    QStringList users;
    // Candidates in order: R08_TEST_SUPERUSER, then the effective user's login name, then
    // postgres. The first one that opens wins, and the error from the last try is reported.
    if (qEnvironmentVariableIsSet("R08_TEST_SUPERUSER"))
        users << qEnvironmentVariable("R08_TEST_SUPERUSER");
    if (const passwd *pw = ::getpwuid(::geteuid()))
        users << QString::fromLocal8Bit(pw->pw_name);
    users << QStringLiteral("postgres");
    QString lastError;
    for (const QString &user : std::as_const(users)) {
        db.setUserName(user);
        if (db.open())
            return db;
        lastError = db.lastError().text();
    }
    throw DatabaseError(QStringLiteral("Superuser connection failed: %1").arg(lastError));
}
