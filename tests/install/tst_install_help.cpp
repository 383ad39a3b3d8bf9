// "r08 --help", "r08 report --help" and "r08 --version" as the built command
// prints them, checked against the option table its parser works from: the
// help names every option the parser accepts and no other, and the parser
// accepts every option of the table.
#include "CommandLine.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// Every test starts a built program as a child process: r08 from the path in R08_CLI, and r08-host
// from the same folder. Help texts, manual pages and the parser are all compared with the option
// tables in CommandLine, so a change to an option must be made in the table, the help and the
// manual page together.
class TestR08Help : public QObject {
    Q_OBJECT

    struct Run {
        // The exit code of a normal exit. A crash or the timeout gives -1, so neither can ever
        // equal an expected status of 0, 1, 2 or 3.
        int status;
        QString out;
        QString err;
    };
    // By default the child gets the test's whole environment and the r08 from R08_CLI. After 60000
    // ms it is killed and waited for again, so no child outlives the test, and "timed out" is
    // returned as its standard error. Both streams are decoded as UTF-8 because the messages
    // contain accented Portuguese letters.
    Run run(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
            const QString &program = qEnvironmentVariable("R08_CLI"))
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return {-1, QString(), QStringLiteral("timed out")};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Builds a set, so the order of the table and any repeated name do not matter. Compared with
    // optionWords through QCOMPARE, this means a help text must name exactly these options, no
    // more and no fewer.
    static QSet<QString> tableNames(std::span<const CommandLine::Option> table = CommandLine::reportOptions())
    {
        QSet<QString> names;
        for (const CommandLine::Option &o : table)
            names.insert(QLatin1String(o.name));
        return names;
    }
    // r08-host is expected beside r08: R08_CLI=/build/bin/r08 gives /build/bin/r08-host.
    static QString host()
    {
        return QFileInfo(qEnvironmentVariable("R08_CLI")).absolutePath() + QStringLiteral("/r08-host");
    }
    // The users' conditions: no platform chosen, a display that is not
    // there (a cron job, a dropped "ssh -X"), or none at all.
    static QProcessEnvironment withDisplay(const QString &display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing the platform choice and the Wayland socket leaves DISPLAY alone to decide
        // whether a screen can be reached, so the child cannot fall back to offscreen or Wayland.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // An empty string removes DISPLAY entirely; any other value, such as ":99" in the data
        // rows, is set as given.
        if (display.isEmpty())
            env.remove(QStringLiteral("DISPLAY"));
        else
            env.insert(QStringLiteral("DISPLAY"), display);
        return env;
    }
    // Every word of the text shaped like an option: "-h", "--rooms".
    static QSet<QString> optionWords(const QString &text)
    {
        // The lookbehind rejects a dash preceded by a word character or another dash. So
        // "r08-host" yields no "-host", and "--rooms" yields only "--rooms" and not also "-rooms".
        // A lowercase letter must follow the dashes, so "-1", "--" and "PASSWORD=" are never
        // counted.
        static const QRegularExpression word(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
        QSet<QString> words;
        for (const QRegularExpressionMatch &m : word.globalMatch(text))
            words.insert(m.captured(1));
        return words;
    }

private slots:
    // Stops the whole run at once if either binary is missing, instead of letting every row fail
    // with a start error.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(qEnvironmentVariable("R08_CLI")), "R08_CLI names no built r08");
        QVERIFY2(QFile::exists(host()), qPrintable(host()));
    }

    // Each way of asking for help, including -h after other report options, must print the same
    // text, matched against the report table.
    void helpNamesExactlyTheTable_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("r08 --help") << QStringList{QStringLiteral("--help")};
        QTest::newRow("r08 -h") << QStringList{QStringLiteral("-h")};
        QTest::newRow("r08 report --help") << QStringList{QStringLiteral("report"), QStringLiteral("--help")};
        QTest::newRow("r08 report -h after options") << QStringList{QStringLiteral("report"), QStringLiteral("--line"),
                                                                    QStringLiteral("1"), QStringLiteral("-h")};
    }
    void helpNamesExactlyTheTable()
    {
        QFETCH(QStringList, args);
        const Run r = run(args);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        // Set equality: an option mentioned anywhere in the prose of the help but absent from the
        // table fails this check just as a table option left out of the help does.
        QCOMPARE(optionWords(r.out), tableNames());
        // Usage, exit statuses and the connection text's names.
        QVERIFY2(r.out.contains(QLatin1String("Uso:"))
                     && r.out.contains(QLatin1String("r08 report --connection ARQUIVO")),
                 qPrintable(r.out));
        // Each exit status 0 to 3 must begin a line, indented by two spaces and followed by two
        // spaces and text. For status 2 the pattern is "^  2  \S".
        for (int status = 0; status <= 3; ++status)
            QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("^  %1  \\S").arg(status),
                                                       QRegularExpression::MultilineOption)),
                     qPrintable(QStringLiteral("exit status %1 not explained").arg(status)));
        // The keys of the connection file must appear in the help exactly as they are written in
        // the file, with their "=".
        for (const char *name : {"SERVER NAME=", "USER NAME=", "PASSWORD=", "DEFAULT COMPANY="})
            QVERIFY2(r.out.contains(QLatin1String(name)), name);
        // Splitting on '\n' also checks the empty piece after the final newline, which has length
        // 0 and passes.
        for (const QString &line : r.out.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 80, qPrintable(QStringLiteral("wider than a terminal: ") + line));
    }

    // Options as GNU tools read them, each case with its status and the
    // stream it speaks on; the users' displays and locales around them.
    void commandLines_data()
    {
        QTest::addColumn<QString>("program"); // "r08" or "r08-host"
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("display"); // DISPLAY, "" for none; "offscreen": the tests' platform
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // what standard output starts with
        QTest::addColumn<QString>("err"); // what standard error holds ("" = nothing)
        // The folder does not exist, so every run that gets past the parser and the input checks
        // stops when reading this file, with the noFile message.
        const QString conn = QStringLiteral("--connection=/nonexistent/r08-connection.txt");
        // Enough for the report's line and date; "--line=1" and "--date" followed by a separate
        // value also exercise both forms of giving a value.
        const QStringList report{QStringLiteral("report"), QStringLiteral("--line=1"), QStringLiteral("--date"),
                                 QStringLiteral("10/11/2026")};
        const QString noFile = QStringLiteral(
            "Não foi possível ler o arquivo de conexão '/nonexistent/r08-connection.txt'");
        const QString r08 = QStringLiteral("r08");
        const QString host = QStringLiteral("r08-host");
        // An unreachable display on --help and --version shows that these answer before any screen
        // is opened.
        QTest::newRow("r08 --help, unreachable display")
            << r08 << QStringList{QStringLiteral("--help")} << ":99" << 0 << "r08: o relatório"
            << "";
        QTest::newRow("r08 --version, no display")
            << r08 << QStringList{QStringLiteral("--version")} << "" << 0 << "r08 " R08_EXPECTED_VERSION << "";
        // The "=" form is accepted for --connection and --pdf: the run reaches the connection file
        // and ends with status 2, and r08 writes nothing on standard output.
        QTest::newRow("r08 --opt=value, unreachable display")
            << r08 << report + QStringList{conn, QStringLiteral("--pdf=/tmp/r08-never.pdf")} << ":99" << 2 << ""
            << noFile;
        // After "--", "--xlsx" counts as a positional argument, so it is reported as an extra
        // argument and not as an option missing its value.
        QTest::newRow("r08 -- ends the options") << r08
                                                 << report
                                                        + QStringList{conn, QStringLiteral("--pdf=/tmp/r08-never.pdf"),
                                                                      QStringLiteral("--"), QStringLiteral("--xlsx")}
                                                 << "offscreen" << 2 << ""
                                                 << "Argumento a mais: --xlsx";
        QTest::newRow("r08 unknown option") << r08 << report + QStringList{QStringLiteral("--fast")} << "" << 2 << ""
                                            << "Opção desconhecida: --fast";
        // The message names only the option, without its "=1".
        QTest::newRow("r08 unknown --opt=value")
            << r08 << report + QStringList{QStringLiteral("--fast=1")} << "" << 2 << ""
            << "Opção desconhecida: --fast";
        QTest::newRow("r08 missing value")
            << r08 << report + QStringList{conn, QStringLiteral("--pdf")} << "" << 2 << ""
            << "Falta o valor da opção --pdf";
        // A switch given a value through "=" is refused rather than ignored.
        QTest::newRow("r08 value to a switch")
            << r08 << report + QStringList{QStringLiteral("--signatures=sim")} << "" << 2 << ""
            << "A opção --signatures não aceita valor.";
        // "-" is refused both as a separate value and after "=" (see the next row); both messages
        // use the spaced form "--xlsx -".
        QTest::newRow("r08 --pdf - refused")
            << r08 << report + QStringList{conn, QStringLiteral("--pdf"), QStringLiteral("-")} << "" << 2 << ""
            << "--pdf -: a saída padrão não é aceita";
        QTest::newRow("r08 --xlsx=- refused")
            << r08 << report + QStringList{conn, QStringLiteral("--xlsx=-")} << "" << 2 << ""
            << "--xlsx -: a saída padrão não é aceita";
        QTest::newRow("r08 unknown command") << r08 << QStringList{QStringLiteral("relatorio")} << "" << 2 << ""
                                             << "Comando desconhecido: relatorio";
        // Every r08-host message carries the "r08-host: " prefix, including its help and version
        // lines.
        QTest::newRow("r08-host --help, no display")
            << host << QStringList{QStringLiteral("--help")} << "" << 0 << "r08-host: abre o formulário"
            << "";
        QTest::newRow("r08-host -h, unreachable display")
            << host << QStringList{QStringLiteral("-h")} << ":99" << 0 << "r08-host: abre o formulário"
            << "";
        QTest::newRow("r08-host --version")
            << host << QStringList{QStringLiteral("--version")} << "" << 0 << "r08-host " R08_EXPECTED_VERSION << "";
        QTest::newRow("r08-host without --connection") << host << QStringList() << "" << 2 << ""
                                                       << "r08-host: Falta a opção obrigatória --connection ARQUIVO.";
        QTest::newRow("r08-host unknown option") << host << QStringList{QStringLiteral("--fast")} << "" << 2 << ""
                                                 << "r08-host: Opção desconhecida: --fast";
        QTest::newRow("r08-host missing value") << host << QStringList{QStringLiteral("--connection")} << "" << 2 << ""
                                                << "r08-host: Falta o valor da opção --connection";
        // The same unreadable connection file that gives status 2 from r08 gives status 1 from
        // r08-host.
        QTest::newRow("r08-host --connection=FILE")
            << host << QStringList{conn} << "" << 1 << "" << QStringLiteral("r08-host: ") + noFile;
        QTest::newRow("r08-host extra argument")
            << host << QStringList{conn, QStringLiteral("--"), QStringLiteral("-x")} << "" << 2 << ""
            << "r08-host: Argumento a mais: -x";
    }
    void commandLines()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, display);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // "offscreen" keeps the test's own environment untouched; any other value, including "",
        // goes through withDisplay.
        QProcessEnvironment env = display == QLatin1String("offscreen") ? QProcessEnvironment::systemEnvironment()
                                                                        : withDisplay(display);
        // Messages and system reasons read the same under any locale.
        for (const char *locale : {"C", "pt_BR.UTF-8"}) {
            env.insert(QStringLiteral("LANG"), QLatin1String(locale));
            env.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
            const Run r = run(args, env, program == QLatin1String("r08") ? qEnvironmentVariable("R08_CLI") : host());
            // The failure text shows the first 200 characters of standard output and all of
            // standard error.
            const QString where = QStringLiteral("%1 %2 (%3): status %4, out '%5', err '%6'")
                                      .arg(program, args.join(QLatin1Char(' ')), QLatin1String(locale))
                                      .arg(r.status)
                                      .arg(r.out.left(200), r.err);
            QVERIFY2(r.status == status, qPrintable(where));
            // An empty expected out means the program must print nothing on standard output;
            // otherwise only the start of the output is compared.
            QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.startsWith(out), qPrintable(where));
            if (err.isEmpty()) {
                QVERIFY2(r.err.isEmpty(), qPrintable(where));
            } else {
                // Exactly one '\n' means one message line ending in a newline, in both locales.
                QVERIFY2(r.err.contains(err) && r.err.count(QLatin1Char('\n')) == 1, qPrintable(where));
            }
        }
    }

    // r08-host needs a screen: without one, or with one it cannot reach, it
    // says so in one line and ends with status 1 (Qt would abort).
    void hostWithoutAScreen_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("line");
        QTest::newRow("no display") << ""
                                    << "r08-host: não há tela (DISPLAY e WAYLAND_DISPLAY vazias)";
        QTest::newRow("unreachable display") << ":99"
                                             << "r08-host: não foi possível abrir a tela DISPLAY=:99";
    }
    void hostWithoutAScreen()
    {
        QFETCH(QString, display);
        QFETCH(QString, line);
        // The server setting points into a folder that does not exist, yet the expected text
        // concerns the screen, so the host must report the missing screen before it tries to reach
        // the server.
        QTemporaryDir tmp;
        const QString conn = tmp.filePath(QStringLiteral("connection.txt"));
        QFile f(conn);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SERVER NAME=host=/nonexistent dbname=r08\nUSER NAME=r08_app\nPASSWORD=x\n");
        f.close();
        // Owner-only permissions, the same as the connection files written in the host tests.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // The check runs both with the host's own application object and with --no-app.
        for (const QStringList &extra : {QStringList(), QStringList{QStringLiteral("--no-app")}}) {
            const Run r = run(QStringList{QStringLiteral("--connection"), conn} + extra, withDisplay(display), host());
            QVERIFY2(r.status == 1, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
            // A single line beginning with the expected text; any Qt abort output would add lines
            // and fail this check.
            QVERIFY2(r.err.startsWith(line) && r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
        }
    }

    // The same checks as for r08's help, against the host table. This help is not checked for exit
    // statuses or connection keys.
    void hostHelpNamesExactlyItsTable()
    {
        const Run r = run({QStringLiteral("--help")}, QProcessEnvironment::systemEnvironment(), host());
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(optionWords(r.out), tableNames(CommandLine::hostOptions()));
        QVERIFY2(r.out.contains(QLatin1String("Uso:"))
                     && r.out.contains(QLatin1String("r08-host --connection ARQUIVO")),
                 qPrintable(r.out));
        for (const QString &line : r.out.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 80, qPrintable(QStringLiteral("wider than a terminal: ") + line));
    }

    // The manual pages are written by hand: each names exactly the options
    // its command accepts.
    void manualPagesNameExactlyTheTables_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("host");
        QTest::newRow("r08(1)") << "r08.1" << false;
        QTest::newRow("r08-host(1)") << "r08-host.1" << true;
    }
    void manualPagesNameExactlyTheTables()
    {
        QFETCH(QString, page);
        QFETCH(bool, host);
        // The pages are read from the source tree, R08_SOURCE_DIR/packaging/r08.1 or r08-host.1,
        // not from an installed copy.
        QFile f(qEnvironmentVariable("R08_SOURCE_DIR") + QStringLiteral("/packaging/") + page);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        // roff writes a hyphen as "\-", so "\-\-rooms" becomes "--rooms" here and optionWords can
        // match it.
        const QString text = QString::fromUtf8(f.readAll()).replace(QLatin1String("\\-"), QLatin1String("-"));
        QCOMPARE(optionWords(text), tableNames(host ? CommandLine::hostOptions() : CommandLine::reportOptions()));
    }

    // Both the top-level call and the call after "report" must print exactly one line with the
    // version fixed at build time through R08_EXPECTED_VERSION.
    void version()
    {
        for (const QStringList &args : {QStringList{QStringLiteral("--version")},
                                        QStringList{QStringLiteral("report"), QStringLiteral("--version")}}) {
            const Run r = run(args);
            QCOMPARE(r.status, 0);
            QCOMPARE(r.out, QStringLiteral("r08 " R08_EXPECTED_VERSION "\n"));
        }
    }

    // Every value and switch of the table gets past the parser: with all of
    // them given, the run stops only at the connection file, after the
    // parser and the input checks.
    void parserAcceptsTheWholeTable()
    {
        // Values for the value options other than the two outputs. A value option added to the
        // table without an entry here fails at the check below with "no sample value".
        const QHash<QString, QString> sample{
            {QStringLiteral("--connection"), QStringLiteral("/nonexistent/r08-connection.txt")},
            {QStringLiteral("--line"), QStringLiteral("1")},
            {QStringLiteral("--date"), QStringLiteral("10/11/2026")},
            {QStringLiteral("--rooms"), QStringLiteral("101,110")},
            {QStringLiteral("--destinations"), QStringLiteral("UE,CHN")},
            {QStringLiteral("--lots"), QStringLiteral("1,2")},
        };
        QTemporaryDir tmp;
        QStringList args{QStringLiteral("report")};
        // Switches are added bare and value options are added with a value; an option of any other
        // kind adds nothing.
        for (const CommandLine::Option &o : CommandLine::reportOptions()) {
            const QString name = QLatin1String(o.name);
            if (o.kind == CommandLine::Kind::Switch) {
                args << name;
            } else if (o.kind == CommandLine::Kind::Value) {
                // The outputs go into the temporary folder, so the checks at the end can show they
                // were never created.
                const QString value = name == QLatin1String("--pdf")    ? tmp.filePath(QStringLiteral("out.pdf"))
                                      : name == QLatin1String("--xlsx") ? tmp.filePath(QStringLiteral("out.xlsx"))
                                                                        : sample.value(name);
                QVERIFY2(!value.isEmpty(), qPrintable(QStringLiteral("no sample value for %1").arg(name)));
                args << name << value;
            }
        }
        const Run r = run(args);
        // Status 2 together with the connection-file message proves that every earlier argument
        // passed both the parser and the input checks.
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("arquivo de conexão '/nonexistent/r08-connection.txt'")),
                 qPrintable(r.err));
        // Neither output file exists afterwards, so nothing is written before the connection file
        // has been read.
        QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("out.pdf"))));
        QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("out.xlsx"))));
    }

    // Only --line is given. Every option the table marks as required must be named in the error,
    // along with both outputs and the usage line.
    void missingOptionsNamedFromTheTable()
    {
        const Run r = run({QStringLiteral("report"), QStringLiteral("--line"), QStringLiteral("1")});
        QCOMPARE(r.status, 2);
        for (const CommandLine::Option &o : CommandLine::reportOptions())
            if (o.required)
                QVERIFY2(r.err.contains(QLatin1String(o.name)), o.name);
        // One of the two outputs is required as well.
        QVERIFY2(r.err.contains(QLatin1String("--pdf")) && r.err.contains(QLatin1String("--xlsx")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("uso: r08 report")), qPrintable(r.err));
    }
};

// Runs without a QApplication of its own; the programs under test are separate processes.
QTEST_GUILESS_MAIN(TestR08Help)
#include "tst_install_help.moc"
