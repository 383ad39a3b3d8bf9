// A host without a QApplication: the library makes its own and destroys it
// at unload. Two full cycles of load, connect, company, a modeless and a
// modal report, LibExit and unload. Run alone and under valgrind.
#include "PluginHost.h"
#include "TestEnv.h"
#include "TestSession.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>

static int fail(const char *what)
{
    std::fprintf(stderr, "plugin_cycle: %s\n", what);
    return 1;
}

int main()
{
    // The test build of the library lets the test look into its session; the
    // run under valgrind takes the shipped one and leaves that check out.
    const QString plugin = qEnvironmentVariable("R08_TEST_SEAMS_PLUGIN", TestEnv::pluginPath());
    const QByteArray text = TestSession::connectionBytes();
    for (int cycle = 0; cycle < 2; ++cycle) {
        try {
            PluginHost host(plugin);
            if (QCoreApplication::instance())
                return fail("an application object exists before DBSyncXE");
            host.DBSyncXE(0, 0, text.constData());
            if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
                return fail("the library made no QApplication");
            host.SetEmpresa(2);
            if (host.hasSessionSeam()
                && PluginHost::sessionValue(QStringLiteral("SELECT pkg_zovek.get_empresa()")).toInt() != 2)
                return fail("SetEmpresa had no effect");
            host.Ex_F_RMapeamentoCamaraResfriamentoV6(0, 0);
            // The modal form is rejected as soon as it is shown.
            bool answered = false;
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&answered, &poll] {
                if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    answered = true;
                    poll.stop();
                    d->reject();
                }
            });
            poll.start();
            host.Ex_F_RMapeamentoCamaraResfriamentoV6(0, 1);
            if (!answered)
                return fail("the modal report form was not shown");
            host.LibExit();
            host.LibExit();
            // The second LibExit did nothing: no session, the library's
            // application object still there until the unload.
            if (host.hasSessionSeam() && PluginHost::hasOpenSession())
                return fail("a session is open after the second LibExit");
            if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
                return fail("the library's QApplication went before the unload");
            host.unload();
        } catch (const std::exception &e) {
            return fail(e.what());
        }
        if (PluginHost::isMapped(plugin))
            return fail("the library is still mapped after dlclose");
        if (QCoreApplication::instance())
            return fail("the library's QApplication outlived the unload");
    }
    std::puts("plugin_cycle: ok");
    return 0;
}
