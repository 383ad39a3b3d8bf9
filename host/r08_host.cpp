// r08-host: a small host program for libr08.so. It loads the library with
// dlopen, hands it a connection text read from a file and calls the exports
// in the contract's order: DBSyncXE, SetEmpresa (when --company is given),
// Ex_F_RMapeamentoCamaraResfriamentoV6, LibExit; then it unloads the library.
//
//   r08-host --connection FILE [--company N] [--modeless] [--library PATH] [--no-app]
//
// By default the host creates its QApplication before loading the library,
// as a Qt host does. With --no-app it creates none and the library makes
// (and at unload destroys) its own. --modeless shows the report form without
// waiting and runs the event loop until the last window is closed.
// Without --library the plug-in is looked for in the installed library folder
// (bin/../lib), then beside the executable (the build tree).
// Any error is printed as one line "r08-host: <message>" and the exit status is 1.
#include "ConnectionFile.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <memory>
#include <stdexcept>

namespace {
using DBSyncXEFn = void (*)(intptr_t, intptr_t, const char *);
using SetEmpresaFn = void (*)(double);
using ReportFn = void (*)(intptr_t, unsigned char);
using LibExitFn = void (*)();

struct Options {
    QString connection;
    QString library;
    bool hasCompany = false;
    double company = 0;
    bool modeless = false;
    bool noApp = false;
};

[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr,
                 "r08-host: %s\n"
                 "usage: r08-host --connection FILE [--company N] [--modeless] [--library PATH] [--no-app]\n",
                 why);
    std::exit(2);
}

QString executableDir()
{
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.canonicalFilePath()).absolutePath();
}

// Installed, the plug-in lies in the library folder, found from the bin/
// folder by the relative path the install layout gives; in the build tree it
// lies beside the executable.
QString defaultLibrary()
{
    const QString dir = executableDir();
    QString installed = QDir::cleanPath(dir + QStringLiteral("/" R08_LIBDIR_FROM_BINDIR "/libr08.so"));
    if (QFileInfo::exists(installed))
        return installed;
    return dir + QStringLiteral("/libr08.so");
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        auto next = [&]() -> QString {
            if (i + 1 >= argc)
                usage(qPrintable(a + QStringLiteral(" needs a value")));
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (a == QLatin1String("--connection"))
            o.connection = next();
        else if (a == QLatin1String("--library"))
            o.library = next();
        else if (a == QLatin1String("--company")) {
            bool ok = false;
            o.company = next().toDouble(&ok);
            if (!ok)
                usage("--company needs a number");
            o.hasCompany = true;
        } else if (a == QLatin1String("--modeless"))
            o.modeless = true;
        else if (a == QLatin1String("--no-app"))
            o.noApp = true;
        else if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            usage("help");
        else
            usage(qPrintable(QStringLiteral("unknown argument ") + a));
    }
    if (o.connection.isEmpty())
        usage("--connection FILE is required");
    if (o.library.isEmpty())
        o.library = defaultLibrary();
    return o;
}

// The database's messages may span lines; the host reports one line.
QString oneLine(const char *message)
{
    return QString::fromUtf8(message).simplified();
}

// The library's forms have its hidden main window as their parent, so Qt
// does not count them as the application's last windows: the host itself
// ends the event loop once no window of the process is shown any more.
class LastWindowWatch : public QObject {
public:
    LastWindowWatch()
    {
        qApp->installEventFilter(this);
        checkSoon();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Hide || event->type() == QEvent::Destroy) && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow())
            checkSoon();
        return false;
    }

private:
    void checkSoon()
    {
        QTimer::singleShot(0, this, [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            if (std::none_of(windows.begin(), windows.end(), [](const QWidget *w) { return w->isVisible(); }))
                QCoreApplication::quit();
        });
    }
};

template <typename F>
F resolve(void *handle, const char *name)
{
    dlerror();
    void *symbol = dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(std::string("the library has no export ") + name);
    return reinterpret_cast<F>(symbol);
}
} // namespace

int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);

    std::unique_ptr<QApplication> app;
    if (!o.noApp)
        app = std::make_unique<QApplication>(argc, argv);

    QByteArray text; // QByteArray keeps a terminating NUL
    QString problem;
    if (!ConnectionFile::read(o.connection, text, problem)) {
        std::fprintf(stderr, "r08-host: %s\n", qPrintable(problem));
        return 1;
    }

    void *handle = dlopen(QFile::encodeName(o.library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "r08-host: cannot load %s: %s\n", qPrintable(o.library), dlerror());
        return 1;
    }

    int status = 0;
    LibExitFn libExit = nullptr;
    try {
        auto dbSync = resolve<DBSyncXEFn>(handle, "DBSyncXE");
        auto setEmpresa = resolve<SetEmpresaFn>(handle, "SetEmpresa");
        auto report = resolve<ReportFn>(handle, "Ex_F_RMapeamentoCamaraResfriamentoV6");
        libExit = resolve<LibExitFn>(handle, "LibExit");

        dbSync(0, 0, text.constData());
        if (o.hasCompany)
            setEmpresa(o.company);
        report(0, o.modeless ? 0 : 1);
        if (o.modeless && QCoreApplication::instance()) {
            LastWindowWatch watch;
            QApplication::exec();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "r08-host: %s\n", qPrintable(oneLine(e.what())));
        status = 1;
    } catch (...) {
        std::fprintf(stderr, "r08-host: unknown error\n");
        status = 1;
    }
    if (libExit) {
        try {
            libExit();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "r08-host: %s\n", e.what());
            status = 1;
        }
    }
    dlclose(handle);
    return status;
}
