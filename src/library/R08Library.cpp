// libr08.so: the four exports and the load/unload routines.
//
// Application object: a host that shows Qt windows creates its QApplication
// before it calls DBSyncXE. When there is none at the first DBSyncXE (or
// report call), the library creates its own and destroys it at unload. The
// library never creates one while being loaded, so a host may load it first
// and make its QApplication afterwards.
//
// The exports catch nothing: a failure leaves them as a C++ exception derived
// from std::exception (DatabaseError, R08Error) whose what() is the message.
#include "AtomicFile.h"
#include "ConnectionText.h"
#include "DbConnection.h"
#include "DbHelpers.h"
#include "Errors.h"
#include "Factories.h"
#include "Formats.h"
#include "LibraryGlobals.h"
#include "QtFootprint.h"
#include "QtLanguage.h"
#include "QtWarningsLog.h"
#include "Settings.h"
#include "SqlQuery.h"
#include "U_Global_Library.h"
#include "UMapeamentoDadosParaJSON.h"

#include "WindowSnapshots.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QVector>
#include <cstdint>
#include <memory>

#define R08_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct LibraryState {
    QApplication *ownApp = nullptr;   // made by the library, destroyed at unload
    QPointer<QWidget> owner;          // hidden main window: owns every form
    QVector<QPointer<QDialog>> forms; // modeless report forms still alive
    bool qtTranslationTried = false;
    bool exited = false;
};
LibraryState *state = nullptr;

QPointer<QDialog> F_RMapeamentoCamaraResfriamentoV6;

// Qt's own texts in Portuguese, once there is an application, unless the
// host translates them itself; LibExit takes the translator back.
void installQtTranslation()
{
    if (state->qtTranslationTried)
        return;
    state->qtTranslationTried = true;
    if (QtLanguage::qtTextsTranslated())
        return;
    if (std::unique_ptr<QTranslator> translator = QtLanguage::loadQtTranslation())
        QtFootprint::installTranslator(translator.release());
}

void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "libr08";
        static char *argv[] = {arg0, nullptr};
        state->ownApp = new QApplication(argc, argv);
    } else if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        throw R08Error(QStringLiteral("The host's application object is not a QApplication; "
                                      "the library cannot show windows."));
    }
    if (!state->owner) {
        state->owner = new QWidget();
        state->owner->setObjectName(QStringLiteral("R08LibraryMainWindow"));
        state->owner->setAttribute(Qt::WA_DontShowOnScreen);
    }
    if (!state->exited) {
        createSearchDialogs(state->owner);
        installQtTranslation();
    }
    WindowSnapshots::installFromEnvironment();
}

// The local clock as a day count.
double localClock([[maybe_unused]] double server)
{
#ifdef R08_TEST_SEAMS
    // Only in the test build of the library (tests/library): the local clock
    // reads the server's clock plus R08_LOCAL_CLOCK_SERVER_OFFSET_SECONDS.
    const QByteArray offset = qgetenv("R08_LOCAL_CLOCK_SERVER_OFFSET_SECONDS");
    if (!offset.isEmpty()) {
        bool ok = false;
        const double seconds = offset.toDouble(&ok);
        if (ok)
            return server + seconds / 86400.0;
    }
#endif
    return DateTimeToDelphi(QDateTime::currentDateTime());
}

void ShowReportForm(QDialog *form, bool modal)
{
    if (!modal) {
        // Closing a modeless report window releases it.
        form->setAttribute(Qt::WA_DeleteOnClose);
        state->forms.removeIf([](const QPointer<QDialog> &p) { return p.isNull(); });
        state->forms.append(form);
        form->show();
#ifdef R08_TEST_SEAMS
        // Only in the test build: the form closes itself after
        // R08_CLOSE_MODELESS_AFTER_MS, as an operator would close it.
        if (const int ms = qEnvironmentVariableIntValue("R08_CLOSE_MODELESS_AFTER_MS"); ms > 0)
            QTimer::singleShot(ms, form, &QWidget::close);
#endif
        return;
    }
    std::unique_ptr<QDialog> release(form);
    const double server = GetServerDateTime();
    const double local = localClock(server);
    if (server - 0.125 > local || server + 0.125 < local) {
        // Titled as the form it stands for, as every box of the library.
        QMessageBox box(QMessageBox::Warning, form->windowTitle(),
                        QStringLiteral("Data/hora do servidor é muito diferente do computador local."), QMessageBox::Ok,
                        state->owner);
        box.setObjectName(QStringLiteral("ClockWarningBox"));
        box.exec();
        return;
    }
    form->exec();
}

void start()
{
    QtFootprint::remember();
    // The calendar's months and weekdays in Portuguese (LibExit puts the
    // host's default locale back).
    QtLanguage::useBrazilianPortuguese();
    CriarMapeamentos();
    state = new LibraryState;
    Global_Library = new TGlobal_Library();
    // A settings file ignored because of its mode is noted in the log.
    Settings::setNoticeHandler([](const QString &text) {
        if (Global_Library) {
            try {
                Global_Library->SaveLog(text);
            } catch (const std::exception &) {
                // A log that cannot be written loses the notice, nothing else.
            }
        }
    });
    QtWarningsLog::install();
    // "Salvar PDF..." and "Salvar planilha..." never write over the settings file.
    support::AtomicFile::protect(Settings::settingsFilePath(), QStringLiteral("o arquivo de configurações"));
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        ensureApplication();
    SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
}

void finish()
{
    if (state) {
        WindowSnapshots::uninstall();
        releaseSearchDialogs();
        QtWarningsLog::uninstall();
        delete Global_Library;
        Global_Library = nullptr;
        for (const QPointer<QDialog> &form : std::as_const(state->forms))
            delete form.data();
        delete state->owner.data();
        QtFootprint::release(nullptr);
        delete state->ownApp;
        delete state;
        state = nullptr;
    }
    LiberarMapeamentos();
}
} // namespace

__attribute__((constructor)) static void r08LibraryLoad()
{
    start();
}
__attribute__((destructor)) static void r08LibraryUnload()
{
    finish();
}

R08_EXPORT void DBSyncXE(intptr_t, intptr_t, const char *connectionText)
{
    if (!Global_Library)
        throw R08Error(QStringLiteral("DBSyncXE called after LibExit."));
    ensureApplication();
    const ConnectionText text = ConnectionText::fromLocal8Bit(connectionText);
    DbConnection *connection = Global_Library->DBXConnection;
    // A run going on stops first (closing()), then the session closes; the
    // new one starts with the new text's DEFAULT COMPANY.
    connection->close();
    Global_Library->forgetCompany();
    applyConnectionText(*connection, text);
    connection->open();
}

R08_EXPORT void SetEmpresa(double codigo_empresa)
{
    if (!Global_Library)
        throw R08Error(QStringLiteral("SetEmpresa called after LibExit."));
    Global_Library->SetEmpresa(codigo_empresa);
}

R08_EXPORT void Ex_F_RMapeamentoCamaraResfriamentoV6(intptr_t, unsigned char modal)
{
    if (!Global_Library)
        throw R08Error(QStringLiteral("The report was called after LibExit."));
    ensureApplication();
    QDialog *form = createReportForm(state->owner);
    F_RMapeamentoCamaraResfriamentoV6 = form;
    ShowReportForm(form, modal != 0);
}

#ifdef R08_TEST_SEAMS
// Only in the test build of the library (tests/library): the first value of
// a statement run on the library's own session, as text, for tests that look
// into the session. Returns 1 with the value in out, 0 when the library has
// no open session, -1 with the error in out.
R08_EXPORT int R08TestSessionValue(const char *sql, char *out, int size)
{
    const auto give = [out, size](const QString &text, int result) {
        qstrncpy(out, text.toUtf8().constData(), uint(size));
        return result;
    };
    DbConnection *connection = Global_Library ? Global_Library->DBXConnection : nullptr;
    if (!connection || !connection->isOpen())
        return give(QString(), 0);
    try {
        SqlQuery query(connection);
        query.setSqlText(QString::fromUtf8(sql));
        SqlResult result = query.run();
        return give(result.next() ? result.value(0).toString() : QString(), 1);
    } catch (const std::exception &e) {
        return give(QString::fromUtf8(e.what()), -1);
    }
}
#endif

R08_EXPORT void LibExit()
{
    if (!state)
        return;
    // Nothing of ours may stay behind in the host's application object.
    WindowSnapshots::uninstall();
    releaseSearchDialogs();
    TGlobal_Library *library = Global_Library;
    Global_Library = nullptr;
    delete library; // closes DBXConnection
    Settings::setNoticeHandler({});
    QtFootprint::release(state->owner);
    state->exited = true;
}
