#pragma once
// A PostgreSQL wire proxy between the library and the test cluster, on a
// Unix socket of its own, for striking a session at a chosen statement.
// It counts the statements (simple-protocol Query messages) that clients
// send, over all its connections, and when statement N arrives it either
// has the server terminate that session (pg_terminate_backend, as an
// administrator would: the client reads the server's FATAL message and the
// end of the connection), or freezes (from then on nothing passes in
// either direction, on any connection, new ones included: a server that
// stopped answering, cancel requests included). Statements before N pass
// untouched.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SessionProxy {
public:
    enum class Strike { None, Terminate, Freeze };

    // serverSocket: the cluster's socket file (…/.s.PGSQL.5432);
    // superuserConninfo: a libpq connection string for pg_terminate_backend.
    SessionProxy(const QString &serverSocket, const QString &superuserConninfo);
    ~SessionProxy();
    SessionProxy(const SessionProxy &) = delete;
    SessionProxy &operator=(const SessionProxy &) = delete;

    // The folder to give libpq as host (its socket is .s.PGSQL.5432 there).
    QString socketFolder() const { return folder_; }
    // "SERVER NAME" for a connection text through the proxy.
    QString serverName() const;

    // Strikes at statement number (1-based, counted from now on).
    void strikeAt(int statement, Strike strike);
    // Statements seen since the last strikeAt (or the start), and their texts.
    int statementCount() const;
    QStringList statements() const;
    // Whether the strike happened.
    bool struck() const { return struck_.load(); }
    // Lets everything pass again (a frozen proxy thaws; connections that
    // were frozen are closed, as a server that came back would have lost them).
    void reset();

private:
    struct Link;
    void acceptLoop();
    void serve(int client);
    bool onClientMessage(Link &link, char type, const QByteArray &body);
    void terminate(int pid);

    QString folder_;
    QString serverSocket_;
    QString superuser_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> links_;
    QStringList seen_;
    int strikeAt_ = 0;
    Strike strike_ = Strike::None;
    std::atomic<bool> struck_{false};
    std::atomic<bool> frozen_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> generation_{0};
};
