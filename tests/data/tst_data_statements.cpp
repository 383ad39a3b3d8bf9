// Statements through libpq's asynchronous interface on the library's
// session: the values of each column type as the data sets read them, a
// statement sent ahead whose answer waits while others go out, giving a sent
// statement up on the server, an answer received ahead of its conversion so
// that the next statement goes out, an error that surfaces where the rows are
// read, and the client's own deadline when the server stops answering (its
// grace and the cancel's wait shortened through their settings); one answer
// at a time on the session, and a wait that keeps its deadline through
// signals.
#include "DbConnection.h"
#include "Errors.h"
#include "ServerWait.h"
#include "SqlQuery.h"
#include "SteppedRun.h"
#include "TestSession.h"
#include "U_Global_Library.h"

#include <QSqlQuery>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <sys/time.h>
#include <unistd.h>

namespace {
SqlResult select(const QString &sql)
{
    SqlQuery q;
    q.setSqlText(sql);
    return q.run();
}

int backendPid()
{
    SqlResult r = select(QStringLiteral("SELECT pg_backend_pid()"));
    return r.next() ? r.value(0).toInt() : 0;
}

// Parks the stepped run it is called from until the socket is ready, as the
// windows' wait does, with the test resuming the run by hand.
class ParkingWait : public ServerWait {
public:
    bool waitForSocket(int socket, bool forWrite, int timeoutMs) override
    {
        support::SteppedRun *run = support::SteppedRun::current();
        if (!run)
            return pollSocket(socket, forWrite, timeoutMs);
        while (!pollSocket(socket, forWrite, 0))
            run->yield();
        return true;
    }
};

// A signal handler that disarms its interval timer after a number of
// signals, so that a wait restarting its timeout on each one still ends.
std::atomic<int> signalsLeft{0}; // lock-free, so the handler may touch it
void countSignal(int)
{
    if (signalsLeft.fetch_sub(1) <= 1) {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
    }
}

QString stateOf(int pid)
{
    QSqlQuery q(TestSession::superuser());
    q.exec(QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = %1").arg(pid));
    return q.next() ? q.value(0).toString() : QString();
}
} // namespace

class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!TestSession::available())
            QFAIL("the test cluster's connection.txt is missing (R08_TEST_CONNECTION)");
        TestSession::connect();
    }
    void cleanupTestCase() { TestSession::disconnect(); }

    // Each type as the driver of Qt SQL gave it, so the data-type map rules
    // see the same kinds, lengths and precisions.
    void columnTypes_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("precision");
        QTest::newRow("int4") << "42" << QVariant(42) << 4 << -1;
        QTest::newRow("int8") << "42::int8" << QVariant(qlonglong(42)) << 8 << -1;
        QTest::newRow("numeric(10,2)") << "12.5::numeric(10,2)" << QVariant(12.5) << 10 << 2;
        QTest::newRow("numeric") << "12.5::numeric" << QVariant(12.5) << -1 << -1;
        QTest::newRow("float8") << "'NaN'::float8" << QVariant(qQNaN()) << 8 << -1;
        QTest::newRow("bool") << "true" << QVariant(true) << 1 << -1;
        QTest::newRow("varchar(7)") << "'ação'::varchar(7)" << QVariant(QStringLiteral("ação")) << 7 << -1;
        QTest::newRow("date") << "DATE '2026-11-10'" << QVariant(QDate(2026, 11, 10)) << 4 << -1;
        QTest::newRow("timestamp") << "TIMESTAMP '2026-11-10 23:40:05.250'"
                                   << QVariant(QDateTime(QDate(2026, 11, 10), QTime(23, 40, 5, 250))) << 8 << 3;
        QTest::newRow("bytea") << "'\\x00ff41'::bytea"
                               << QVariant(QByteArray("\x00\xff"
                                                      "A",
                                                      3))
                               << -1 << -1;
        QTest::newRow("null int") << "NULL::int4" << QVariant(QMetaType(QMetaType::Int)) << 4 << -1;
    }
    void columnTypes()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, value);
        QFETCH(int, length);
        QFETCH(int, precision);
        SqlResult r = select(QStringLiteral("SELECT %1 AS v").arg(expression));
        QVERIFY(r.isSelect());
        QCOMPARE(r.columnCount(), 1);
        QCOMPARE(r.column(0).name, QStringLiteral("v"));
        QCOMPARE(r.column(0).type, value.metaType());
        QCOMPARE(r.column(0).length, length);
        QCOMPARE(r.column(0).precision, precision);
        QVERIFY(r.next());
        QCOMPARE(r.isNull(0), value.isNull());
        if (value.metaType().id() == QMetaType::Double && qIsNaN(value.toDouble()))
            QVERIFY(qIsNaN(r.value(0).toDouble()));
        else
            QCOMPARE(r.value(0), value);
        QVERIFY(!r.next());
    }

    // Sent ahead, the statement's rows wait while another statement goes
    // out; both answers are right.
    void sentAheadWaitsForItsReader()
    {
        SqlQuery ahead;
        ahead.setSqlText(QStringLiteral("SELECT g FROM generate_series(1, 3000) g ORDER BY g"));
        ahead.send();
        QVERIFY(ahead.isSent());
        SqlResult between = select(QStringLiteral("SELECT 'between'::text"));
        QVERIFY(between.next());
        QCOMPARE(between.value(0).toString(), QStringLiteral("between"));
        SqlResult rows = ahead.run();
        QVERIFY(!ahead.isSent());
        QCOMPARE(rows.rowCount(), 3000);
        QCOMPARE(rows.value(2999, 0).toInt(), 3000);
    }

    // Received, an answer no longer holds the session: the next statement
    // goes out and runs on the server before the first one's rows are
    // converted, and both answers are right.
    void receivedAnswerFreesTheSession()
    {
        const int pid = backendPid();
        QSqlQuery holder(TestSession::superuser());
        QVERIFY(holder.exec(QStringLiteral("SELECT pg_advisory_lock(4711)")));
        auto release = qScopeGuard([&] { holder.exec(QStringLiteral("SELECT pg_advisory_unlock(4711)")); });
        SqlQuery first;
        first.setSqlText(QStringLiteral("SELECT g, 'row ' || g FROM generate_series(1, 3000) g ORDER BY g"));
        first.send();
        first.receive();
        QVERIFY(first.isSent());
        SqlQuery next;
        next.setSqlText(QStringLiteral("SELECT pg_advisory_xact_lock_shared(4711), 9"));
        next.send();
        QVERIFY(QTest::qWaitFor([&] { return stateOf(pid) == QStringLiteral("active"); }, 10000));
        SqlResult rows = first.run();
        QCOMPARE(rows.rowCount(), 3000);
        QCOMPARE(rows.value(2999, 0).toInt(), 3000);
        QCOMPARE(rows.value(2999, 1).toString(), QStringLiteral("row 3000"));
        release.dismiss();
        QVERIFY(holder.exec(QStringLiteral("SELECT pg_advisory_unlock(4711)")));
        QCOMPARE(next.run().value(0, 1).toInt(), 9);
    }

    // Given up while the server still works on it: cancelled there, and the
    // session serves the next statement at once.
    void sentStatementCancelled()
    {
        const int pid = backendPid();
        SqlQuery slow;
        slow.setSqlText(QStringLiteral("SELECT pg_sleep(60)"));
        slow.send();
        QVERIFY(QTest::qWaitFor([&] { return stateOf(pid) == QStringLiteral("active"); }, 10000));
        slow.cancelSent();
        QCOMPARE(stateOf(pid), QStringLiteral("idle"));
        QCOMPARE(select(QStringLiteral("SELECT 7")).value(0, 0).toInt(), 7);
    }

    // The server's error reaches whoever reads the rows, with its message.
    void errorOfSentStatement()
    {
        SqlQuery failing;
        failing.setSqlText(QStringLiteral("SELECT 1 / (SELECT 0)"));
        failing.send();
        try {
            failing.run();
            QFAIL("no error");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("division by zero")), e.what());
            QVERIFY2(e.message().contains(QStringLiteral("(22012)")), e.what());
        }
        QCOMPARE(select(QStringLiteral("SELECT 8")).value(0, 0).toInt(), 8);
    }

    // The session's server process stops answering (stopped by a signal):
    // past the statement timeout and its grace the client gives up, the
    // cancel is not answered either, so the session is closed with a clear
    // message, and the next statement runs on a new session.
    void clientDeadlineWhenTheServerHangs()
    {
        qputenv("R08_STATEMENT_TIMEOUT", "1");
        // The client's grace past the timeout and the cancel's wait, short.
        qputenv("R08_DEADLINE_GRACE_MS", "300");
        qputenv("R08_CANCEL_WAIT_MS", "300");
        Global_Library->DBXConnection->close(); // the next statement reconnects with it
        const auto restore = qScopeGuard([] {
            qunsetenv("R08_STATEMENT_TIMEOUT");
            qunsetenv("R08_DEADLINE_GRACE_MS");
            qunsetenv("R08_CANCEL_WAIT_MS");
            Global_Library->DBXConnection->close();
        });
        const int pid = backendPid();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        const auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
        try {
            select(QStringLiteral("SELECT 1"));
            QFAIL("no error");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("O banco de dados não respondeu a tempo, nem ao pedido de "
                                                 "cancelamento; a conexão foi fechada."));
            QCOMPARE(e.summary(), QStringLiteral("Não foi possível consultar o banco de dados."));
        }
        ::kill(pid, SIGCONT);
        QCOMPARE(select(QStringLiteral("SELECT 9")).value(0, 0).toInt(), 9);
        QVERIFY(backendPid() != pid);
    }

    // While one statement's answer is read on a parked stack, a statement
    // from another stack is refused at once with a clear message; the parked
    // one then ends with its own rows, and the session serves the next.
    void secondStatementWhileOneIsReadIsRefused()
    {
        QCOMPARE(select(QStringLiteral("SELECT 0")).value(0, 0).toInt(), 0); // the session is open
        ParkingWait wait;
        const ServerWait::Scope waiting(&wait);
        int first = 0;
        support::SteppedRun run([&](support::SteppedRun &) {
            SqlResult r = select(QStringLiteral("SELECT 1 FROM pg_sleep(0.2)"));
            first = r.next() ? r.value(0).toInt() : -1;
        });
        QVERIFY(run.resume());
        QVERIFY(Global_Library->DBXConnection->statementReading());
        try {
            select(QStringLiteral("SELECT 2"));
            QFAIL("a second statement went out");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Outra consulta ainda está em andamento nesta conexão; aguarde o fim "
                                                 "dela e tente de novo."));
        }
        while (run.resume()) {}
        QVERIFY(!run.error());
        QCOMPARE(first, 1);
        QVERIFY(!Global_Library->DBXConnection->statementReading());
        QCOMPARE(select(QStringLiteral("SELECT 3")).value(0, 0).toInt(), 3);
    }

    // Signals end poll() early; the wait goes on with the time left instead
    // of its whole timeout, so a signal every 20 ms does not stretch it.
    void pollKeepsItsDeadlineThroughSignals()
    {
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        struct sigaction action {};
        action.sa_handler = countSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: poll() returns EINTR
        struct sigaction previous {};
        QCOMPARE(sigaction(SIGALRM, &action, &previous), 0);
        signalsLeft = 100; // two seconds at the most
        const itimerval every{{0, 20000}, {0, 20000}};
        QCOMPARE(setitimer(ITIMER_REAL, &every, nullptr), 0);
        QElapsedTimer clock;
        clock.start();
        const bool ready = ServerWait::pollSocket(fds[0], false, 300);
        const qint64 took = clock.elapsed();
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous, nullptr);
        ::close(fds[0]);
        ::close(fds[1]);
        QVERIFY(!ready);
        QVERIFY2(took >= 290 && took < 1000, qPrintable(QString::number(took)));
        QVERIFY(signalsLeft > 0); // the signals did come while it waited
        QVERIFY(signalsLeft < 100);
    }
};

QTEST_MAIN(TestStatements)
#include "tst_data_statements.moc"
