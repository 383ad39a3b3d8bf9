#pragma once
// Engine-internal helpers shared by the template classes.
#include <QFileDevice>
#include <QFont>
#include <QString>

#include "SystemReason.h"

namespace reportengine::internal {

// Bumped whenever a component is added anywhere, so name caches know to rebuild.
quint64 &structureVersion();

// "Arial" and other Windows families mapped to an installed equivalent.
QString resolveFontFamily(const QString &family);
QFont makeFont(const QString &family, double pointSize, bool bold);

// Why writing file failed. A short write (the disk full, the file size
// limit reached) leaves Qt without the system's reason ("Unknown error");
// writing the rest of the buffer once more meets the error itself.
inline QString writeFailure(QFileDevice &file)
{
    file.flush();
    return SystemReason::fromSystemText(file.errorString());
}

// Why the file failed, in Portuguese where the system gave the reason.
inline QString failure(const QFileDevice &file)
{
    return SystemReason::fromSystemText(file.errorString());
}

// "Não foi possível gravar o arquivo <path>", with the reason when known.
inline QString cannotWrite(const QString &path, const QString &why)
{
    return why.isEmpty() ? QStringLiteral("Não foi possível gravar o arquivo %1").arg(path)
                         : QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, why);
}

} // namespace reportengine::internal
