// Where AtomicFile writes: over a regular file (its mode kept), through a
// symbolic link as a plain write through it would be let in; never over a
// device, a FIFO, a folder or a protected file, however that is named. A
// refused target is refused before any byte is made, by targetProblem and by
// write alike, and everything stays as it was.
#include "AtomicFile.h"
#include "FileTree.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace support;

namespace {
// Local 8-bit encoding of a path, for the POSIX calls below.
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Writes the bytes into a new or emptied file, then chmods it. Creating the file applies the
// umask, so only the chmod gives the exact mode. A failed QVERIFY here returns from this helper
// only.
void writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    QCOMPARE(::chmod(native(path).constData(), mode), 0);
}

// An unreadable or missing path gives an empty array.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the kernel setting can be read and trims to "1". A missing file counts as off.
bool protectedSymlinksOn()
{
    QFile f(QStringLiteral("/proc/sys/fs/protected_symlinks"));
    return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "1";
}
} // namespace

class TestSupportAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void targets_data();
    void targets();
};

void TestSupportAtomicFile::targets_data()
{
    QTest::addColumn<QString>("target");  // under the test's folder
    QTest::addColumn<QString>("refusal"); // "" = written
    QTest::addColumn<QString>("written"); // the file that takes the new bytes
    QTest::addColumn<int>("mode");        // its mode afterwards; -1: the umask's

    // A regular file is replaced in place and keeps its 0640.
    QTest::newRow("ordinary file") << "here/report.pdf"
                                   << ""
                                   << "here/report.pdf" << 0640;
    // A link is written through: the file in elsewhere gets the bytes and keeps 0604, and the link
    // stays a link.
    QTest::newRow("link into another folder") << "here/link.pdf"
                                              << ""
                                              << "elsewhere/report.pdf" << 0604;
    // A dangling link makes its target. The new file's mode is not checked.
    QTest::newRow("link to a file still to make") << "here/dangling.pdf"
                                                  << ""
                                                  << "elsewhere/new.pdf" << -1;
    QTest::newRow("link another user left in a shared sticky folder") << "shared/link.pdf"
                                                                      << "o sistema não deixa seguir o link simbólico"
                                                                      << "" << 0;
    QTest::newRow("character device") << "here/null"
                                      << "é um dispositivo, não um arquivo comum."
                                      << "" << 0;
    QTest::newRow("FIFO") << "here/fifo"
                          << "é um FIFO (pipe nomeado), não um arquivo comum."
                          << "" << 0;
    QTest::newRow("folder") << "here/folder"
                            << "é uma pasta."
                            << "" << 0;
    // The four rows that follow reach the protected file in four ways: its own path, a hard link,
    // a path with ".." and ".", and a symbolic link. Each must be refused in the same words.
    QTest::newRow("protected file") << "here/conn.txt"
                                    << "é o arquivo de conexão, que não pode ser substituído."
                                    << "" << 0;
    QTest::newRow("hard link to the protected file") << "elsewhere/conn-hard.txt"
                                                     << "é o arquivo de conexão, que não pode ser substituído."
                                                     << "" << 0;
    QTest::newRow("protected file spelt otherwise") << "elsewhere/../here/./conn.txt"
                                                    << "é o arquivo de conexão, que não pode ser substituído."
                                                    << "" << 0;
    QTest::newRow("link to the protected file") << "elsewhere/conn-link.txt"
                                                << "é o arquivo de conexão, que não pode ser substituído."
                                                << "" << 0;
}

void TestSupportAtomicFile::targets()
{
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    QFETCH(QString, written);
    QFETCH(int, mode);
    // A fresh folder for each row, so no row sees another row's files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto at = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    for (const char *folder : {"here", "here/folder", "elsewhere", "shared", "private"})
        QVERIFY(QDir().mkpath(at(folder)));
    writeFile(at("here/report.pdf"), "the report of yesterday", 0640);
    writeFile(at("elsewhere/report.pdf"), "the report of yesterday", 0604);
    QVERIFY(QFile::link(QStringLiteral("../elsewhere/report.pdf"), at("here/link.pdf")));
    QVERIFY(QFile::link(QStringLiteral("../elsewhere/new.pdf"), at("here/dangling.pdf")));
    QCOMPARE(::mkfifo(native(at("here/fifo")).constData(), 0600), 0);
    writeFile(at("here/conn.txt"), "SERVER NAME=r08\nUSER NAME=r08_app\nPASSWORD=segredo\n", 0600);
    AtomicFile::protect(at("here/conn.txt"), QStringLiteral("o arquivo de conexão"));
    // The hard link shares the protected file's inode under a different name.
    QCOMPARE(::link(native(at("here/conn.txt")).constData(), native(at("elsewhere/conn-hard.txt")).constData()), 0);
    QVERIFY(QFile::link(at("here/conn.txt"), at("elsewhere/conn-link.txt")));
    // A root-only file elsewhere, and a link to it that another user planted
    // in a world-writable sticky folder (as /tmp is).
    writeFile(at("private/secret"), "root only", 0600);
    // World-writable with the sticky bit, as the shared folder of the sticky-folder row.
    QCOMPARE(::chmod(native(at("shared")).constData(), 01777), 0);
    QVERIFY(QFile::link(at("private/secret"), at("shared/link.pdf")));

    const QByteArray tag(QTest::currentDataTag());
    // Making the device node needs privilege, so without it that row is skipped.
    if (tag == "character device" && ::mknod(native(at("here/null")).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("making a device node needs the right to (CAP_MKNOD)");
    if (tag.startsWith("link another user")) {
        if (::geteuid() != 0)
            QSKIP("giving the link to another user needs root");
        if (!protectedSymlinksOn())
            QSKIP("fs.protected_symlinks is off here: a plain write would follow the link too");
        // lchown changes the owner of the link itself, not of its target, so the link belongs to a
        // different user.
        QCOMPARE(::lchown(native(at("shared/link.pdf")).constData(), 65534, 65534), 0);
    }
    // A reader on the FIFO, so that opening it to write could never wait;
    // nothing may reach it.
    const int fifoReader = ::open(native(at("here/fifo")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fifoReader >= 0);
    // The guard closes the reader on every return from here, a failed check included.
    const auto closeReader = qScopeGuard([fifoReader] { ::close(fifoReader); });

    const QString path = dir.filePath(target);
    const QStringList before = FileTree::snapshot(dir.path());
    // targetProblem is asked first and write second, so each is checked on its own against the
    // untouched tree.
    const QString problem = AtomicFile::targetProblem(path);
    bool filled = false;
    QString error;
    try {
        // filled shows whether write ever called back with a part file to fill.
        AtomicFile::write(path, [&](const QString &part) {
            filled = true;
            QFile f(part);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the report of today");
        });
    } catch (const AtomicFile::FileError &e) {
        error = e.message();
    }
    char byte = 0;
    // A result of 0 or -1 means no byte reached the FIFO. A positive count would mean something
    // was written into it.
    QVERIFY(::read(fifoReader, &byte, 1) <= 0); // nothing came through

    if (!refusal.isEmpty()) {
        const QString message = QStringLiteral("Não foi possível gravar o arquivo %1: ").arg(path);
        QVERIFY2(problem.startsWith(message) && problem.contains(refusal), qPrintable(problem));
        QVERIFY2(error.startsWith(message) && error.contains(refusal), qPrintable(error));
        QVERIFY(!filled);
        // The tree matches its earlier snapshot, so no part file and no new entry were left
        // behind.
        QCOMPARE(FileTree::snapshot(dir.path()), before);
        return;
    }
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(bytesOf(dir.filePath(written)), QByteArray("the report of today"));
    // stat follows links, so the mode checked is the one of the file that was actually written.
    if (mode >= 0) {
        struct stat st {};
        QCOMPARE(::stat(native(dir.filePath(written)).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }
    // The links stay links; nothing else changed but the file written.
    QVERIFY(QFileInfo(at("here/link.pdf")).isSymLink());
    QVERIFY(QFileInfo(at("here/dangling.pdf")).isSymLink());
    // Drops the entries whose line begins with the written path and a space. Everything else must
    // equal the snapshot taken before.
    const auto others = [&](QStringList entries) {
        entries.removeIf([&](const QString &line) { return line.startsWith(written + QLatin1Char(' ')); });
        return entries;
    };
    QCOMPARE(others(FileTree::snapshot(dir.path())), others(before));
}

// Starts without widgets, since this test only touches files.
QTEST_GUILESS_MAIN(TestSupportAtomicFile)
#include "tst_support_atomic_file.moc"
