#include "ConnectionFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

bool ConnectionFile::read(const QString &path, QByteArray &bytes, QString &problem)
{
    bytes.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer; the
    // kind of file is checked on what was opened, not on the name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        problem = QStringLiteral("Não foi possível ler o arquivo de conexão '%1': %2").arg(path, systemReason(errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        problem = QStringLiteral("Não foi possível ler o arquivo de conexão '%1': %2").arg(path, systemReason(errno));
    } else if (!S_ISREG(st.st_mode)) {
        ok = false;
        problem = QStringLiteral("O arquivo de conexão '%1' não é um arquivo comum.").arg(path);
    } else {
        char buffer[8192];
        while (ok) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                problem =
                    QStringLiteral("Não foi possível ler o arquivo de conexão '%1': %2").arg(path, systemReason(errno));
            } else if (n == 0) {
                break;
            } else if (bytes.size() + n > MaxBytes) {
                ok = false;
                problem = QStringLiteral("O arquivo de conexão '%1' é grande demais (no máximo %2 KB).")
                              .arg(path)
                              .arg(MaxBytes / 1024);
            } else {
                bytes.append(buffer, qsizetype(n));
            }
        }
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}
