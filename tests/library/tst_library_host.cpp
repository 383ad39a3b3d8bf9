// r08-host as a user runs it: its arguments, its connection file, and errors
// reported as one line "r08-host: <message>" with exit status 1 and never the
// password; with --modeless it ends when its form is closed.
#include "ConnectionText.h"
#include "TestEnv.h"
#include "TestSession.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// Runs the built r08-host found in TestEnv::binaryDir(). dir is one temporary folder shared by
// every test, holding the connection files, a FIFO and an oversized file. TestSession supplies the
// real test cluster's server and user.
class TestHost : public QObject {
    Q_OBJECT
    QString hostPath;
    QTemporaryDir dir;

    struct Run {
        // -1 after the timeout and -2 after a crash, so neither can match an expected exit status
        // of 0, 1 or 2.
        int exitCode;
        QString err;
    };
    Run run(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(hostPath, args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return {-1, QStringLiteral("timed out")};
        }
        if (p.exitStatus() == QProcess::CrashExit)
            return {-2, QStringLiteral("crashed: ") + QString::fromLocal8Bit(p.readAllStandardError())};
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
    }
    // Rewrites a file of the same name, so each row of connectionErrors starts from its own
    // content in bad.txt.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        // As a connection file must be kept: its owner's alone.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
    // Keeps only lines starting with "r08-host" or "uso", so other output, such as library or Qt
    // messages, does not upset the one-line checks.
    static QStringList hostLines(const QString &err)
    {
        QStringList lines;
        for (const QString &l : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (l.startsWith(QLatin1String("r08-host")) || l.startsWith(QLatin1String("uso")))
                lines << l;
        return lines;
    }

private slots:
    void initTestCase()
    {
        hostPath = TestEnv::binaryDir() + QStringLiteral("/r08-host");
        QVERIFY2(QFile::exists(hostPath), qPrintable(hostPath));
        // Opening a FIFO for reading blocks until a writer appears; badArguments times the run to
        // show the host refuses the FIFO instead of waiting on it.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
        // A valid connection text followed by 65536 '#' bytes, so the file is over the 64 KB limit
        // even though it begins correctly.
        writeFile(QStringLiteral("big.txt"), TestSession::connectionBytes() + QByteArray(64 * 1024, '#'));
        if (!TestSession::available())
            QFAIL("the test cluster's connection.txt is missing (R08_TEST_CONNECTION)");
    }

    void connectionErrors_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expected");
        const ConnectionText base = TestSession::connectionText();
        // The real server with a wrong password yields the server's authentication error; a socket
        // folder that does not exist must show up in the message by its path.
        QTest::newRow("bad password") << base.value(QStringLiteral("SERVER NAME")) << "password authentication failed";
        QTest::newRow("unreachable server") << "host=/nonexistent/r08 port=5432 dbname=r08"
                                            << "/nonexistent/r08";
    }
    void connectionErrors()
    {
        QFETCH(QString, server);
        QFETCH(QString, expected);
        const ConnectionText base = TestSession::connectionText();
        // The password written here is a marker: the check below fails if the host echoes it
        // anywhere on standard error.
        const QString file = writeFile(QStringLiteral("bad.txt"),
                                       QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=Wr0ng-Secret-77\n")
                                           .arg(server, base.value(QStringLiteral("USER NAME")))
                                           .toLocal8Bit());
        for (const QStringList &extra : {QStringList(), QStringList{QStringLiteral("--no-app")}}) {
            const Run r = run(QStringList{QStringLiteral("--connection"), file} + extra);
            QCOMPARE(r.exitCode, 1);
            const QStringList lines = hostLines(r.err);
            // Exactly one host line: a single error message, with no usage text after it.
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].startsWith(QLatin1String("r08-host: ")) && lines[0].contains(expected),
                     qPrintable(r.err));
            QVERIFY(!r.err.contains(QLatin1String("Wr0ng-Secret-77")));
        }
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected");
        // Exit 2 for command-line errors, 1 for failures reading a file or loading the plug-in. In
        // the "bad company" row the connection path "x" does not exist, yet the exit is 2 with the
        // --company message, so --company is checked before the file is read.
        QTest::newRow("no connection") << QStringList() << 2 << "Falta a opção obrigatória --connection ARQUIVO.";
        QTest::newRow("missing file") << QStringList{QStringLiteral("--connection"),
                                                     QStringLiteral("/nonexistent/connection.txt")}
                                      << 1 << "Não foi possível ler o arquivo de conexão '/nonexistent/connection.txt'";
        // /dev/zero never ends; it must be refused as not a regular file rather than read up to
        // the size limit.
        QTest::newRow("endless device") << QStringList{QStringLiteral("--connection"), QStringLiteral("/dev/zero")} << 1
                                        << "O arquivo de conexão '/dev/zero' não é um arquivo comum.";
        QTest::newRow("FIFO") << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/fifo")} << 1
                              << "O arquivo de conexão '%1/fifo' não é um arquivo comum.";
        QTest::newRow("folder") << QStringList{QStringLiteral("--connection"), QStringLiteral("%1")} << 1
                                << "O arquivo de conexão '%1' não é um arquivo comum.";
        QTest::newRow("over 64 KB") << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/big.txt")} << 1
                                    << "O arquivo de conexão '%1/big.txt' é grande demais (no máximo 64 KB).";
        QTest::newRow("bad company") << QStringList{QStringLiteral("--connection"), QStringLiteral("x"),
                                                    QStringLiteral("--company"), QStringLiteral("um")}
                                     << 2 << "--company: 'um' não é um número.";
        // A real connection file, so only the plug-in path can fail.
        QTest::newRow("missing library") << QStringList{QStringLiteral("--connection"), TestEnv::connectionFile(),
                                                        QStringLiteral("--library"),
                                                        QStringLiteral("/nonexistent/libr08.so")}
                                         << 1 << "não foi possível carregar o plug-in /nonexistent/libr08.so";
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        // "%1" in the data stands for the shared temporary folder, whose path is known only at run
        // time.
        for (QString &a : args)
            a.replace(QLatin1String("%1"), dir.path());
        expected.replace(QLatin1String("%1"), dir.path());
        QElapsedTimer clock;
        clock.start();
        const Run r = run(args);
        // 30 s is below run's 60 s timeout, so a host blocked on the FIFO or on /dev/zero fails
        // here with this message rather than as a plain timeout.
        QVERIFY2(clock.elapsed() < 30000, "the host waited on its input");
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(QLatin1String("r08-host: ") + expected), qPrintable(r.err));
    }

    // --modeless: the host ends when the operator closes the form (the test
    // build of the plug-in closes it after a while), after LibExit.
    void modelessHostEndsWithItsForm_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("host's application") << QStringList();
        QTest::newRow("library's application") << QStringList{QStringLiteral("--no-app")};
    }
    void modelessHostEndsWithItsForm()
    {
        QFETCH(QStringList, extra);
        const QString seams = qEnvironmentVariable("R08_TEST_SEAMS_PLUGIN");
        QVERIFY2(QFile::exists(seams), qPrintable(seams));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Asks the test build of the plug-in to close its form after 1500 ms; offscreen lets the
        // form open without a display.
        env.insert(QStringLiteral("R08_CLOSE_MODELESS_AFTER_MS"), QStringLiteral("1500"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Run r = run(QStringList{QStringLiteral("--connection"), TestEnv::connectionFile(),
                                      QStringLiteral("--modeless"), QStringLiteral("--library"), seams}
                              + extra,
                          env);
        // Exit 0 and no host line: closing the form ended the host normally, with no error
        // reported.
        QVERIFY2(r.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
        QVERIFY2(hostLines(r.err).isEmpty(), qPrintable(r.err));
    }

    // With a snapshot folder set, the library's window watcher sits in the
    // application object; it must be gone before the library is unloaded, or
    // the host crashes on its way out. Checked on a failing connection, with
    // the host's application object and with the library's own.
    void snapshotFolderDoesNotCrashAtExit_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("host's application") << QStringList();
        QTest::newRow("library's application") << QStringList{QStringLiteral("--no-app")};
    }
    void snapshotFolderDoesNotCrashAtExit()
    {
        QFETCH(QStringList, extra);
        const ConnectionText base = TestSession::connectionText();
        const QString file = writeFile(
            QStringLiteral("wrong-password.txt"),
            QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=Wr0ng-Secret-77\n")
                .arg(base.value(QStringLiteral("SERVER NAME")), base.value(QStringLiteral("USER NAME")))
                .toLocal8Bit());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Setting the snapshot folder is what puts the window watcher in place. The wrong password
        // makes the run end on the failure path, where exit 1 with one line, rather than -2 for a
        // crash, shows the watcher was removed before the unload.
        env.insert(QStringLiteral("R08_SCREENSHOT_DIR"), dir.filePath(QStringLiteral("snapshots")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Run r = run(QStringList{QStringLiteral("--connection"), file} + extra, env);
        QVERIFY2(r.exitCode == 1, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
        const QStringList lines = hostLines(r.err);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QLatin1String("r08-host: ")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestHost)
#include "tst_library_host.moc"
