// The preview window over line 1 of the demo day: as it opens, with a
// SISBOV found (the matches marked), with the page thumbnails, with the list
// of parts, with the overview, during a check of a room with a barcode
// reader (the panel and the marked page), and saving as PDF from the report
// form (the file dialog, then the status line).
#include "CheckPanel.h"
#include "DataSet.h"
#include "DayOverview.h"
#include "OutlinePanel.h"
#include "PageThumbnails.h"
#include "PreviewFindBar.h"
#include "DemoRun.h"
#include "R08Check.h"
#include "R08Overview.h"
#include "R08Spreadsheet.h"
#include "PageView.h"
#include "Scenes.h"
#include "R08Widgets.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QPainter>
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
    window.setSpreadsheetExport({[&demo](const QString &path) { R08Spreadsheet::save(demo.data(), path); }});
    R08Overview::followGeneration(&window, demo.data());
    DataSet *rooms = demo.data().cds_Relatorio;
    window.setCheckSetup(
        R08Check::setup(1, rooms->value(0, rooms->fieldByName(QStringLiteral("DESCRICAO_LINHA"))->index()).toString(),
                        QDate(2026, 11, 10)));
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
        // The current match on a cell printed in red (page 1), at 150%.
        QTest::mouseClick(w->SpeedButton3, Qt::LeftButton);
        w->AdrockComboBox1->setCurrentText(QStringLiteral("150%"));
        w->findBar->findEdit()->selectAll();
        QTest::keyClicks(w->findBar->findEdit(), QStringLiteral("GRAX"));
        ctx.save(w, QStringLiteral("CF_Preview7-find-red"));
    });
});

// Salvar PDF from the report form's preview: the file dialog proposes the
// name, in Portuguese; the file is saved and the status line says where.
void saveDialog(SceneContext &ctx)
{
    QTemporaryDir folder;
    TF_RMapeamentoCamaraResfriamentoV6 form;
    form.show();
    form.cxDateEditDataAbate->setDate(QDate(2026, 11, 10));
    bool shown = false;
    ctx.whenModal(
        [](QWidget *m) { return qobject_cast<TCF_Preview7 *>(m) && static_cast<TCF_Preview7 *>(m)->Executed; },
        [&](QWidget *m) {
            auto *w = static_cast<TCF_Preview7 *>(m);
            ctx.whenModal([](QWidget *d) { return d->inherits("QFileDialog"); },
                          [&](QWidget *d) {
                              shown = true;
                              ctx.save(d, QStringLiteral("QFileDialog-save"));
                              auto *dialog = static_cast<QFileDialog *>(d);
                              dialog->setDirectory(folder.path());
                              auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                              if (name) {
                                  name->setFocus();
                                  QTest::keyClick(name, Qt::Key_Return);
                              } else {
                                  dialog->reject();
                              }
                          });
            QTest::mouseClick(w->saveButton, Qt::LeftButton);
            if (!w->L_Status->text().startsWith(QLatin1String("Salvo em ")))
                ctx.fail(QStringLiteral("save-dialog: status '%1'").arg(w->L_Status->text()));
            ctx.save(w, QStringLiteral("CF_Preview7-saved"));
            w->B_Sair->click();
        });
    QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
    if (!shown)
        ctx.fail(QStringLiteral("save-dialog: the file dialog did not show"));
}

const SceneRegistration save(QStringLiteral("save-dialog"), saveDialog);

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

// All three side panels open at their first widths: the page keeps room.
const SceneRegistration previewPanels(QStringLiteral("preview-panels"), [](SceneContext &ctx) {
    withPreview(ctx, QStringLiteral("preview-panels"), [&ctx](TCF_Preview7 *w) {
        for (QToolButton *button : {w->thumbnailsButton, w->outlineButton, w->overviewButton})
            QTest::mouseClick(button, Qt::LeftButton);
        ctx.save(w, QStringLiteral("CF_Preview7-panels"));
    });
});

// The first page as a screen scaled by two shows it at page width: painted
// pixel for pixel (the text as sharp as at a scale of 1), next to the same
// page painted at a scale of 1 and stretched, as it was before.
const SceneRegistration previewScaled(QStringLiteral("preview-scaled-2x"), [](SceneContext &ctx) {
    withPreview(ctx, QStringLiteral("preview-scaled-2x"), [&ctx](TCF_Preview7 *w) {
        PageView *view = w->ppViewer1;
        QImage sharp = view->shownPageImage(0, view->pixelsPerMm(), 2.0);
        sharp.setDevicePixelRatio(1.0); // pixel for pixel in the picture saved
        const QImage stretched = view->shownPageImage(0, view->pixelsPerMm(), 1.0)
                                     .scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The top left quarter of each, side by side.
        const QRect part(0, 0, sharp.width() / 2, sharp.height() / 3);
        QImage both(part.width() * 2 + 8, part.height(), QImage::Format_RGB32);
        both.fill(Qt::darkGray);
        QPainter painter(&both);
        painter.drawImage(QPoint(0, 0), sharp, part);
        painter.drawImage(QPoint(part.width() + 8, 0), stretched, part);
        painter.end();
        const QString file = ctx.outDir() + QStringLiteral("/CF_Preview7-scaled-2x.png");
        if (!both.save(file))
            ctx.fail(QStringLiteral("preview-scaled-2x: %1 not written").arg(file));
    });
});

// A room being checked: pieces read (one twice), one not on the map, one of
// another room, the last one shown on its page.
const SceneRegistration previewCheck(QStringLiteral("preview-check"), [](SceneContext &ctx) {
    withPreview(ctx, QStringLiteral("preview-check"), [&ctx](TCF_Preview7 *w) {
        QTest::mouseClick(w->conferenceButton, Qt::LeftButton);
        CheckPanel *panel = w->conference;
        const PieceIndex &index = panel->session().index();
        if (index.parts().size() < 2) {
            ctx.fail(QStringLiteral("preview-check: fewer than two rooms"));
            return;
        }
        const QString room = index.parts().first();
        panel->roomList()->setCurrentIndex(panel->roomList()->findData(room));
        Q_EMIT panel->roomList()->activated(panel->roomList()->currentIndex());
        const auto scan = [panel](const QString &text) {
            QTest::keyClicks(panel->input(), text);
            QTest::keyClick(panel->input(), Qt::Key_Return);
        };
        const auto lotSeq = [&index](int piece) {
            const PieceKey &key = index.piece(piece).key;
            return QStringLiteral("%1/%2/%3").arg(key.lot, key.sequence, key.band);
        };
        const std::vector<int> pieces = index.piecesOf(room);
        for (size_t i = 0; i < pieces.size() && i < 14; i += (i % 3 == 2 ? 2 : 1))
            scan(index.piece(pieces[i]).id.isEmpty() ? lotSeq(pieces[i]) : index.piece(pieces[i]).id);
        scan(lotSeq(pieces[0]));
        scan(QStringLiteral("076179999999999"));
        scan(lotSeq(index.piecesOf(index.parts().at(1)).front()));
        scan(lotSeq(pieces[15]));
        QTreeWidgetItem *first = panel->progress()->topLevelItem(0);
        QTest::mouseClick(panel->progress()->viewport(), Qt::LeftButton, {},
                          panel->progress()->visualItemRect(first).center());
        ctx.save(w, QStringLiteral("CF_Preview7-check"));
        // The marked page up close.
        w->AdrockComboBox1->setCurrentIndex(w->AdrockComboBox1->findText(QStringLiteral("150%")));
        scan(lotSeq(pieces[16]));
        ctx.save(w, QStringLiteral("CF_Preview7-check-page"));
    });
});

} // namespace
