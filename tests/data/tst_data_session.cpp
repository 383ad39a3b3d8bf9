// The session set-up on the library's connection: role, date style and
// company on every connect, reconnection after a parameter change, the
// company call, connection errors that never carry the password, the
// timeout settings, and keepalives on a TCP session.
#include "ConnectionText.h"
#include "DbConnection.h"
#include "DbHelpers.h"
#include "ServerWait.h"
#include "SessionRun.h"
#include "Errors.h"
#include "Settings.h"
#include "SqlQuery.h"
#include "TestSession.h"
#include "U_Global_Library.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
// Without the valgrind header the check in notDumpableWhileHoldingAPassword compiles to a constant
// false and never skips.
#define RUNNING_ON_VALGRIND 0
#endif

namespace {
// A TCP port on 127.0.0.1 that passes one connection on to the cluster's
// Unix socket, so that the library's session runs over TCP.
class TcpToSocket {
public:
    // Binds loopback with port 0, since the zeroed address leaves sin_port at 0 and the kernel
    // picks a free port; getsockname then reads that port back. On any failure it returns with
    // port_ still 0 and no thread, which callers check with port() > 0.
    explicit TcpToSocket(const QByteArray &socketPath) : socketPath_(socketPath)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener_, 1) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // Started last, once port_ is set; the thread serves a single connection.
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting the listener down before close wakes a serve() still blocked in accept, so join can
    // return when no client came. If a relay is running, join waits until one side closes it.
    ~TcpToSocket()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (thread_.joinable())
            thread_.join();
    }
    int port() const { return port_; }

private:
    void serve()
    {
        // Only one client is accepted; any later connection to the port is never served.
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // qstrncpy stops at the size of sun_path and always ends the path with a NUL.
        qstrncpy(address.sun_path, socketPath_.constData(), sizeof address.sun_path);
        if (::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buffer[16384];
            while (::poll(fds, 2, -1) > 0) {
                // Each round serves one direction: the client when it has any event, else the
                // server. A hang-up shows up as a read of 0, which ends the relay.
                const int from = fds[0].revents ? 0 : 1;
                const ssize_t n = ::read(fds[from].fd, buffer, sizeof buffer);
                // A failed or short write also ends the relay, so a partly written buffer is never
                // retried.
                if (n <= 0 || ::write(fds[1 - from].fd, buffer, size_t(n)) != n)
                    break;
            }
        }
        ::close(server);
        ::close(client);
    }

    QByteArray socketPath_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Returns -1 when getsockopt fails, a value none of the keepalive checks expect, so a failure
// shows as a mismatch.
int socketOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

// Runs on the library's session and returns the first column of the first row, or an invalid
// QVariant when there is no row.
QVariant scalar(const QString &sql)
{
    SqlQuery q;
    q.setSqlText(sql);
    SqlResult r = q.run();
    return r.next() ? r.value(0) : QVariant();
}

// The server ends the library's session (an administrator, a restart).
void terminateTheSession()
{
    // The pid is read through the library's own session, so the backend that gets ended is that
    // session's.
    const int pid = scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    QSqlQuery su(TestSession::superuser());
    // The second argument makes the server wait up to 5000 ms for the backend to end, so the
    // session is already gone when this returns.
    QVERIFY(su.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid)));
}
} // namespace

class TestSession_ : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!TestSession::available())
            QFAIL("the test cluster's connection.txt is missing (R08_TEST_CONNECTION)");
    }
    // Runs after every test, so each test that needs the library's session opens it afresh with
    // TestSession::connect.
    void cleanup() { TestSession::disconnect(); }

    void setUpOnConnect()
    {
        TestSession::connect();
        // The set-up switches to the zovek_user role, while session_user stays the login from the
        // connection text.
        QCOMPARE(scalar(QStringLiteral("SELECT current_user::text")).toString(), QStringLiteral("zovek_user"));
        QCOMPARE(scalar(QStringLiteral("SELECT session_user::text")).toString(),
                 TestSession::connectionText().value(QStringLiteral("USER NAME")));
        // The set-up's date style reads a slashed literal day first, the same order DateToStr
        // prints.
        QCOMPARE(scalar(QStringLiteral("SELECT '10/11/2026'::date")).toDate(), QDate(2026, 11, 10));
        QCOMPARE(scalar(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 1.0);

        // SetEmpresa reaches the live session at once, without a reconnect.
        Global_Library->SetEmpresa(2);
        QCOMPARE(scalar(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 2.0);
    }

    void reconnectRunsTheSetUpAgain()
    {
        TestSession::connect();
        DbConnection *c = Global_Library->DBXConnection;
        const int pid = scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        Global_Library->SetEmpresa(9);
        SqlQuery q;
        // Role, date style and company are all changed on the live session, so the checks after
        // the reconnect show they were set up again, not kept.
        q.setSqlText(QStringLiteral("RESET ROLE"));
        q.execute();
        q.setSqlText(QStringLiteral("SET DateStyle = 'ISO, MDY'"));
        q.execute();

        // A changed parameter closes the connection; the next statement reconnects.
        c->setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("not a number"));
        QVERIFY(!c->isOpen());
        // The company after reconnect is 0, read from the unparsable DEFAULT COMPANY value, not
        // the 9 given to SetEmpresa before.
        QCOMPARE(scalar(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 0.0);
        QVERIFY(c->isOpen());
        // A different backend pid proves that a new session was opened.
        QVERIFY(scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt() != pid);
        QCOMPARE(scalar(QStringLiteral("SELECT current_user::text")).toString(), QStringLiteral("zovek_user"));
        QCOMPARE(scalar(QStringLiteral("SELECT '10/11/2026'::date")).toDate(), QDate(2026, 11, 10));

        c->removeParam(QStringLiteral("DEFAULT COMPANY"));
        // With no DEFAULT COMPANY param at all, the company is also 0.
        QCOMPARE(scalar(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 0.0);
    }

    void connectionErrorsCarryNoPassword_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        const ConnectionText text = TestSession::connectionText();
        // Each row gives a server text and a password that fail in a different way, plus a piece
        // of text the error message must contain.
        QTest::newRow("bad password") << text.value(QStringLiteral("SERVER NAME")) << "Wr0ng-Secret-77"
                                      << "password authentication failed";
        QTest::newRow("unreachable server") << "host=/nonexistent/r08 port=5432 dbname=r08"
                                            << "Wr0ng-Secret-77"
                                            << "/nonexistent/r08";
        // Same server with only dbname changed, so the login works and only the database is
        // unknown.
        QTest::newRow("unknown database") << text.value(QStringLiteral("SERVER NAME"))
                                                 .replace(QStringLiteral("dbname=r08"), QStringLiteral("dbname=nope"))
                                          << text.value(QStringLiteral("PASSWORD")) << "nope";
    }
    void connectionErrorsCarryNoPassword()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        // A TGlobal_Library of its own, so the shared library's connection is not touched.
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
            // The message must not contain the password anywhere, not even for the unreachable
            // server.
            QVERIFY(!e.message().contains(password));
        }
        // A failed open leaves the connection closed.
        QVERIFY(!c->isOpen());
    }

    // A short password is also a piece of ordinary words: only a value of
    // its own is masked.
    void passwordMaskedOnlyAsAWholeValue_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // One letter that appears inside many words is left alone there.
        QTest::newRow("inside words") << "a"
                                      << "password authentication failed for user \"r08_app\""
                                      << "password authentication failed for user \"r08_app\"";
        // After '=' and before a blank, the same letter is a whole value and is masked.
        QTest::newRow("as a value") << "a"
                                    << "password=a host=x"
                                    << "password=**** host=x";
        // Quotes count as borders just as blanks and the text ends do.
        QTest::newRow("quoted") << "Secret1"
                                << "bad value 'Secret1' given"
                                << "bad value '****' given";
        QTest::newRow("every whole occurrence") << "Secret1"
                                                << "Secret1 and Secret1"
                                                << "**** and ****";
        // Inside a longer word, or with a letter attached, the password is not masked.
        QTest::newRow("longer word") << "Secret1"
                                     << "xSecret1 Secret1x"
                                     << "xSecret1 Secret1x";
        // Punctuation inside the password does not stop a match between blanks.
        QTest::newRow("ends in punctuation") << "p@ss!"
                                             << "word p@ss! here"
                                             << "word **** here";
        QTest::newRow("whole text") << "Secret1"
                                    << "Secret1"
                                    << "****";
    }
    void passwordMaskedOnlyAsAWholeValue()
    {
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // A stand-alone DbConnection: scrub needs only the password, not a server or a library.
        DbConnection c;
        c.setPassword(password);
        QCOMPARE(c.scrub(text), expected);
    }

    // With a one-letter wrong password, whole-value masking leaves the server's message readable,
    // and summary gives a fixed text.
    void shortWrongPasswordLeavesTheMessageReadable()
    {
        TGlobal_Library lib;
        const ConnectionText text = TestSession::connectionText();
        DbConnection *c = lib.DBXConnection;
        c->setDatabase(text.value(QStringLiteral("SERVER NAME")));
        c->setUserName(text.value(QStringLiteral("USER NAME")));
        c->setPassword(QStringLiteral("a"));
        try {
            c->open();
            QFAIL("connected");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("password authentication failed for user")),
                     qPrintable(e.message()));
            QCOMPARE(e.summary(), QStringLiteral("Não foi possível conectar ao banco de dados."));
        }
    }

    // The timeouts reach every new session: from the environment, else from
    // the settings file, else the defaults (15 s, 30 s, 600 s).
    void timeoutsReachTheSession_data()
    {
        QTest::addColumn<QByteArrayList>("environment"); // NAME=value
        QTest::addColumn<QByteArray>("settingsFile");
        QTest::addColumn<QString>("lockTimeout");
        QTest::addColumn<QString>("statementTimeout");
        QTest::addColumn<int>("connectTimeout");
        // SHOW prints 30 seconds as 30s and 600 seconds as 10min, so the expected strings follow
        // the server's format.
        QTest::newRow("defaults") << QByteArrayList{} << QByteArray() << "30s"
                                  << "10min" << 15;
        QTest::newRow("environment") << QByteArrayList{"R08_LOCK_TIMEOUT=2", "R08_STATEMENT_TIMEOUT=45",
                                                       "R08_CONNECT_TIMEOUT=4"}
                                     << QByteArray() << "2s"
                                     << "45s" << 4;
        QTest::newRow("settings file") << QByteArrayList{}
                                       << QByteArray("lock_timeout=3\nstatement_timeout = 70\nconnect_timeout=5\n")
                                       << "3s"
                                       << "70s" << 5;
        // The environment overrides only the setting it names. The other timeouts keep their
        // defaults, not values from the file.
        QTest::newRow("environment wins")
            << QByteArrayList{"R08_LOCK_TIMEOUT=4"} << QByteArray("lock_timeout=3\n") << "4s"
            << "10min" << 15;
        // Zero is accepted and passed through, and SHOW prints it as 0. The connect timeout keeps
        // its default of 15.
        QTest::newRow("zero waits without end")
            << QByteArrayList{"R08_LOCK_TIMEOUT=0", "R08_STATEMENT_TIMEOUT=0"} << QByteArray() << "0"
            << "0" << 15;
    }
    void timeoutsReachTheSession()
    {
        QFETCH(QByteArrayList, environment);
        QFETCH(QByteArray, settingsFile);
        QFETCH(QString, lockTimeout);
        QFETCH(QString, statementTimeout);
        QFETCH(int, connectTimeout);
        // All four variables are unset on exit, so no row leaks its values into the next row or
        // test.
        const QByteArrayList names{"R08_LOCK_TIMEOUT", "R08_STATEMENT_TIMEOUT", "R08_CONNECT_TIMEOUT",
                                   "R08_SETTINGS_FILE"};
        const auto restore = qScopeGuard([&] {
            for (const QByteArray &name : names)
                qunsetenv(name.constData());
        });
        QTemporaryDir dir;
        // Always pointed into the temporary folder, even when no file is written, so a settings
        // file elsewhere cannot affect the defaults row.
        qputenv("R08_SETTINGS_FILE", QFile::encodeName(dir.filePath(QStringLiteral("r08.conf"))));
        if (!settingsFile.isEmpty()) {
            QFile f(dir.filePath(QStringLiteral("r08.conf")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(settingsFile);
            f.close();
            // Owner-only, since a file others may read would be ignored.
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        for (const QByteArray &pair : environment)
            qputenv(pair.left(pair.indexOf('=')).constData(), pair.mid(pair.indexOf('=') + 1));

        // Connected only now, after the environment and file are in place, because the timeouts
        // are applied as the session opens.
        TestSession::connect();
        QCOMPARE(scalar(QStringLiteral("SHOW lock_timeout")).toString(), lockTimeout);
        QCOMPARE(scalar(QStringLiteral("SHOW statement_timeout")).toString(), statementTimeout);
        // The connect timeout is checked on the connection object, since SHOW cannot report it.
        QCOMPARE(Global_Library->DBXConnection->timeouts().connectSeconds, connectTimeout);
    }

    // Over TCP the session's socket sends keepalive probes, so a server host
    // that went away is noticed; keepalive settings written in SERVER NAME win.
    void keepalivesOverTcp_data()
    {
        QTest::addColumn<QString>("ownSettings");
        QTest::addColumn<int>("idle");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("count");
        // An empty ownSettings leaves the library's keepalive values: 60 s idle, 10 s between
        // probes, 6 probes.
        QTest::newRow("the library's") << "" << 60 << 10 << 6;
        QTest::newRow("SERVER NAME's own")
            << "keepalives_idle=30 keepalives_interval=5 keepalives_count=2" << 30 << 5 << 2;
    }
    void keepalivesOverTcp()
    {
        QFETCH(QString, ownSettings);
        QFETCH(int, idle);
        QFETCH(int, interval);
        QFETCH(int, count);
        const ConnectionText text = TestSession::connectionText();
        QVector<QPair<QString, QString>> server;
        // SERVER NAME supplies the Unix socket folder in host and the port, which defaults to 5432
        // when absent. The socket file is the folder plus .s.PGSQL. plus the port.
        QVERIFY(DbConnection::parseConnectionString(text.value(QStringLiteral("SERVER NAME")), server));
        QString folder, port = QStringLiteral("5432");
        for (const auto &[key, value] : server) {
            if (key == QLatin1String("host"))
                folder = value;
            else if (key == QLatin1String("port"))
                port = value;
        }
        TcpToSocket tcp(QFile::encodeName(folder + QStringLiteral("/.s.PGSQL.") + port));
        // A port of 0 means the listener could not be set up.
        QVERIFY(tcp.port() > 0);
        DbConnection c;
        // ownSettings goes at the end of the connection string; when empty, only the library's
        // defaults apply.
        c.setDatabase(QStringLiteral("host=127.0.0.1 port=%1 dbname=r08 %2").arg(tcp.port()).arg(ownSettings));
        c.setUserName(text.value(QStringLiteral("USER NAME")));
        c.setPassword(text.value(QStringLiteral("PASSWORD")));
        c.open();
        // PQsocket gives the descriptor of the open libpq connection, so getsockopt reads what was
        // actually set on it.
        const int fd = PQsocket(c.pgConnection());
        QCOMPARE(socketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), idle);
        QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), interval);
        QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), count);
        // Closed before tcp goes out of scope. The relay then sees the hang-up and ends, and the
        // TcpToSocket destructor can join its thread.
        c.close();
    }

    // The client's own waits (its grace past the statement timeout, the wait
    // for a cancelled statement) are settings in milliseconds, as tests
    // shorten them; a bad value is named like the timeouts.
    void clientWaitsAreSettings()
    {
        const auto restore = qScopeGuard([] {
            qunsetenv("R08_DEADLINE_GRACE_MS");
            qunsetenv("R08_CANCEL_WAIT_MS");
            qunsetenv("R08_SETTINGS_FILE");
        });
        QTemporaryDir dir;
        // Points at a file that is never written, so no settings file is used and the defaults of
        // 5000 and 2000 ms show.
        qputenv("R08_SETTINGS_FILE", QFile::encodeName(dir.filePath(QStringLiteral("r08.conf"))));
        QCOMPARE(Settings::timeouts().deadlineGraceMs, 5000);
        QCOMPARE(Settings::timeouts().cancelWaitMs, 2000);
        // Settings::timeouts reads the environment on each call, so the new values show without a
        // restart.
        qputenv("R08_DEADLINE_GRACE_MS", "250");
        // Zero is a valid wait.
        qputenv("R08_CANCEL_WAIT_MS", "0");
        QCOMPARE(Settings::timeouts().deadlineGraceMs, 250);
        QCOMPARE(Settings::timeouts().cancelWaitMs, 0);
        // A fraction is refused. The message names both the variable and its key in the settings
        // file.
        qputenv("R08_CANCEL_WAIT_MS", "1.5");
        try {
            Settings::timeouts();
            QFAIL("accepted");
        } catch (const ConvertError &e) {
            QCOMPARE(
                e.message(),
                QStringLiteral("R08_CANCEL_WAIT_MS (cancel_wait_ms): '1.5' não é um número de milissegundos válido."));
        }
    }

    // Only plain whole non-negative seconds are accepted. The limit follows from the server's
    // 32-bit millisecond value: 2147483 × 1000 = 2147483000 fits under 2147483647, while 2147484 ×
    // 1000 = 2147484000 does not.
    void badTimeoutSettingIsNamed_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("reason");
        const QString notSeconds = QStringLiteral("não é um número de segundos válido.");
        QTest::newRow("word") << QByteArray("abc") << notSeconds;
        QTest::newRow("negative") << QByteArray("-1") << notSeconds;
        QTest::newRow("fraction") << QByteArray("2.5") << notSeconds;
        QTest::newRow("unit") << QByteArray("2s") << notSeconds;
        // The server keeps it in milliseconds, in 32 bits.
        QTest::newRow("past the server's range") << QByteArray("2147484") << "passa do máximo de 2147483 segundos.";
        QTest::newRow("far past the server's range") << QByteArray("9999999") << "passa do máximo de 2147483 segundos.";
    }
    void badTimeoutSettingIsNamed()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, reason);
        qputenv("R08_LOCK_TIMEOUT", value);
        // Unset on exit even when a row fails, so R08_LOCK_TIMEOUT does not reach later tests.
        const auto restore = qScopeGuard([] { qunsetenv("R08_LOCK_TIMEOUT"); });
        try {
            Settings::timeouts();
            QFAIL("accepted");
        } catch (const ConvertError &e) {
            QCOMPARE(
                e.message(),
                QStringLiteral("R08_LOCK_TIMEOUT (lock_timeout): '%1' %2").arg(QString::fromLatin1(value), reason));
        }
    }

    // Inside a run a lost session is not replaced: the statement that meets
    // the loss fails, and so does every later one, the quiet ones (the
    // logo) included, until the run ends; the next run opens a new session
    // with the whole set-up and the last SetEmpresa's company.
    void lostSessionEndsTheRun()
    {
        TestSession::connect();
        // Set before the run; the session that replaces the lost one must carry this company.
        Global_Library->SetEmpresa(2);
        const int pid = scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        {
            // The run lasts until the closing brace below; the session is replaced only after
            // that.
            SessionRun run;
            terminateTheSession();
            // Both statements fail, so the loss is not repaired between them.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, scalar(QStringLiteral("SELECT 1")));
            QVERIFY_THROWS_EXCEPTION(DatabaseError, scalar(QStringLiteral("SELECT 2")));
            // GetCompanyLogo gives nothing for a missing logo or company, yet inside a lost run it
            // throws like any statement.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, GetCompanyLogo());
            QVERIFY_THROWS_EXCEPTION(DatabaseError, run.requireSameSession());
            // After the loss the connection is left closed.
            QVERIFY(!Global_Library->DBXConnection->isOpen());
        }
        // Outside the run the next statement opens a new session, with a different pid.
        QVERIFY(scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt() != pid);
        QCOMPARE(scalar(QStringLiteral("SELECT current_user::text")).toString(), QStringLiteral("zovek_user"));
        QCOMPARE(scalar(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 2.0);
    }

    // A session the server ended while nothing ran is noticed when the next
    // run starts: that run opens a new one instead of failing at its first
    // statement.
    void sessionLostBetweenRunsIsReplacedAtTheStart()
    {
        TestSession::connect();
        const int pid = scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        terminateTheSession();
        // The server's goodbye has reached the session's socket.
        QVERIFY(QTest::qWaitFor(
            [] { return ServerWait::pollSocket(PQsocket(Global_Library->DBXConnection->pgConnection()), false, 0); },
            5000));
        // The run starts on a dead session, so it opens a new one here, before any statement.
        SessionRun run;
        QVERIFY(scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt() != pid);
        // Passes, because the session opened at the start of the run is still the current one.
        run.requireSameSession();
    }

    // Another session opened meanwhile (another action's) is not the run's.
    void runNoticesAnotherSession()
    {
        TestSession::connect();
        SessionRun run;
        run.requireSameSession();
        // Closing ends the session the run started with; any session opened later is a different
        // one.
        Global_Library->DBXConnection->close();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run.requireSameSession());
    }

    void companyMustBeAFiniteNumber_data()
    {
        QTest::addColumn<double>("company");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }
    void companyMustBeAFiniteNumber()
    {
        QFETCH(double, company);
        TestSession::connect();
        try {
            // SetEmpresa itself must refuse the value, before it reaches the server.
            Global_Library->SetEmpresa(company);
            QFAIL("accepted");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("Código de empresa inválido: o valor não é um número finito."));
        }
        // The company stays at 1, which the connect set, so the refused value never reached the
        // session.
        QCOMPARE(scalar(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 1.0);
    }

    // While a password is held the process writes no core dump and other
    // processes may not read its memory; without one it is as it was.
    void notDumpableWhileHoldingAPassword()
    {
        // Only skips under valgrind; without the header this is a constant false.
        if (RUNNING_ON_VALGRIND)
            QSKIP("under valgrind the process stays dumpable");
        // The process starts dumpable.
        QCOMPARE(prctl(PR_GET_DUMPABLE), 1);
        {
            DbConnection c;
            c.setPassword(QStringLiteral("Secret-1"));
            QCOMPARE(prctl(PR_GET_DUMPABLE), 0);
            // An empty password counts as holding none, so the process is dumpable again.
            c.setPassword(QString());
            QCOMPARE(prctl(PR_GET_DUMPABLE), 1);
            c.setPassword(QStringLiteral("Secret-2"));
            QCOMPARE(prctl(PR_GET_DUMPABLE), 0);
        }
        // When the DbConnection is destroyed while holding a password, the process is dumpable
        // again.
        QCOMPARE(prctl(PR_GET_DUMPABLE), 1);
    }

    void failingSetUpLeavesTheConnectionClosed()
    {
        // A TGlobal_Library of its own, so the shared library's afterConnect hook is not changed.
        TGlobal_Library lib;
        const ConnectionText text = TestSession::connectionText();
        DbConnection *c = lib.DBXConnection;
        c->setDatabase(text.value(QStringLiteral("SERVER NAME")));
        c->setUserName(text.value(QStringLiteral("USER NAME")));
        c->setPassword(text.value(QStringLiteral("PASSWORD")));
        // afterConnect runs on the fresh connection during open(). Here it fails on purpose with a
        // role that does not exist.
        c->afterConnect = [](DbConnection &conn) {
            // The query is tied to the connection passed to the hook, not to the library's default
            // session.
            SqlQuery q(&conn);
            q.setSqlText(QStringLiteral("SET ROLE no_such_role_r08"));
            q.execute();
        };
        // The set-up error comes out of open() as a DatabaseError, and the connection is not left
        // open.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c->open());
        QVERIFY(!c->isOpen());
    }
};

QTEST_GUILESS_MAIN(TestSession_)
#include "tst_data_session.moc"
