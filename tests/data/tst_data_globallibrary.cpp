// The data module without a database: the daily log, the company text, the
// password settings, the connection string and the second connection's
// parameter logic.
#include "ConnectionText.h"
#include "DbConnection.h"
#include "Errors.h"
#include "Settings.h"
#include "U_Global_Library.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

// One TGlobal_Library is made in initTestCase and shared by every test; SaveLog and the
// second-connection test use it.
class TestGlobalLibrary : public QObject {
    Q_OBJECT
    TGlobal_Library *lib = nullptr;

    // A missing log file gives an empty array, so a test expecting content fails on its comparison
    // instead of on the open.
    QByteArray readLog(const QString &nome)
    {
        QFile f(TGlobal_Library::logFolder() + TGlobal_Library::logFileName(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() { lib = new TGlobal_Library(); }
    void cleanupTestCase()
    {
        delete lib;
        // Removes every log written by these tests, since logFolder is the real folder beside the
        // test program.
        QDir(TGlobal_Library::logFolder()).removeRecursively();
    }

    void logFileNameAndFolder()
    {
        // The expected name is built from today's date in yyMMdd form. An empty prefix becomes
        // Notificacoes_, and any other prefix is used as given.
        const QString day = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
        QCOMPARE(TGlobal_Library::logFileName(QString()),
                 QStringLiteral("Notificacoes_") + day + QStringLiteral(".txt"));
        QCOMPARE(TGlobal_Library::logFileName(QStringLiteral("Balanca_")),
                 QStringLiteral("Balanca_") + day + QStringLiteral(".txt"));
        QCOMPARE(TGlobal_Library::logFolder(), QCoreApplication::applicationDirPath() + QStringLiteral("/LogPDV/"));
    }

    // Beside the program when the folder can be written there; else (an
    // installed program in /usr/bin, here /proc, which nobody may write)
    // under the user's state folder, so the log is not lost.
    void logFolderFallsBackToTheStateFolder()
    {
        QTemporaryDir program;
        // A writable program folder gets LogPDV inside it, and logFolderFor must also create that
        // folder.
        QCOMPARE(TGlobal_Library::logFolderFor(program.path()), program.path() + QStringLiteral("/LogPDV/"));
        QVERIFY(QFileInfo(program.path() + QStringLiteral("/LogPDV")).isDir());

        QTemporaryDir state;
        const QByteArray oldState = qgetenv("XDG_STATE_HOME");
        const QByteArray oldHome = qgetenv("HOME");
        // The guard puts both variables back on every way out, so a failed QCOMPARE does not leave
        // them changed for later tests.
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_STATE_HOME", oldState);
            qputenv("HOME", oldHome);
        });
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        // An absolute XDG_STATE_HOME is used as the base, with r08/LogPDV under it.
        QCOMPARE(TGlobal_Library::logFolderFor(QStringLiteral("/proc")), state.path() + QStringLiteral("/r08/LogPDV/"));
        // A relative XDG_STATE_HOME is ignored, as the XDG rule says.
        qputenv("XDG_STATE_HOME", "relative/state");
        qputenv("HOME", QFile::encodeName(state.path()));
        // With the relative value ignored, the fallback is HOME plus .local/state, again with
        // r08/LogPDV under it.
        QCOMPARE(TGlobal_Library::logFolderFor(QStringLiteral("/proc")),
                 state.path() + QStringLiteral("/.local/state/r08/LogPDV/"));
    }

    // Only upper-case INICIO and FIM count as markers. A marker line is written bare, FIM adds an
    // empty line, and a message holding both is written once and bare. Any other message gets a
    // dd/MM/yyyy hh:mm:ss stamp and a dash before it, and every entry ends in CR LF.
    void saveLogLineRules_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("pattern"); // whole entry, as a regular expression
        QTest::newRow("INICIO: the message alone") << "== INICIO carga =="
                                                   << "== INICIO carga ==\r\n";
        QTest::newRow("FIM: followed by an empty line") << "== FIM carga =="
                                                        << "== FIM carga ==\r\n\r\n";
        QTest::newRow("both: once, no empty line, no stamp") << "INICIO e FIM"
                                                             << "INICIO e FIM\r\n";
        QTest::newRow("neither: time-stamped") << "pesagem 12"
                                               << "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - pesagem 12\r\n";
        QTest::newRow("lower case is not a marker") << "inicio fim"
                                                    << "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - inicio fim\r\n";
    }
    void saveLogLineRules()
    {
        QFETCH(QString, message);
        QFETCH(QString, pattern);
        const QString nome = QStringLiteral("TesteLog_");
        // The file is removed first, so after one SaveLog it holds only this row's entry.
        QFile::remove(TGlobal_Library::logFolder() + TGlobal_Library::logFileName(nome));
        lib->SaveLog(message, nome);
        const QString written = QString::fromLocal8Bit(readLog(nome));
        // Anchored at both ends, so the pattern has to match the whole file and not just part of
        // it.
        QVERIFY2(QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(written).hasMatch(),
                 qPrintable(written));
    }

    void saveLogAppendsToTheDailyFile()
    {
        // The daily file (empty prefix) starts empty, so the three calls below make up the whole
        // file.
        QFile::remove(TGlobal_Library::logFolder() + TGlobal_Library::logFileName(QString()));
        lib->SaveLog(QStringLiteral("INICIO"));
        // A message with non-ASCII letters, read back through fromLocal8Bit, checks that it is
        // written in the local 8-bit encoding.
        lib->SaveLog(QStringLiteral("ação"));
        lib->SaveLog(QStringLiteral("FIM"));
        const QByteArray bytes = readLog(QString());
        const QStringList lines = QString::fromLocal8Bit(bytes).split(QStringLiteral("\r\n"));
        // Splitting on CR LF gives five pieces: the INICIO line, the stamped line, FIM, the empty
        // line FIM adds, and the empty piece after the last CR LF.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("INICIO"));
        QVERIFY(lines[1].endsWith(QStringLiteral(" - ação")));
        QCOMPARE(lines[2], QStringLiteral("FIM"));
        QCOMPARE(lines[3], QString());
        QVERIFY(!bytes.contains("\n\n")); // every line ends with CR LF
    }

    // Only a whole, finite number is a company. Empty text, trailing letters, infinities and NaN
    // all give 0.
    void companyFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("company");
        QTest::newRow("number") << "12" << 12.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("not numeric") << "abc" << 0.0;
        QTest::newRow("number and text") << "12a" << 0.0;
        QTest::newRow("infinity") << "inf" << 0.0;
        QTest::newRow("minus infinity") << "-inf" << 0.0;
        QTest::newRow("not a number") << "nan" << 0.0;
    }
    void companyFromText()
    {
        QFETCH(QString, text);
        QFETCH(double, company);
        QCOMPARE(TGlobal_Library::companyFromText(text), company);
    }

    void settingsFileMustBePrivate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r08.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The blank before '=' is not part of the name, while the blank after it stays in the
        // value. The trailing blank of the second value is kept too.
        f.write("# r08\nrole_password = role-secret\noffline_password=off line \n");
        f.close();
        qputenv("R08_SETTINGS_FILE", QFile::encodeName(path));
        // Both password variables are unset, so the file is the only source for the first reads.
        qunsetenv("R08_ROLE_PASSWORD");
        qunsetenv("R08_OFFLINE_PASSWORD");

        // Owner read and write only: the file is used.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(Settings::rolePassword(), QStringLiteral(" role-secret"));
        QCOMPARE(Settings::offlinePassword(), QStringLiteral("off line "));

        // Once group or others may read it, the file is ignored with a warning, and rolePassword
        // falls back to empty.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // The warning must appear; QTest fails the test if an ignored message is never printed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("arquivo de configurações .* ignorado")));
        QCOMPARE(Settings::rolePassword(), QString());

        qputenv("R08_ROLE_PASSWORD", "from-env");
        // The environment variable gives the password even while the file is being ignored.
        QCOMPARE(Settings::rolePassword(), QStringLiteral("from-env"));
        qunsetenv("R08_ROLE_PASSWORD");
        qunsetenv("R08_SETTINGS_FILE");
    }

    // The file is read as written: a password keeps blanks at its ends and
    // any ',', ';', '=', '\\' or quote in it.
    void settingsFileValuesAsWritten_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("value");
        QTest::newRow("blanks at the ends") << QByteArray("role_password=  pw  \n") << "  pw  ";
        QTest::newRow("comma") << QByteArray("role_password=a,b\n") << "a,b";
        QTest::newRow("semicolon") << QByteArray("role_password=a;b\n") << "a;b";
        QTest::newRow("equals sign") << QByteArray("role_password=a=b\n") << "a=b";
        QTest::newRow("backslash") << QByteArray("role_password=a\\tb\n") << "a\\tb";
        QTest::newRow("quotes") << QByteArray("role_password=\"pw\"\n") << "\"pw\"";
        // UTF-8 bytes in the file must come back as the matching characters.
        QTest::newRow("UTF-8") << QByteArray("role_password=senha\xc3\xa7\xc3\xa3\n") << "senhaçã";
        // CR LF line ends leave no CR at the end of the value, and the comment line before it is
        // skipped.
        QTest::newRow("CR LF") << QByteArray("# r08\r\nrole_password=pw\r\n") << "pw";
        // Names match without regard to case.
        QTest::newRow("name in capitals") << QByteArray("ROLE_PASSWORD=pw\n") << "pw";
        // A section header line does not hide the keys below it.
        QTest::newRow("in a section") << QByteArray("[r08]\nrole_password=pw\n") << "pw";
        // Lines starting with ';' or '#' are comments even when they look like settings.
        QTest::newRow("comments") << QByteArray("; role_password=x\n# role_password=y\nrole_password=pw\n") << "pw";
        // When a key repeats, the first one is used.
        QTest::newRow("first one wins") << QByteArray("role_password=1\nrole_password=2\n") << "1";
    }
    void settingsFileValuesAsWritten()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r08.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        // Without owner-only permissions the file would be ignored, as settingsFileMustBePrivate
        // shows, and every row would read empty.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        qputenv("R08_SETTINGS_FILE", QFile::encodeName(path));
        qunsetenv("R08_ROLE_PASSWORD");
        // Unsets the file variable even when the comparison below fails and returns early.
        const auto restore = qScopeGuard([] { qunsetenv("R08_SETTINGS_FILE"); });
        QCOMPARE(Settings::rolePassword(), value);
    }

    void connectionStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pairs"); // key=value, in the order of libpq's options
        // The input order is host, port, dbname, but the result follows libpq's option order, so
        // dbname comes first.
        QTest::newRow("socket") << "host=/run/r08 port=5432 dbname=r08"
                                << QStringList{QStringLiteral("dbname=r08"), QStringLiteral("host=/run/r08"),
                                               QStringLiteral("port=5432")};
        QTest::newRow("blanks around =") << "host = db1  dbname= r08"
                                         << QStringList{QStringLiteral("dbname=r08"), QStringLiteral("host=db1")};
        QTest::newRow("quoted") << "application_name='R08 mapa' sslmode=require"
                                << QStringList{QStringLiteral("application_name=R08 mapa"),
                                               QStringLiteral("sslmode=require")};
        // Inside single quotes a backslash escapes a quote, so the escaped quotes end up in the
        // value.
        QTest::newRow("escaped quote") << "options='-c x=\\'y\\''" << QStringList{QStringLiteral("options=-c x='y'")};
        // A repeated key keeps its last value and appears only once.
        QTest::newRow("key given twice") << "port=5432 port=5433" << QStringList{QStringLiteral("port=5433")};
    }
    void connectionStrings()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pairs);
        QVector<QPair<QString, QString>> out;
        QVERIFY(DbConnection::parseConnectionString(text, out));
        QStringList got;
        for (const auto &p : out)
            got << p.first + QLatin1Char('=') + p.second;
        QCOMPARE(got, pairs);
        // Rejected: an unterminated quote, a word with no '=', and a key libpq does not know.
        QVERIFY(!DbConnection::parseConnectionString(QStringLiteral("host='unterminated"), out));
        QVERIFY(!DbConnection::parseConnectionString(QStringLiteral("novalue"), out));
        QVERIFY(!DbConnection::parseConnectionString(QStringLiteral("host=/tmp nosuchoption=1"), out));
    }

    // Lines may end in CR LF, LF or a bare CR. Names match without regard to case and must run
    // exactly up to the first '='. The value is everything after that '=', untrimmed, and the
    // first matching line wins. A missing name, or one with a blank before '=', gives an empty
    // value.
    void connectionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("CR LF") << "A=1\r\nDEFAULT COMPANY=7\r\n"
                               << "DEFAULT COMPANY"
                               << "7";
        QTest::newRow("LF") << "A=1\nDEFAULT COMPANY=7\n"
                            << "DEFAULT COMPANY"
                            << "7";
        QTest::newRow("CR") << "A=1\rDEFAULT COMPANY=7"
                            << "DEFAULT COMPANY"
                            << "7";
        QTest::newRow("lower case name") << "default company=7"
                                         << "DEFAULT COMPANY"
                                         << "7";
        QTest::newRow("blank before =") << "DEFAULT COMPANY =7"
                                        << "DEFAULT COMPANY"
                                        << "";
        QTest::newRow("nothing trimmed") << "PASSWORD= a b "
                                         << "PASSWORD"
                                         << " a b ";
        QTest::newRow("first match wins") << "X=1\nx=2"
                                          << "X"
                                          << "1";
        QTest::newRow("value with =") << "SERVER NAME=host=/tmp port=5432"
                                      << "SERVER NAME"
                                      << "host=/tmp port=5432";
        QTest::newRow("missing") << "A=1"
                                 << "B"
                                 << "";
    }
    void connectionText()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(ConnectionText(text).value(name), value);
        // The same text given as local 8-bit bytes must parse to the same value.
        QCOMPARE(ConnectionText::fromLocal8Bit(text.toLocal8Bit().constData()).value(name), value);
    }

    // Works without a server: it only checks what SQLconectionThreadsBeforeConnect copies from
    // DBXConnection into the second connection, in both states of setEPDVOFFLine.
    void secondConnectionParameters()
    {
        DbConnection *main = lib->DBXConnection;
        main->setDatabase(QStringLiteral("host=/x dbname=r08"));
        main->setUserName(QStringLiteral("r08_app"));
        main->setPassword(QStringLiteral("pw"));
        // Set on the main connection so it can be seen carried over into the second one.
        main->setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("3"));

        lib->setEPDVOFFLine(false);
        lib->SQLconectionThreadsBeforeConnect();
        DbConnection *second = lib->SQLconectionThreads;
        QCOMPARE(second->connectionName(), QStringLiteral("OracleConnection"));
        QCOMPARE(second->databaseText(), QStringLiteral("host=/x dbname=r08"));
        QCOMPARE(second->userName(), QStringLiteral("r08_app"));
        // The lower-case lookup finds the param set in capitals, so param names match without
        // regard to case.
        QCOMPARE(second->param(QStringLiteral("default company")), QStringLiteral("3"));
        QCOMPARE(second->param(QStringLiteral("EnableBCD")), QStringLiteral("False"));
        // Preparing the second connection does not open it.
        QVERIFY(!second->isOpen());

        // Set before the call below, because the offline branch takes the second connection's
        // password from this variable. hasPassword only tells whether one is set.
        qputenv("R08_OFFLINE_PASSWORD", "offline-pw");
        lib->setEPDVOFFLine(true);
        lib->SQLconectionThreadsBeforeConnect();
        QCOMPARE(second->userName(), QStringLiteral("ZOVEK$PDV"));
        QVERIFY(second->hasPassword());
        QCOMPARE(second->param(QStringLiteral("DriverName")), QStringLiteral("Oracle (Core Lab)"));
        QCOMPARE(second->param(QStringLiteral("GetDriverFunc")), QStringLiteral("getSQLDriverORA"));
        QCOMPARE(second->param(QStringLiteral("LibraryName")), QStringLiteral("dbexpoda.dll"));
        // In the offline branch the user and driver params are replaced, while the company param
        // from the main connection still carries over.
        QCOMPARE(second->param(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("3"));
        // Both the flag and the variable go back, so later tests see the default state.
        lib->setEPDVOFFLine(false);
        qunsetenv("R08_OFFLINE_PASSWORD");

        // Removal also ignores case, so the mixed-case name removes the param set in capitals.
        main->removeParam(QStringLiteral("default COMPANY"));
        QVERIFY(!main->hasParam(QStringLiteral("DEFAULT COMPANY")));
        // scrub masks the main connection's password, set above, where it stands as a separate
        // word.
        QCOMPARE(main->scrub(QStringLiteral("a pw b")), QStringLiteral("a **** b"));
    }
};

QTEST_GUILESS_MAIN(TestGlobalLibrary)
#include "tst_data_globallibrary.moc"
