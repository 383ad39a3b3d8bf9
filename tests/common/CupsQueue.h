#pragma once
// A print queue of a test's own: Debian's cupsd started in a temporary
// folder, listening only on a Unix socket there, with one cups-pdf printer
// whose jobs land as PDF files in outputFolder(). The process's CUPS clients
// (Qt's print dialog and printer) are pointed at it through CUPS_SERVER.
//
// cups-pdf reads its settings from /etc/cups/cups-pdf-<printer>.conf only,
// so that one file (named after this queue) lives outside the folder while
// the queue runs. The daemon and the backend run from copies inside the
// folder: confinement profiles that attach to the installed paths (AppArmor
// on a stock Debian) would otherwise keep them out of the folder.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class CupsQueue {
public:
    CupsQueue() = default;
    ~CupsQueue() { stop(); }
    CupsQueue(const CupsQueue &) = delete;
    CupsQueue &operator=(const CupsQueue &) = delete;

    // Starts the daemon and adds the printer. Returns "" when the queue is
    // ready, else why it cannot run here (not root, packages missing, the
    // daemon did not start).
    QString start();
    // Stops the daemon and removes what start() put in place.
    void stop();

    QString printer() const { return printer_; }
    QString outputFolder() const;
    // The PDF files the printer has written so far, oldest first.
    QStringList outputFiles() const;
    // Waits until the printer has written count files in all and no job is
    // pending or printing; false after timeoutMs.
    bool waitForFiles(int count, int timeoutMs);
    // Jobs the daemon holds in any state (pending, printing, completed...).
    QStringList jobs() const;
    // The daemon's log, for a failure's message.
    QString log() const;

private:
    QString path(const QString &name) const;
    // Runs a CUPS client command against this daemon; its stdout, or a null
    // string when it failed.
    QString client(const QString &program, const QStringList &args, QString *error = nullptr) const;

    std::unique_ptr<QTemporaryDir> dir_;
    QProcess daemon_;
    QString printer_;
    QString settingsFile_; // /etc/cups/cups-pdf-<printer>.conf
};
