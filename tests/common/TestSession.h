#pragma once
// Database session for tests that link r08core: connects the library's
// connection (Global_Library->DBXConnection, with the full session set-up)
// to the per-run test cluster described by its connection.txt, and offers a
// separate superuser connection for independent checks.
#include <QSqlDatabase>
#include <QString>

class ConnectionText;

namespace TestSession {
// True when the test cluster's connection.txt exists. A test that needs the
// cluster fails without it, with this message: a missing cluster never
// passes for a skipped suite.
bool available();
inline constexpr const char *MissingCluster = "the test cluster's connection.txt is missing (R08_TEST_CONNECTION)";
// The connection.txt of the test cluster (R08_TEST_CONNECTION), parsed.
ConnectionText connectionText();
// The raw file content (as DBSyncXE would receive it).
QByteArray connectionBytes();
// Creates Global_Library when there is none, gives DBXConnection the test
// cluster's SERVER NAME, USER NAME, PASSWORD and DEFAULT COMPANY, and opens
// it. Throws DatabaseError.
void connect();
// Closes DBXConnection and deletes the Global_Library made by connect().
void disconnect();
// A superuser connection to the same database (its own session: it does not
// see the library session's clausula_in rows). The name may be given to keep
// several apart. The user is R08_TEST_SUPERUSER, else the owner of the
// cluster (the user running the tests).
QSqlDatabase superuser(const QString &name = QStringLiteral("r08-test-superuser"));
} // namespace TestSession
