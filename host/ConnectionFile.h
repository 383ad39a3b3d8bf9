#pragma once
// The connection file of r08 and r08-host: a small text of NAME=value lines,
// read as a SmallFile (a regular file only, up to MaxBytes): a device, a FIFO
// or a folder given by mistake is refused at once instead of being read
// without end or waited on. It holds a password, so, like the settings
// file, it is read only when it belongs to the user and nobody else may
// read or write it (mode 0600).
#include <QByteArray>
#include <QString>

class ConnectionText;

namespace ConnectionFile {
constexpr qint64 MaxBytes = qint64(64) * 1024;

// The file's bytes, or false with problem set to a one-line refusal.
bool read(const QString &path, QByteArray &bytes, QString &problem);

// The text of the file at path, checked as r08 checks it before any
// database work: SERVER NAME, USER NAME and PASSWORD present and not blank,
// SERVER NAME well formed, DEFAULT COMPANY a finite number when given.
// Returns the one-line refusal, or "" with text set.
QString check(const QString &path, const QByteArray &bytes, ConnectionText &text);
} // namespace ConnectionFile
