// libr08.so loaded with dlopen by a host that has its own QApplication:
// the dynamic interface, the connection text, the session set-up, errors,
// the company call, the clock check of the modal report, modeless forms,
// LibExit and unloading, and loading again at another address.
#include "ModalDriver.h"
#include "PluginHost.h"
#include "TestEnv.h"
#include "TestSession.h"
#include "ConnectionText.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <memory>
#include <sys/mman.h>

namespace {
const QString formName = QStringLiteral("F_RMapeamentoCamaraResfriamentoV6");

QList<QWidget *> reportForms()
{
    QList<QWidget *> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == formName)
            forms << w;
    return forms;
}

// Answers the next modal window: records what it was, then closes it.
struct ModalAnswer {
    QString objectName;
    QString text;
    bool seen = false;
    void arm()
    {
        ModalDriver::whenModal([this](QWidget *w) { answer(w); });
    }
    void answer(QWidget *w)
    {
        seen = true;
        objectName = w->objectName();
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            text = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
            dialog->reject();
        } else {
            w->close();
        }
    }
};

// The address ranges a shared object occupies in this process.
QVector<QPair<quintptr, quintptr>> mappedRanges(const QString &path)
{
    QVector<QPair<quintptr, quintptr>> ranges;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return ranges;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.trimmed().endsWith(QFile::encodeName(canonical)))
            continue;
        const QList<QByteArray> span = line.left(line.indexOf(' ')).split('-');
        if (span.size() == 2)
            ranges.append({quintptr(span[0].toULongLong(nullptr, 16)), quintptr(span[1].toULongLong(nullptr, 16))});
    }
    return ranges;
}

bool overlaps(const QVector<QPair<quintptr, quintptr>> &a, const QVector<QPair<quintptr, quintptr>> &b)
{
    for (const auto &x : a)
        for (const auto &y : b)
            if (x.first < y.second && y.first < x.second)
                return true;
    return false;
}

// The printable strings of a binary, as strings(1) lists them.
QStringList printableStrings(const QString &path)
{
    QProcess strings;
    strings.start(QStringLiteral("strings"), {QStringLiteral("-a"), path});
    if (!strings.waitForFinished(30000) || strings.exitCode() != 0)
        return {};
    return QString::fromLatin1(strings.readAllStandardOutput()).split(QLatin1Char('\n'));
}
} // namespace

class TestPlugin : public QObject {
    Q_OBJECT
    QString plugin;
    QString seamsPlugin; // the same library built with its test seams
    ConnectionText base;
    std::unique_ptr<PluginHost> host;

    QByteArray text(const QString &pattern, const QString &company = QStringLiteral("1"))
    {
        QString t = pattern;
        t.replace(QLatin1String("%S"), base.value(QStringLiteral("SERVER NAME")));
        t.replace(QLatin1String("%U"), base.value(QStringLiteral("USER NAME")));
        t.replace(QLatin1String("%P"), base.value(QStringLiteral("PASSWORD")));
        t.replace(QLatin1String("%C"), company);
        return t.toLocal8Bit();
    }
    QByteArray standardText()
    {
        return text(QStringLiteral("SERVER NAME=%S\r\nUSER NAME=%U\r\nPASSWORD=%P\r\nDEFAULT COMPANY=%C\r\n"));
    }

    void useSeamsPlugin()
    {
        host->LibExit();
        host.reset();
        host = std::make_unique<PluginHost>(seamsPlugin);
    }

    // Address ranges kept unusable, so that a reload lands elsewhere and
    // any pointer left into an earlier load faults at once.
    QVector<QPair<quintptr, quintptr>> reserved;

    void exitAndUnload()
    {
        if (!host)
            return;
        host->LibExit();
        // LibExit closes the library's session.
        if (host->hasSessionSeam())
            QVERIFY(!PluginHost::hasOpenSession());
        host.reset();
    }

private slots:
    void initTestCase()
    {
        plugin = TestEnv::pluginPath();
        QVERIFY2(QFile::exists(plugin), qPrintable(plugin));
        seamsPlugin = qEnvironmentVariable("R08_TEST_SEAMS_PLUGIN");
        QVERIFY2(QFile::exists(seamsPlugin), qPrintable(seamsPlugin));
        if (!TestSession::available())
            QFAIL("the test cluster's connection.txt is missing (R08_TEST_CONNECTION)");
        base = TestSession::connectionText();
    }
    void init() { host = std::make_unique<PluginHost>(plugin); }
    void cleanup()
    {
        qunsetenv("R08_LOCAL_CLOCK_SERVER_OFFSET_SECONDS");
        exitAndUnload();
        QVERIFY(!PluginHost::isMapped(plugin));
        QVERIFY(!PluginHost::isMapped(seamsPlugin));
        QVERIFY(reportForms().isEmpty());
    }

    void cleanupTestCase()
    {
        for (const auto &r : std::as_const(reserved))
            ::munmap(reinterpret_cast<void *>(r.first), r.second - r.first);
    }

    // The host keeps its QApplication (and with it Qt's font cache, icon
    // cache, meta-type registry, translators) while it loads, uses and
    // unloads the library again and again. Each time the old addresses are
    // reserved, so the next load lands elsewhere and whatever Qt kept
    // pointing into an earlier load faults at once. Each cycle opens the
    // report form and both search dialogs, which ask for the forms' fonts.
    void reloadAtAnotherAddress()
    {
        for (int cycle = 0; cycle < 3; ++cycle) {
            host->DBSyncXE(0, 0, standardText().constData());
            host->Ex_F_RMapeamentoCamaraResfriamentoV6(0, 0);
            QCOMPARE(reportForms().size(), 1);
            QWidget *form = reportForms().first();
            QVERIFY(QTest::qWaitForWindowExposed(form));

            // The single-pick dialog, made at load under the library's main window.
            QDialog *single = nullptr;
            for (QDialog *d : form->parentWidget()->findChildren<QDialog *>())
                if (QByteArray(d->metaObject()->className()) == "TF_PesquisaGlobal7")
                    single = d;
            QVERIFY(single);
            single->show();
            QVERIFY(QTest::qWaitForWindowExposed(single));
            QVERIFY(!single->grab().isNull());
            single->reject();

            // The multi-select dialog, opened with F3 from the room list.
            QString shown;
            ModalDriver::when(
                [](QWidget *modal) {
                    return QByteArray(modal->metaObject()->className()) == "TF_PesquisaGlobal7Report";
                },
                [&shown](QWidget *modal) {
                    shown = modal->objectName();
                    modal->grab();
                    static_cast<QDialog *>(modal)->reject();
                });
            auto *rooms = form->findChild<QWidget *>(QStringLiteral("edtCamara"));
            QVERIFY(rooms);
            rooms->setFocus();
            QTest::keyClick(rooms, Qt::Key_F3);
            QTRY_VERIFY2(!shown.isEmpty(), "the multi-select dialog was not shown");
            QVERIFY(!form->grab().isNull());
            form->close();
            QTRY_VERIFY(reportForms().isEmpty());

            host->LibExit();
            const QVector<QPair<quintptr, quintptr>> before = mappedRanges(plugin);
            QVERIFY(!before.isEmpty());
            host.reset();
            QVERIFY(!PluginHost::isMapped(plugin));
            for (const auto &r : before) {
                void *at = ::mmap(reinterpret_cast<void *>(r.first), r.second - r.first, PROT_NONE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
                QVERIFY2(at == reinterpret_cast<void *>(r.first), "the old range could not be reserved");
                reserved.append(r);
            }
            host = std::make_unique<PluginHost>(plugin);
            QVERIFY(!overlaps(mappedRanges(plugin), before));
        }
    }

    void exactlyFourExports()
    {
        QProcess nm;
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), plugin});
        QVERIFY(nm.waitForFinished(30000));
        QCOMPARE(nm.exitCode(), 0);
        QStringList names;
        for (const QString &line :
             QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            names << line.section(QLatin1Char(' '), -1);
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("DBSyncXE"), QStringLiteral("Ex_F_RMapeamentoCamaraResfriamentoV6"),
                                     QStringLiteral("LibExit"), QStringLiteral("SetEmpresa")}));
    }

    void shippedLibraryHasNoTestSeam()
    {
        const QString seam = QStringLiteral("R08_LOCAL_CLOCK_SERVER_OFFSET_SECONDS");
        const QStringList shipped = printableStrings(plugin);
        QVERIFY(shipped.contains(QStringLiteral("DBSyncXE"))); // strings did read it
        QVERIFY(!shipped.join(QLatin1Char('\n')).contains(seam));
        QVERIFY(printableStrings(seamsPlugin).join(QLatin1Char('\n')).contains(seam));
    }

    void connectionText_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("company");
        QTest::newRow("CR LF") << "SERVER NAME=%S\r\nUSER NAME=%U\r\nPASSWORD=%P\r\nDEFAULT COMPANY=1\r\n" << 1.0;
        QTest::newRow("lower-case names")
            << "server name=%S\r\nuser name=%U\r\npassword=%P\r\ndefault company=3" << 3.0;
        QTest::newRow("LF only") << "SERVER NAME=%S\nUSER NAME=%U\nPASSWORD=%P\nDEFAULT COMPANY=4\n" << 4.0;
        QTest::newRow("CR only") << "SERVER NAME=%S\rUSER NAME=%U\rPASSWORD=%P\rDEFAULT COMPANY=5" << 5.0;
        QTest::newRow("blank before =") << "SERVER NAME=%S\nUSER NAME=%U\nPASSWORD=%P\nDEFAULT COMPANY =6" << 0.0;
        QTest::newRow("company missing") << "SERVER NAME=%S\nUSER NAME=%U\nPASSWORD=%P" << 0.0;
        QTest::newRow("company empty") << "SERVER NAME=%S\nUSER NAME=%U\nPASSWORD=%P\nDEFAULT COMPANY=" << 0.0;
        QTest::newRow("company not numeric") << "SERVER NAME=%S\nUSER NAME=%U\nPASSWORD=%P\nDEFAULT COMPANY=um" << 0.0;
        QTest::newRow("company inf") << "SERVER NAME=%S\nUSER NAME=%U\nPASSWORD=%P\nDEFAULT COMPANY=inf" << 0.0;
        QTest::newRow("company nan") << "SERVER NAME=%S\nUSER NAME=%U\nPASSWORD=%P\nDEFAULT COMPANY=nan" << 0.0;
        QTest::newRow("first line wins")
            << "DEFAULT COMPANY=7\nSERVER NAME=%S\nUSER NAME=%U\nPASSWORD=%P\nDEFAULT COMPANY=8\nPASSWORD=x" << 7.0;
        QTest::newRow("other lines ignored")
            << "# r08\nFOO=bar\nSERVER NAME=%S\nUSER NAME=%U\n\nPASSWORD=%P\nDEFAULT COMPANY=2" << 2.0;
    }
    void connectionText()
    {
        useSeamsPlugin(); // looks into the session
        QFETCH(QString, pattern);
        QFETCH(double, company);
        host->DBSyncXE(0, 0, text(pattern).constData());
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT current_user::text")).toString(),
                 QStringLiteral("zovek_user"));
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT session_user::text")).toString(),
                 base.value(QStringLiteral("USER NAME")));
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT '10/11/2026'::date")).toDate(), QDate(2026, 11, 10));
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), company);
        // pg_stat_activity names the host program, not libpq's empty default.
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT current_setting('application_name')")).toString(),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }

    void connectionErrors_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bad password") << "SERVER NAME=%S\nUSER NAME=%U\nPASSWORD=Wr0ng-Secret-77\n"
                                      << "password authentication failed";
        QTest::newRow("unreachable server")
            << "SERVER NAME=host=/nonexistent/r08 port=5432 dbname=r08\nUSER NAME=%U\nPASSWORD=Wr0ng-Secret-77\n"
            << "/nonexistent/r08";
        QTest::newRow("no server name") << "USER NAME=%U\nPASSWORD=Wr0ng-Secret-77\n"
                                        << "";
        // The port's value may be the password typed on the wrong line.
        QTest::newRow("port not a number")
            << "SERVER NAME=host=/nonexistent/r08 port=Wr0ng-Secret-77 dbname=r08\nUSER NAME=%U\nPASSWORD=%P\n"
            << "Porta inválida em SERVER NAME: o valor de port não é um número de porta.";
    }
    void connectionErrors()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        useSeamsPlugin(); // looks into the session
        try {
            host->DBSyncXE(0, 0, text(pattern).constData());
            QFAIL("connected");
        } catch (const std::exception &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(!message.trimmed().isEmpty(), "empty message");
            QVERIFY2(message.contains(expected), qPrintable(message));
            QVERIFY(!message.contains(QLatin1String("Wr0ng-Secret-77")));
            QVERIFY(!message.contains(base.value(QStringLiteral("PASSWORD"))));
        }
        QVERIFY(!PluginHost::hasOpenSession());
        // The library stays usable: a good text connects.
        host->DBSyncXE(0, 0, standardText().constData());
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT current_user::text")).toString(),
                 QStringLiteral("zovek_user"));
    }

    // libpq would fill empty values in (the OS user, PG* variables, peer
    // login): on the test cluster the OS user's own superuser role would log
    // in. Every one of these is refused before the driver sees it.
    void emptyCredentialsAreRefused_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("missing");
        QTest::newRow("user and password empty") << "SERVER NAME=%S\nUSER NAME=\nPASSWORD=\n"
                                                 << "USER NAME";
        QTest::newRow("user and password missing") << "SERVER NAME=%S\n"
                                                   << "USER NAME";
        QTest::newRow("user empty") << "SERVER NAME=%S\nUSER NAME=\nPASSWORD=%P\n"
                                    << "USER NAME";
        QTest::newRow("user missing") << "SERVER NAME=%S\nPASSWORD=%P\n"
                                      << "USER NAME";
        QTest::newRow("password empty") << "SERVER NAME=%S\nUSER NAME=%U\nPASSWORD=\n"
                                        << "PASSWORD";
        QTest::newRow("password missing") << "SERVER NAME=%S\nUSER NAME=%U\n"
                                          << "PASSWORD";
        QTest::newRow("superuser without password") << "SERVER NAME=%S\nUSER NAME=postgres\nPASSWORD=\n"
                                                    << "PASSWORD";
        QTest::newRow("server empty") << "SERVER NAME=\nUSER NAME=%U\nPASSWORD=%P\n"
                                      << "SERVER NAME";
        QTest::newRow("server blank") << "SERVER NAME=  \nUSER NAME=%U\nPASSWORD=%P\n"
                                      << "SERVER NAME";
        QTest::newRow("server missing") << "USER NAME=%U\nPASSWORD=%P\n"
                                        << "SERVER NAME";
        QTest::newRow("empty text") << ""
                                    << "SERVER NAME";
        QTest::newRow("name with a blank") << "SERVER NAME=%S\nUSER NAME =%U\nPASSWORD=%P\n"
                                           << "USER NAME";
        QTest::newRow("user of blanks and tabs") << "SERVER NAME=%S\nUSER NAME= \t \nPASSWORD=%P\n"
                                                 << "USER NAME";
        QTest::newRow("password of blanks and tabs") << "SERVER NAME=%S\nUSER NAME=%U\nPASSWORD=\t  \t\n"
                                                     << "PASSWORD";
    }
    void emptyCredentialsAreRefused()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, missing);
        useSeamsPlugin(); // looks into the session
        try {
            host->DBSyncXE(0, 0, text(pattern).constData());
            QFAIL(
                qPrintable(QStringLiteral("connected as %1")
                               .arg(PluginHost::sessionValue(QStringLiteral("SELECT session_user::text")).toString())));
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     missing + QStringLiteral(" está vazio ou falta no texto de conexão."));
        }
        QVERIFY(!PluginHost::hasOpenSession());
    }

    void repeatedDBSyncXERunsTheSetUpAgain()
    {
        useSeamsPlugin(); // looks into the session
        host->DBSyncXE(0, 0, standardText().constData());
        const int pid = PluginHost::sessionValue(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        host->SetEmpresa(5);
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 5.0);
        PluginHost::sessionValue(QStringLiteral("SELECT set_config('datestyle', 'ISO, MDY', false)"));
        PluginHost::sessionValue(QStringLiteral("SELECT 1 FROM (SELECT set_config('role', 'none', false)) x"));
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT current_user::text")).toString(),
                 base.value(QStringLiteral("USER NAME")));

        host->DBSyncXE(0, 0, standardText().constData());
        QVERIFY(PluginHost::sessionValue(QStringLiteral("SELECT pg_backend_pid()")).toInt() != pid);
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT current_user::text")).toString(),
                 QStringLiteral("zovek_user"));
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT '10/11/2026'::date")).toDate(), QDate(2026, 11, 10));
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 1.0);

        host->SetEmpresa(2.0);
        QCOMPARE(PluginHost::sessionValue(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toDouble(), 2.0);
    }

    void clockCheckOfTheModalReport_data()
    {
        QTest::addColumn<QByteArray>("offsetSeconds");
        QTest::addColumn<bool>("formShown");
        QTest::newRow("same clock") << QByteArray("0") << true;
        QTest::newRow("server exactly 3 h ahead") << QByteArray("-10800") << true;
        QTest::newRow("server exactly 3 h behind") << QByteArray("10800") << true;
        QTest::newRow("server 3 h 1 s ahead") << QByteArray("-10801") << false;
        QTest::newRow("server 3 h 1 s behind") << QByteArray("10801") << false;
    }
    void clockCheckOfTheModalReport()
    {
        QFETCH(QByteArray, offsetSeconds);
        QFETCH(bool, formShown);
        useSeamsPlugin();
        host->DBSyncXE(0, 0, standardText().constData());
        qputenv("R08_LOCAL_CLOCK_SERVER_OFFSET_SECONDS", offsetSeconds);
        ModalAnswer answer;
        answer.arm();
        host->Ex_F_RMapeamentoCamaraResfriamentoV6(0, 1);
        QVERIFY(answer.seen);
        if (formShown) {
            QCOMPARE(answer.objectName, formName);
        } else {
            QCOMPARE(answer.text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        }
        // Released before the call returned, whichever way it went.
        QVERIFY(reportForms().isEmpty());
    }

    void modelessFormsLiveUntilUnload()
    {
        useSeamsPlugin();
        host->DBSyncXE(0, 0, standardText().constData());
        qputenv("R08_LOCAL_CLOCK_SERVER_OFFSET_SECONDS", "86400"); // not checked when modeless
        host->Ex_F_RMapeamentoCamaraResfriamentoV6(0, 0);
        host->Ex_F_RMapeamentoCamaraResfriamentoV6(0, 0);
        QList<QWidget *> forms = reportForms();
        QCOMPARE(forms.size(), 2);
        QPointer<QWidget> first = forms[0], second = forms[1];
        QVERIFY(first->isVisible() && second->isVisible());

        host->LibExit();
        host->LibExit(); // a second LibExit does nothing
        QVERIFY(!PluginHost::hasOpenSession());
        QVERIFY(first && second);
        host.reset(); // unload destroys the modeless forms
        QVERIFY(!first && !second);
    }

    // A translator the library installed (one under its main window) and a
    // default locale set while it was loaded are taken back at LibExit: the
    // translator's data may lie in the library.
    void libExitTakesBackTranslatorsAndLocale()
    {
        exitAndUnload(); // the host's own locale, before the library sets its own at load
        const QLocale atLoad;
        host = std::make_unique<PluginHost>(plugin);
        host->DBSyncXE(0, 0, standardText().constData());
        host->Ex_F_RMapeamentoCamaraResfriamentoV6(0, 0);
        QCOMPARE(reportForms().size(), 1);
        QWidget *owner = reportForms().first()->parentWidget();
        QVERIFY(owner);
        // A tiny translation file: the magic number and a one-byte message block.
        static const uchar qm[] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95, 0xcd, 0x21, 0x1c,
                                   0xbf, 0x60, 0xa1, 0xbd, 0xdd, 0x69, 0x00, 0x00, 0x00, 0x01, 0x01};
        QPointer<QTranslator> translator = new QTranslator(owner);
        QVERIFY(translator->load(qm, int(sizeof qm)));
        QVERIFY(QCoreApplication::installTranslator(translator));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        host->LibExit();
        QVERIFY(!translator);
        QCOMPARE(QLocale(), atLoad);
    }

    // A settings file others may read is ignored, and the plug-in says so
    // once in its daily log (it has no console of its own).
    void ignoredSettingsFileIsLogged()
    {
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("r08.conf"));
        QFile conf(settings);
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("lock_timeout=abc\n");
        conf.close();
        QVERIFY(conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        qputenv("R08_SETTINGS_FILE", QFile::encodeName(settings));
        const auto restore = qScopeGuard([] { qunsetenv("R08_SETTINGS_FILE"); });
        QFile log(QCoreApplication::applicationDirPath() + QStringLiteral("/LogPDV/Notificacoes_")
                  + QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt"));
        const qint64 before = log.exists() ? log.size() : 0;
        host->DBSyncXE(0, 0, standardText().constData());
        host->DBSyncXE(0, 0, standardText().constData()); // the settings are read again
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.seek(before));
        const QString added = QString::fromLocal8Bit(log.readAll());
        const QString notice = QStringLiteral("arquivo de configurações %1 ignorado").arg(settings);
        QCOMPARE(added.count(notice), 1);
    }

    // Qt's warnings while the plug-in is loaded are kept in its daily log
    // (and still reach the handler before it, here the test's); once the
    // plug-in is unloaded its handler is gone.
    void qtWarningsReachTheDailyLogUntilUnload()
    {
        QFile log(QCoreApplication::applicationDirPath() + QStringLiteral("/LogPDV/Notificacoes_")
                  + QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt"));
        const qint64 before = log.exists() ? log.size() : 0;
        const QString mark = QStringLiteral("aviso de teste %1").arg(QCoreApplication::applicationPid());
        qWarning("%s carregado", qUtf8Printable(mark));
        exitAndUnload();
        qWarning("%s descarregado", qUtf8Printable(mark));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.seek(before));
        const QString added = QString::fromLocal8Bit(log.readAll());
        QCOMPARE(added.count(QStringLiteral(" - Qt: %1 carregado\r\n").arg(mark)), 1);
        QVERIFY2(!added.contains(QStringLiteral("%1 descarregado").arg(mark)), qPrintable(added));
    }

    // Qt's own texts speak Portuguese from the plug-in's start (the stock
    // buttons, the calendar's months, dates as dd/mm/yyyy) until LibExit,
    // which leaves the host its own locale and no translator of the library.
    // A host that translates Qt itself keeps its translation.
    void qtTextsInPortugueseUntilLibExit_data()
    {
        QTest::addColumn<QString>("hostLanguage"); // empty: the host has no translation of Qt
        QTest::addColumn<QString>("cancel");
        QTest::newRow("host without a translation of Qt") << QString() << QStringLiteral("Cancelar");
        QTest::newRow("host with Qt in German") << QStringLiteral("de") << QStringLiteral("Abbrechen");
    }
    void qtTextsInPortugueseUntilLibExit()
    {
        QFETCH(QString, hostLanguage);
        QFETCH(QString, cancel);
        exitAndUnload(); // loaded again below, over the host's own translator
        const QString english = QStringLiteral("Cancel");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), english);
        QTranslator hostTranslator;
        if (!hostLanguage.isEmpty()) {
            QVERIFY(hostTranslator.load(QLocale(hostLanguage), QStringLiteral("qtbase"), QStringLiteral("_"),
                                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
            QVERIFY(QCoreApplication::installTranslator(&hostTranslator));
        }
        const QLocale hostLocale;
        QVERIFY(hostLocale.name() != QStringLiteral("pt_BR"));

        host = std::make_unique<PluginHost>(plugin);
        host->DBSyncXE(0, 0, standardText().constData());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
        QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
        QCOMPARE(QLocale().standaloneMonthName(11), QStringLiteral("novembro"));
        QCOMPARE(QLocale().toString(QDate(2026, 11, 10), QLocale::ShortFormat), QStringLiteral("10/11/2026"));

        host->LibExit();
        QCOMPARE(QLocale(), hostLocale);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), hostLanguage.isEmpty() ? english : cancel);
        host.reset();
        QCoreApplication::removeTranslator(&hostTranslator);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), english);
    }

    void secondLibExitDoesNothing()
    {
        useSeamsPlugin(); // looks into the session
        host->DBSyncXE(0, 0, standardText().constData());
        QVERIFY(PluginHost::hasOpenSession());
        host->LibExit();
        QVERIFY(!PluginHost::hasOpenSession());
        host->LibExit();
        // Still closed, nothing left open, and the library unloads.
        QVERIFY(!PluginHost::hasOpenSession());
        QVERIFY(reportForms().isEmpty());
        host.reset();
        QVERIFY(!PluginHost::isMapped(seamsPlugin));
    }
};

QTEST_MAIN(TestPlugin)
#include "tst_library_plugin.moc"
