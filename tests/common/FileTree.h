#pragma once
// What a folder tree holds, entry by entry: for tests that check that a
// refused write changed nothing (no file replaced, no link turned into a
// file, no part file left).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <sys/stat.h>

namespace FileTree {

// Every entry under root as lstat shows it (name, kind and mode, inode,
// owner), with the bytes of the files and where the links lead. Nothing is
// opened but regular files, so a FIFO in the tree is not waited on.
inline QStringList snapshot(const QString &root)
{
    QStringList all;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QString line = QStringLiteral("%1 %2 %3 uid=%4")
                           .arg(QDir(root).relativeFilePath(path))
                           .arg(st.st_mode, 0, 8)
                           .arg(st.st_ino)
                           .arg(st.st_uid);
        QFile file(path);
        if (S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly))
            line += QLatin1Char(' ') + QString::fromLatin1(file.readAll().toHex());
        else if (S_ISLNK(st.st_mode))
            line += QStringLiteral(" -> ") + QFile::symLinkTarget(path);
        all << line;
    }
    all.sort();
    return all;
}

} // namespace FileTree
