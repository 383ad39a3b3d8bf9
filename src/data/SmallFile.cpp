/*
 * Opens the path without waiting, checks the kind and size of the file it actually opened, then
 * reads it in 8 KB chunks into a Contents. The caller judges the outcome, the errno, and the owner
 * and mode taken from that same open file; reason() turns the errno into text.
 */
#include "SmallFile.h"

#include "SystemReason.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SmallFile {

QString Contents::reason() const
{
    return SystemReason::text(error);
}

Contents read(const QString &path, qint64 maxBytes)
{
    Contents c;
    // O_NONBLOCK lets a FIFO open at once, O_NOCTTY keeps a terminal from becoming the controlling
    // one, and O_CLOEXEC keeps the descriptor out of child programs.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        c.error = errno;
        return c;
    }
    struct stat st {};
    // fstat on the descriptor, not the name, so the checks describe the very file that is read.
    if (::fstat(fd, &st) != 0) {
        c.error = errno;
        ::close(fd);
        return c;
    }
    c.owner = st.st_uid;
    c.mode = st.st_mode;
    if (!S_ISREG(st.st_mode))
        c.outcome = Outcome::NotRegular;
    else if (st.st_size > maxBytes)
        c.outcome = Outcome::TooLarge;
    else
        c.outcome = Outcome::Read;
    // The size said may change while the file is read: the cap holds for
    // what is read, too.
    char buffer[8192];
    while (c.outcome == Outcome::Read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            c.outcome = Outcome::CannotRead;
            c.error = errno;
        } else if (n == 0) {
            break;
        } else if (c.bytes.size() + n > maxBytes) {
            c.outcome = Outcome::TooLarge;
        } else {
            c.bytes.append(buffer, qsizetype(n));
        }
    }
    ::close(fd);
    // Only a complete read keeps its bytes.
    if (c.outcome != Outcome::Read)
        c.bytes.clear();
    return c;
}

} // namespace SmallFile
