// "r08 report": exit statuses, its one-line messages, and that a run that
// fails writes nothing (and leaves an existing file alone).
#include "FileTree.h"
#include "SessionProxy.h"
#include "TestEnv.h"
#include "TestSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// Runs the r08 command as a child process, its path taken from R08_CLI, against the test database
// cluster, and checks what each run leaves behind: the exit status (0 written, 1 database
// unreachable, 2 input refused, 3 nothing found), the lines on stderr and stdout, and the files
// that are written or left as they were. initTestCase must run first: it sets cli and writes
// tmp/unreachable.txt, a private connection file whose server socket does not exist, which
// exitStatus uses and badInputFoundBeforeTheDatabase copies. The data-driven tests pair each _data
// function with its rows. Outputs are read back through pdftotext, a Python workbook dump, psql as
// superuser and stat.
class TestR08Cli : public QObject {
    Q_OBJECT
private slots:
    // Must run before every other test: the others read cli and the unreachable.txt it writes into
    // tmp.
    void initTestCase();
    void exitStatus_data();
    void exitStatus();
    void failureLeavesExistingFileAlone();
    void closedStandardOutputLosesNoFile();
    void spreadsheetAloneOrWithThePdf();
    void badInputFoundBeforeTheDatabase_data();
    void badInputFoundBeforeTheDatabase();
    void outputFileModes_data();
    void outputFileModes();
    void longLotListIsCutInTheHeaderOnly();
    void ignoredSettingsFileIsSaidOnce_data();
    void ignoredSettingsFileIsSaidOnce();
    // Needs psql on PATH and superuser access to the cluster's socket, since it creates and drops
    // a login role.
    void sessionNamedInTheServerList();
    void missingFontIsSaid();

private:
    // Absolute or PATH-resolved command taken from R08_CLI; empty only until initTestCase fails on
    // it.
    QString cli;
    // One folder for the whole run, shared by several tests: unreachable.txt, kept.pdf, the named
    // and lot-list PDFs and every exitStatus PDF all land here, so exitStatus's check for leftover
    // *.part files covers what earlier runs left at its top level too.
    QTemporaryDir tmp;
};

// Fails the whole run rather than skipping it when the command or the cluster's connection file is
// missing, so a broken setup never reads as a pass.
void TestR08Cli::initTestCase()
{
    cli = qEnvironmentVariable("R08_CLI");
    if (cli.isEmpty())
        QFAIL("the r08 command is missing (R08_CLI)");
    if (!QFile::exists(TestEnv::connectionFile()))
        QFAIL(TestSession::MissingCluster);
    // A connection file whose host is a socket folder inside tmp that is never created, so the
    // connection attempt fails and the command ends in status 1; the rows that expect status 2
    // depend on exactly that to prove their check came first.
    QFile bad(tmp.filePath(QStringLiteral("unreachable.txt")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("SERVER NAME=host=" + tmp.filePath(QStringLiteral("no-server")).toLocal8Bit()
              + " dbname=r08\nUSER NAME=r08_app\nPASSWORD=x\n");
    // Kept as a connection file must be: its owner's alone.
    QVERIFY(bad.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

// Each row is a full argument list, the status it must end with, and a piece of stderr to look
// for; exitStatus adds --pdf to any row that has --date.
void TestR08Cli::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // stderr contains it ("" = nothing checked)
    // The cluster's real connection file, so rows built on it reach the fixture data.
    const QString conn = TestEnv::connectionFile();
    const QStringList base{
        QStringLiteral("report"), QStringLiteral("--connection"), conn, QStringLiteral("--line"), QStringLiteral("1"),
        QStringLiteral("--date"), QStringLiteral("10/11/2026")};
    // Status 0 with nothing checked on stderr here; exitStatus still requires stderr to be empty
    // and the PDF to carry the report title.
    QTest::newRow("whole day") << base << 0 << "";
    // "101, 110" carries a blank after the comma and is still taken, whereas the lot row below
    // with a blank after "3" is refused: the two rows pin down which blanks are allowed.
    QTest::newRow("rooms, lots, options") << base
                                                 + QStringList{QStringLiteral("--rooms"),
                                                               QStringLiteral("101, 110"),
                                                               QStringLiteral("--lots"),
                                                               QStringLiteral("1,2,11"),
                                                               QStringLiteral("--destinations"),
                                                               QStringLiteral("UE,CHN"),
                                                               QStringLiteral("--hide-conforme-para"),
                                                               QStringLiteral("--signatures")}
                                          << 0 << "";
    // A day with no data ends in status 3, not 0, and writes no PDF; the message keeps its
    // trailing blank, so the exact text is checked.
    QTest::newRow("nothing found") << QStringList{QStringLiteral("report"),
                                                  QStringLiteral("--connection"),
                                                  conn,
                                                  QStringLiteral("--line"),
                                                  QStringLiteral("1"),
                                                  QStringLiteral("--date"),
                                                  QStringLiteral("01/01/2020")}
                                   << 3 << "Nenhum Mapeamento Encontrado Nesta Data! ";
    // Room 150 on a day that has data still finds nothing and gives the same status 3 as an empty
    // day.
    QTest::newRow("rooms without pieces")
        << base + QStringList{QStringLiteral("--rooms"), QStringLiteral("150")} << 3 << "Nenhum Mapeamento";
    QTest::newRow("unknown line")
        << QStringList{QStringLiteral("report"),    QStringLiteral("--connection"), conn,
                       QStringLiteral("--line"),    QStringLiteral("99"),           QStringLiteral("--date"),
                       QStringLiteral("10/11/2026")}
        << 2 << "Linha de produção desconhecida: 99.";
    QTest::newRow("line of a company not allowed") << QStringList{QStringLiteral("report"),
                                                                  QStringLiteral("--connection"),
                                                                  conn,
                                                                  QStringLiteral("--line"),
                                                                  QStringLiteral("5"),
                                                                  QStringLiteral("--date"),
                                                                  QStringLiteral("10/11/2026")}
                                                   << 2 << "desconhecida";
    QTest::newRow("line not a number") << QStringList{QStringLiteral("report"),
                                                      QStringLiteral("--connection"),
                                                      conn,
                                                      QStringLiteral("--line"),
                                                      QStringLiteral("x"),
                                                      QStringLiteral("--date"),
                                                      QStringLiteral("10/11/2026")}
                                       << 2 << "Linha de produção inválida";
    // The shape is right but the day does not exist in that month, so the whole value is quoted
    // back.
    QTest::newRow("date not a date") << QStringList{QStringLiteral("report"),
                                                    QStringLiteral("--connection"),
                                                    conn,
                                                    QStringLiteral("--line"),
                                                    QStringLiteral("1"),
                                                    QStringLiteral("--date"),
                                                    QStringLiteral("31/02/2026")}
                                     << 2 << "Data inválida: '31/02/2026'";
    // Only the day/month/year form of the base rows is accepted; an ISO-shaped date is refused.
    QTest::newRow("date shape") << QStringList{QStringLiteral("report"),
                                               QStringLiteral("--connection"),
                                               conn,
                                               QStringLiteral("--line"),
                                               QStringLiteral("1"),
                                               QStringLiteral("--date"),
                                               QStringLiteral("2026-11-10")}
                                << 2 << "Data inválida";
    // The second item has a letter O where a zero would be, and only that item is quoted back.
    QTest::newRow("room not integer") << base + QStringList{QStringLiteral("--rooms"), QStringLiteral("101,1O2")} << 2
                                      << "'1O2' não é um valor inteiro válido.";
    QTest::newRow("lot with trailing blank") << base + QStringList{QStringLiteral("--lots"), QStringLiteral("3 ")} << 2
                                             << "'3 ' não é um valor inteiro válido.";
    // Without --date exitStatus adds no --pdf either, so this run gets no output path at all and
    // must answer with the usage line.
    QTest::newRow("missing option") << QStringList{QStringLiteral("report"), QStringLiteral("--connection"), conn,
                                                   QStringLiteral("--line"), QStringLiteral("1")}
                                    << 2 << "uso: r08 report";
    QTest::newRow("unknown option") << base + QStringList{QStringLiteral("--fast")} << 2
                                    << "Opção desconhecida: --fast";
    // An empty list starts the command with no arguments whatsoever.
    QTest::newRow("no command") << QStringList{} << 2 << "uso: r08 report";
    QTest::newRow("connection file missing") << QStringList{QStringLiteral("report"),
                                                            QStringLiteral("--connection"),
                                                            QStringLiteral("/nonexistent/c.txt"),
                                                            QStringLiteral("--line"),
                                                            QStringLiteral("1"),
                                                            QStringLiteral("--date"),
                                                            QStringLiteral("10/11/2026")}
                                             << 2 << "arquivo de conexão";
    // "%1" becomes tmp's path in exitStatus, naming the unreachable file from initTestCase; status
    // 1 and the socket path on stderr show the connection itself was attempted.
    QTest::newRow("database unreachable") << QStringList{QStringLiteral("report"),
                                                         QStringLiteral("--connection"),
                                                         QStringLiteral("%1/unreachable.txt"),
                                                         QStringLiteral("--line"),
                                                         QStringLiteral("1"),
                                                         QStringLiteral("--date"),
                                                         QStringLiteral("10/11/2026")}
                                          << 1 << "no-server";
}

void TestR08Cli::exitStatus()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The placeholder is replaced here rather than in the data function, so the data rows stay
    // independent of tmp.
    for (QString &a : args)
        a.replace(QStringLiteral("%1"), tmp.path());
    // Each row writes its own PDF, named after its tag with blanks made underscores, so "whole
    // day" gives whole_day.pdf and no row sees another's file.
    const QString pdf = tmp.filePath(QStringLiteral("%1.pdf")
                                         .arg(QString::fromUtf8(QTest::currentDataTag()))
                                         .replace(QLatin1Char(' '), QLatin1Char('_')));
    if (!args.isEmpty() && args.contains(QStringLiteral("--date")))
        args << QStringLiteral("--pdf") << pdf;
    QProcess p;
    p.start(cli, args);
    // Sixty seconds allowed; a hang fails here rather than holding up the whole run.
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Compared before the message, so a wrong status is reported even when the message also
    // differs.
    QCOMPARE(p.exitCode(), status);
    if (!message.isEmpty())
        QVERIFY2(err.contains(message), qPrintable(err));
    // Success means no stderr at all, the PDF present, and its text holding the report's title as
    // pdftotext extracts it.
    if (status == 0) {
        QVERIFY(err.isEmpty());
        QVERIFY(QFile::exists(pdf));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput())
                    .contains(QStringLiteral("Mapeamento de Câmaras de Resfriamento")));
    } else {
        // A failed run must not create the PDF, and the refusal must be brief: at most five lines
        // once trimmed.
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(err.trimmed().count(QLatin1Char('\n')) <= 4); // a short message, no noise
    }
    // No temporary file is left beside the target.
    QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).size(), 0);
}

namespace {
// psql as the cluster's superuser, on the test cluster's socket.
QStringList superuserPsql()
{
    // -X skips any psqlrc, -q and -tA leave only bare, unaligned values, and -h with the cluster's
    // folder connects through its socket; the database name comes last, as psql expects.
    return {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-tA"),      QStringLiteral("-h"),
            TestEnv::dbDir(),     QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("r08")};
}
} // namespace

// A database administrator tells the report's sessions from the others in
// pg_stat_activity. The command logs in as a role of this test's own,
// through a proxy that lets the login pass and then holds its first
// statement, so the session stays in the list, alone under that role,
// without holding up the other tests' sessions.
void TestR08Cli::sessionNamedInTheServerList()
{
    // Runs one statement as superuser and returns its trimmed output; errors are not checked, so a
    // failed query reads as an empty string.
    const auto query = [](const QString &sql) {
        QProcess psql;
        psql.start(QStringLiteral("psql"), superuserPsql() + QStringList{QStringLiteral("-c"), sql});
        psql.waitForFinished();
        return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
    };
    // The role carries this process's id, so concurrent runs of the test each get a role of their
    // own.
    const QString role = QStringLiteral("r08_named_%1").arg(QCoreApplication::applicationPid());
    query(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Named-Session-1'").arg(role));
    // Scope guards are undone in the reverse of the order they were made, so the report is killed
    // first (stop), then any backend still under the role is terminated, and only then is the role
    // dropped.
    const auto dropRole = qScopeGuard([&] {
        query(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'").arg(role));
        query(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    });
    // The proxy listens on its own name, passes logins on to the cluster's real socket, and is
    // told to freeze at its first strike, as the comment above describes.
    SessionProxy proxy(TestEnv::dbDir() + QStringLiteral("/.s.PGSQL.5432"),
                       QStringLiteral("host=%1 port=5432 dbname=r08 user=postgres").arg(TestEnv::dbDir()));
    proxy.strikeAt(1, SessionProxy::Strike::Freeze);
    const QString conn = tmp.filePath(QStringLiteral("named.txt"));
    QFile f(conn);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // SERVER NAME is the proxy's name, so the command can only reach the database through it.
    f.write(QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=Named-Session-1\n")
                .arg(proxy.serverName(), role)
                .toUtf8());
    f.close();
    // The command requires a connection file readable by its owner alone, as the "connection file
    // others may read" row shows.
    QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QProcess report;
    report.start(cli, {QStringLiteral("report"), QStringLiteral("--connection"), conn, QStringLiteral("--line=1"),
                       QStringLiteral("--date=10/11/2026"),
                       QStringLiteral("--pdf=") + tmp.filePath(QStringLiteral("named.pdf"))});
    QVERIFY(report.waitForStarted());
    const auto stop = qScopeGuard([&] {
        report.kill();
        report.waitForFinished();
    });
    // Waits up to thirty seconds for the proxy to report it has held the statement; until then the
    // session may not be listed yet.
    QTRY_VERIFY_WITH_TIMEOUT(proxy.struck(), 30000);
    // psql prints one value per row, so an exact match with "r08" also proves there is a single
    // session under the role, named by the command.
    QCOMPARE(query(QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE usename = '%1'").arg(role)),
             QStringLiteral("r08"));
}

// Without Liberation Sans the pages take another font, with other widths:
// the command says so (Qt's warnings reach stderr) and still writes them.
void TestR08Cli::missingFontIsSaid()
{
    // A fontconfig setup of this test's own: it lists only the DejaVu folder and a private cache,
    // so neither Arial nor Liberation Sans can be found.
    QTemporaryDir fonts;
    QFile conf(fonts.filePath(QStringLiteral("fonts.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                              "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>%1</cachedir>\n</fontconfig>\n")
                   .arg(fonts.filePath(QStringLiteral("cache")))
                   .toUtf8());
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FONTCONFIG_FILE swaps fontconfig's configuration for this child only; the rest of the
    // environment is passed through as it is.
    env.insert(QStringLiteral("FONTCONFIG_FILE"), conf.fileName());
    QProcess p;
    p.setProcessEnvironment(env);
    const QString pdf = tmp.filePath(QStringLiteral("fallback.pdf"));
    p.start(cli, {QStringLiteral("report"), QStringLiteral("--connection"), TestEnv::connectionFile(),
                  QStringLiteral("--line"), QStringLiteral("1"), QStringLiteral("--date"), QStringLiteral("10/11/2026"),
                  QStringLiteral("--pdf"), pdf});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The missing font is only a warning: the run still succeeds and the PDF is written.
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    QVERIFY(QFile::exists(pdf));
    // The whole message, down to its newline, must appear, so any rewording fails here.
    QVERIFY2(err.contains(QStringLiteral("r08: a fonte 'Arial' não está instalada, nem 'Liberation Sans', que a "
                                         "substitui: o relatório usa outra (instale fonts-liberation).\n")),
             qPrintable(err));
    // Every line on stderr, Qt's own warnings included, must carry the command's prefix; blank
    // lines are skipped.
    for (const QString &line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QLatin1String("r08: ")), qPrintable(err));
}

namespace {
// The workbook as openpyxl reads it (tests/reports/xlsx_dump.py).
QJsonObject readWorkbook(const QString &path)
{
    QProcess p;
    // Prefers the system interpreter and otherwise takes whatever python3 is on PATH.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    p.start(python, {TestEnv::sourceDir() + QStringLiteral("/tests/reports/xlsx_dump.py"), path});
    // On a timeout, a failed script or bad JSON the result is an empty object, so callers see zero
    // sheets and their comparisons fail.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
} // namespace

// --xlsx alone writes the spreadsheet and no PDF; with --pdf as well both
// are written, and the spreadsheet is the same either way.
void TestR08Cli::spreadsheetAloneOrWithThePdf()
{
    const QStringList base{
        QStringLiteral("report"), QStringLiteral("--connection"), TestEnv::connectionFile(),   QStringLiteral("--line"),
        QStringLiteral("1"),      QStringLiteral("--date"),       QStringLiteral("10/11/2026")};
    QTemporaryDir dir;
    // Both workbooks and the PDF go into a fresh folder, so its listing shows exactly what each
    // run wrote.
    const QString alone = dir.filePath(QStringLiteral("sozinha.xlsx")),
                  both = dir.filePath(QStringLiteral("com-pdf.xlsx")), pdf = dir.filePath(QStringLiteral("m.pdf"));
    QProcess p;
    p.start(cli, base + QStringList{QStringLiteral("--xlsx"), alone});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // Stdout is exactly one line: the spreadsheet's path followed by " (planilha)".
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), alone + QStringLiteral(" (planilha)\n"));
    // The folder holds that single file, which proves no PDF and no temporary file was written
    // beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sozinha.xlsx")});

    // The same QProcess is reused; start is only called again after the first run has finished.
    p.start(cli, base + QStringList{QStringLiteral("--pdf"), pdf, QStringLiteral("--xlsx"), both});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList said = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(said.size(), 2);
    // Only the start of the PDF's line is fixed: its path, then a parenthesis whose content is not
    // checked.
    QVERIFY2(said[0].startsWith(pdf + QStringLiteral(" (")), qPrintable(said[0]));
    QCOMPARE(said[1], both + QStringLiteral(" (planilha)"));
    // entryList sorts by name, so the three files must come in exactly this order and nothing else
    // may be there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("com-pdf.xlsx"), QStringLiteral("m.pdf"), QStringLiteral("sozinha.xlsx")}));

    const QJsonArray sheetsAlone = readWorkbook(alone).value(QStringLiteral("sheets")).toArray();
    // Three sheets, the first of which holds more than ten rows, so the workbook carries data and
    // is not an empty frame.
    QCOMPARE(sheetsAlone.size(), 3);
    QVERIFY(sheetsAlone.at(0).toObject().value(QStringLiteral("rows")).toArray().size() > 10);
    // The whole sheet dump must be equal, which shows that adding --pdf changes nothing in the
    // spreadsheet.
    QCOMPARE(readWorkbook(both).value(QStringLiteral("sheets")).toArray(), sheetsAlone);
}

// "r08 report ... | true": the reader of the standard output is gone before
// anything is written there. The run ends as it would without the pipe,
// both files written; only the lines for the reader are lost.
void TestR08Cli::closedStandardOutputLosesNoFile()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("m.pdf")), xlsx = dir.filePath(QStringLiteral("m.xlsx"));
    QProcess p;
    // Runs in the child between fork and exec, so it changes only the command's standard output
    // and signal disposition.
    p.setChildProcessModifier([] {
        // As a shell pipeline gives it: a pipe nobody reads, and SIGPIPE at
        // its default action (this process may ignore it, and that would be
        // inherited).
        int ends[2];
        // The write end becomes stdout and both original descriptors are closed, so no process
        // holds the read end; the first write to stdout then raises SIGPIPE, or fails with EPIPE
        // if the command ignores the signal.
        if (::pipe(ends) == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[0]);
            ::close(ends[1]);
        }
        ::signal(SIGPIPE, SIG_DFL);
    });
    p.start(cli, {QStringLiteral("report"), QStringLiteral("--connection"), TestEnv::connectionFile(),
                  QStringLiteral("--line"), QStringLiteral("1"), QStringLiteral("--date"), QStringLiteral("10/11/2026"),
                  QStringLiteral("--rooms"), QStringLiteral("101"), QStringLiteral("--pdf"), pdf,
                  QStringLiteral("--xlsx"), xlsx});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // A death by SIGPIPE would be a crash exit, not a normal one, so this shows the command dealt
    // with the closed pipe.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    // Losing stdout is not reported as an error: stderr stays empty.
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QFile written(pdf);
    // The PDF starts with the "%PDF" signature, which shows it was written in full and not merely
    // created.
    QVERIFY(written.open(QIODevice::ReadOnly) && written.read(4) == "%PDF");
    QVERIFY(readWorkbook(xlsx).value(QStringLiteral("sheets")).toArray().size() == 3);
}

void TestR08Cli::failureLeavesExistingFileAlone()
{
    // Lives in tmp, so kept.pdf stays there after this test.
    const QString pdf = tmp.filePath(QStringLiteral("kept.pdf"));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    QProcess p;
    p.start(cli, {QStringLiteral("report"), QStringLiteral("--connection"), TestEnv::connectionFile(),
                  QStringLiteral("--line"), QStringLiteral("1"), QStringLiteral("--date"), QStringLiteral("01/01/2020"),
                  QStringLiteral("--pdf"), pdf});
    QVERIFY(p.waitForFinished(60000));
    // Status 3 is the nothing-found case from exitStatus_data; even then the existing file must
    // keep its three bytes "old".
    QCOMPARE(p.exitCode(), 3);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
}

// Each of these is refused with status 2 before anything touches the
// database: the connection file names a server that does not exist, so a
// check made too late would end in status 1.
void TestR08Cli::badInputFoundBeforeTheDatabase_data()
{
    // Options are added to the base arguments; any option already there is replaced together with
    // its value.
    QTest::addColumn<QStringList>("options");
    // NAME=value pairs added to the child's environment; "%1" becomes the test folder.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("pdf"); // in the test folder; "" = default
    QTest::addColumn<QString>("message");
    // One character over the 4000 the message names as the maximum.
    const QString longCode(4001, QLatin1Char('D'));
    // "closed" is made mode 0555, so no file can be created in it.
    QTest::newRow("folder not writable") << QStringList() << QStringList() << "closed/r.pdf"
                                         << "Não é possível gravar na pasta";
    // 250 letters plus ".pdf" make a 254-character name.
    QTest::newRow("file name too long") << QStringList() << QStringList()
                                        << QString(250, QLatin1Char('n')) + QStringLiteral(".pdf") << "é longo demais";
    QTest::newRow("folder missing") << QStringList() << QStringList() << "missing/r.pdf"
                                    << "não existe";
    // unreachable.txt is a regular file, so a path through it cannot be a folder.
    QTest::newRow("folder is a file") << QStringList() << QStringList() << "unreachable.txt/r.pdf"
                                      << "não é uma pasta";
    QTest::newRow("target is a folder") << QStringList() << QStringList() << "closed"
                                        << "é uma pasta";
    QTest::newRow("spreadsheet folder not writable")
        << QStringList{QStringLiteral("--xlsx"), QStringLiteral("%1/closed/r.xlsx")} << QStringList() << ""
        << "Não é possível gravar na pasta";
    QTest::newRow("spreadsheet folder missing")
        << QStringList{QStringLiteral("--xlsx"), QStringLiteral("%1/missing/r.xlsx")} << QStringList() << ""
        << "não existe";
    // The default PDF is r.pdf in the same folder, so both options name one file.
    QTest::newRow("spreadsheet and PDF the same file")
        << QStringList{QStringLiteral("--xlsx"), QStringLiteral("%1/r.pdf")} << QStringList() << ""
        << "não podem ser o mesmo arquivo";
    QTest::newRow("destination longer than its column")
        << QStringList{QStringLiteral("--destinations"), QStringLiteral("UE,") + longCode} << QStringList() << ""
        << "--destinations: um código tem 4001 caracteres (no máximo 4000).";
    QTest::newRow("empty destination") << QStringList{QStringLiteral("--destinations"), QStringLiteral("UE,,CHN")}
                                       << QStringList() << ""
                                       << "item vazio";
    QTest::newRow("lock timeout not a number")
        << QStringList() << QStringList{QStringLiteral("R08_LOCK_TIMEOUT=abc")} << ""
        << "R08_LOCK_TIMEOUT (lock_timeout): 'abc' não é um número de segundos válido.";
    QTest::newRow("statement timeout negative")
        << QStringList() << QStringList{QStringLiteral("R08_STATEMENT_TIMEOUT=-5")} << ""
        << "R08_STATEMENT_TIMEOUT";
    QTest::newRow("connect timeout with a unit")
        << QStringList() << QStringList{QStringLiteral("R08_CONNECT_TIMEOUT=15s")} << ""
        << "R08_CONNECT_TIMEOUT";
    QTest::newRow("connection without password")
        << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/nopassword.txt")} << QStringList() << ""
        << "não tem PASSWORD.";
    QTest::newRow("connection without user")
        << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/nouser.txt")} << QStringList() << ""
        << "não tem USER NAME.";
    QTest::newRow("user name of blanks") << QStringList{QStringLiteral("--connection"),
                                                        QStringLiteral("%1/blankuser.txt")}
                                         << QStringList() << ""
                                         << "não tem USER NAME.";
    QTest::newRow("password of blanks") << QStringList{QStringLiteral("--connection"),
                                                       QStringLiteral("%1/blankpassword.txt")}
                                        << QStringList() << ""
                                        << "não tem PASSWORD.";
    // One past the maximum the message names.
    QTest::newRow("lock timeout past the server's range")
        << QStringList() << QStringList{QStringLiteral("R08_LOCK_TIMEOUT=2147484")} << ""
        << "R08_LOCK_TIMEOUT (lock_timeout): '2147484' passa do máximo de 2147483 segundos.";
    QTest::newRow("statement timeout past the server's range")
        << QStringList() << QStringList{QStringLiteral("R08_STATEMENT_TIMEOUT=9999999")} << ""
        << "R08_STATEMENT_TIMEOUT (statement_timeout): '9999999' passa do máximo";
    // inf and nan are refused as company values, not read as numbers.
    QTest::newRow("company inf") << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/companyinf.txt")}
                                 << QStringList() << ""
                                 << "tem DEFAULT COMPANY inválido";
    QTest::newRow("company nan") << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/companynan.txt")}
                                 << QStringList() << ""
                                 << "tem DEFAULT COMPANY inválido";
    // The device is refused before anything is read from it, so the run cannot hang reading
    // endless zeros.
    QTest::newRow("connection file /dev/zero")
        << QStringList{QStringLiteral("--connection"), QStringLiteral("/dev/zero")} << QStringList() << ""
        << "O arquivo de conexão '/dev/zero' não é um arquivo comum.";
    QTest::newRow("connection file a FIFO")
        << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/fifo")} << QStringList() << ""
        << "/fifo' não é um arquivo comum.";
    QTest::newRow("connection file a folder")
        << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/closed")} << QStringList() << ""
        << "/closed' não é um arquivo comum.";
    // big.txt holds 64 KiB of filler on top of its real lines, so it is over the limit whatever
    // those lines add.
    QTest::newRow("connection file over 64 KB")
        << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/big.txt")} << QStringList() << ""
        << "é grande demais (no máximo 64 KB).";
    // Only a regular file is replaced, never the connection or the settings
    // file under any name, and a link only where a plain write would go.
    QTest::newRow("PDF to /dev/null") << QStringList() << QStringList() << "/dev/null"
                                      << "/dev/null: é um dispositivo, não um arquivo comum.";
    QTest::newRow("spreadsheet to /dev/null")
        << QStringList{QStringLiteral("--xlsx"), QStringLiteral("/dev/null")} << QStringList() << ""
        << "/dev/null: é um dispositivo, não um arquivo comum.";
    QTest::newRow("PDF to a FIFO") << QStringList() << QStringList() << "fifo"
                                   << "/fifo: é um FIFO (pipe nomeado), não um arquivo comum.";
    // The connection file is refused as a target whether named directly, by a hard link, by a
    // symbolic link, or by a path that goes up out of a folder.
    QTest::newRow("PDF over the connection file")
        << QStringList() << QStringList() << "unreachable.txt"
        << "/unreachable.txt: é o arquivo de conexão, que não pode ser substituído.";
    QTest::newRow("PDF over a hard link to the connection file")
        << QStringList() << QStringList() << "hard-link.txt"
        << "/hard-link.txt: é o arquivo de conexão, que não pode ser substituído.";
    QTest::newRow("PDF over a link to the connection file")
        << QStringList() << QStringList() << "link.txt"
        << "/link.txt: é o arquivo de conexão, que não pode ser substituído.";
    // closed/../unreachable.txt leads back to the connection file through the closed folder.
    QTest::newRow("spreadsheet over the connection file spelt otherwise")
        << QStringList{QStringLiteral("--xlsx"), QStringLiteral("%1/closed/../unreachable.txt")} << QStringList() << ""
        << "/closed/../unreachable.txt: é o arquivo de conexão, que não pode ser substituído.";
    QTest::newRow("PDF over the settings file")
        << QStringList() << QStringList{QStringLiteral("R08_SETTINGS_FILE=%1/r08.conf")} << "r08.conf"
        << "/r08.conf: é o arquivo de configurações, que não pode ser substituído.";
    // open/link.pdf points at a read-only file in a folder anyone may write; the command must
    // refuse it instead of writing through the link.
    QTest::newRow("PDF through a link to a file the user may not write")
        << QStringList() << QStringList() << "open/link.pdf"
        << "/open/link.pdf: o link simbólico leva a um arquivo que não pode ser gravado";
    QTest::newRow("PDF through a link another user left in a sticky folder")
        << QStringList() << QStringList() << "sticky/link.pdf"
        << "/sticky/link.pdf: o sistema não deixa seguir o link simbólico";
    // pdf-link.xlsx is a symbolic link to r.pdf, the default PDF, so both outputs are one file by
    // another name.
    QTest::newRow("spreadsheet through a link to the PDF")
        << QStringList{QStringLiteral("--xlsx"), QStringLiteral("%1/pdf-link.xlsx")} << QStringList() << ""
        << "--pdf e --xlsx não podem ser o mesmo arquivo.";
    // The value is not repeated: it may be the password, typed on the wrong line.
    QTest::newRow("port not a number") << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/badport.txt")}
                                       << QStringList() << ""
                                       << "Porta inválida em SERVER NAME: o valor de port não é um número de porta.";
    QTest::newRow("unknown keyword in SERVER NAME")
        << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/bogus.txt")} << QStringList() << ""
        << "SERVER NAME inválido: palavra-chave desconhecida 'bogus'.";
    // It holds the password: refused like the settings file, naming the mode to set.
    QTest::newRow("connection file others may read")
        << QStringList{QStringLiteral("--connection"), QStringLiteral("%1/shared.txt")} << QStringList() << ""
        << "/shared.txt' tem a senha e não é só seu (modo 0604): ele deve pertencer a você e só você pode lê-lo e "
           "gravá-lo (chmod 600 '";
}

void TestR08Cli::badInputFoundBeforeTheDatabase()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, environment);
    QFETCH(QString, pdf);
    QFETCH(QString, message);
    // A fresh folder for each row, so no row sees files left by another.
    QTemporaryDir dir;
    // Reachable by the unprivileged user the folder test runs as.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther));
    // A copy of initTestCase's unreachable file, so "PDF over the connection file" is a real
    // attempt to replace the file the command was given.
    QVERIFY(
        QFile::copy(tmp.filePath(QStringLiteral("unreachable.txt")), dir.filePath(QStringLiteral("unreachable.txt"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("closed")));
    // The FIFO is made before "closed" loses its write bit, though the two do not depend on each
    // other.
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("closed"))).constData(), 0555) == 0);
    // Every connection file below names the same socket in this folder that never exists, so any
    // that slipped through would end in status 1.
    const QByteArray server = "SERVER NAME=host=" + QFile::encodeName(dir.filePath(QStringLiteral("no-server")))
                              + " dbname=r08\n";
    const QByteArray login = "USER NAME=r08_app\nPASSWORD=x\n";
    // Each file adds or breaks one field on top of the unreachable server line; the blank-user and
    // blank-password files hold only blanks and tabs, which must count as missing.
    for (const auto &[name, text] :
         {std::pair{"nopassword.txt", server + "USER NAME=r08_app\nPASSWORD=\n"},
          std::pair{"nouser.txt", server + "PASSWORD=x\n"},
          std::pair{"blankuser.txt", server + "USER NAME= \t \nPASSWORD=x\n"},
          std::pair{"blankpassword.txt", server + "USER NAME=r08_app\nPASSWORD=\t  \t\n"},
          std::pair{"companyinf.txt", server + login + "DEFAULT COMPANY=inf\n"},
          std::pair{"companynan.txt", server + login + "DEFAULT COMPANY=nan\n"},
          std::pair{"badport.txt", "SERVER NAME=host=/tmp port=Wr0ng-Secret-77 dbname=r08\n" + login},
          std::pair{"bogus.txt", "SERVER NAME=host=/tmp bogus=1 dbname=r08\n" + login},
          std::pair{"shared.txt", server + login}, std::pair{"big.txt", server + login + QByteArray(64 * 1024, '#')}}) {
        QFile f(dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Each one its owner's alone but the one that shows why it must be.
        QVERIFY(f.setPermissions(QByteArrayView(name) == "shared.txt"
                                     ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    // Other names of the connection file, a settings file, a file of
    // someone else's (read-only) in a folder anyone may write, with a link
    // to it, and a link to the PDF's name.
    const auto native = [&](const char *name) { return QFile::encodeName(dir.filePath(QLatin1String(name))); };
    // A hard link is a second name for the same inode, so checking the path alone cannot spot it.
    QVERIFY(::link(native("unreachable.txt").constData(), native("hard-link.txt").constData()) == 0);
    // A relative target, resolved inside the folder.
    QVERIFY(QFile::link(QStringLiteral("unreachable.txt"), dir.filePath(QStringLiteral("link.txt"))));
    {
        QFile f(dir.filePath(QStringLiteral("r08.conf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# nada\n");
    }
    // The settings file is private, so the only thing its row can be refused for is being the
    // target.
    QVERIFY(::chmod(native("r08.conf").constData(), 0600) == 0);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("open")));
    QVERIFY(::chmod(native("open").constData(), 0777) == 0);
    {
        QFile f(dir.filePath(QStringLiteral("open/theirs.pdf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("their report");
    }
    QVERIFY(::chmod(native("open/theirs.pdf").constData(), 0444) == 0);
    // theirs.pdf is read-only in a world-writable folder, and the link reaches it through a
    // relative target.
    QVERIFY(QFile::link(QStringLiteral("theirs.pdf"), dir.filePath(QStringLiteral("open/link.pdf"))));
    QVERIFY(QFile::link(QStringLiteral("r.pdf"), dir.filePath(QStringLiteral("pdf-link.xlsx"))));
    const QByteArray tag(QTest::currentDataTag());
    // Only this row builds the sticky folder, and it skips unless the test runs as root with the
    // kernel's symlink protection on.
    if (tag.endsWith("left in a sticky folder")) {
        // A root-only file, and a link to it that another user planted in a
        // world-writable sticky folder (as /tmp is): the system does not let
        // root follow it.
        QFile proc(QStringLiteral("/proc/sys/fs/protected_symlinks"));
        if (::geteuid() != 0 || !proc.open(QIODevice::ReadOnly) || proc.readAll().trimmed() != "1")
            QSKIP("needs root and fs.protected_symlinks on (a plain write follows the link otherwise)");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sticky")));
        // 01777 is world-writable with the sticky bit set, as /tmp is.
        QVERIFY(::chmod(native("sticky").constData(), 01777) == 0);
        QFile secret(dir.filePath(QStringLiteral("secret")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("root only");
        secret.close();
        QVERIFY(::chmod(native("secret").constData(), 0600) == 0);
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("secret")), dir.filePath(QStringLiteral("sticky/link.pdf"))));
        // Gives the link to uid and gid 65534, the same ids the setpriv runs below switch to, so
        // the link belongs to someone other than root.
        QVERIFY(::lchown(native("sticky/link.pdf").constData(), 65534, 65534) == 0);
    }
    QStringList args{QStringLiteral("report"),
                     QStringLiteral("--connection"),
                     dir.filePath(QStringLiteral("unreachable.txt")),
                     QStringLiteral("--line"),
                     QStringLiteral("1"),
                     QStringLiteral("--date"),
                     QStringLiteral("10/11/2026")};
    // For example, options {"--connection", "%1/nopassword.txt"}: "--connection" is found at index
    // 1, indices 1 and 2 are removed, "--connection" is appended, and the next pass appends the
    // new path. A value never starts with "--", so it is only ever appended.
    for (QString option : options) {
        option.replace(QStringLiteral("%1"), dir.path());
        if (args.contains(option) && option.startsWith(QStringLiteral("--"))) {
            const qsizetype at = args.indexOf(option);
            args.remove(at, 2);
        }
        args << option;
    }
    // An absolute target such as /dev/null is used as it is; otherwise the name is taken inside
    // the folder, and an empty one becomes r.pdf.
    args << QStringLiteral("--pdf")
         << (QDir::isAbsolutePath(pdf) ? pdf : dir.filePath(pdf.isEmpty() ? QStringLiteral("r.pdf") : pdf));
    // Listings taken before the run; after it, both must be equal, so a refused run creates,
    // removes and changes nothing.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList filesBefore = FileTree::snapshot(dir.path());

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (QString pair : environment) {
        pair.replace(QStringLiteral("%1"), dir.path());
        // The name ends at the first '=' and the value is all the rest, so values that contain '='
        // stay whole.
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    p.setProcessEnvironment(env);
    // Matches both "folder not writable" rows and the "may not write" row; the groups are cleared
    // too, so root's groups give no access.
    if (::geteuid() == 0 && (tag.endsWith("folder not writable") || tag.endsWith("may not write"))) {
        // The superuser writes anywhere: the command runs as nobody.
        p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                       QStringLiteral("--clear-groups"), cli}
                                               + args);
    } else {
        p.start(cli, args);
    }
    // A run that waited on the FIFO or on any other input would time out here.
    QVERIFY2(p.waitForFinished(60000), "the command waited on its input");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(!err.contains(QLatin1String("Wr0ng-Secret-77")));
    // Exactly one line on stderr, ending in its newline.
    QVERIFY2(err.endsWith(QLatin1Char('\n')) && err.count(QLatin1Char('\n')) == 1, qPrintable(err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(FileTree::snapshot(dir.path()), filesBefore);
    // The closed folder stays empty, so nothing was written there, not even temporarily.
    QCOMPARE(
        QDir(dir.filePath(QStringLiteral("closed"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    // /dev/null must still be a character device, not replaced by a regular file.
    struct stat null {};
    QVERIFY(::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode));
}

// A new file gets the mode the umask gives; a file written over keeps its own.
void TestR08Cli::outputFileModes_data()
{
    // Octal values. A new file gets 0666 with the umask's bits cleared: 0666 & ~022 = 0644, & ~077
    // = 0600, & ~002 = 0664.
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("existingMode"); // -1: no file there yet
    QTest::addColumn<int>("mode");
    QTest::newRow("new, umask 022") << 022 << -1 << 0644;
    QTest::newRow("new, umask 077") << 077 << -1 << 0600;
    QTest::newRow("new, umask 002") << 002 << -1 << 0664;
    // An existing file keeps its mode even under a umask that would have made a new one 0600.
    QTest::newRow("existing 0604, umask 077") << 077 << 0604 << 0604;
    QTest::newRow("existing 0666, umask 022") << 022 << 0666 << 0666;
}

void TestR08Cli::outputFileModes()
{
    QFETCH(int, umask);
    QFETCH(int, existingMode);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("mapa.pdf"));
    const QByteArray native = QFile::encodeName(pdf);
    // The existing file is created empty, so its size afterwards shows whether the report replaced
    // it.
    if (existingMode >= 0) {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(::chmod(native.constData(), mode_t(existingMode)) == 0);
    }
    QProcess p;
    // The captured int is named umask and hides the function, so the global qualifier is what
    // calls the system function; the mask is set only in the child.
    p.setChildProcessModifier([umask] { ::umask(mode_t(umask)); });
    p.start(cli, {QStringLiteral("report"), QStringLiteral("--connection"), TestEnv::connectionFile(),
                  QStringLiteral("--line"), QStringLiteral("1"), QStringLiteral("--date"), QStringLiteral("10/11/2026"),
                  QStringLiteral("--rooms"), QStringLiteral("101"), QStringLiteral("--pdf"), pdf});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    struct stat st {};
    QCOMPARE(::stat(native.constData(), &st), 0);
    // Only the permission bits, setuid, setgid and sticky included, are compared.
    QCOMPARE(int(st.st_mode & 07777), mode);
    QVERIFY(st.st_size > 1000); // the report, not the file that was there
}

// Thousands of lots: the header lists them from the first one on as many
// lines as it gives them, the cut marked, and keeps the rest of its box; the
// pages show every row, as the report without the filter does.
void TestR08Cli::longLotListIsCutInTheHeaderOnly()
{
    QStringList lots;
    // Lots 1 to 2000 as separate strings, joined with commas for --lots.
    for (int i = 1; i <= 2000; ++i)
        lots << QString::number(i);
    const QStringList base{
        QStringLiteral("report"), QStringLiteral("--connection"), TestEnv::connectionFile(),   QStringLiteral("--line"),
        QStringLiteral("1"),      QStringLiteral("--date"),       QStringLiteral("10/11/2026")};
    // The pages' text, its blanks and line breaks made single blanks.
    const auto run = [&](const QStringList &extra, const QString &pdf) {
        QProcess p;
        p.start(cli, base + extra + QStringList{QStringLiteral("--pdf"), pdf});
        // Two minutes allowed per run; a failure or timeout returns an empty string, which the
        // check below catches.
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return QString();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        text.waitForFinished();
        // simplified() merges pdftotext's line breaks, so a list split over several header lines
        // still matches as one string.
        return QString::fromUtf8(text.readAllStandardOutput()).simplified();
    };
    const QString all = run({}, tmp.filePath(QStringLiteral("all-lots.pdf")));
    const QString listed = run({QStringLiteral("--lots"), lots.join(QLatin1Char(','))},
                               tmp.filePath(QStringLiteral("listed-lots.pdf")));
    QVERIFY(!all.isEmpty() && !listed.isEmpty());
    // The header must show the first 250 lots in order, joined by ", ".
    const QString shown = lots.mid(0, 250).join(QStringLiteral(", "));
    QVERIFY2(listed.contains(QStringLiteral("Lote: ") + shown), qPrintable(listed.left(3000)));
    // U+2026, the ellipsis, marks where the list is cut.
    QVERIFY(listed.contains(QChar(0x2026)));
    QVERIFY(!listed.contains(lots.join(QStringLiteral(", "))));
    const auto count = [](const QString &text, const QString &what) { return text.count(what); };
    // The same number of TOTAL: lines as the unfiltered run shows that the filter listing every
    // lot drops no row from the pages.
    QCOMPARE(count(listed, QStringLiteral("TOTAL:")), count(all, QStringLiteral("TOTAL:")));
    // Each page repeats the rest of the header box: one of each line per "Página ".
    QCOMPARE(count(listed, QStringLiteral("Serviço de Inspeção Federal")), count(listed, QStringLiteral("Página ")));
    QCOMPARE(count(listed, QStringLiteral("Câmara: <Todas>")), count(listed, QStringLiteral("Página ")));
}

// A settings file that is not a private regular file of a few lines is
// ignored (its values are not used: they would be refused) and the command
// says so once, however often the settings are read. A FIFO is not waited
// on, nor a huge file read whole.
void TestR08Cli::ignoredSettingsFileIsSaidOnce_data()
{
    // What r08.conf is made into: a FIFO, a folder, or a file whose mode and size decide why it is
    // refused.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("others may read it") << "mode 0644"
                                        << "ele deve pertencer a você e só você pode lê-lo e gravá-lo (chmod 600).";
    QTest::newRow("a FIFO") << "fifo"
                            << "não é um arquivo comum.";
    QTest::newRow("a folder") << "folder"
                              << "não é um arquivo comum.";
    // Mode 0600 here, so its size is the only thing that disqualifies it.
    QTest::newRow("200 MB") << "large"
                            << "é grande demais (no máximo 64 KB).";
}

void TestR08Cli::ignoredSettingsFileIsSaidOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("r08.conf"));
    const QByteArray native = QFile::encodeName(settings);
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(::mkdir(native.constData(), 0700) == 0);
    } else {
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Values that would be refused if read, so a successful run proves the file was ignored.
        f.write("lock_timeout=abc\nstatement_timeout=abc\n");
        if (kind == QLatin1String("large"))
            QVERIFY(f.resize(qint64(200) * 1024 * 1024)); // sparse: costs no disk
        f.close();
        QVERIFY(::chmod(native.constData(), kind == QLatin1String("large") ? 0600 : 0644) == 0);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R08_SETTINGS_FILE"), settings);
    // The timeouts are taken out of the environment so that only the settings file could have
    // supplied them.
    for (const char *name : {"R08_LOCK_TIMEOUT", "R08_STATEMENT_TIMEOUT", "R08_CONNECT_TIMEOUT"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    const QString pdf = dir.filePath(QStringLiteral("mapa.pdf"));
    p.start(cli, {QStringLiteral("report"), QStringLiteral("--connection"), TestEnv::connectionFile(),
                  QStringLiteral("--line"), QStringLiteral("1"), QStringLiteral("--date"), QStringLiteral("10/11/2026"),
                  QStringLiteral("--rooms"), QStringLiteral("101"), QStringLiteral("--pdf"), pdf});
    // A run that opened the FIFO for reading would block here with no writer.
    QVERIFY2(p.waitForFinished(60000), "the command waited on its settings file");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    // The whole of stderr is this one line, which shows the file was reported once however often
    // the settings are read.
    QCOMPARE(err, QStringLiteral("r08: arquivo de configurações %1 ignorado: %2\n").arg(settings, why));
    QVERIFY(QFile::exists(pdf));
}

// QCoreApplication is enough: the report is made by the child process, and no test here needs a
// display.
QTEST_GUILESS_MAIN(TestR08Cli)
#include "tst_reports_cli.moc"
