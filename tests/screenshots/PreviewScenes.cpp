// The preview window over line 1 of the demo day: as it opens, with a
// SISBOV found (the matches marked), with the page thumbnails, with the list
// of parts and with the overview.
#include "DayOverview.h"
#include "OutlinePanel.h"
#include "PageThumbnails.h"
#include "PreviewFindBar.h"
#include "DemoRun.h"
#include "R08Overview.h"
#include "R08Spreadsheet.h"
#include "ReportViewer.h"
#include "Scenes.h"
#include "U_Preview7.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace reportengine;

namespace {

// Runs the report of line 1 in the preview and calls step once every page
// is made; the window is closed afterwards.
void withPreview(SceneContext &ctx, const QString &scene, const std::function<void(TCF_Preview7 *)> &step)
{
    DemoRun demo;
    if (!demo.prepare(ctx, scene, R08Run::SummaryRows::WhenPrinted))
        return;
    TCF_Preview7 window;
    // As the report form opens it: the spreadsheet of its rows is offered,
    // and the overview follows the report.
    window.setSpreadsheetExport(
        {demo.report().documentTitle(), [&demo](const QString &path) { R08Spreadsheet::save(demo.data(), path); }});
    R08Overview::followGeneration(&window, demo.data());
    ctx.whenModal([&window](QWidget *modal) { return modal == &window && window.Executed; },
                  [&](QWidget *) {
                      step(&window);
                      window.B_Sair->click();
                  });
    window.Execute(&demo.report());
}

const SceneRegistration preview(QStringLiteral("preview"), [](SceneContext &ctx) {
    withPreview(ctx, QStringLiteral("preview"),
                [&ctx](TCF_Preview7 *w) { ctx.save(w, QStringLiteral("CF_Preview7")); });
});

const SceneRegistration previewFind(QStringLiteral("preview-find"), [](SceneContext &ctx) {
    withPreview(ctx, QStringLiteral("preview-find"), [&ctx](TCF_Preview7 *w) {
        const QString sisbov = R08Report::lastSisbovPrinted(w->ppViewer1->pageModel());
        if (sisbov.isEmpty()) {
            ctx.fail(QStringLiteral("preview-find: no SISBOV printed"));
            return;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w->findBar->findEdit(), sisbov);
        if (w->findBar->hitCount() == 0)
            ctx.fail(QStringLiteral("preview-find: %1 not found").arg(sisbov));
        ctx.save(w, QStringLiteral("CF_Preview7-find"));
    });
});

const SceneRegistration previewThumbnails(QStringLiteral("preview-thumbnails"), [](SceneContext &ctx) {
    withPreview(ctx, QStringLiteral("preview-thumbnails"), [&ctx](TCF_Preview7 *w) {
        QTest::mouseClick(w->thumbnailsButton, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        ctx.save(w, QStringLiteral("CF_Preview7-thumbnails"));
    });
});

const SceneRegistration previewRooms(QStringLiteral("preview-rooms"), [](SceneContext &ctx) {
    withPreview(ctx, QStringLiteral("preview-rooms"), [&ctx](TCF_Preview7 *w) {
        QTest::mouseClick(w->outlineButton, Qt::LeftButton);
        if (w->outlinePanel->topLevelItemCount() < 3) {
            ctx.fail(QStringLiteral("preview-rooms: fewer than three parts listed"));
            return;
        }
        // The third room, chosen in the list.
        QTreeWidgetItem *third = w->outlinePanel->topLevelItem(2);
        QTest::mouseClick(w->outlinePanel->viewport(), Qt::LeftButton, {},
                          w->outlinePanel->visualItemRect(third).center());
        ctx.save(w, QStringLiteral("CF_Preview7-rooms"));
    });
});

const SceneRegistration previewOverview(QStringLiteral("preview-overview"), [](SceneContext &ctx) {
    withPreview(ctx, QStringLiteral("preview-overview"), [&ctx](TCF_Preview7 *w) {
        QTest::mouseClick(w->overviewButton, Qt::LeftButton);
        OverviewChart *chart = w->overview->chart();
        if (chart->data().bars.empty()) {
            ctx.fail(QStringLiteral("preview-overview: no bar"));
            return;
        }
        // The last room, clicked on its bar.
        const int last = int(chart->data().bars.size()) - 1;
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->barRect(last).center().toPoint());
        ctx.save(w, QStringLiteral("CF_Preview7-overview"));
        // The picture "Salvar imagem..." writes.
        const QString png = ctx.outDir() + QStringLiteral("/VisaoGeral-imagem.png");
        w->overview->savePicture(png);
    });
});

} // namespace
