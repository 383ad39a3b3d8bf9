/*
 * Runs a private CUPS daemon for a test and reads back what its cups-pdf printer writes. start()
 * checks for root, the installed programs and a writable /etc/cups. It then lays out a temporary
 * folder with the daemon's configuration, copies and links, writes the one settings file cups-pdf
 * reads from /etc/cups, launches the daemon and adds the printer. stop() undoes this. client()
 * runs lpadmin or lpstat against the daemon's socket and is how start(), jobs() and waitForFiles()
 * talk to it; every path comes from path(), so the temporary folder must exist first.
 */
#include "CupsQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Installed locations; start() refuses to run when the daemon, the backend or the printer
// description is absent.
const char *const kDaemon = "/usr/sbin/cupsd";
const char *const kServerBin = "/usr/lib/cups";
const char *const kBackend = "/usr/lib/cups/backend/cups-pdf";
const char *const kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
const char *const kSettingsFolder = "/etc/cups";

// Succeeds only when the file opened, was emptied and every UTF-8 byte of text was written.
bool writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// A folder the daemon's unprivileged helpers (group lp) may use.
bool lpFolder(const QString &path, mode_t mode)
{
    // Without an lp group the ownership step is skipped, and only the folder and its mode are set.
    const group *lp = ::getgrnam("lp");
    return QDir().mkpath(path) && (!lp || ::chown(QFile::encodeName(path).constData(), 0, lp->gr_gid) == 0)
           && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool copyExecutable(const QString &from, const QString &to, mode_t mode)
{
    // QFile::copy fails when the target already exists, so each copy needs the fresh folder
    // start() makes.
    return QFile::copy(from, to) && ::chmod(QFile::encodeName(to).constData(), mode) == 0;
}
} // namespace

QString CupsQueue::path(const QString &name) const
{
    // dir_ must be set, as it is from start() until stop(); outputFolder() and outputFiles() check
    // for that, and the other callers rely on start() having run.
    return dir_->filePath(name);
}

QString CupsQueue::outputFolder() const
{
    return dir_ ? path(QStringLiteral("out")) : QString();
}

QString CupsQueue::start()
{
    // The root check comes first, so a non-root run leaves no folder or file behind.
    if (::geteuid() != 0)
        return QStringLiteral(
            "the print queue needs root: cups-pdf writes a job's file only when CUPS runs it as root");
    for (const char *file : {kDaemon, kBackend, kPpd})
        if (!QFileInfo::exists(QString::fromLatin1(file)))
            return QStringLiteral("%1 is missing: install cups and printer-driver-cups-pdf (scripts/deps)")
                .arg(QString::fromLatin1(file));
    for (const char *program : {"lpadmin", "lpstat"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return QStringLiteral("%1 is missing: install cups-client (scripts/deps)")
                .arg(QString::fromLatin1(program));
    if (!QFileInfo(QString::fromLatin1(kSettingsFolder)).isWritable())
        return QStringLiteral("%1 is not writable, and cups-pdf reads its settings only there")
            .arg(QString::fromLatin1(kSettingsFolder));

    // Settings left by a run that crashed (its process is gone).
    const QStringList stale =
        QDir(QString::fromLatin1(kSettingsFolder)).entryList({QStringLiteral("cups-pdf-R08Teste*.conf")}, QDir::Files);
    // Each stale file name carries the pid of the run that wrote it: for
    // cups-pdf-R08Teste4321.conf, mid(17) drops the 17-character prefix and chopped(5) drops
    // .conf, leaving 4321. Only files whose /proc entry is gone are removed, so a test still
    // running keeps its settings.
    for (const QString &name : stale) {
        const QString pid = name.mid(17).chopped(5);
        if (!QFileInfo::exists(QStringLiteral("/proc/") + pid))
            QFile::remove(QString::fromLatin1(kSettingsFolder) + QLatin1Char('/') + name);
    }

    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/r08-cups-XXXXXX"));
    if (!dir_->isValid())
        return QStringLiteral("cannot create a temporary folder");
    // The daemon's helpers run as lp and must reach the folder.
    ::chmod(QFile::encodeName(dir_->path()).constData(), 0755);
    const QString socket = path(QStringLiteral("cups.sock"));
    // The address of a Unix socket holds only a short path, so a long temporary root is refused
    // here instead of failing inside the daemon.
    if (QFile::encodeName(socket).size() >= 100)
        return QStringLiteral("the temporary folder's path is too long for a socket: %1").arg(socket);

    // spool 0710, tmp 01770 (sticky) and cache 0770 give group lp the access it needs; the chain
    // stops at the first failure.
    bool ok = lpFolder(path(QStringLiteral("spool")), 0710) && lpFolder(path(QStringLiteral("tmp")), 01770)
              && lpFolder(path(QStringLiteral("cache")), 0770) && lpFolder(path(QStringLiteral("state")), 0755)
              && QDir().mkpath(path(QStringLiteral("log"))) && QDir().mkpath(path(QStringLiteral("out")))
              && QDir().mkpath(path(QStringLiteral("sbin"))) && QDir().mkpath(path(QStringLiteral("lib/backend")));
    // The daemon and the backend as copies (see the header); the rest of
    // the helpers are the installed ones.
    ok = ok && copyExecutable(QString::fromLatin1(kDaemon), path(QStringLiteral("sbin/cupsd")), 0755)
         && copyExecutable(QString::fromLatin1(kBackend), path(QStringLiteral("lib/backend/cups-pdf")), 0700);
    // Helpers that are not installed are skipped; each present one is linked, not copied.
    for (const char *helper : {"cgi-bin", "daemon", "filter", "monitor", "notifier", "driver"}) {
        const QString installed = QString::fromLatin1(kServerBin) + QLatin1Char('/') + QLatin1String(helper);
        if (QFileInfo::exists(installed))
            ok = ok && QFile::link(installed, path(QStringLiteral("lib/") + QLatin1String(helper)));
    }
    if (!ok)
        return QStringLiteral("cannot lay out the queue's folder %1").arg(dir_->path());

    const QString root = dir_->path();
    // Both files point every folder of the daemon into root, and cupsd.conf listens only on the
    // socket.
    ok = writeFile(path(QStringLiteral("cups-files.conf")), QStringLiteral("ServerRoot %1\n"
                                                                           "ServerBin %1/lib\n"
                                                                           "RequestRoot %1/spool\n"
                                                                           "CacheDir %1/cache\n"
                                                                           "StateDir %1/state\n"
                                                                           "TempDir %1/tmp\n"
                                                                           "ErrorLog %1/log/error_log\n"
                                                                           "AccessLog %1/log/access_log\n"
                                                                           "PageLog %1/log/page_log\n"
                                                                           "User lp\nGroup lp\nSystemGroup root\n"
                                                                           "Sandboxing Relaxed\nFileDevice No\n")
                                                                .arg(root))
         && writeFile(path(QStringLiteral("cupsd.conf")),
                      QStringLiteral("Listen %1\n"
                                     "Browsing Off\n"
                                     "WebInterface No\n"
                                     "LogLevel info\n"
                                     "DefaultAuthType None\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                          .arg(socket));
    // The printer's name carries this process's pid, which the stale-file sweep reads back from
    // the settings file's name.
    printer_ = QStringLiteral("R08Teste%1").arg(QCoreApplication::applicationPid());
    settingsFile_ = QStringLiteral("%1/cups-pdf-%2.conf").arg(QString::fromLatin1(kSettingsFolder), printer_);
    ok = ok
         && writeFile(settingsFile_, QStringLiteral("Out %1/out\nAnonDirName %1/out\nSpool %1/pdfspool\nLog %1/log\n"
                                                    "Label 1\nGrp root\n")
                                         .arg(root));
    if (!ok)
        return QStringLiteral("cannot write the queue's settings");

    // This process's own CUPS clients, such as Qt's print dialog, then reach this daemon instead
    // of the system's.
    qputenv("CUPS_SERVER", QFile::encodeName(socket));
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    // The daemon ends with the test, also when the test crashes.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground so daemon_ tracks its life; -c and -s name the two
    // configuration files.
    daemon_.start(path(QStringLiteral("sbin/cupsd")),
                  {QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                   path(QStringLiteral("cups-files.conf"))});
    if (!daemon_.waitForStarted(5000))
        return QStringLiteral("cupsd did not start: %1").arg(daemon_.errorString());
    // Ready once it answers on its socket.
    const QDeadlineTimer deadline(10000);
    // lpstat -r is retried every 50 ms; a daemon that exits, or is still silent after 10 s, ends
    // the wait with its output and the tail of its error log.
    while (!client(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains(QStringLiteral("is running"))) {
        if (deadline.hasExpired() || daemon_.state() != QProcess::Running)
            return QStringLiteral("cupsd did not answer: %1 %2").arg(QString::fromLocal8Bit(daemon_.readAll()), log());
        QThread::msleep(50);
    }
    QString error;
    // A null result means lpadmin failed, and error then holds its stderr; -v sends the printer's
    // jobs to the cups-pdf backend.
    if (client(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), printer_, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("cups-pdf:/") + printer_, QStringLiteral("-P"), QString::fromLatin1(kPpd),
                QStringLiteral("-o"), QStringLiteral("printer-is-shared=false"),
                // Poppler's default turns the fonts of Qt's PDF into
                // glyph pictures without text; Cairo keeps the text.
                QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")},
               &error)
            .isNull())
        return QStringLiteral("lpadmin failed: %1").arg(error);
    return {};
}

void CupsQueue::stop()
{
    // SIGTERM gets 5 s; kill follows only when the daemon has not ended by then.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(2000);
        }
    }
    // Clearing settingsFile_ and resetting dir_ (which deletes the temporary folder) leave a
    // second stop(), as from the destructor, nothing to remove.
    if (!settingsFile_.isEmpty()) {
        QFile::remove(settingsFile_);
        settingsFile_.clear();
    }
    dir_.reset();
}

QString CupsQueue::client(const QString &program, const QStringList &args, QString *error) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The socket is also set in the child's own environment, so the command reaches this daemon
    // whatever CUPS_SERVER this process holds.
    env.insert(QStringLiteral("CUPS_SERVER"), path(QStringLiteral("cups.sock")));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A command that runs past 10 s, crashes or exits non-zero gives a null string.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError());
        return QString();
    }
    QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Success with no output becomes an empty but non-null string so callers can tell it from
    // failure; waitForFiles() depends on that.
    if (out.isNull())
        out = QStringLiteral("");
    return out;
}

QStringList CupsQueue::outputFiles() const
{
    if (!dir_)
        return {};
    const QFileInfoList files =
        QDir(outputFolder()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
    QStringList out;
    for (const QFileInfo &f : files)
        out << f.absoluteFilePath();
    return out;
}

QStringList CupsQueue::jobs() const
{
    // A failed lpstat gives a null string, which splits into an empty list.
    return client(QStringLiteral("lpstat"),
                  {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), printer_})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool CupsQueue::waitForFiles(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QString pending = client(QStringLiteral("lpstat"), {QStringLiteral("-o"), printer_});
        // A failed lpstat never counts as an empty queue; idle needs success with only whitespace.
        const bool idle = !pending.isNull() && pending.trimmed().isEmpty();
        // Files are counted in total, earlier jobs' included, so count is the total expected.
        if (idle && outputFiles().size() >= count)
            return true;
        QThread::msleep(100);
    }
    return false;
}

QString CupsQueue::log() const
{
    QFile f(path(QStringLiteral("log/error_log")));
    // Only the last 4000 bytes are read; a missing log gives a null string.
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(4000)) : QString();
}
