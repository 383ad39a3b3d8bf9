#pragma once
// The connection file of r08 and r08-host: a small text of NAME=value lines,
// read as a SmallFile (a regular file only, up to MaxBytes): a device, a FIFO
// or a folder given by mistake is refused at once instead of being read
// without end or waited on.
#include <QByteArray>
#include <QString>

namespace ConnectionFile {
constexpr qint64 MaxBytes = qint64(64) * 1024;
// The file's bytes, or false with problem set to a one-line refusal.
bool read(const QString &path, QByteArray &bytes, QString &problem);
} // namespace ConnectionFile
