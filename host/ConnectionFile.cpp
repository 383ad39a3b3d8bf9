#include "ConnectionFile.h"

#include "SmallFile.h"

bool ConnectionFile::read(const QString &path, QByteArray &bytes, QString &problem)
{
    SmallFile::Contents file = SmallFile::read(path, MaxBytes);
    switch (file.outcome) {
    case SmallFile::Outcome::Read:
        bytes = std::move(file.bytes);
        return true;
    case SmallFile::Outcome::NotRegular:
        problem = QStringLiteral("O arquivo de conexão '%1' não é um arquivo comum.").arg(path);
        break;
    case SmallFile::Outcome::TooLarge:
        problem = QStringLiteral("O arquivo de conexão '%1' é grande demais (no máximo %2 KB).")
                      .arg(path)
                      .arg(MaxBytes / 1024);
        break;
    case SmallFile::Outcome::CannotOpen:
    case SmallFile::Outcome::CannotRead:
        problem = QStringLiteral("Não foi possível ler o arquivo de conexão '%1': %2").arg(path, file.reason());
        break;
    }
    bytes.clear();
    return false;
}
