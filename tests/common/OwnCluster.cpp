/*
 * Starts and stops a private database cluster through the source tree's demo-db script, in a
 * folder inside its own temporary folder. up_ records whether start() succeeded, and stop() acts
 * only then.
 */
#include "OwnCluster.h"

#include "TestEnv.h"

#include <QFile>
#include <QProcess>

namespace {
QString demoDb()
{
    return TestEnv::sourceDir() + QStringLiteral("/scripts/demo-db");
}
} // namespace

// work_ is declared before dir_, so the temporary folder exists when dir_ is taken from it.
OwnCluster::OwnCluster() : dir_(work_.filePath(QStringLiteral("db"))) {}

OwnCluster::~OwnCluster()
{
    stop();
}

QString OwnCluster::start()
{
    if (!work_.isValid())
        return QStringLiteral("no temporary folder");
    // The server runs as its own system user, which must reach the cluster's folder.
    if (!QFile::setPermissions(work_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ExeOther))
        return QStringLiteral("cannot open %1 to the server's user").arg(work_.path());
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(demoDb(), {dir_, QStringLiteral("small")});
    if (!demo.waitForFinished(280000) || demo.exitCode() != 0)
        return QString::fromLocal8Bit(demo.readAll());
    up_ = true;
    return {};
}

bool OwnCluster::stop()
{
    if (!up_)
        return true;
    // up_ stays true when the stop command fails, so the destructor's stop() tries again.
    up_ = QProcess::execute(demoDb(), {dir_, QStringLiteral("stop")}) != 0;
    return !up_;
}
