#pragma once
// A small text file read whole (the connection file, the settings file).
// Only a regular file is read, and only up to a size cap: the file is opened
// without waiting (a FIFO then has no writer to wait for) and its kind and
// size are checked on what was opened, not on the name, so a device, a FIFO
// or a folder named by mistake is refused at once instead of being read
// without end or waited on.
#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace SmallFile {

enum class Outcome {
    Read,       // bytes holds the whole file
    CannotOpen, // error says why (ENOENT: there is no such file)
    NotRegular, // a folder, a device, a FIFO or a socket
    TooLarge,   // more than the cap; nothing read
    CannotRead, // error says why
};

struct Contents {
    Outcome outcome = Outcome::CannotOpen;
    int error = 0; // errno of CannotOpen and CannotRead
    // Of the file opened (all but CannotOpen), for checks on who may read it.
    uid_t owner = 0;
    mode_t mode = 0;
    QByteArray bytes;

    // The system's reason for CannotOpen and CannotRead.
    QString reason() const;
};

Contents read(const QString &path, qint64 maxBytes);

} // namespace SmallFile
