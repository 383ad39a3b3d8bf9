/*
 * Stands between libpq clients and a PostgreSQL server's Unix socket and passes the wire protocol
 * through while watching simple queries. The constructor listens in a fresh temporary folder and
 * starts acceptLoop() on its own thread, which starts one serve() thread per client. serve() cuts
 * both directions into whole messages, learns the backend pid from BackendKeyData and hands each
 * client message to onClientMessage(). That method records queries and, at the statement chosen by
 * strikeAt(), either freezes every link or terminates the backend; seen_ and the strike settings
 * are guarded by mutex_.
 */
#include "SessionProxy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Returns -1 when connecting fails; qstrncpy cuts a path too long for sun_path and keeps it
// terminated.
int connectUnix(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer fail the send instead of raising SIGPIPE; EINTR
        // retries, and a zero or failed send gives false.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

quint32 bigEndian32(const char *p)
{
    // memcpy reads the four bytes at any alignment; ntohl turns network order into host order.
    quint32 v;
    std::memcpy(&v, p, 4);
    return ntohl(v);
}
} // namespace

// One client connection and its server connection; the bytes of each
// direction are cut into messages as they pass.
struct SessionProxy::Link {
    int client = -1;
    int server = -1;
    int pid = 0; // the backend, from its BackendKeyData
    bool startupDone = false;
    QByteArray fromClient, fromServer;
};

SessionProxy::SessionProxy(const QString &serverSocket, const QString &superuserConninfo)
    : serverSocket_(serverSocket), superuser_(superuserConninfo)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/r08proxy-XXXXXX"));
    // The folder must outlive this local object; the destructor removes it.
    dir.setAutoRemove(false);
    folder_ = dir.path();
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // This is the socket name libpq looks for with host=folder_ and port=5432, as serverName()
    // gives them.
    qstrncpy(address.sun_path, QFile::encodeName(folder_ + QStringLiteral("/.s.PGSQL.5432")).constData(),
             sizeof address.sun_path);
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
        qFatal("SessionProxy: cannot listen in %s: %s", qPrintable(folder_), strerror(errno));
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        qFatal("SessionProxy: pipe: %s", strerror(errno));
    acceptor_ = std::thread([this] { acceptLoop(); });
}

SessionProxy::~SessionProxy()
{
    stopping_ = true;
    // The acceptor is joined before links_ is taken, since it may still add a thread. The links
    // are joined outside the lock because a link inside onClientMessage() needs mutex_; each link
    // ends within its 50 ms poll once stopping_ is set.
    if (::write(wake_[1], "x", 1) < 0) {}
    acceptor_.join();
    std::vector<std::thread> links;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        links.swap(links_);
    }
    for (std::thread &t : links)
        t.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    QDir(folder_).removeRecursively();
}

QString SessionProxy::serverName() const
{
    return QStringLiteral("host=%1 port=5432 dbname=r08").arg(folder_);
}

void SessionProxy::strikeAt(int statement, Strike strike)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
    // Statements are counted from 1 after this call: strikeAt(3, …) strikes the third query, and 0
    // disables striking.
    strikeAt_ = statement;
    strike_ = strike;
    struck_ = false;
}

int SessionProxy::statementCount() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return int(seen_.size());
}

QStringList SessionProxy::statements() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

void SessionProxy::reset()
{
    strikeAt(0, Strike::None);
    // generation_ changes before frozen_ clears, so a link in its frozen branch sees the new
    // generation and closes instead of passing traffic again.
    ++generation_;
    frozen_ = false;
}

void SessionProxy::acceptLoop()
{
    while (!stopping_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // The wake byte is never read, so once it is written every poll returns at once and the
        // loop ends on stopping_; a failed poll is retried.
        if (::poll(fds, 2, -1) <= 0 || fds[1].revents)
            continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const std::lock_guard<std::mutex> lock(mutex_);
        links_.emplace_back([this, client] { serve(client); });
    }
}

bool SessionProxy::onClientMessage(Link &link, char type, const QByteArray &body)
{
    if (type != 'Q')
        return true;
    Strike strike = Strike::None;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A Query body ends with a NUL, dropped here, and simplified() collapses whitespace; other
        // message types pass uncounted.
        seen_ << QString::fromUtf8(body.left(body.size() - 1)).simplified();
        if (strikeAt_ > 0 && seen_.size() == strikeAt_)
            strike = strike_;
    }
    if (strike == Strike::None)
        return true;
    struck_ = true;
    if (strike == Strike::Freeze) {
        frozen_ = true;
        return false;
    }
    // pg_terminate_backend waits up to 5000 ms for the backend to end.
    terminate(link.pid);
    return false; // the statement never reaches the server
}

void SessionProxy::terminate(int pid)
{
    // A new superuser connection is made for each strike; PQfinish also runs when connecting
    // failed, to free the connection.
    PGconn *su = PQconnectdb(superuser_.toUtf8().constData());
    if (PQstatus(su) == CONNECTION_OK) {
        const QByteArray sql = "SELECT pg_terminate_backend(" + QByteArray::number(pid) + ", 5000)";
        PQclear(PQexec(su, sql.constData()));
    }
    PQfinish(su);
}

void SessionProxy::serve(int client)
{
    Link link;
    link.client = client;
    link.server = connectUnix(QFile::encodeName(serverSocket_));
    const int generation = generation_;
    char buffer[65536];
    while (!stopping_ && link.server >= 0) {
        if (frozen_ || generation != generation_) {
            // Frozen: nothing passes. Thawed: a connection of the frozen
            // time is gone.
            if (generation != generation_)
                break;
            ::usleep(10000);
            continue;
        }
        pollfd fds[2] = {{link.client, POLLIN, 0}, {link.server, POLLIN, 0}};
        // The 50 ms timeout lets the loop recheck stopping_, frozen_ and generation_.
        if (::poll(fds, 2, 50) <= 0)
            continue;
        // A freeze set by another link during the poll stops this one before it forwards anything.
        if (frozen_)
            continue;
        if (fds[1].revents) {
            const ssize_t n = ::recv(link.server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            link.fromServer.append(buffer, n);
            // BackendKeyData ('K', length 12, pid, key) names the backend.
            while (link.fromServer.size() >= 5) {
                // A typed message is a type byte and then a length that counts itself but not the
                // type, so it spans length + 1 bytes (13 for BackendKeyData). A partial message
                // stays buffered until the rest arrives.
                const quint32 length = bigEndian32(link.fromServer.constData() + 1);
                if (quint32(link.fromServer.size()) < length + 1)
                    break;
                if (link.fromServer.at(0) == 'K' && length == 12)
                    link.pid = int(bigEndian32(link.fromServer.constData() + 5));
                if (!writeAll(link.client, link.fromServer.constData(), length + 1))
                    goto done;
                link.fromServer.remove(0, qsizetype(length) + 1);
            }
        }
        if (fds[0].revents) {
            const ssize_t n = ::recv(link.client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            link.fromClient.append(buffer, n);
            while (true) {
                if (!link.startupDone) {
                    // The startup packet (or a cancel request) has no type byte.
                    if (link.fromClient.size() < 4)
                        break;
                    // The untyped packet's length counts itself, so exactly length bytes are
                    // forwarded.
                    const quint32 length = bigEndian32(link.fromClient.constData());
                    if (quint32(link.fromClient.size()) < length)
                        break;
                    if (!writeAll(link.server, link.fromClient.constData(), length))
                        goto done;
                    link.fromClient.remove(0, qsizetype(length));
                    link.startupDone = true;
                    continue;
                }
                if (link.fromClient.size() < 5)
                    break;
                const quint32 length = bigEndian32(link.fromClient.constData() + 1);
                if (quint32(link.fromClient.size()) < length + 1)
                    break;
                const char type = link.fromClient.at(0);
                // For a Query of SELECT 1, length is 13 and body is its 9 bytes with the NUL.
                const QByteArray body = link.fromClient.mid(5, qsizetype(length) - 4);
                if (onClientMessage(link, type, body)) {
                    if (!writeAll(link.server, link.fromClient.constData(), length + 1))
                        goto done;
                }
                // The message leaves the buffer whether it was forwarded or dropped.
                link.fromClient.remove(0, qsizetype(length) + 1);
            }
        }
    }
done:
    // link.server is -1 when connecting to the server failed, and then only the client is closed.
    if (link.server >= 0)
        ::close(link.server);
    ::close(link.client);
}
