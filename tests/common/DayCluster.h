#pragma once
// Stopping and starting the cluster of a test that has one of its own
// (r08_add_test ... DAY): for the cases where the server goes away under
// the library.
#include "TestEnv.h"

#include <QProcess>
#include <QString>

namespace DayCluster {
// Stops the test's cluster (R08_TEST_DB_DIR); true when it stopped.
inline bool stop()
{
    return QProcess::execute(TestEnv::sourceDir() + QStringLiteral("/scripts/demo-db"),
                             {TestEnv::dbDir(), QStringLiteral("stop")})
           == 0;
}
// Starts it again with the day loaded afresh; "" or what went wrong.
inline QString start(const QString &day = QStringLiteral("small"))
{
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(TestEnv::sourceDir() + QStringLiteral("/scripts/demo-db"), {TestEnv::dbDir(), day});
    if (!demo.waitForFinished(280000) || demo.exitCode() != 0)
        return QString::fromLocal8Bit(demo.readAll());
    return {};
}
} // namespace DayCluster
