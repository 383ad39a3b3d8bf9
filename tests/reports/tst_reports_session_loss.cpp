// A session lost or stalled in the middle of a run, struck at each of the
// run's statements in turn through a proxy in front of the test cluster:
// the headless command either fails and writes nothing, or writes exactly
// the report of a clean run; the preview never saves a report that lost
// its session; a stalled server ends every wait within its deadline; and
// LibExit or DBSyncXE during a preview stop it first (the sanitized build
// runs this too).
#include "ConnectionText.h"
#include "DbConnection.h"
#include "ErrorDisplay.h"
#include "FileDialogKeys.h"
#include "ModalDriver.h"
#include "PageView.h"
#include "PageModel.h"
#include "SessionProxy.h"
#include "TestEnv.h"
#include "TestSession.h"
#include "U_Global_Library.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"
#include "R08Widgets.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace {
const QString kLots = QStringLiteral("1,2,3,4,5");
const QString kDestinations = QStringLiteral("UE,HIL");

// What a report says, without the moments it was made at.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    static const QRegularExpression moment(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d(:\\d\\d)?"));
    return QString::fromUtf8(p.readAllStandardOutput()).replace(moment, QStringLiteral("<moment>"));
}

// The spreadsheet's sheets and strings (its properties carry the moment).
QByteArray xlsxContent(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                        QStringLiteral("import sys, zipfile\n"
                                                       "z = zipfile.ZipFile(sys.argv[1])\n"
                                                       "for n in sorted(z.namelist()):\n"
                                                       "    if n.startswith('xl/'):\n"
                                                       "        sys.stdout.buffer.write(n.encode() + z.read(n))\n"),
                                        path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

QString socketOfTheCluster()
{
    QVector<QPair<QString, QString>> pairs;
    DbConnection::parseConnectionString(TestSession::connectionText().value(QStringLiteral("SERVER NAME")), pairs);
    QString host, port = QStringLiteral("5432");
    for (const auto &[key, value] : pairs) {
        if (key == QLatin1String("host"))
            host = value;
        else if (key == QLatin1String("port"))
            port = value;
    }
    return host + QStringLiteral("/.s.PGSQL.") + port;
}

QString superuserConninfo()
{
    const QSqlDatabase su = TestSession::superuser();
    return QStringLiteral("host='%1' port=%2 dbname='%3' user='%4'")
        .arg(su.hostName())
        .arg(su.port() > 0 ? su.port() : 5432)
        .arg(su.databaseName(), su.userName());
}

} // namespace

class TestSessionLoss : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void commandLosesItsSession_data();
    void commandLosesItsSession();
    void commandWaitsAreBounded_data();
    void commandWaitsAreBounded();
    void previewLosesItsSession_data();
    void previewLosesItsSession();
    void sessionClosedUnderAPreview_data();
    void sessionClosedUnderAPreview();

private:
    struct Outcome {
        int exitCode = -1;
        QString stderrText;
        qint64 ms = 0;
    };
    Outcome runCommand(const QStringList &extraEnvironment = {});
    bool outputsAbsent() const;
    void openForm();
    // Runs the preview from the form; step runs once it is shown, with the
    // window. Returns whether the window was still open when step ran.
    void runPreview(const std::function<void(TCF_Preview7 *)> &step);
    QString savedFromPreview(TCF_Preview7 *w, const QString &path);

    std::optional<SessionProxy> proxy;
    QTemporaryDir work;
    QString cli;
    QString connectionFile;
    QString pdf, xlsx;
    QString cleanPdf;
    QByteArray cleanXlsx;
    QStringList commandStatements;
    QStringList previewStatements;
    QString cleanPreviewPdf;
    TF_RMapeamentoCamaraResfriamentoV6 *form = nullptr;
};

void TestSessionLoss::initTestCase()
{
    cli = qEnvironmentVariable("R08_CLI");
    if (cli.isEmpty())
        QFAIL("the r08 command is missing (R08_CLI)");
    if (!TestSession::available())
        QFAIL(TestSession::MissingCluster);
    proxy.emplace(socketOfTheCluster(), superuserConninfo());
    ConnectionText text = TestSession::connectionText();
    connectionFile = work.filePath(QStringLiteral("connection.txt"));
    QFile file(connectionFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=%4\n")
                   .arg(proxy->serverName(), text.value(QStringLiteral("USER NAME")),
                        text.value(QStringLiteral("PASSWORD")), text.value(QStringLiteral("DEFAULT COMPANY")))
                   .toUtf8());
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    pdf = work.filePath(QStringLiteral("mapa.pdf"));
    xlsx = work.filePath(QStringLiteral("mapa.xlsx"));

    // The clean run: its statements and what it writes.
    proxy->strikeAt(0, SessionProxy::Strike::None);
    const Outcome clean = runCommand();
    QCOMPARE(clean.exitCode, 0);
    commandStatements = proxy->statements();
    QVERIFY2(commandStatements.size() > 10, qPrintable(commandStatements.join(QLatin1Char('\n'))));
    cleanPdf = pdfText(pdf);
    cleanXlsx = xlsxContent(xlsx);
    QVERIFY(cleanPdf.contains(QLatin1String("Resumo")) || !cleanPdf.isEmpty());
    QVERIFY(!cleanXlsx.isEmpty());

    // The preview's: the form's statements from Alt+V on, and the file
    // "Salvar PDF..." writes.
    TestSession::connect();
    Global_Library->DBXConnection->setDatabase(proxy->serverName());
    openForm();
    proxy->strikeAt(0, SessionProxy::Strike::None);
    runPreview([&](TCF_Preview7 *w) {
        QVERIFY(QTest::qWaitFor([w] { return w->Executed; }, 30000));
        cleanPreviewPdf = savedFromPreview(w, work.filePath(QStringLiteral("clean-preview.pdf")));
    });
    previewStatements = proxy->statements();
    QVERIFY(!cleanPreviewPdf.isEmpty());
    QVERIFY(previewStatements.size() > 5);
    delete form;
    form = nullptr;
    TestSession::disconnect();
}

void TestSessionLoss::cleanupTestCase()
{
    delete form;
    TestSession::disconnect();
    proxy.reset();
}

void TestSessionLoss::init()
{
    clearLastApplicationError();
    QFile::remove(pdf);
    QFile::remove(xlsx);
}

void TestSessionLoss::cleanup()
{
    ModalDriver::cancelAll();
    delete form;
    form = nullptr;
    TestSession::disconnect();
    if (proxy)
        proxy->reset();
}

TestSessionLoss::Outcome TestSessionLoss::runCommand(const QStringList &extraEnvironment)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : extraEnvironment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(cli, {QStringLiteral("report"), QStringLiteral("--connection"), connectionFile, QStringLiteral("--line"),
                  QStringLiteral("1"), QStringLiteral("--date"), QStringLiteral("10/11/2026"), QStringLiteral("--lots"),
                  kLots, QStringLiteral("--destinations"), kDestinations, QStringLiteral("--pdf"), pdf,
                  QStringLiteral("--xlsx"), xlsx});
    Outcome out;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    out.ms = clock.elapsed();
    out.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    out.stderrText = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return out;
}

bool TestSessionLoss::outputsAbsent() const
{
    // Neither file, nor a part file beside them.
    const QStringList left = QDir(work.path()).entryList({QStringLiteral("*mapa*")}, QDir::Files | QDir::Hidden);
    return left.isEmpty();
}

// The session lost at statement N of a filtered run, for every N: never a
// shorter report with exit 0.
void TestSessionLoss::commandLosesItsSession_data()
{
    QTest::addColumn<int>("statement");
    for (int i = 0; i < commandStatements.size(); ++i)
        QTest::addRow("%02d %s", i + 1, qPrintable(commandStatements.at(i).left(48))) << i + 1;
}

void TestSessionLoss::commandLosesItsSession()
{
    QFETCH(int, statement);
    proxy->strikeAt(statement, SessionProxy::Strike::Terminate);
    const Outcome out = runCommand();
    QVERIFY(proxy->struck());
    if (out.exitCode == 0) {
        QCOMPARE(pdfText(pdf), cleanPdf);
        QCOMPARE(xlsxContent(xlsx), cleanXlsx);
        return;
    }
    QVERIFY2(out.exitCode == 1, qPrintable(out.stderrText));
    QVERIFY2(out.stderrText.startsWith(QStringLiteral("Não foi possível")), qPrintable(out.stderrText));
    QVERIFY2(outputsAbsent(), qPrintable(QDir(work.path()).entryList(QDir::Files | QDir::Hidden).join(u' ')));
}

// A server that stops answering while the session opens, and one that
// answers neither the statement nor the cancel: each wait ends at its
// deadline, and nothing is written.
void TestSessionLoss::commandWaitsAreBounded_data()
{
    QTest::addColumn<int>("statement");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("withinMs");
    // The client's grace and the cancel's wait, shortened through their
    // settings; each bound below adds 3 s for the command's start.
    const QString grace = QStringLiteral("R08_DEADLINE_GRACE_MS=300");
    const QString cancelWait = QStringLiteral("R08_CANCEL_WAIT_MS=300");
    // Statement 1 is the session set-up's first: the connect timeout holds,
    // then the cancel's wait.
    QTest::newRow("while the session opens")
        << 1 << QStringList{QStringLiteral("R08_CONNECT_TIMEOUT=2"), grace, cancelWait}
        << "O banco de dados não respondeu a tempo, nem ao pedido de cancelamento" << 2000 + 300 + 3000;
    // The rooms' statement: statement timeout 1 s, its grace, then the
    // cancel's wait.
    const int rooms = int(commandStatements.indexOf(QRegularExpression(QStringLiteral(".*PRG# 8425.*")))) + 1;
    QTest::newRow("a report statement") << qMax(rooms, 4)
                                        << QStringList{QStringLiteral("R08_STATEMENT_TIMEOUT=1"), grace, cancelWait}
                                        << "O banco de dados não respondeu a tempo, nem ao pedido de cancelamento"
                                        << 1000 + 300 + 300 + 3000;
}

void TestSessionLoss::commandWaitsAreBounded()
{
    QFETCH(int, statement);
    QFETCH(QStringList, environment);
    QFETCH(QString, message);
    QFETCH(int, withinMs);
    proxy->strikeAt(statement, SessionProxy::Strike::Freeze);
    const Outcome out = runCommand(environment);
    QVERIFY(proxy->struck());
    QCOMPARE(out.exitCode, 1);
    QVERIFY2(out.stderrText.contains(message), qPrintable(out.stderrText));
    QVERIFY2(out.ms < withinMs, qPrintable(QString::number(out.ms)));
    QVERIFY(outputsAbsent());
}

void TestSessionLoss::openForm()
{
    form = new TF_RMapeamentoCamaraResfriamentoV6();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->cxDateEditDataAbate->setDate(QDate(2026, 11, 10));
    form->edtLote->setPlainText(QString(kLots).replace(QLatin1Char(','), QLatin1Char('\n')));
    form->edtDestinos->setPlainText(QString(kDestinations).replace(QLatin1Char(','), QLatin1Char('\n')));
}

void TestSessionLoss::runPreview(const std::function<void(TCF_Preview7 *)> &step)
{
    const ModalDriver::Watchdog watchdog(60000);
    bool shown = false;
    ModalDriver::whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        shown = true;
        step(w);
        if (w->isVisible())
            QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QVERIFY(shown);
}

QString TestSessionLoss::savedFromPreview(TCF_Preview7 *w, const QString &path)
{
    QFile::remove(path);
    // Back in the window after the error box, as the operator is.
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        return {};
    ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                      [&](QWidget *modal) { answerFileDialog(modal, path); });
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 30000)) {
        qWarning("not saved: status '%s', executed %d, modal %s, error '%s'", qPrintable(w->L_Status->text()),
                 w->Executed,
                 QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "-",
                 qPrintable(lastApplicationError()));
        return {};
    }
    return pdfText(path);
}

// The session lost at each statement of the preview's run: the window says
// the report is incomplete and offers nothing of it; Ctrl+S then runs it
// all again and saves the whole report, the same as a clean run's.
void TestSessionLoss::previewLosesItsSession_data()
{
    QTest::addColumn<int>("statement");
    for (int i = 0; i < previewStatements.size(); ++i)
        QTest::addRow("%02d %s", i + 1, qPrintable(previewStatements.at(i).left(48))) << i + 1;
}

void TestSessionLoss::previewLosesItsSession()
{
    QFETCH(int, statement);
    TestSession::connect();
    Global_Library->DBXConnection->setDatabase(proxy->serverName());
    openForm();
    proxy->strikeAt(statement, SessionProxy::Strike::Terminate);
    QString error;
    ModalDriver::whenMessageBox([&](QWidget *box) {
        error = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->accept();
    });
    runPreview([&](TCF_Preview7 *w) {
        QVERIFY(QTest::qWaitFor([&] { return !error.isEmpty() || w->Executed || !w->isVisible(); }, 30000));
        QTest::qWait(50);
        QVERIFY(proxy->struck());
        if (!w->isVisible())
            return; // lost before the first page: the window closed without one
        QVERIFY2(!w->Executed, "a report that lost its session counts as made");
        QCOMPARE(w->ppViewer1->pageModel().pageCount(), 0);
        QVERIFY2(w->L_Status->text().contains(QStringLiteral("não foi gerado por inteiro")),
                 qPrintable(w->L_Status->text()));
        // The next save runs it all again, on a new session.
        QCOMPARE(savedFromPreview(w, work.filePath(QStringLiteral("after-loss.pdf"))), cleanPreviewPdf);
    });
    QVERIFY2(error.startsWith(QStringLiteral("Não foi possível")), qPrintable(error));
}

// LibExit (the data module deleted) and DBSyncXE (the session closed and
// opened again) while the preview waits for a server that stopped: the
// preview stops at once, its statement is given up, and nothing is used
// after it is freed.
void TestSessionLoss::sessionClosedUnderAPreview_data()
{
    QTest::addColumn<bool>("libExit");
    QTest::newRow("LibExit") << true;
    QTest::newRow("DBSyncXE") << false;
}

void TestSessionLoss::sessionClosedUnderAPreview()
{
    QFETCH(bool, libExit);
    TestSession::connect();
    Global_Library->DBXConnection->setDatabase(proxy->serverName());
    openForm();
    const int rooms = int(previewStatements.indexOf(QRegularExpression(QStringLiteral(".*PRG# 8425.*")))) + 1;
    proxy->strikeAt(qMax(rooms, 1), SessionProxy::Strike::Freeze);
    QElapsedTimer clock;
    runPreview([&](TCF_Preview7 *w) {
        QVERIFY(QTest::qWaitFor([&] { return proxy->struck(); }, 30000));
        QTest::qWait(100); // parked on the frozen server
        QVERIFY(w->isPreparing());
        clock.start();
        if (libExit) {
            TestSession::disconnect();
        } else {
            DbConnection *c = Global_Library->DBXConnection;
            c->close();
            applyConnectionText(*c, TestSession::connectionText());
            c->open();
        }
        QVERIFY(QTest::qWaitFor([w] { return !w->isVisible(); }, 10000));
    });
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(CF_Preview7, nullptr);
    proxy->reset();
    if (!libExit) {
        // The new session serves the next run.
        bool made = false;
        runPreview([&](TCF_Preview7 *w) { made = QTest::qWaitFor([w] { return w->Executed; }, 30000); });
        QVERIFY(made);
    }
}

QTEST_MAIN(TestSessionLoss)
#include "tst_reports_session_loss.moc"
