/*
 * Reads a connection file through SmallFile, capped at MaxBytes, and turns each refusal outcome
 * into one Portuguese line in problem. Bytes come back only from a file read in full whose owner
 * is the effective user and whose mode has no group or other bits set.
 */
#include "ConnectionFile.h"

#include "SmallFile.h"

#include <unistd.h>

bool ConnectionFile::read(const QString &path, QByteArray &bytes, QString &problem)
{
    SmallFile::Contents file = SmallFile::read(path, MaxBytes);
    // Cleared first, so every false return leaves bytes empty.
    bytes.clear();
    switch (file.outcome) {
    case SmallFile::Outcome::Read:
        break;
    case SmallFile::Outcome::NotRegular:
        problem = QStringLiteral("O arquivo de conexão '%1' não é um arquivo comum.").arg(path);
        return false;
    case SmallFile::Outcome::TooLarge:
        problem = QStringLiteral("O arquivo de conexão '%1' é grande demais (no máximo %2 KB).")
                      .arg(path)
                      .arg(MaxBytes / 1024);
        return false;
    case SmallFile::Outcome::CannotOpen:
    case SmallFile::Outcome::CannotRead:
        problem = QStringLiteral("Não foi possível ler o arquivo de conexão '%1': %2").arg(path, file.reason());
        return false;
    }
    // The password must not be readable by others (checked on the file
    // opened, so a swap after the check changes nothing).
    if (file.owner != ::geteuid() || (file.mode & 077) != 0) {
        problem = QStringLiteral("O arquivo de conexão '%1' tem a senha e não é só seu (modo %2): ele deve "
                                 "pertencer a você e só você pode lê-lo e gravá-lo (chmod 600 '%1').")
                      .arg(path, QStringLiteral("%1").arg(file.mode & 07777, 4, 8, QLatin1Char('0')));
        return false;
    }
    bytes = std::move(file.bytes);
    return true;
}
