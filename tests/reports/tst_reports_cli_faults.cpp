// "r08 report" while the database or the system fails under it: a signal
// while the PDF is written (also one that is ignored), a lock held past
// R08_LOCK_TIMEOUT, the session's server process frozen, the backend
// terminated, the file size limit, a run killed outright and the part file it
// left, the server stopped mid-run and the server down at start. Every case
// checks the exit status, the one line printed, that nothing is left beside
// the target and that the existing target is untouched (or, where the run
// succeeds, replaced by the new report).
//
// The cases stop the server, so they run on a cluster of their own (DAY). A
// trigger there holds the run at its first summary legend row (written while
// the PDF is being painted) for as long as the test holds an advisory lock:
// the faults strike at a known point of the run, without any timing.
#include "SystemReason.h"
#include "DayCluster.h"
#include "TestEnv.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
constexpr int HoldKey = 8425;
}

class TestR08CliFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void signalDuringPdfWrite_data();
    void signalDuringPdfWrite();
    void ignoredSignalDuringPdfWrite_data();
    void ignoredSignalDuringPdfWrite();
    void lockHeldPastLockTimeout();
    void frozenBackend();
    void fileSizeLimit();
    void stalePartFileOfAKilledRun();
    void backendTerminated();
    void serverStoppedMidRun();
    void serverDownAtStart();

private:
    QString cli;
    QTemporaryDir work;
    QString clusterDir;
    bool clusterUp = true;
    QString outDir;
    QString target;

    QStringList reportArgs() const;
    QSqlDatabase superuser();
    QVariant scalar(const QString &sql);
    void startHeld(QProcess &p, const QString &wrapper = QString());
    int heldBackendPid();
    void checkFailure(QProcess &p, int status, const QString &lineStart, const QString &lineContains);
    void checkNothingLeftBehind();
    void checkNewReport(QProcess &p);
    QStringList partFiles() const;

    int stoppedBackend = 0; // a server process the test stopped (SIGSTOP)
};

QStringList TestR08CliFaults::reportArgs() const
{
    return {QStringLiteral("report"),
            QStringLiteral("--connection"),
            clusterDir + QStringLiteral("/connection.txt"),
            QStringLiteral("--line"),
            QStringLiteral("1"),
            QStringLiteral("--date"),
            QStringLiteral("10/11/2026"),
            QStringLiteral("--pdf"),
            target};
}

QStringList TestR08CliFaults::partFiles() const
{
    return QDir(outDir).entryList({QStringLiteral(".mapa.pdf.*.part")}, QDir::Files | QDir::Hidden);
}

QSqlDatabase TestR08CliFaults::superuser()
{
    const QString name = QStringLiteral("r08-faults-superuser");
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isOpen()) {
        db.setHostName(clusterDir);
        db.setPort(5432);
        db.setDatabaseName(QStringLiteral("r08"));
        db.setUserName(QStringLiteral("postgres"));
        db.open();
    }
    return db;
}

QVariant TestR08CliFaults::scalar(const QString &sql)
{
    QSqlQuery q(superuser());
    if (!q.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return {};
    }
    return q.next() ? q.value(0) : QVariant();
}

void TestR08CliFaults::initTestCase()
{
    cli = qEnvironmentVariable("R08_CLI");
    if (cli.isEmpty())
        QFAIL("the r08 command is missing (R08_CLI)");
    clusterDir = TestEnv::dbDir();
    QVERIFY(QFile::exists(TestEnv::connectionFile()));
    QVERIFY(work.isValid());
    outDir = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(outDir));
    QVERIFY2(superuser().isOpen(), qPrintable(superuser().lastError().text()));

    // Holds a run at its first summary legend row while the test holds the lock.
    QSqlQuery q(superuser());
    QVERIFY(q.exec(QStringLiteral("CREATE FUNCTION public.r08_test_hold() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                                  "BEGIN\n"
                                  "  PERFORM pg_advisory_lock(%1);\n"
                                  "  PERFORM pg_advisory_unlock(%1);\n"
                                  "  RETURN NEW;\n"
                                  "END $$")
                       .arg(HoldKey)));
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER r08_test_hold BEFORE INSERT ON zovek.clausula_in "
                                  "FOR EACH ROW WHEN (NEW.chave = 5) EXECUTE FUNCTION public.r08_test_hold()")));
}

void TestR08CliFaults::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(QStringLiteral("r08-faults-superuser"));
}

void TestR08CliFaults::init()
{
    // An earlier report sits where the new one goes.
    target = QDir(outDir).filePath(QStringLiteral("mapa.pdf"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("earlier report");
    f.close();
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
}

void TestR08CliFaults::cleanup()
{
    // A frozen server process goes on, whatever the test's outcome.
    if (stoppedBackend > 0)
        ::kill(stoppedBackend, SIGCONT);
    stoppedBackend = 0;
    if (clusterUp && superuser().isOpen())
        scalar(QStringLiteral("SELECT pg_advisory_unlock_all()::text"));
}

// Starts a run that the trigger holds while the PDF is being written; with a
// wrapper (nohup), through it.
void TestR08CliFaults::startHeld(QProcess &p, const QString &wrapper)
{
    QVERIFY(scalar(QStringLiteral("SELECT pg_advisory_lock(%1)::text").arg(HoldKey)).isValid());
    if (wrapper.isEmpty())
        p.start(cli, reportArgs());
    else
        p.start(wrapper, QStringList{cli} + reportArgs());
    QVERIFY(p.waitForStarted());
    const QString waiting = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE usename = 'r08_app' AND wait_event = 'advisory'");
    QVERIFY2(QTest::qWaitFor([&] { return scalar(waiting).toInt() == 1 || p.state() == QProcess::NotRunning; }, 120000),
             "the run never reached the summary");
    QCOMPARE(p.state(), QProcess::Running);
    // The pages are going to the hidden part file beside the target, whose
    // name carries the writer's process id.
    const QStringList parts = partFiles();
    QCOMPARE(parts.size(), 1);
    QVERIFY2(parts.first().startsWith(QStringLiteral(".mapa.pdf.%1.").arg(p.processId())), qPrintable(parts.first()));
}

// The server process of the held run's session.
int TestR08CliFaults::heldBackendPid()
{
    return scalar(
               QStringLiteral("SELECT pid FROM pg_stat_activity WHERE usename = 'r08_app' AND wait_event = 'advisory'"))
        .toInt();
}

// The run succeeded: one line on stdout, the new report in the target's
// place with the target's mode, nothing else beside it.
void TestR08CliFaults::checkNewReport(QProcess &p)
{
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.startsWith(target + QStringLiteral(" (")) && out.count(QLatin1Char('\n')) == 1, qPrintable(out));
    QCOMPARE(QDir(outDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("mapa.pdf")});
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("%PDF"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
}

void TestR08CliFaults::checkFailure(QProcess &p, int status, const QString &lineStart, const QString &lineContains)
{
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    qInfo("r08 said: %s", qPrintable(err.trimmed()));
    QCOMPARE(p.exitCode(), status);
    QVERIFY2(err.endsWith(QLatin1Char('\n')) && err.count(QLatin1Char('\n')) == 1, qPrintable(err));
    QVERIFY2(err.startsWith(lineStart), qPrintable(err));
    QVERIFY2(err.contains(lineContains), qPrintable(err));
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

void TestR08CliFaults::checkNothingLeftBehind()
{
    QCOMPARE(QDir(outDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("mapa.pdf")});
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("earlier report"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
}

// Every signal that ends a program and can be caught: those of the
// keyboard and of kill, of timers and limits, and the faults (sent here
// with kill, as a crash raises them).
void TestR08CliFaults::signalDuringPdfWrite_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGQUIT") << int(SIGQUIT);
    QTest::newRow("SIGUSR1") << int(SIGUSR1);
    QTest::newRow("SIGUSR2") << int(SIGUSR2);
    QTest::newRow("SIGALRM") << int(SIGALRM);
    QTest::newRow("SIGXCPU") << int(SIGXCPU);
    QTest::newRow("SIGSEGV") << int(SIGSEGV);
    QTest::newRow("SIGBUS") << int(SIGBUS);
    QTest::newRow("SIGABRT") << int(SIGABRT);
    QTest::newRow("SIGFPE") << int(SIGFPE);
    QTest::newRow("SIGILL") << int(SIGILL);
    QTest::newRow("SIGRTMIN") << int(SIGRTMIN);
}

void TestR08CliFaults::signalDuringPdfWrite()
{
    QFETCH(int, signal);
    QProcess p;
    // A sanitized build's own fault handlers would take the faults first.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS"))
                                                   + QStringLiteral(":handle_segv=0:handle_sigbus=0:handle_sigfpe=0"));
    p.setProcessEnvironment(env);
    // The signals that dump core leave none behind here.
    p.setChildProcessModifier([] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    });
    startHeld(p);
    QVERIFY(::kill(pid_t(p.processId()), signal) == 0);
    QVERIFY(p.waitForFinished(60000));
    // It ends as the signal ends a program, after removing the part file.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(p.exitCode(), signal);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
             QStringLiteral("Interrompido: o arquivo parcial foi removido.\n"));
    checkNothingLeftBehind();
}

// Under nohup SIGHUP is ignored, and stays ignored; SIGPIPE is ignored
// always (a reader of the output that went away). The run goes on and
// writes the report.
void TestR08CliFaults::ignoredSignalDuringPdfWrite_data()
{
    QTest::addColumn<QString>("wrapper");
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGHUP under nohup") << "nohup" << int(SIGHUP);
    QTest::newRow("SIGPIPE") << "" << int(SIGPIPE);
}

void TestR08CliFaults::ignoredSignalDuringPdfWrite()
{
    QFETCH(QString, wrapper);
    QFETCH(int, signal);
    QProcess p;
    // As a shell starts it, SIGPIPE at its default action (this process
    // may ignore it, and that would be inherited).
    p.setChildProcessModifier([] { ::signal(SIGPIPE, SIG_DFL); });
    startHeld(p, wrapper);
    QVERIFY(::kill(pid_t(p.processId()), signal) == 0);
    QVERIFY(!p.waitForFinished(1000));
    QVERIFY(scalar(QStringLiteral("SELECT pg_advisory_unlock(%1)::text").arg(HoldKey)).isValid());
    QVERIFY(p.waitForFinished(120000));
    checkNewReport(p);
}

// The session's server process stops answering (stopped by a signal), so
// the server's own statement timeout cannot fire: the client's deadline
// (the statement timeout plus its grace, shortened here) gives up, the
// cancel is not answered either (within its wait, shortened too), and the
// connection is closed.
void TestR08CliFaults::frozenBackend()
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R08_STATEMENT_TIMEOUT"), QStringLiteral("2"));
    env.insert(QStringLiteral("R08_DEADLINE_GRACE_MS"), QStringLiteral("300"));
    env.insert(QStringLiteral("R08_CANCEL_WAIT_MS"), QStringLiteral("300"));
    p.setProcessEnvironment(env);
    startHeld(p);
    stoppedBackend = heldBackendPid();
    QVERIFY(stoppedBackend > 0);
    QVERIFY(::kill(stoppedBackend, SIGSTOP) == 0);
    QVERIFY2(p.waitForFinished(60000), "the run waits for a frozen server without end");
    checkFailure(p, 1,
                 QStringLiteral("Não foi possível consultar o banco de dados. O banco de dados não respondeu a tempo, "
                                "nem ao pedido de cancelamento; a conexão foi fechada."),
                 QString());
    checkNothingLeftBehind();
}

// Past the file size limit (ulimit -f) a write fails: a clean write error
// with the system's reason, instead of SIGXFSZ ending the run. The pages
// painted while layout goes on are the first to reach the limit; they go,
// and so do the page ends waiting for the page count in the temporary folder.
void TestR08CliFaults::fileSizeLimit()
{
    QTemporaryDir temp, runtime; // Qt would make its runtime folder in TMPDIR
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] {
        const rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(cli, reportArgs());
    QVERIFY(p.waitForFinished(120000));
    checkFailure(p, 1, QStringLiteral("Não foi possível gravar o arquivo %1: ").arg(target), SystemReason::text(EFBIG));
    checkNothingLeftBehind();
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A run killed outright (SIGKILL) cannot remove its part file; the next run
// that writes the same target does, and leaves alone the part file of a
// writer that is still alive.
void TestR08CliFaults::stalePartFileOfAKilledRun()
{
    QProcess killed;
    startHeld(killed);
    const QString stale = partFiles().value(0);
    killed.kill();
    QVERIFY(killed.waitForFinished(60000));
    QCOMPARE(partFiles(), QStringList{stale});
    QVERIFY(scalar(QStringLiteral("SELECT pg_advisory_unlock(%1)::text").arg(HoldKey)).isValid());
    // This test process writes too, as far as the name says.
    const QString alive = QStringLiteral(".mapa.pdf.%1.AbCdEf.part").arg(QCoreApplication::applicationPid());
    QFile live(QDir(outDir).filePath(alive));
    QVERIFY(live.open(QIODevice::WriteOnly));
    live.close();

    QProcess next;
    next.start(cli, reportArgs());
    QVERIFY(next.waitForFinished(120000));
    QCOMPARE(partFiles(), QStringList{alive});
    QVERIFY(live.remove());
    checkNewReport(next);
}

void TestR08CliFaults::lockHeldPastLockTimeout()
{
    QSqlDatabase db = superuser();
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("LOCK TABLE zovek.clausula_in IN ACCESS EXCLUSIVE MODE")));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R08_LOCK_TIMEOUT"), QStringLiteral("2"));
    p.setProcessEnvironment(env);
    p.start(cli, {QStringLiteral("report"), QStringLiteral("--connection"),
                  clusterDir + QStringLiteral("/connection.txt"), QStringLiteral("--line"), QStringLiteral("1"),
                  QStringLiteral("--date"), QStringLiteral("10/11/2026"), QStringLiteral("--pdf"), target});
    const bool finished = p.waitForFinished(120000);
    QVERIFY(db.rollback());
    QVERIFY(finished);
    checkFailure(p, 1, QStringLiteral("Não foi possível consultar o banco de dados. "), QStringLiteral("lock timeout"));
    checkNothingLeftBehind();
}

void TestR08CliFaults::backendTerminated()
{
    QProcess p;
    startHeld(p);
    QCOMPARE(scalar(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                   "WHERE usename = 'r08_app' AND wait_event = 'advisory'"))
                 .toInt(),
             1);
    QVERIFY(p.waitForFinished(60000));
    checkFailure(p, 1, QStringLiteral("Não foi possível consultar o banco de dados. "),
                 QStringLiteral("terminating connection due to administrator command"));
    checkNothingLeftBehind();
}

void TestR08CliFaults::serverStoppedMidRun()
{
    QProcess p;
    startHeld(p);
    // The test's session keeps holding the run until the server ends it.
    QVERIFY(DayCluster::stop());
    clusterUp = false;
    QVERIFY(p.waitForFinished(60000));
    checkFailure(p, 1, QStringLiteral("Não foi possível consultar o banco de dados. "),
                 QStringLiteral("terminating connection"));
    checkNothingLeftBehind();
}

void TestR08CliFaults::serverDownAtStart()
{
    QVERIFY(!clusterUp);
    QProcess p;
    p.start(cli, {QStringLiteral("report"), QStringLiteral("--connection"),
                  clusterDir + QStringLiteral("/connection.txt"), QStringLiteral("--line"), QStringLiteral("1"),
                  QStringLiteral("--date"), QStringLiteral("10/11/2026"), QStringLiteral("--pdf"), target});
    QVERIFY(p.waitForFinished(60000));
    checkFailure(p, 1, QStringLiteral("Não foi possível conectar ao banco de dados. "), clusterDir);
    checkNothingLeftBehind();
}

QTEST_GUILESS_MAIN(TestR08CliFaults)
#include "tst_reports_cli_faults.moc"
