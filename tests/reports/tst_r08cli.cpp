// "r08 report": exit statuses, its one-line messages, and that a run that
// fails writes nothing (and leaves an existing file alone).
#include "TestEnv.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the r08 command as a child process and checks its exit status, what it writes to stderr and
// which files it leaves; each row of exitStatus_data gives the arguments, the status expected and
// a piece of stderr to look for.
class TestR08Cli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exitStatus_data();
    void exitStatus();
    void failureLeavesExistingFileAlone();

private:
    QString cli;
    // One directory for the whole test object: the connection file written in initTestCase and the
    // PDFs of every row stay in it, so the "*.part" count at the end of each row covers every run
    // made so far.
    QTemporaryDir tmp;
};

void TestR08Cli::initTestCase()
{
    cli = qEnvironmentVariable("R08_CLI");
    // Without R08_CLI or the test cluster's connection file every case is skipped rather than
    // failed.
    if (cli.isEmpty() || !QFile::exists(TestEnv::connectionFile()))
        QSKIP("r08 command or test cluster missing");
    // A connection file whose host is a path in the temporary directory that nothing creates, so
    // the "database unreachable" row gets a connection failure whose message names "no-server".
    QFile bad(tmp.filePath("unreachable.txt"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("SERVER NAME=host=" + tmp.filePath("no-server").toLocal8Bit() + " dbname=r08\nUSER NAME=r08_app\n");
}

void TestR08Cli::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // stderr contains it ("" = nothing checked)
    const QString conn = TestEnv::connectionFile();
    // The whole-day arguments; rows that add options append them to this list.
    const QStringList base{"report", "--connection", conn, "--line", "1", "--date", "10/11/2026"};
    QTest::newRow("whole day") << base << 0 << "";
    QTest::newRow("rooms, lots, options") << base + QStringList{"--rooms", "101, 110", "--lots", "1,2,11",
                                                                "--destinations", "UE,CHN", "--hide-conforme-para",
                                                                "--signatures"}
                                          << 0 << "";
    QTest::newRow("nothing found") << QStringList{"report", "--connection", conn, "--line", "1", "--date", "01/01/2020"}
                                   << 3 << "Nenhum Mapeamento Encontrado Nesta Data! ";
    QTest::newRow("rooms without pieces") << base + QStringList{"--rooms", "150"} << 3 << "Nenhum Mapeamento";
    QTest::newRow("unknown line") << QStringList{"report", "--connection", conn, "--line", "99", "--date", "10/11/2026"}
                                  << 2 << "Linha de produção desconhecida: 99.";
    QTest::newRow("line of a company not allowed")
        << QStringList{"report", "--connection", conn, "--line", "5", "--date", "10/11/2026"} << 2 << "desconhecida";
    QTest::newRow("line not a number") << QStringList{"report", "--connection", conn, "--line", "x", "--date", "10/11/2026"}
                                       << 2 << "Linha de produção inválida";
    QTest::newRow("date not a date") << QStringList{"report", "--connection", conn, "--line", "1", "--date", "31/02/2026"}
                                     << 2 << "Data inválida: '31/02/2026'";
    QTest::newRow("date shape") << QStringList{"report", "--connection", conn, "--line", "1", "--date", "2026-11-10"}
                                << 2 << "Data inválida";
    QTest::newRow("room not integer") << base + QStringList{"--rooms", "101,1O2"} << 2 << "'1O2' não é um valor inteiro válido.";
    QTest::newRow("lot with trailing blank") << base + QStringList{"--lots", "3 "} << 2 << "'3 ' não é um valor inteiro válido.";
    QTest::newRow("missing option") << QStringList{"report", "--connection", conn, "--line", "1"} << 2 << "uso: r08 report";
    QTest::newRow("unknown option") << base + QStringList{"--fast"} << 2 << "Opção desconhecida: --fast";
    QTest::newRow("no command") << QStringList{} << 2 << "uso: r08 report";
    QTest::newRow("connection file missing") << QStringList{"report", "--connection", "/nonexistent/c.txt", "--line", "1",
                                                            "--date", "10/11/2026"}
                                             << 2 << "arquivo de conexão";
    // "%1" cannot be resolved here; exitStatus replaces it with the temporary directory's path in
    // every argument.
    QTest::newRow("database unreachable")
        << QStringList{"report", "--connection", QStringLiteral("%1/unreachable.txt"), "--line", "1", "--date", "10/11/2026"}
        << 1 << "no-server";
}

void TestR08Cli::exitStatus()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    for (QString &a : args)
        a.replace(QStringLiteral("%1"), tmp.path());
    // One PDF per row, named after its data tag with spaces made underscores, e.g. "whole day"
    // gives "whole_day.pdf", so rows never share a target.
    const QString pdf = tmp.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
    // Only rows that pass --date get a --pdf target; "no command" and "missing option" run without
    // one, and their check that the PDF is absent holds trivially.
    if (!args.isEmpty() && args.contains("--date"))
        args << "--pdf" << pdf;
    QProcess p;
    p.start(cli, args);
    // A run that outlives 60 seconds fails the row before its exit code is read.
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), status);
    if (!message.isEmpty())
        QVERIFY2(err.contains(message), qPrintable(err));
    // A success must be silent on stderr and produce a PDF whose extracted text (via pdftotext)
    // holds the report's title.
    if (status == 0) {
        QVERIFY(err.isEmpty());
        QVERIFY(QFile::exists(pdf));
        QProcess text;
        text.start("pdftotext", {pdf, "-"});
        QVERIFY(text.waitForFinished());
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains("Mapeamento de Câmaras de Resfriamento"));
    } else {
        QVERIFY(!QFile::exists(pdf));
        // At most five lines after trimming: the failure is told in a short message, not a dump.
        QVERIFY(err.trimmed().count('\n') <= 4); // a short message, no noise
    }
    // No temporary file is left beside the target.
    QCOMPARE(QDir(tmp.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).size(), 0);
}

// A target that already holds "old" must still hold exactly those bytes after a run that finds
// nothing and exits with 3.
void TestR08Cli::failureLeavesExistingFileAlone()
{
    const QString pdf = tmp.filePath("kept.pdf");
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    QProcess p;
    p.start(cli, {"report", "--connection", TestEnv::connectionFile(), "--line", "1", "--date", "01/01/2020", "--pdf", pdf});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 3);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
}

// Only child processes are driven, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TestR08Cli)
#include "tst_r08cli.moc"
