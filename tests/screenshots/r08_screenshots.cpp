// r08-screenshots OUTDIR [CONNECTION_FILE]
//
// Opens each window of the system offscreen, in turn, against a database of
// demo data and saves a PNG of each into OUTDIR. The connection file is the
// connection.txt written by scripts/demo-db (default: $R08_TEST_CONNECTION).
#include "Scenes.h"
#include "TestSession.h"
#include "WindowSnapshots.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: r08-screenshots OUTDIR [CONNECTION_FILE]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3)
        qputenv("R08_TEST_CONNECTION", QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath().toLocal8Bit());
    QApplication app(argc, argv);
    const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "r08-screenshots: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    if (!TestSession::available()) {
        std::fprintf(stderr, "r08-screenshots: no connection file (argument or R08_TEST_CONNECTION)\n");
        return 2;
    }
    try {
        TestSession::connect();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "r08-screenshots: cannot connect: %s\n", e.what());
        return 1;
    }

    QVector<Scene> all = scenes();
    std::sort(all.begin(), all.end(), [](const Scene &a, const Scene &b) { return a.name < b.name; });
    SceneContext ctx(outDir);
    for (const Scene &scene : all) {
        std::printf("scene %s\n", qPrintable(scene.name));
        try {
            scene.run(ctx);
        } catch (const std::exception &e) {
            ctx.fail(QStringLiteral("%1: %2").arg(scene.name, QString::fromUtf8(e.what())));
        }
    }
    TestSession::disconnect();
    for (const QString &f : ctx.files())
        std::printf("%s\n", qPrintable(f));
    for (const QString &f : ctx.failures())
        std::fprintf(stderr, "r08-screenshots: %s\n", qPrintable(f));
    return ctx.failures().isEmpty() ? 0 : 1;
}
