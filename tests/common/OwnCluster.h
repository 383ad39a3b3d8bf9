#pragma once
// A private PostgreSQL cluster with the small demo day, in a temporary
// folder, for tests that stop the server under the library. Stopped when
// the object goes.
#include <QString>
#include <QTemporaryDir>

class OwnCluster {
public:
    OwnCluster();
    ~OwnCluster();
    OwnCluster(const OwnCluster &) = delete;
    OwnCluster &operator=(const OwnCluster &) = delete;

    // Creates the cluster (or starts it again) and loads the small day
    // afresh; returns "" or what went wrong.
    QString start();
    // Stops the server; true when it stopped.
    bool stop();
    bool isUp() const { return up_; }
    // The cluster's folder (its Unix socket lives there), and its connection text.
    QString dir() const { return dir_; }
    QString connectionFile() const { return dir_ + QStringLiteral("/connection.txt"); }
    // A folder beside the cluster for the test's own files.
    QString workPath(const QString &name) const { return work_.filePath(name); }

private:
    QTemporaryDir work_;
    QString dir_;
    bool up_ = false;
};
