// "r08 --help", "r08 report --help" and "r08 --version" as the built command
// prints them, checked against the option table its parser works from: the
// help names every option the parser accepts and no other, and the parser
// accepts every option of the table.
#include "CommandLine.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

class TestR08Help : public QObject {
    Q_OBJECT

    struct Run {
        int status;
        QString out;
        QString err;
    };
    Run run(const QStringList &args)
    {
        QProcess p;
        p.start(qEnvironmentVariable("R08_CLI"), args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return {-1, QString(), QStringLiteral("timed out")};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    static QSet<QString> tableNames()
    {
        QSet<QString> names;
        for (const CommandLine::Option &o : CommandLine::options())
            names.insert(QLatin1String(o.name));
        return names;
    }
    // Every word of the text shaped like an option: "-h", "--rooms".
    static QSet<QString> optionWords(const QString &text)
    {
        static const QRegularExpression word(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
        QSet<QString> words;
        for (const QRegularExpressionMatch &m : word.globalMatch(text))
            words.insert(m.captured(1));
        return words;
    }

private slots:
    void initTestCase() { QVERIFY2(QFile::exists(qEnvironmentVariable("R08_CLI")), "R08_CLI names no built r08"); }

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
        QCOMPARE(optionWords(r.out), tableNames());
        // Usage, exit statuses and the connection text's names.
        QVERIFY2(r.out.contains(QLatin1String("Uso:"))
                     && r.out.contains(QLatin1String("r08 report --connection ARQUIVO")),
                 qPrintable(r.out));
        for (int status = 0; status <= 3; ++status)
            QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("^  %1  \\S").arg(status),
                                                       QRegularExpression::MultilineOption)),
                     qPrintable(QStringLiteral("exit status %1 not explained").arg(status)));
        for (const char *name : {"SERVER NAME=", "USER NAME=", "PASSWORD=", "DEFAULT COMPANY="})
            QVERIFY2(r.out.contains(QLatin1String(name)), name);
        for (const QString &line : r.out.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 80, qPrintable(QStringLiteral("wider than a terminal: ") + line));
    }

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
        for (const CommandLine::Option &o : CommandLine::options()) {
            const QString name = QLatin1String(o.name);
            if (o.kind == CommandLine::Kind::Switch) {
                args << name;
            } else if (o.kind == CommandLine::Kind::Value) {
                const QString value = name == QLatin1String("--pdf")    ? tmp.filePath(QStringLiteral("out.pdf"))
                                      : name == QLatin1String("--xlsx") ? tmp.filePath(QStringLiteral("out.xlsx"))
                                                                        : sample.value(name);
                QVERIFY2(!value.isEmpty(), qPrintable(QStringLiteral("no sample value for %1").arg(name)));
                args << name << value;
            }
        }
        const Run r = run(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("arquivo de conexão '/nonexistent/r08-connection.txt'")),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("out.pdf"))));
        QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("out.xlsx"))));
    }

    void missingOptionsNamedFromTheTable()
    {
        const Run r = run({QStringLiteral("report"), QStringLiteral("--line"), QStringLiteral("1")});
        QCOMPARE(r.status, 2);
        for (const CommandLine::Option &o : CommandLine::options())
            if (o.required)
                QVERIFY2(r.err.contains(QLatin1String(o.name)), o.name);
        // One of the two outputs is required as well.
        QVERIFY2(r.err.contains(QLatin1String("--pdf")) && r.err.contains(QLatin1String("--xlsx")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("uso: r08 report")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestR08Help)
#include "tst_install_help.moc"
