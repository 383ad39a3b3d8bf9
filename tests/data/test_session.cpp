// The session set-up on the library's connection: role, date style and
// company on every connect, reconnection after a parameter change, the
// company call, and connection errors that never carry the password.
#include "ConnectionText.h"
#include "DbConnection.h"
#include "Errors.h"
#include "SqlQuery.h"
#include "TestSession.h"
#include "U_Global_Library.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// Runs sql through SqlQuery and returns column 0 of the first row, or an invalid QVariant when the
// result has no rows.
QVariant scalar(const QString &sql)
{
    SqlQuery q;
    q.setSqlText(sql);
    QSqlQuery r = q.run();
    return r.next() ? r.value(0) : QVariant();
}
}

class TestSession_ : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fails rather than skips, so that a missing cluster never shows up as a passing suite.
        if (!TestSession::available())
            QFAIL("the test cluster's connection.txt is missing (R08_TEST_CONNECTION)");
    }
    // Runs after every test function, so each test starts without the library made by the one
    // before.
    void cleanup() { TestSession::disconnect(); }

    void setUpOnConnect()
    {
        TestSession::connect();
        // The set-up switches the role, so current_user differs from session_user, which stays the
        // login named in the connection file.
        QCOMPARE(scalar(QStringLiteral("SELECT current_user::text")).toString(), QStringLiteral("zovek_user"));
        QCOMPARE(scalar(QStringLiteral("SELECT session_user::text")).toString(),
                 TestSession::connectionText().value(QStringLiteral("USER NAME")));
        // The session's date style must read 10/11/2026 day first, giving 10 November.
        QCOMPARE(scalar(QStringLiteral("SELECT '10/11/2026'::date")).toDate(), QDate(2026, 11, 10));
        // The company comes from the set-up on connect; SetEmpresa then changes it within the same
        // session.
        QCOMPARE(scalar(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 1.0);

        Global_Library->SetEmpresa(2);
        QCOMPARE(scalar(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 2.0);
    }

    void reconnectRunsTheSetUpAgain()
    {
        TestSession::connect();
        DbConnection *c = Global_Library->DBXConnection;
        // The backend pid identifies this session, so the test can later prove that a new one was
        // opened.
        const int pid = scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        // These three statements undo the company, role and date style by hand, so the checks
        // after the reconnect pass only if the set-up ran again.
        Global_Library->SetEmpresa(9);
        SqlQuery q;
        q.setSqlText(QStringLiteral("RESET ROLE"));
        q.execute();
        q.setSqlText(QStringLiteral("SET DateStyle = 'ISO, MDY'"));
        q.execute();

        // A changed parameter closes the connection; the next statement reconnects.
        c->setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("not a number"));
        QVERIFY(!c->isOpen());
        // This statement triggers the reconnect, and a company text that is not a number yields 0.
        QCOMPARE(scalar(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 0.0);
        QVERIFY(c->isOpen());
        QVERIFY(scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt() != pid);
        QCOMPARE(scalar(QStringLiteral("SELECT current_user::text")).toString(), QStringLiteral("zovek_user"));
        QCOMPARE(scalar(QStringLiteral("SELECT '10/11/2026'::date")).toDate(), QDate(2026, 11, 10));

        // With no DEFAULT COMPANY at all, the company also reads 0.
        c->removeParam(QStringLiteral("DEFAULT COMPANY"));
        QCOMPARE(scalar(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 0.0);
    }

    void connectionErrorsCarryNoPassword_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        const ConnectionText text = TestSession::connectionText();
        // Each row gives a server, a password and a fragment the error must contain; the password
        // itself must never appear in the message.
        QTest::newRow("bad password") << text.value(QStringLiteral("SERVER NAME")) << "Wr0ng-Secret-77"
                                      << "password authentication failed";
        // A socket folder that does not exist, so the error must name that path.
        QTest::newRow("unreachable server") << "host=/nonexistent/r08 port=5432 dbname=r08" << "Wr0ng-Secret-77"
                                            << "/nonexistent/r08";
        // The valid server text with another database and the correct password, so the failure
        // comes from the database name alone.
        QTest::newRow("unknown database") << text.value(QStringLiteral("SERVER NAME")).replace(QStringLiteral("dbname=r08"), QStringLiteral("dbname=nope"))
                                          << text.value(QStringLiteral("PASSWORD")) << "nope";
    }
    void connectionErrorsCarryNoPassword()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        // A local library rather than Global_Library, so a failed open leaves the shared session
        // untouched. The library is destroyed at the end of each row.
        TGlobal_Library lib;
        DbConnection *c = lib.DBXConnection;
        c->setDatabase(server);
        c->setUserName(TestSession::connectionText().value(QStringLiteral("USER NAME")));
        c->setPassword(password);
        try {
            c->open();
            QFAIL("connected");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            // The check covers the wrong password and, in the last row, the real one.
            QVERIFY(!e.message().contains(password));
        }
        QVERIFY(!c->isOpen());
    }

    void failingSetUpLeavesTheConnectionClosed()
    {
        TGlobal_Library lib;
        const ConnectionText text = TestSession::connectionText();
        DbConnection *c = lib.DBXConnection;
        c->setDatabase(text.value(QStringLiteral("SERVER NAME")));
        c->setUserName(text.value(QStringLiteral("USER NAME")));
        c->setPassword(text.value(QStringLiteral("PASSWORD")));
        // afterConnect runs as part of open; setting a role that does not exist makes the set-up
        // fail.
        c->afterConnect = [](DbConnection &conn) {
            SqlQuery q(&conn);
            q.setSqlText(QStringLiteral("SET ROLE no_such_role_r08"));
            q.execute();
        };
        // open must pass on the set-up's error and must not leave a half-prepared connection open.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c->open());
        QVERIFY(!c->isOpen());
    }
};

QTEST_GUILESS_MAIN(TestSession_)
#include "test_session.moc"
