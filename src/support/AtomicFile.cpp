#include "AtomicFile.h"

#include "SystemReason.h"

#include "R08Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, not C++
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support::AtomicFile {

namespace {
// The file that is written. An existing one is found as the system finds it
// (realpath: every link resolved, those of its folders too); a link that
// dangles is followed by hand to the name it gives, a file to create.
QFileInfo finalTarget(const QString &path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    if (!real.isEmpty())
        return QFileInfo(real);
    QFileInfo target(path);
    int depth = 128; // as the system gives up on a loop of links
    while (target.isSymLink() && --depth > 0)
        target.setFile(target.symLinkTarget());
    if (depth <= 0)
        return QFileInfo(path);
    const QString folder = QDir(target.absolutePath()).canonicalPath();
    return folder.isEmpty() ? target : QFileInfo(QDir(folder).filePath(target.fileName()));
}

struct ProtectedFile {
    QString path;
    QString what;
};

struct ProtectedFiles {
    QMutex mutex;
    QList<ProtectedFile> files;
};

ProtectedFiles &protectedFiles()
{
    static ProtectedFiles p;
    return p;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The part file's name carries the writer's process id, so a later run can
// tell a part file whose writer is gone from one that is being written.
QString partFilePattern(const QFileInfo &target)
{
    return target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.XXXXXX.part").arg(target.fileName()).arg(QCoreApplication::applicationPid()));
}

// Removes the part files of target left by writers that are gone: the
// process named in the file's name no longer exists and nobody holds the
// file's writer lock. A file in any doubt is left alone.
void removeStalePartFiles(const QFileInfo &target)
{
    const QDir folder = target.absoluteDir();
    const QRegularExpression name(
        QStringLiteral("^\\.%1\\.(\\d+)\\.[A-Za-z0-9]{6}\\.part$").arg(QRegularExpression::escape(target.fileName())));
    const QStringList candidates = folder.entryList({QStringLiteral(".%1.*.part").arg(target.fileName())},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        const QRegularExpressionMatch m = name.match(candidate);
        bool pidOk = false;
        const qint64 pid = m.hasMatch() ? m.captured(1).toLongLong(&pidOk) : 0;
        if (!pidOk || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == QCoreApplication::applicationPid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(candidate));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

mode_t currentUmask()
{
    // Read without changing it; umask() itself can only set it.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// An existing target keeps its mode; a new one gets what the umask leaves
// of rw-rw-rw-, as any file the user creates.
mode_t targetMode(const QByteArray &target)
{
    struct stat st {};
    if (::stat(target.constData(), &st) == 0)
        return st.st_mode & 07777;
    return 0666 & ~currentUmask();
}

QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, why);
}

QString systemReason()
{
    return SystemReason::text(errno);
}

// Why a file of this kind is not replaced, or "" for a regular file.
QString kindProblem(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("é uma pasta.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("é um dispositivo, não um arquivo comum.");
    if (S_ISFIFO(mode))
        return QStringLiteral("é um FIFO (pipe nomeado), não um arquivo comum.");
    return QStringLiteral("não é um arquivo comum.");
}

// Why the file at path may not be replaced, or "". The name is looked up
// through the system (stat, open), never resolved by hand first, so a
// symbolic link is followed under the system's own rules, as a plain write
// through it would be: with protected_symlinks, a link in a shared sticky
// folder owned by neither the folder's owner nor the writer is refused, the
// superuser included. The system's rule rather than a copy of it: it covers
// every link on the way and keeps to the machine's setting.
QString replaceProblem(const QString &path, const QFileInfo &target)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    const bool isLink = ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return {}; // a new file, where the folder allows
        if (isLink)
            return QStringLiteral("o sistema não deixa seguir o link simbólico (%1).").arg(systemReason());
        return systemReason() + QLatin1Char('.');
    }
    if (!S_ISREG(st.st_mode))
        return kindProblem(st.st_mode);
    {
        ProtectedFiles &p = protectedFiles();
        QMutexLocker lock(&p.mutex);
        for (const ProtectedFile &file : std::as_const(p.files)) {
            struct stat kept {};
            if (::stat(QFile::encodeName(file.path).constData(), &kept) == 0 && sameFile(kept, st))
                return QStringLiteral("é %1, que não pode ser substituído.").arg(file.what);
        }
    }
    if (isLink) {
        // Opened the way a plain write through the link opens it, but
        // without creating or truncating anything: the file is replaced only
        // where such a write would be let in.
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return QStringLiteral("o link simbólico leva a um arquivo que não pode ser gravado (%1).")
                .arg(systemReason());
        ::close(fd);
    }
    // The name the part file is to take must be the file just checked.
    struct stat named {};
    if (::lstat(QFile::encodeName(target.absoluteFilePath()).constData(), &named) != 0 || !sameFile(named, st))
        return QStringLiteral("o arquivo mudou enquanto era verificado.");
    return {};
}
} // namespace

QString targetProblem(const QString &path)
{
    const QFileInfo target = finalTarget(path);
    const QString folder = target.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return QStringLiteral("A pasta de '%1' não existe.").arg(path);
    if (!folderInfo.isDir())
        return QStringLiteral("'%1' não é uma pasta.").arg(folder);
    const QString replacing = replaceProblem(path, target);
    if (!replacing.isEmpty())
        return cannotWrite(path, replacing);
    const QByteArray nativeFolder = QFile::encodeName(folder);
    if (::access(nativeFolder.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("Não é possível gravar na pasta '%1': %2").arg(folder, systemReason());
    long nameMax = ::pathconf(nativeFolder.constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const QByteArray partName = QFile::encodeName(QFileInfo(partFilePattern(target)).fileName());
    if (partName.size() > nameMax)
        return QStringLiteral("O nome do arquivo '%1' é longo demais (no máximo %2 bytes).")
            .arg(target.fileName())
            .arg(nameMax - (partName.size() - QFile::encodeName(target.fileName()).size()));
    if (QFile::encodeName(partFilePattern(target)).size() >= PATH_MAX)
        return QStringLiteral("O caminho '%1' é longo demais.").arg(path);
    return {};
}

void protect(const QString &path, const QString &what)
{
    ProtectedFiles &p = protectedFiles();
    QMutexLocker lock(&p.mutex);
    p.files.append({path, what});
}

bool sameTarget(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sameFile(sa, sb);
    return finalTarget(a).absoluteFilePath() == finalTarget(b).absoluteFilePath();
}

void write(const QString &path, const std::function<void(const QString &part)> &fill,
           const PartFileObserver &partFileChanged)
{
    const QFileInfo target = finalTarget(path);
    const QString replacing = replaceProblem(path, target);
    if (!replacing.isEmpty())
        throw FileError(cannotWrite(path, replacing));
    removeStalePartFiles(target);
    QTemporaryFile temp(partFilePattern(target));
    if (!temp.open())
        throw FileError(cannotWrite(path, SystemReason::fromSystemText(temp.errorString())));
    // The writer's lock, held while the file stays open here: a run that
    // looks for stale part files leaves this one alone.
    ::flock(temp.handle(), LOCK_EX | LOCK_NB);
    const auto announce = [&](const QString &part) {
        if (partFileChanged)
            partFileChanged(part);
    };
    announce(temp.fileName());
    // However this ends, the part file is renamed or removed before it
    // stops being announced.
    const auto gone = qScopeGuard([&] {
        if (temp.autoRemove())
            temp.remove();
        announce(QString());
    });

    fill(temp.fileName());
    const QByteArray from = QFile::encodeName(temp.fileName());
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    // Whatever took the target's name meanwhile, only a regular file is
    // replaced.
    struct stat now {};
    if (::lstat(to.constData(), &now) == 0 && !S_ISREG(now.st_mode))
        throw FileError(cannotWrite(path, kindProblem(now.st_mode)));
    if (::chmod(from.constData(), targetMode(to)) != 0)
        throw FileError(cannotWrite(path, systemReason()));
    if (std::rename(from.constData(), to.constData()) != 0)
        throw FileError(cannotWrite(path, systemReason()));
    temp.setAutoRemove(false);
}

} // namespace support::AtomicFile
