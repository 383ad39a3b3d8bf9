// "r08 report" while the database fails under it: a signal while the PDF is
// written, a lock held past R08_LOCK_TIMEOUT, the backend terminated, the
// server stopped mid-run and the server down at start. Every case checks the
// exit status, the one line printed, that nothing is left beside the target
// and that the existing target is untouched.
//
// The cases stop the server, so they run on a cluster of their own (DAY). A
// trigger there holds the run at its first summary legend row (written while
// the PDF is being painted) for as long as the test holds an advisory lock:
// the faults strike at a known point of the run, without any timing.
#include "DayCluster.h"
#include "TestEnv.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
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
    void lockHeldPastLockTimeout();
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

    QSqlDatabase superuser();
    QVariant scalar(const QString &sql);
    void startHeld(QProcess &p);
    void checkFailure(QProcess &p, int status, const QString &lineStart, const QString &lineContains);
    void checkNothingLeftBehind();
};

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
        QSKIP("r08 command missing");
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
    if (clusterUp && superuser().isOpen())
        scalar(QStringLiteral("SELECT pg_advisory_unlock_all()::text"));
}

// Starts a run that the trigger holds while the PDF is being written.
void TestR08CliFaults::startHeld(QProcess &p)
{
    QVERIFY(scalar(QStringLiteral("SELECT pg_advisory_lock(%1)::text").arg(HoldKey)).isValid());
    p.start(cli, {"report", "--connection", clusterDir + QStringLiteral("/connection.txt"), "--line", "1", "--date",
                  "10/11/2026", "--pdf", target});
    QVERIFY(p.waitForStarted());
    const QString waiting = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE usename = 'r08_app' AND wait_event = 'advisory'");
    QVERIFY2(QTest::qWaitFor([&] { return scalar(waiting).toInt() == 1 || p.state() == QProcess::NotRunning; }, 120000),
             "the run never reached the summary");
    QCOMPARE(p.state(), QProcess::Running);
    // The pages are going to the hidden part file beside the target.
    QCOMPARE(QDir(outDir).entryList({QStringLiteral(".mapa.pdf.*.part")}, QDir::Files | QDir::Hidden).size(), 1);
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

void TestR08CliFaults::signalDuringPdfWrite_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestR08CliFaults::signalDuringPdfWrite()
{
    QFETCH(int, signal);
    QProcess p;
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
    p.start(cli, {"report", "--connection", clusterDir + QStringLiteral("/connection.txt"), "--line", "1", "--date",
                  "10/11/2026", "--pdf", target});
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
    p.start(cli, {"report", "--connection", clusterDir + QStringLiteral("/connection.txt"), "--line", "1", "--date",
                  "10/11/2026", "--pdf", target});
    QVERIFY(p.waitForFinished(60000));
    checkFailure(p, 1, QStringLiteral("Não foi possível conectar ao banco de dados. "), clusterDir);
    checkNothingLeftBehind();
}

QTEST_GUILESS_MAIN(TestR08CliFaults)
#include "tst_reports_cli_faults.moc"
