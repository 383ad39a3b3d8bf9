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
// Without --library the plug-in is looked for in the package's private folder
// (bin/../lib/<triplet>/r08), then beside the executable (the build tree).
// Any error is printed as one line "r08-host: <message>": status 2 for a
// command line refused, 1 for any other. --help and --version print on
// standard output (CommandLine.cpp has the options).
#include "CommandLine.h"
#include "ConnectionFile.h"
#include "QtMessages.h"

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

void say(const QString &text)
{
    QtMessages::say(text);
}

// A command line refused: one line, status 2.
[[noreturn]] void refuse(const QString &why)
{
    say(why + QStringLiteral(" (veja r08-host --help)"));
    std::exit(2);
}

QString executableDir()
{
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.canonicalFilePath()).absolutePath();
}

// Installed, the plug-in lies in the package's private folder under the
// library folder, found from the bin/ folder by the relative path the
// install layout gives; in the build tree it lies beside the executable.
QString defaultLibrary()
{
    const QString dir = executableDir();
    QString installed = QDir::cleanPath(dir + QStringLiteral("/" R08_PLUGINDIR_FROM_BINDIR "/libr08.so"));
    if (QFileInfo::exists(installed))
        return installed;
    return dir + QStringLiteral("/libr08.so");
}

// The options, or the help or version printed and the program ended.
Options parse(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    CommandLine::Parsed parsed;
    try {
        parsed = CommandLine::parse(CommandLine::hostOptions(), args);
    } catch (const CommandLine::UsageError &e) {
        refuse(e.message());
    }
    if (parsed.help || parsed.version) {
        const QByteArray text =
            (parsed.help ? CommandLine::hostHelp() : CommandLine::version(QStringLiteral("r08-host"))).toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fputc('\n', stdout);
        std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1);
    }
    if (!parsed.positional.isEmpty())
        refuse(QStringLiteral("Argumento a mais: %1").arg(parsed.positional.first()));
    Options o;
    o.connection = parsed.value("--connection");
    if (o.connection.isEmpty())
        refuse(QStringLiteral("Falta a opção obrigatória --connection ARQUIVO."));
    o.library = parsed.value("--library");
    if (o.library.isEmpty())
        o.library = defaultLibrary();
    if (parsed.values.contains(QStringLiteral("--company"))) {
        bool ok = false;
        o.company = parsed.value("--company").toDouble(&ok);
        if (!ok)
            refuse(QStringLiteral("--company: '%1' não é um número.").arg(parsed.value("--company")));
        o.hasCompany = true;
    }
    o.modeless = parsed.isOn("--modeless");
    o.noApp = parsed.isOn("--no-app");
    return o;
}

// The report form needs a screen; QT_QPA_PLATFORM chooses one too
// (offscreen in the tests).
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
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
        throw std::runtime_error(std::string("o plug-in não exporta ") + name);
    return reinterpret_cast<F>(symbol);
}
} // namespace

int main(int argc, char **argv)
{
    QtMessages::install(QStringLiteral("r08-host"));
    const Options o = parse(argc, argv);

    QByteArray text; // QByteArray keeps a terminating NUL
    QString problem;
    if (!ConnectionFile::read(o.connection, text, problem)) {
        say(problem);
        return 1;
    }
    if (!hasDisplay()) {
        say(QStringLiteral("não há tela (DISPLAY e WAYLAND_DISPLAY vazias): o formulário precisa de uma; sem tela, "
                           "use r08 report."));
        return 1;
    }

    std::unique_ptr<QApplication> app;
    {
        // The library makes its own application with --no-app: a screen that
        // cannot be reached is then said while it loads.
        const QtMessages::StartingGui starting;
        if (!o.noApp)
            app = std::make_unique<QApplication>(argc, argv);
    }

    void *handle = dlopen(QFile::encodeName(o.library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        say(QStringLiteral("não foi possível carregar o plug-in %1: %2")
                .arg(o.library, QString::fromLocal8Bit(dlerror())));
        return 1;
    }

    int status = 0;
    LibExitFn libExit = nullptr;
    try {
        auto dbSync = resolve<DBSyncXEFn>(handle, "DBSyncXE");
        auto setEmpresa = resolve<SetEmpresaFn>(handle, "SetEmpresa");
        auto report = resolve<ReportFn>(handle, "Ex_F_RMapeamentoCamaraResfriamentoV6");
        libExit = resolve<LibExitFn>(handle, "LibExit");

        {
            const QtMessages::StartingGui starting(o.noApp);
            dbSync(0, 0, text.constData());
        }
        if (o.hasCompany)
            setEmpresa(o.company);
        report(0, o.modeless ? 0 : 1);
        if (o.modeless && QCoreApplication::instance()) {
            LastWindowWatch watch;
            QApplication::exec();
        }
    } catch (const std::exception &e) {
        say(oneLine(e.what()));
        status = 1;
    } catch (...) {
        say(QStringLiteral("erro desconhecido"));
        status = 1;
    }
    if (libExit) {
        try {
            libExit();
        } catch (const std::exception &e) {
            say(oneLine(e.what()));
            status = 1;
        }
    }
    dlclose(handle);
    return status;
}
