// Report pages of R08 as the preview shows them: the first room page, the
// room page with the most lots in its header, and the summary page. The run
// and the template are those of the product, over line 1 of the demo day in
// the connected database (small, typical or large).
#include "DemoRun.h"

#include <QDir>
#include <QImage>
#include <cstdio>

using namespace reportengine;

namespace {

void reportPages(SceneContext &ctx)
{
    DemoRun demo;
    if (!demo.prepare(ctx, QStringLiteral("report pages")))
        return;
    const PageModel model = demo.report().generate();

    int firstRoom = -1, manyLots = -1, summary = -1;
    size_t mostLots = 0;
    for (int page = 0; page < model.pageCount(); ++page) {
        if (!model.itemsNamed(page, QStringLiteral("ppDBText5")).empty()) {
            if (firstRoom < 0)
                firstRoom = page;
            const size_t lots = model.itemsNamed(page, QStringLiteral("ppDBText19")).size();
            if (lots > mostLots) {
                mostLots = lots;
                manyLots = page;
            }
        }
        if (summary < 0 && !model.itemsNamed(page, QStringLiteral("ppLabel23")).empty())
            summary = page;
    }
    const struct {
        int page;
        const char *name;
    } shots[] = {{firstRoom, "R08-page-first-room"}, {manyLots, "R08-page-many-lots"}, {summary, "R08-page-summary"}};
    for (const auto &shot : shots) {
        if (shot.page < 0) {
            ctx.fail(QStringLiteral("report pages: no page for %1").arg(QLatin1String(shot.name)));
            continue;
        }
        // The whole page, as painted for the preview; saved directly because
        // a page is larger than the offscreen screen a window would get.
        const QString file = QDir(ctx.outDir()).filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"));
        if (Report::pageImage(model, shot.page, 110).save(file))
            std::printf("%s\n", qPrintable(file));
        else
            ctx.fail(QStringLiteral("report pages: could not save %1").arg(file));
    }
}

const SceneRegistration reg(QStringLiteral("report-pages"), reportPages);

} // namespace
