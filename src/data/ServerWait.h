#pragma once
// How a statement waits for the server's answer on the connection's socket.
// Without anything installed the thread waits in poll(). Code that runs
// statements on a stack of its own installs a wait that hands the thread
// back to the event loop until the socket is ready, so the windows keep
// answering; such a wait may also throw to give the statement up (the
// statement is then cancelled on the server before the exception goes on).
class ServerWait {
public:
    virtual ~ServerWait() = default;
    // True when socket is readable (writable with forWrite), false when
    // timeoutMs milliseconds passed first (-1: no limit).
    virtual bool waitForSocket(int socket, bool forWrite, int timeoutMs) = 0;
    // Called now and then during long work on rows already received (many
    // rows converted): a wait that keeps a window answering hands the thread
    // back for a moment here. Nothing by default.
    virtual void pause() {}
    // pause() of the installed wait, at most once per sliceMs milliseconds
    // of the caller's clock (restarted when it pauses).
    static void pauseAfter(class QElapsedTimer &clock, int sliceMs = 10);

    // The wait installed on this thread, or nullptr (then pollSocket applies).
    static ServerWait *installed();
    // Waits for socket in poll(), blocking the thread.
    static bool pollSocket(int socket, bool forWrite, int timeoutMs);

    // Installs a wait for the lifetime of the scope.
    class Scope {
    public:
        explicit Scope(ServerWait *wait);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ServerWait *previous_;
    };
};
