// The form framework and the two search dialogs, with the report form's three
// picker statements over the demo day.
#include "C_Global_Form7.h"
#include "C_PesquisaGlobal7.h"
#include "C_PesquisaGlobal7Report.h"
#include "C_Print_Form7.h"
#include "SearchGrid.h"
#include "ModalDriver.h"
#include "Scenes.h"
#include "SearchTexts.h"
#include "SqlQuery.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pairs the name used in the picture file with a function that returns one picker's SQL statement.
struct Text {
    const char *name;
    QString (*sql)();
};

QString rooms()
{
    return SearchTexts::rooms();
}
QString lots()
{
    return SearchTexts::lots();
}

// The order of this table sets the order of the pictures each dialog scene saves.
const Text texts[] = {{"rooms", &rooms}, {"destinations", &SearchTexts::destinations}, {"lots", &lots}};

// One dialog is reused for all three statements. Before each Open, the search word is cleared and
// the statement and multiple selection are set.
void multiSelect(SceneContext &ctx)
{
    TF_PesquisaGlobal7Report dlg;
    for (const Text &t : texts) {
        const QString name = QStringLiteral("F_PesquisaGlobal7Report-%1").arg(QLatin1String(t.name));
        dlg.Word_Search->clear();
        dlg.parametrosPesquisa.Sql = t.sql();
        dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
        // Waits until the dialog is shown and its query holds a statement, not just until the
        // dialog is visible.
        ctx.whenModal([&dlg](QWidget *m) { return m == &dlg && dlg.query()->sql().size() > 5; },
                      [&](QWidget *) {
                          // Every row marked but the first, to show both states.
                          dlg.b_SelecionarTodos->click();
                          // Takes the mark off row 0 after everything has been marked.
                          dlg.gridModel()->setMark(0, 0);
                          ctx.save(&dlg, name);
                          // The grid with the focus, on a row marked: the cell framed, the tick black.
                          dlg.cxGrid1->setFocus();
                          QTest::keyClick(dlg.cxGrid1, Qt::Key_Down);
                          ctx.save(&dlg, name + QStringLiteral("-grade"));
                          // The inactive-rows picture is saved only when the panel is shown for
                          // this statement.
                          if (!dlg.pnlAtivo->isHidden()) {
                              QTest::mouseClick(dlg.chkInativos, Qt::LeftButton);
                              ctx.save(&dlg, name + QStringLiteral("-inativos"));
                          }
                          // A word that finds nothing: said over the grid.
                          dlg.Word_Search->setText(QStringLiteral("zzz"));
                          QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
                          ctx.save(&dlg, name + QStringLiteral("-nenhum"));
                          // Cancel closes the dialog, as a whenModal step must, so that Open
                          // returns.
                          dlg.B_Cancela->click();
                      });
        ModalDriver::Watchdog watchdog(10000);
        dlg.Open();
        ModalDriver::cancelAll();
    }
}

void singlePick(SceneContext &ctx)
{
    TF_PesquisaGlobal7 dlg;
    for (const Text &t : texts) {
        const QString name = QStringLiteral("F_PesquisaGlobal7-%1").arg(QLatin1String(t.name));
        dlg.Word_Search->clear();
        ctx.whenModal([&dlg](QWidget *m) { return m == &dlg; },
                      [&](QWidget *) {
                          ctx.save(&dlg, name);
                          dlg.B_Cancela->click();
                      });
        ModalDriver::Watchdog watchdog(10000);
        dlg.Open(t.sql(), 2, 3, 3, pgWordSearch, QString());
        ModalDriver::cancelAll();
    }
}

// Saves the base form, then a print form whose client panel gets a label, an edit and a stretch.
// Each form is closed after its picture is taken.
void printForm(SceneContext &ctx)
{
    TCF_Global_Form7 base;
    ctx.save(&base, QStringLiteral("CF_Global_Form7"));
    base.close();

    TCF_Print_Form7 form;
    form.setWindowTitle(QStringLiteral("Relatorio"));
    // The layout is set on the client panel, so the widgets added to it become children of that
    // panel.
    auto *layout = new QVBoxLayout(form.ClientPanel());
    layout->addWidget(new QLabel(QStringLiteral("Filtros do relatório")));
    layout->addWidget(new QLineEdit);
    layout->addStretch(1);
    ctx.save(&form, QStringLiteral("CF_Print_Form7"));
    form.close();
}

// Scenes run in name order, so the numeric prefixes put the forms first, then the
// multiple-selection dialog, then the single-pick dialog.
const SceneRegistration multi(QStringLiteral("10-search-multi"), multiSelect);
const SceneRegistration single(QStringLiteral("11-search-single"), singlePick);
const SceneRegistration forms(QStringLiteral("01-forms"), printForm);

} // namespace
