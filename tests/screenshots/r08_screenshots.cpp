// r08-screenshots OUTDIR [CONNECTION_FILE]
//
// Opens each window of the system offscreen, in turn, against a database of
// demo data and saves a PNG of each into OUTDIR. The connection file is the
// connection.txt written by scripts/demo-db (default: $R08_TEST_CONNECTION).
#include "QtLanguage.h"
#include "Scenes.h"
#include "TestEnv.h"
#include "TestSession.h"
#include "WindowSnapshots.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace {
// Printed alone on stderr for wrong arguments, and ahead of the help text for -h or --help.
const char usage[] = "usage: r08-screenshots OUTDIR [CONNECTION_FILE]\n";
const char help[] = "\n"
                    "Opens each window of the system offscreen against a demo database and saves\n"
                    "a PNG of each into OUTDIR (created when missing), then lists the files.\n"
                    "\n"
                    "  OUTDIR           folder for the pictures\n"
                    "  CONNECTION_FILE  connection text of the database (default: the file named\n"
                    "                   by R08_TEST_CONNECTION); scripts/demo-db writes one\n"
                    "  -h, --help       this text\n"
                    "\n"
                    "Exit status: 0 every scene saved, 1 a scene failed or no connection could be\n"
                    "made, 2 wrong arguments or no connection file.\n";
} // namespace

int main(int argc, char **argv)
{
    // Every argument is scanned for a help flag before the count is checked, so even "OUTDIR
    // --help" or four arguments with -h print help and exit 0 rather than 2.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help") {
            std::printf("%s%s", usage, help);
            return 0;
        }
    }
    // A first argument starting with '-' is treated as an unknown option, not as a folder name,
    // and exits 2.
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    // Must be set before QApplication is built, since the platform plug-in is chosen then; a
    // platform the caller already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The argument overrides any R08_TEST_CONNECTION already in the environment, and is resolved
    // against the current directory before anything else can read it.
    if (argc == 3)
        qputenv("R08_TEST_CONNECTION", QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath().toLocal8Bit());
    QApplication app(argc, argv);
    // Qt's own texts as the plug-in makes them.
    QtLanguage::useBrazilianPortuguese();
    // The translator stays installed only while this unique_ptr lives, that is until main returns;
    // a null result leaves Qt's own texts untranslated.
    const std::unique_ptr<QTranslator> qtTranslation = QtLanguage::loadQtTranslation();
    if (qtTranslation)
        QCoreApplication::installTranslator(qtTranslation.get());
    const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "r08-screenshots: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    // Checked after OUTDIR is made, so a missing connection file still leaves the folder behind,
    // and exits 2 like a wrong argument.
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
    // Sorting by name makes the run order and the printed list independent of the order scenes()
    // returns.
    std::sort(all.begin(), all.end(), [](const Scene &a, const Scene &b) { return a.name < b.name; });
    // Shared by every scene: it gathers the saved files and the failures reported through fail().
    SceneContext ctx(outDir);
    for (const Scene &scene : all) {
        std::printf("scene %s\n", qPrintable(scene.name));
        TestEnv::freshConfigHome(); // each scene from what the windows show the first time
        // The data home is renewed too, so nothing saved by an earlier scene is seen by the next.
        TestEnv::freshDataHome();
        try {
            scene.run(ctx);
        } catch (const std::exception &e) {
            // A throwing scene is recorded as a failure and the loop moves on, so one bad scene
            // never stops the rest.
            ctx.fail(QStringLiteral("%1: %2").arg(scene.name, QString::fromUtf8(e.what())));
        }
    }
    TestSession::disconnect();
    for (const QString &f : ctx.files())
        std::printf("%s\n", qPrintable(f));
    for (const QString &f : ctx.failures())
        std::fprintf(stderr, "r08-screenshots: %s\n", qPrintable(f));
    // Exit 1 when any scene failed, even if all the others saved their pictures.
    return ctx.failures().isEmpty() ? 0 : 1;
}
